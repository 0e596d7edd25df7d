/*
 * Runs one level tick from outside the level: activation, camera easing, then three id-order walks
 * with the collision stage between the first and second. In each walk an object passes through
 * FanOut to its engines, and other layers get their own pass method. Pass 1 also moves objects:
 * Advance turns progress into a point on one segment, and MoveAlongPath carries what is left over
 * to the next. Node, progress and speed live in the object, so each tick goes on from the last.
 */
#pragma once
// The level tick's walks as they ran before objects whose engines leave a message without effect
// were made current in place of a visit: every entry of the merged id-order walk is held and
// visited, and the passes send their message to every filled engine slot of every object; pass 1
// then steps the script and moves the object along its path or orbit as the movement did before
// it was trimmed. Kept as the reference for the comparison tests.

#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CLevelPath.h"

#include <cmath>
#include <numbers>

namespace oldpasses
{
// Merges two lists that must each be sorted by order key. Sizes and entries are read again at
// every step, by index rather than iterator, because a visit may change either list.
template <class Visit>
void VisitInIdOrder(BLevel& level, Visit&& visit)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        const BIT haveObject = i < level.ActiveById().size();
        const BIT haveOther = j < level.otherLayers.size();
        if (!haveObject && !haveOther)
            return;
        // Keys compare unsigned, so a negative key sorts last. On equal keys the other layer goes
        // before the object.
        const BIT takeOther = haveOther && (!haveObject || U32(level.ActiveById()[i]->GetOrderKey()) >=
                                                               U32(level.otherLayers[j]->GetOrderKey()));
        // A handle of its own, not a reference into the list, keeps the layer alive if the visit
        // removes it.
        const Sx<ILevelLayer> layer = takeOther ? level.otherLayers[j++] : level.ActiveById()[i++];
        if (layer)
            visit(*layer);
    }
}

// The object made current, then each slot in order, read again after every message.
template <class Send>
void FanOut(BLevelObject& object, Send&& send)
{
    object.MakeCurrent();
    for (U32 i = 0; i < BLevelObject::EngineCount + BLevelObject::InheritedCount; ++i) {
        const EngineSlot& slot = object.GetEngineSlot(i);
        if (slot.engine && (!slot.engine.IsCounted() || slot.engine.Count() > 0))
            send(*slot.engine, slot.data);
    }
}

template <class T>
BIT Live(const Sx<T>& handle)
{
    return handle && (!handle.IsCounted() || handle.Count() > 0);
}

// Where the segment from s to t (and f after t) places the progress, and what is left beyond it.
inline F64 Advance(const BLevelPathPoint& s, F64 progress, F64& x, F64& y, U32& span, const BLevelPathPoint* target,
                   const BLevelPathPoint* following)
{
    // No target: x and y keep the caller's values, and 0 tells the caller to stay on this node.
    if (target == nullptr)
        return 0;
    const BLevelPathPoint& t = *target;
    // Speed adds a sixtieth of itself to the progress each tick, so speed 1 covers one unit of
    // distance per tick.
    const F64 m = 60.0 * progress;
    const F64 dx = t.GetX() - s.GetX();
    const F64 dy = t.GetY() - s.GetY();
    const F64 d = std::sqrt(dx * dx + dy * dy);
    // Points that coincide make d zero and the divisions below not finite; the object then stands
    // at the segment's start.
    const auto place = [&](F64 px, F64 py) {
        const BIT finite = std::isfinite(px) && std::isfinite(py);
        x = finite ? px : s.GetX();
        y = finite ? py : s.GetY();
    };
    const auto onCircle = [&](F64 angle, F64 radius) {
        place(t.GetX() + radius * std::cos(angle), t.GetY() + radius * std::sin(angle));
    };
    switch (t.GetKind()) {
    case PathLine:
        span = 1;
        // At progress 49/60 a 48-unit line is done and 1/60 is left. Landing exactly on the end
        // leaves 0, so the node changes only on the next tick.
        if (m >= d) {
            x = t.GetX();
            y = t.GetY();
            return progress - d / 60.0;
        }
        place(s.GetX() + dx * m / d, s.GetY() + dy * m / d);
        return 0;
    case PathRay:
        span = 0;
        place(s.GetX() + dx * m / d, s.GetY() + dy * m / d);
        return 0;
    case PathOrbitCW:
    case PathOrbitCCW:
        span = 0;
        // Distance over radius is the angle. Counter-clockwise needs no case here, as
        // MoveAlongPath makes the progress run negative.
        onCircle(std::atan2(s.GetY() - t.GetY(), s.GetX() - t.GetX()) + m / d, d);
        return 0;
    case PathArcCentre: {
        if (following == nullptr || (following->GetKind() != PathArcEndCCW && following->GetKind() != PathArcEndCW))
            return 0;
        const BLevelPathPoint& f = *following;
        // An arc uses up two points, its centre and its end.
        span = 2;
        const F64 a0 = std::atan2(s.GetY() - t.GetY(), s.GetX() - t.GetX());
        const F64 a1 = std::atan2(f.GetY() - t.GetY(), f.GetX() - t.GetX());
        const BIT clockwise = f.GetKind() == PathArcEndCW;
        // Brought into one positive turn. From angle -pi/2 to 0 the sweep is pi/2 clockwise, but
        // -pi/2 + 2 pi = 3 pi/2 the other way.
        F64 swept = clockwise ? a1 - a0 : a0 - a1;
        if (swept < 0)
            swept += 2.0 * std::numbers::pi;
        const F64 length = swept * d;
        if (clockwise && m >= length) {
            x = f.GetX();
            y = f.GetY();
            return progress - length / 60.0;
        }
        if (!clockwise && -m >= length) {
            x = f.GetX();
            y = f.GetY();
            return progress + length / 60.0;
        }
        onCircle(a0 + m / d, d);
        return 0;
    }
    case PathPingPong: {
        span = 0;
        const F64 legs = std::floor(m / d);
        // Written as negated tests so that NaN fails them too; the range check must come before
        // the cast to S32 below.
        if (!(d > 0) || !(legs >= -2147483648.0 && legs < 2147483648.0)) {
            place(s.GetX(), s.GetY());
            return 0;
        }
        const F64 rest = m - legs * d;
        const F64 ux = dx / d, uy = dy / d;
        // Even legs run from s, odd ones back from t. With d = 10, m = 23 gives leg 2 and stands 3
        // from s; m = 13 gives leg 1 and stands 3 from t.
        if ((S32(legs) & 1) == 0)
            place(s.GetX() + ux * rest, s.GetY() + uy * rest);
        else
            place(t.GetX() - ux * rest, t.GetY() - uy * rest);
        return 0;
    }
    default:
        return 0;
    }
}

inline BIT IsCounterClockwise(const BLevelPathPoint* target, const BLevelPathPoint* following)
{
    if (target == nullptr)
        return false;
    return target->GetKind() == PathOrbitCCW ||
           (target->GetKind() == PathArcCentre && following != nullptr && following->GetKind() == PathArcEndCCW);
}

inline void MoveAlongPath(BLevelObject& o, const BLevelPath& path)
{
    const auto& points = path.GetPoints();
    const U64 n = points.size();
    const auto point = [&](U64 k) -> const BLevelPathPoint* { return k < n ? points[k].Get() : nullptr; };
    // Needs at least one point. Clearing the speed keeps the object at the end on later ticks.
    const auto snapToEnd = [&] {
        o.SetX(points[n - 1]->GetX() + o.pathOriginX);
        o.SetY(points[n - 1]->GetY() + o.pathOriginY);
        o.pathSpeed = 0.0;
        o.pathProgress = 0.0;
    };
    if (n == 0) {
    } else if (n == 1 || o.pathNode >= n - 1) {
        snapToEnd();
    } else {
        const BIT backwards = IsCounterClockwise(point(o.pathNode + 1), point(o.pathNode + 2));
        o.pathProgress += (backwards ? -o.pathSpeed : o.pathSpeed) / 60.0;
        // A fast object may cross several segments in one tick: 150 units along 48-unit sides pass
        // three and stop 6 into the fourth. Every nonzero rest comes with a span of 1 or 2, so the
        // loop ends.
        for (;;) {
            U32 advanced = 1;
            F64 px = o.pathOriginX, py = o.pathOriginY;
            const F64 rest = Advance(*points[o.pathNode], o.pathProgress, px, py, advanced, point(o.pathNode + 1),
                                     point(o.pathNode + 2));
            if (rest == 0) {
                o.SetX(o.pathOriginX + px);
                o.SetY(o.pathOriginY + py);
                break;
            }
            o.pathProgress = rest;
            o.pathNode += advanced;
            if (o.pathNode < n - 1)
                continue;
            snapToEnd();
            break;
        }
    }
    o.pathPassedNode = o.pathNode;
}

inline void MoveInOrbit(BLevelObject& o)
{
    // Here the progress is an angle in radians, and it advances even when no target is found
    // below.
    o.pathProgress += o.pathSpeed / 60.0;
    const F64 dx = std::cos(o.pathProgress) * o.orbitRadius, dy = std::sin(o.pathProgress) * o.orbitRadius;
    if (o.orbitTarget == -2) {
        o.SetX(dx + o.pathOriginX);
        o.SetY(dy + o.pathOriginY);
        return;
    }
    const BLevel* level = o.GetOwnerLevel();
    if (level == nullptr || o.orbitTarget < 0)
        return;
    const Sx<ILevelLayer> target = level->GetLayer(U32(o.orbitTarget));
    if (!target || target->GetLayerType() != LayerTypeObject)
        return;
    // The target's place as it is now: a target earlier in the walk has already moved this tick, a
    // later one has not.
    o.SetX(target->GetX() + dx);
    o.SetY(target->GetY() + dy);
}

// Pass 1 as it was; any other layer gets its own pass.
inline void Pass1(ILevelLayer& layer, F64 cameraX, F64 cameraY)
{
    BLevelObject* o = layer.AsLevelObject();
    if (!o) {
        layer.UpdatePass1(cameraX, cameraY);
        return;
    }
    FanOut(*o, [](BLevelObjectEngine& engine, void* data) { engine.SendPass1(data); });
    // Runs after the engines and before the path is looked up, so a path or orbit set by the
    // script takes effect this tick. The local handle holds the runner during its step.
    if (const Sx<CEasyScriptRunner> runner = o->GetScriptRunner(); Live(runner))
        (void)runner->Run();
    const BLevel* level = o->GetOwnerLevel();
    const S64 index = o->GetTag();
    // The range is checked in 64 bits before narrowing; an index of 2^40 would otherwise become 0
    // and pick the first path.
    const BLevelPath* path = level && index >= 0 && U64(index) < level->GetPathCount() ? level->GetPath(U32(index)) : nullptr;
    if (path)
        MoveAlongPath(*o, *path);
    else if (o->orbitTarget != -1)
        MoveInOrbit(*o);
    // The old time must be saved before the next line advances it.
    o->SetFlo(o->GetFlo(BLevelObject::AnimTimeIndex), BLevelObject::PrevAnimTimeIndex);
    o->SetFlo(o->GetFlo(BLevelObject::AnimTimeIndex) + o->GetFlo(BLevelObject::AnimSpeedIndex), BLevelObject::AnimTimeIndex);
}

// Passes 2 and 3 as they were; any other layer gets its own pass.
inline void Pass2(ILevelLayer& layer)
{
    if (BLevelObject* o = layer.AsLevelObject())
        FanOut(*o, [](BLevelObjectEngine& engine, void* data) { engine.SendPass2(data); });
    else
        layer.UpdatePass2();
}
inline void Pass3(ILevelLayer& layer)
{
    if (BLevelObject* o = layer.AsLevelObject())
        FanOut(*o, [](BLevelObjectEngine& engine, void* data) { engine.SendPass3(data); });
    else
        layer.UpdatePass3();
}

// The tick of a level whose camera mode sets no target and that runs no fade.
inline void Update(BLevel& level)
{
    level.BeginTick();
    level.UpdateActivation();
    // Zero leaves the camera alone and avoids the division. A smoothing of 4 closes a quarter of
    // the gap each tick: from 0 towards 100 it goes to 25, then 43.75.
    if (level.cameraSmoothing != 0.0) {
        level.cameraX += (level.cameraTargetX - level.cameraX) / level.cameraSmoothing;
        level.cameraY += (level.cameraTargetY - level.cameraY) / level.cameraSmoothing;
    }
    VisitInIdOrder(level, [&](ILevelLayer& layer) { Pass1(layer, level.cameraX, level.cameraY); });
    // Comes after the whole first walk, so collisions see every object where pass 1 left it.
    level.RunCollisionStage();
    VisitInIdOrder(level, Pass2);
    VisitInIdOrder(level, Pass3);
    ++level.frameCounter;
}
} // namespace oldpasses
