// The editing views' display of level paths: each waypoint's segment as a line, circle or arc in
// white and its marker, drawn into a bitmap or marked in the dirt pile; and the waypoint list
// operations of the path editor.
#include "_InstanceClasses/CLevelPath.h"

#include "Main/Types/Saturate.h"
#include "_InstanceClasses/LayerDrawing.h"

#include <allegro.h>

#include <cmath>
#include <numbers>

namespace {

constexpr S32 White = -1;
constexpr U32 MarkerOp = 3;
constexpr SubClip NoSubClip{-1, -1, -1, -1};
constexpr S32 MagicPink = 0xFF00FF;

S32 Radius(const BLevelPathPoint& from, const BLevelPathPoint& around)
{
    return TruncateS32(std::hypot(from.GetX() - around.GetX(), from.GetY() - around.GetY()));
}

// P's angle around the centre C in the graphics library's 16.16 fixed point, 256 to a turn,
// counter-clockwise on the screen from the right.
S32 FixedAngle(const BLevelPathPoint& p, const BLevelPathPoint& c)
{
    const F64 g = std::atan2(c.GetY() - p.GetY(), c.GetX() - p.GetX());
    return TruncateS32((128.0 - g * 128.0 / std::numbers::pi) * 65536.0);
}

// The arc a kind-5 or kind-6 waypoint ends: around the kind-4 centre a from b; false when
// there is no such centre before it.
struct Arc
{
    S32 first, second, radius;
};
BIT ArcOf(const BLevelPathPoint& w, const BLevelPathPoint* a, const BLevelPathPoint* b, Arc& arc)
{
    if (!a || !b || a->GetKind() != PathArcCentre)
        return false;
    const S32 s = FixedAngle(*b, *a), e = FixedAngle(w, *a);
    arc = w.GetKind() == 6 ? Arc{e, s, Radius(*b, *a)} : Arc{s, e, Radius(*b, *a)};
    return true;
}

BIT IsArcEnd(U32 kind) { return kind == 5 || kind == 6; }
BIT IsLine(U32 kind) { return kind == 0 || kind == 1 || kind == 7; }
BIT IsCircle(U32 kind) { return kind == 2 || kind == 3; }

} // namespace

void BLevelPathPoint::Draw(BITMAP* target, F64 ox, F64 oy, F64 t, const BLevelPathPoint* prev,
                           const BLevelPathPoint* prevPrev) const
{
    if (!target)
        return;
    const auto X = [ox](const BLevelPathPoint& p) { return TruncateS32(p.GetX() - ox); };
    const auto Y = [oy](const BLevelPathPoint& p) { return TruncateS32(p.GetY() - oy); };
    if (prev) {
        Arc a{};
        if (IsLine(kind_))
            line(target, X(*prev), Y(*prev), X(*this), Y(*this), White);
        else if (IsCircle(kind_))
            circle(target, X(*this), Y(*this), Radius(*prev, *this), White);
        else if (IsArcEnd(kind_) && ArcOf(*this, prev, prevPrev, a))
            arc(target, X(*prev), Y(*prev), a.first, a.second, a.radius, White);
    }
    const F64 mx = x_ - ox, my = y_ - oy;
    DrawPathPointTo(target, mx, my, mx, my, MarkerOp, 0xFFFFFFFF, NoSubClip, t, highlighted_ != 0, selected_ != 0,
                    markerPhase_);
}

void BLevelPathPoint::MarkDirty(F64 t, const BLevelPathPoint* prev, const BLevelPathPoint* prevPrev)
{
    // NaN compares unequal, so it counts as a move.
    const BIT moved = !(x_ == lastX_) || !(y_ == lastY_);
    stillCount_ = moved ? 0 : stillCount_ + 1;
    if (dirtPile_) {
        const BIT settled = !moved && prev && prevPrev && prev->stillCount_ != 0 && prevPrev->stillCount_ != 0 &&
                            stillCount_ > 2;
        if (prev && !settled) {
            const auto X = [](const BLevelPathPoint& p) { return TruncateS32(p.GetX()); };
            const auto Y = [](const BLevelPathPoint& p) { return TruncateS32(p.GetY()); };
            Arc a{};
            if (IsLine(kind_))
                dirtPile_->AddLine(X(*prev), Y(*prev), X(*this), Y(*this));
            else if (IsCircle(kind_))
                dirtPile_->AddCircle(X(*this), Y(*this), Radius(*prev, *this));
            else if (IsArcEnd(kind_) && ArcOf(*this, prev, prevPrev, a))
                dirtPile_->AddArc(X(*prev), Y(*prev), a.first, a.second, a.radius);
        }
        MarkPathPointDirty(x_, y_, x_, y_, t, dirtPile_);
    }
    lastX_ = x_;
    lastY_ = y_;
}

template <class Visit>
static void EachWithPredecessors(const std::vector<Sx<BLevelPathPoint>>& points, Visit&& visit)
{
    for (size_t i = 0; i < points.size(); ++i) {
        // Counted references keep the predecessors alive while the waypoint works.
        const Sx<BLevelPathPoint> prev = i >= 1 ? points[i - 1] : Sx<BLevelPathPoint>();
        const Sx<BLevelPathPoint> prevPrev = i >= 2 ? points[i - 2] : Sx<BLevelPathPoint>();
        if (points[i])
            visit(*points[i], prev.Get(), prevPrev.Get());
    }
}

void BLevelPath::Draw(BITMAP* target, F64 ox, F64 oy, F64 t) const
{
    EachWithPredecessors(points_, [&](BLevelPathPoint& point, const BLevelPathPoint* prev,
                                      const BLevelPathPoint* prevPrev) { point.Draw(target, ox, oy, t, prev, prevPrev); });
}

void BLevelPath::MarkDirty(F64 t)
{
    EachWithPredecessors(points_, [t](BLevelPathPoint& point, const BLevelPathPoint* prev,
                                      const BLevelPathPoint* prevPrev) { point.MarkDirty(t, prev, prevPrev); });
}

BITMAP* MakePathPreview(const std::vector<Sx<BLevelPathPoint>>& points)
{
    MarginBox box;
    for (const Sx<BLevelPathPoint>& point : points)
        if (point)
            box.Add(point->GetHandleRect());
    const S64 w = points.empty() ? 32 : box.Width(), h = points.empty() ? 32 : box.Height();
    // Waypoints far apart would ask for a bitmap no one can hold.
    if (w <= 0 || h <= 0 || w > MaxPathPreviewSide || h > MaxPathPreviewSide)
        return nullptr;
    BITMAP* preview = create_bitmap_ex(32, S32(w), S32(h));
    if (!preview)
        return nullptr;
    clear_to_color(preview, MagicPink);
    for (const Sx<BLevelPathPoint>& point : points)
        if (point)
            point->Draw(preview, F64(box.left), F64(box.top), 1.0, nullptr, nullptr);
    return preview;
}

std::vector<Sx<BLevelPathPoint>> TakeSelectedPathPoints(std::vector<Sx<BLevelPathPoint>>& points)
{
    std::vector<Sx<BLevelPathPoint>> taken;
    for (size_t i = points.size(); i-- > 0;)
        if (points[i] && points[i]->IsSelected()) {
            taken.push_back(points[i]);
            points.erase(points.begin() + std::ptrdiff_t(i));
        }
    return taken;
}

std::vector<Sx<BLevelPathPoint>> CopySelectedPathPoints(const std::vector<Sx<BLevelPathPoint>>& points)
{
    std::vector<Sx<BLevelPathPoint>> copied;
    for (const Sx<BLevelPathPoint>& point : points)
        if (point && point->IsSelected())
            copied.push_back(point);
    return copied;
}
