/*
 * Passes the current object's route query on to the level, switches the blocks of physics maps and
 * eases speeds towards a target. The slope-dependent easing reads the object's moveSegment, so its
 * result depends on the segment stored there before the call.
 */
#include "___Game/EngineFunctions_Physics.h"

#include "___Game/EngineFunctionLevel.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CLevelPhysMap.h"

#include <limits>

namespace {

// Infinity keeps a vertical slope comparable with <=, so it can be the end of a rule's range; the
// test for a dx of 0 also keeps 0 / 0 from producing a NaN that no range would hold.
constexpr F64 Vertical = std::numeric_limits<F64>::infinity();

// dy / dx, +infinity for a dx of 0 (either sign).
F64 Slope(F64 dx, F64 dy) { return dx == 0.0 ? Vertical : dy / dx; }

F64 SlopeUnder(const BLevelObject& object)
{
    const Sx<CollisionSegment>& segment = object.moveSegment;
    if (!segment)
        return Vertical;
    const CSegment& g = segment->Geometry;
    return Slope(g.x2 - g.x1, g.y2 - g.y1);
}

F64 EighthStep(F64 speed, F64 target) { return speed + (target - speed) * 0.125; }

void SetBlocks(U32 id, BIT on)
{
    ILevelLayer* layer = EngineLevel::Layer(id);
    if (!layer || layer->GetLayerType() != LayerTypePhysMap)
        return;
    if (auto* map = dynamic_cast<BLevelPhysMap*>(layer))
        map->SetBlocks(on);
}

} // namespace


std::array<F64, 4> physics_move_to_point(F64 X2, F64 Y2)
{
    BLevelObject* object = EngineLevel::CurrentObject();
    if (!object)
        return {0.0, 0.0, 0.0, 0.0};
    return EngineLevel::Level()->PhysicsMoveToPoint(Sx<BLevelObject>(object), X2, Y2);
}

void physics_blocks_enable(U32 layer) { SetBlocks(layer, true); }

void physics_blocks_disable(U32 layer) { SetBlocks(layer, false); }

F64 physics_calculate_speed(F64 speed, F64 target, F64 drift, F64 accel_div)
{
    // An accel_div of 1 lands on drift + target at once and larger ones approach it more slowly:
    // from 0 towards 8 with drift 2 and divisor 4 the result is 2.5.
    return speed + ((drift + target) - speed) / accel_div;
}

F64 physics_calculate_speed_dt(F64 speed, F64 target)
{
    const BLevelObject* object = EngineLevel::CurrentObject();
    if (!object)
        return 0.0;
    const std::vector<SpeedRule>& rules = EngineLevel::Level()->physicsParameters;
    if (rules.empty())
        return EighthStep(speed, target);
    const F64 s = SlopeUnder(*object);
    // The order of the rules matters where ranges overlap, since the first match returns.
    for (const SpeedRule& rule : rules) {
        const F64 s1 = Slope(rule.dx1, rule.dy1), s2 = Slope(rule.dx2, rule.dy2);
        // Both orders are tested, so a rule may name its steeper end first. Ends of slope 0 and
        // +infinity hold every slope from 0 up, the vertical included, but not -0.5.
        if ((s1 <= s && s <= s2) || (s2 <= s && s <= s1))
            return speed + ((target * rule.multiplier + rule.offset) - speed) / rule.divisor;
    }
    return EighthStep(speed, target);
}
