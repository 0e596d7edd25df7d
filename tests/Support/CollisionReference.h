/*
 * Finds collisions by brute force from positions alone. RunStage hands the enabled objects in turn
 * to TestObject, which spans both boxes over the step from previous to current position, drops
 * pairs that stay apart or move alike, then casts the relative motion against one box grown by the
 * other to find the contact. The mover's box and position are read once per TestObject call, but
 * the other objects are read when their turn comes, so what a notification changes can affect
 * later pairs.
 */
#pragma once
// The collision stage as a walk over every pair: each awake object with collisions enabled, in
// list order, against every other entry of the list, every box fetched through the animation
// for each pair. The reference whose pairs and messages the level's stage must reproduce.

#include "_DataClasses/DAnimation.h"
#include "_DataClasses/DGraphic.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CollisionSegment.h"

#include <algorithm>
#include <limits>

namespace collisionreference
{
struct Box
{
    F64 minX, minY, maxX, maxY;

    // The two corners may come in either order: x 10 with offsets 5 and -5 gives 5..15.
    static Box At(F64 x, F64 y, const FrameBox& b)
    {
        return {std::min(x + b.x1, x + b.x2), std::min(y + b.y1, y + b.y2), std::max(x + b.x1, x + b.x2),
                std::max(y + b.y1, y + b.y2)};
    }
    Box Union(const Box& o) const
    {
        return {std::min(minX, o.minX), std::min(minY, o.minY), std::max(maxX, o.maxX), std::max(maxY, o.maxY)};
    }
    BIT Meets(const Box& o) const
    {
        // Touching edges count as meeting: a maxX of 10 meets a minX of 10.
        return !(std::max(minX, o.minX) > std::min(maxX, o.maxX)) && !(std::max(minY, o.minY) > std::min(maxY, o.maxY));
    }
};

// Uses box 0 of the frame at the previous animation time, for both ends of the step. On false the
// box is left untouched and the caller skips the object.
inline BIT BoxOf(const BLevelObject& object, FrameBox& box)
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

// One object against the list; observe(a, b) for every pair that passes the swept-box test and
// moves against each other.
template <class Observe>
void TestObject(const LayerList& list, Sx<BLevelObject> object, Observe&& observe)
{
    BLevelObject& a = *object;
    FrameBox boxA;
    if (!BoxOf(a, boxA))
        return;
    const F64 ax = a.GetX(), ay = a.GetY();
    const F64 apx = a.GetFlo(BLevelObject::PrevXIndex), apy = a.GetFlo(BLevelObject::PrevYIndex);
    const Box p = Box::At(apx, apy, boxA), c = Box::At(ax, ay, boxA);
    const Box s = p.Union(c);

    for (std::size_t k = 0; k < list.size(); ++k) {
        BLevelObject* b = dynamic_cast<BLevelObject*>(list[k].Get());
        if (b == nullptr || b == &a || !b->GetCollisionsEnabled())
            continue;
        FrameBox boxB;
        if (!BoxOf(*b, boxB))
            continue;
        const F64 bx = b->GetX(), by = b->GetY();
        const F64 bpx = b->GetFlo(BLevelObject::PrevXIndex), bpy = b->GetFlo(BLevelObject::PrevYIndex);
        const Box q = Box::At(bpx, bpy, boxB), d = Box::At(bx, by, boxB);
        if (!s.Meets(q.Union(d)))
            continue;
        const F64 rx = (ax - apx) - (bx - bpx), ry = (ay - apy) - (by - bpy);
        if (rx == 0.0 && ry == 0.0)
            continue;
        // Observed before any contact is known, so an observed pair may still send no message.
        observe(a, *b);
        const BIT overlap = p.Meets(q) || p.Meets(d) || c.Meets(q) || c.Meets(d);
        // The displacements that bring the mover's previous box into contact with the other's.
        // With p at 0..10 and q at 20..30 on x, m spans 10..30, and a relative motion of 40 enters
        // it at 10.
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
            // The hit nearest the origin is the earliest contact; on a tie the edge listed first
            // stays.
            if (distance < best) {
                best = distance;
                nearest = hit;
                found = true;
            }
        }
        // Going through U32 keeps a negative key from filling the upper half: -1 becomes
        // 0xFFFFFFFF.
        const U64 otherId = U64(U32(b->GetOrderKey()));
        if (found) {
            // Fraction of the step at contact, applied to the mover's own motion: a hit at 10 of
            // 40 gives 0.25, so a move from 0 to 30 reports 7.5. Dividing by 1 avoids 0/0 on an
            // axis without relative motion.
            const F64 fx = nearest.x / (rx != 0.0 ? rx : 1.0);
            const F64 fy = nearest.y / (ry != 0.0 ? ry : 1.0);
            a.NotifyCollision(otherId, apx + (ax - apx) * fx, apy + (ay - apy) * fy, 0, 0);
        } else if (overlap) {
            // No edge was crossed, as in a short move deep inside the other box, so the current
            // position is reported.
            a.NotifyCollision(otherId, ax, ay, 0, 0);
        }
    }
}

// The whole stage, as the tick runs it.
template <class Observe>
void RunStage(const LayerList& list, Observe&& observe)
{
    // Two enabled objects are tested twice, once as each other's mover, so each can get its own
    // message.
    for (std::size_t k = 0; k < list.size(); ++k) {
        BLevelObject* object = dynamic_cast<BLevelObject*>(list[k].Get());
        if (object && object->GetCollisionsEnabled())
            TestObject(list, Sx<BLevelObject>(object), observe);
    }
}
} // namespace collisionreference
