#include "___Game/EngineFunctions_Physics.h"

namespace {

constexpr EngineFunctionBinding Bindings[] = {
    BindEngineFunction<0x060B, &physics_calculate_speed>(),
};
static_assert(BindingsFitCategory(Bindings, 11));

} // namespace

std::span<const EngineFunctionBinding> PhysicsEngineFunctions() { return Bindings; }

F64 physics_calculate_speed(F64 speed, F64 target, F64 drift, F64 accel_div)
{
    return speed + ((drift + target) - speed) / accel_div;
}
