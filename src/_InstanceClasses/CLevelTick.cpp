// The level's logic tick, its drawing and the swept collision stage between the awake objects.
#include "_InstanceClasses/CLevel.h"

#include "Main/Engine/Render/CRender.h"
#include "Main/Types/Saturate.h"
#include "RGUI/CRavenGUI.h"
#include "_InstanceClasses/CLevelObject.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr U32 CameraFollowsObject = 1;
constexpr U32 CameraCentresOnPoint = 2;
constexpr S32 DebugRegister = 8;
constexpr S32 OriginBit = 0, HalfwayBit = 1;
constexpr U32 MarkerColour = 0xFF0094FFu;
constexpr U32 OpNormal = 1, OpMagicPink = 2, OpAlphaOpacity = 4;
constexpr S32 OriginArm = 16;

struct Box
{
    F64 minX, minY, maxX, maxY;

    static Box At(F64 x, F64 y, const FrameBox& b)
    {
        return {std::min(x + b.x1, x + b.x2), std::min(y + b.y1, y + b.y2), std::max(x + b.x1, x + b.x2),
                std::max(y + b.y1, y + b.y2)};
    }
    Box Union(const Box& o) const
    {
        return {std::min(minX, o.minX), std::min(minY, o.minY), std::max(maxX, o.maxX), std::max(maxY, o.maxY)};
    }
    // Closed boxes: sharing an edge counts.
    BIT Meets(const Box& o) const
    {
        return std::max(minX, o.minX) <= std::min(maxX, o.maxX) && std::max(minY, o.minY) <= std::min(maxY, o.maxY);
    }
};

// Box 0 of the frame the object showed at its previous animation time; false without one.
BIT CollisionBoxOf(const BLevelObject& object, FrameBox& box)
{
    const Sx<DAnimation> animation = object.GetAnimation();
    if (!animation)
        return false;
    const Sx<DGraphic> frame = animation->GetFrame(animation->GetFrameAt(object.GetFlo(BLevelObject::PrevAnimTimeIndex)));
    if (!frame)
        return false;
    box = frame->GetBox(0);
    return true;
}

BLevelObject* AsObject(ILevelLayer* layer) { return dynamic_cast<BLevelObject*>(layer); }

// The other layer's id as the unsigned comparison of the merged walk sees it: -1 is the largest.
U32 IdKey(const ILevelLayer& layer) { return U32(layer.GetOrderKey()); }
} // namespace

template <class Visit>
void BLevel::VisitInIdOrder_(Visit&& visit)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        const BIT haveObject = i < activeById.size();
        const BIT haveOther = j < otherLayers.size();
        if (!haveObject && !haveOther)
            return;
        const BIT takeOther = haveOther && (!haveObject || IdKey(*activeById[i]) >= IdKey(*otherLayers[j]));
        if (!takeOther) {
            PrefetchLayersAhead(activeById, i);
            if (i + 2 < activeById.size())
                activeById[i + 2].PrefetchCount();
        }
        // Held for the visit, which may take the entry out of its list.
        const Sx<ILevelLayer> layer = takeOther ? otherLayers[j++] : activeById[i++];
        if (layer)
            visit(*layer);
    }
}

void BLevel::BeginTick()
{
    previousCameraX = cameraX;
    previousCameraY = cameraY;
    VisitInIdOrder_([](ILevelLayer& layer) { layer.SavePrevious(); });
}

void BLevel::UpdateCameraTarget_()
{
    if (cameraMode == CameraFollowsObject) {
        // Only an object of this level can be followed; any other id leaves the target alone.
        if (followedObject < 0 || U32(followedObject) >= layers.size())
            return;
        const Sx<ILevelLayer>& followed = layers[U32(followedObject)];
        if (!followed || followed->GetLayerType() != LayerTypeObject)
            return;
        cameraTargetX = followed->GetX() + F64(cameraOffsetX) - F64(screenWidth >> 1);
        cameraTargetY = followed->GetY() + F64(cameraOffsetY) - F64(screenHeight >> 1);
    } else if (cameraMode == CameraCentresOnPoint) {
        // The differences wrap in 32 bits as the stored words do.
        cameraTargetX = F64(S32(U32(cameraOffsetX) - U32(screenWidth >> 1)));
        cameraTargetY = F64(S32(U32(cameraOffsetY) - U32(screenHeight >> 1)));
    }
}

void BLevel::Update()
{
    BeginTick();
    UpdateActivation();
    UpdateCameraTarget_();
    // A smoothing of 0 would divide by zero: the camera stays where it is.
    if (cameraSmoothing != 0.0) {
        cameraX += (cameraTargetX - cameraX) / cameraSmoothing;
        cameraY += (cameraTargetY - cameraY) / cameraSmoothing;
    }

    // The camera is read at every visit: a visit that moves it hands the new position on.
    VisitInIdOrder_([this](ILevelLayer& layer) { layer.UpdatePass1(cameraX, cameraY); });
    for (std::size_t k = 0; k < activeById.size(); ++k) {
        BLevelObject* object = AsObject(activeById[k].Get());
        if (object && object->GetCollisionsEnabled())
            TestObjectCollisions(Sx<BLevelObject>(object));
    }
    VisitInIdOrder_([](ILevelLayer& layer) { layer.UpdatePass2(); });
    VisitInIdOrder_([](ILevelLayer& layer) { layer.UpdatePass3(); });

    ++frameCounter;
    if (fadeRemaining != 0)
        --fadeRemaining;
}

void BLevel::Fade(U64 ticks)
{
    fadeDirection ^= 1;
    fadeRemaining = ticks;
    fadeTotal = ticks;
}

void BLevel::Draw(F64 t)
{
    const F64 viewX = previousCameraX + (cameraX - previousCameraX) * t;
    const F64 viewY = previousCameraY + (cameraY - previousCameraY) * t;
    VisitInIdOrder_([&](ILevelLayer& layer) { layer.Draw(nullptr, viewX, viewY, t); });

    // The markers stand at the camera of the last tick, not at the interpolated view.
    if (CRavenGUI::GetGuiBit(DebugRegister, OriginBit)) {
        const S32 left = TruncateS32(-OriginArm - cameraX), right = TruncateS32(OriginArm - cameraX);
        const S32 top = TruncateS32(-OriginArm - cameraY), bottom = TruncateS32(OriginArm - cameraY);
        const S32 originX = TruncateS32(0.0 - cameraX), originY = TruncateS32(0.0 - cameraY);
        CRender::Rect(left, originY, right, originY, MarkerColour, OpNormal, 0);
        CRender::Rect(originX, top, originX, bottom, MarkerColour, OpNormal, 0);
    }
    if (CRavenGUI::GetGuiBit(DebugRegister, HalfwayBit)) {
        const S32 x = TruncateS32(F64(width) * 0.5 - cameraX);
        const S32 lastRow = S32(height - 1u);
        CRender::Rect(x, TruncateS32(0.0 - cameraY), x, TruncateS32(F64(lastRow) - cameraY), MarkerColour, OpNormal, 0);
    }

    if (fadeRemaining == 0 && fadeDirection != 0)
        return;
    S32 w = 0, h = 0;
    CRender::GetGameResolution(&w, &h);
    if (fadeRemaining != 0) {
        const S32 a = TruncateS32(F64(S64(fadeRemaining)) / F64(S64(fadeTotal)) * 255.0);
        const U32 alpha = (fadeDirection != 0 ? U32(a) : U32(a) ^ 0xFFu) & 0xFFu;
        CRender::RectFill(0, 0, w - 1, h - 1, alpha << 24, OpAlphaOpacity, 0);
    } else {
        // After a fade to black the screen stays black.
        CRender::RectFill(0, 0, w - 1, h - 1, 0xFF000000u, OpMagicPink, 0);
    }
}

void BLevel::TestObjectCollisions(Sx<BLevelObject> object)
{
    BLevelObject& a = *object;
    FrameBox boxA;
    if (!CollisionBoxOf(a, boxA))
        return;
    const F64 ax = a.GetX(), ay = a.GetY();
    const F64 apx = a.GetFlo(BLevelObject::PrevXIndex), apy = a.GetFlo(BLevelObject::PrevYIndex);
    const Box p = Box::At(apx, apy, boxA), c = Box::At(ax, ay, boxA);
    const Box s = p.Union(c);

    for (std::size_t k = 0; k < activeById.size(); ++k) {
        BLevelObject* b = AsObject(activeById[k].Get());
        if (b == nullptr || b == &a || !b->GetCollisionsEnabled())
            continue;
        FrameBox boxB;
        if (!CollisionBoxOf(*b, boxB))
            continue;
        const F64 bx = b->GetX(), by = b->GetY();
        const F64 bpx = b->GetFlo(BLevelObject::PrevXIndex), bpy = b->GetFlo(BLevelObject::PrevYIndex);
        const Box q = Box::At(bpx, bpy, boxB), d = Box::At(bx, by, boxB);
        if (!s.Meets(q.Union(d)))
            continue;
        const BIT overlap = p.Meets(q) || p.Meets(d) || c.Meets(q) || c.Meets(d);

        const F64 rx = (ax - apx) - (bx - bpx), ry = (ay - apy) - (by - bpy);
        if (rx == 0.0 && ry == 0.0)
            continue;
        // The offsets of A's previous box at which it meets B's previous box.
        const Box m{q.minX - p.maxX, q.minY - p.maxY, q.maxX - p.minX, q.maxY - p.minY};
        const CSegment motion{0.0, 0.0, rx, ry, 0, 0};
        const CSegment edges[4] = {{m.minX, m.minY, m.minX, m.maxY, 0, 0},
                                   {m.minX, m.minY, m.maxX, m.minY, 0, 0},
                                   {m.maxX, m.minY, m.maxX, m.maxY, 0, 0},
                                   {m.minX, m.maxY, m.maxX, m.maxY, 0, 0}};
        F64 best = std::numeric_limits<F64>::infinity();
        BIT found = false;
        SSegmentHit nearest;
        for (const CSegment& edge : edges) {
            SSegmentHit hit;
            if (!motion.Intersect(hit, edge, true))
                continue;
            const F64 distance = hit.x * hit.x + hit.y * hit.y;
            if (distance < best) {
                best = distance;
                nearest = hit;
                found = true;
            }
        }

        const U64 otherId = U64(U32(b->GetOrderKey()));
        if (found) {
            const F64 fx = nearest.x / (rx != 0.0 ? rx : 1.0);
            const F64 fy = nearest.y / (ry != 0.0 ? ry : 1.0);
            a.NotifyCollision(otherId, apx + (ax - apx) * fx, apy + (ay - apy) * fy, 0, 0);
        } else if (overlap) {
            a.NotifyCollision(otherId, ax, ay, 0, 0);
        }
    }
}
