/*
 * Advances the current object by one step on pass 1, if its enabling bit is set. The step keeps no
 * state: it asks the host for the object's id, then reads and writes each value through the host's
 * caller. Init must run first, as it stores that caller and fills the handler table.
 */
#include "Z_qlo_physics/p_quilmplugin.h"

#include "Z_qlo_base/BuiltInEngine.h"

namespace p_quilmplugin
{
namespace
{
using CallHost = CValuePacket (*)(const CValuePacket& arguments);

// Engine functions by category and index.
constexpr U32 ObjectCategory = 10;
constexpr U32 ObjectGetId = 1;
constexpr U32 ObjectGetInt = 11;
constexpr U32 ObjectSetFlo = 12;
constexpr U32 ObjectGetFlo = 13;
constexpr U32 PhysicsCategory = 11;
constexpr U32 PhysicsMoveToPoint = 1;
constexpr U32 PhysicsCalculateSpeedDt = 7;

// Values of the current object.
constexpr S32 PropertyWord = 102;
constexpr S64 PhysicsEnabled = 0x10;
constexpr S32 SpeedX = 85, SpeedY = 86;
constexpr S32 AccelerationX = 88, AccelerationY = 89;
constexpr S32 PositionX = 120, PositionY = 121;

// The current object's speed from speed and acceleration, then its position from where the level
// lets it move to; every value is read and written through engine functions.
void PhysicsStep(CallHost call)
{
    CValuePacket arguments;
    const U32 id = U32(call(arguments.Init(ObjectCategory, ObjectGetId)).GetFirstInt());
    const S64 flags = call(arguments.Init(ObjectCategory, ObjectGetInt).AppendU32(id).AppendInt(PropertyWord)).GetFirstInt();
    // Tested before any write, so an object without the bit keeps its speed and position.
    if (!(flags & PhysicsEnabled))
        return;
    const auto get = [&](S32 value) {
        return call(arguments.Init(ObjectCategory, ObjectGetFlo).AppendU32(id).AppendInt(value)).GetFirstFlo();
    };
    const auto set = [&](S32 value, F64 v) {
        call(arguments.Init(ObjectCategory, ObjectSetFlo).AppendU32(id).AppendInt(value).AppendFlo(v));
    };
    // Both reads finish before the calculation packet is begun, because get refills the same
    // shared packet.
    const auto renewSpeed = [&](S32 speed, S32 acceleration) {
        const F64 s = get(speed);
        const F64 a = get(acceleration);
        set(speed, call(arguments.Init(PhysicsCategory, PhysicsCalculateSpeedDt).AppendFlo(s).AppendFlo(a)).GetFirstFlo());
    };
    // Speeds are renewed first, so the move uses the new ones: at position 100, a speed renewed
    // from 4 to 5 asks for 105.
    renewSpeed(SpeedX, AccelerationX);
    renewSpeed(SpeedY, AccelerationY);
    F64 x = get(PositionX);
    x += get(SpeedX);
    F64 y = get(PositionY);
    y += get(SpeedY);
    const std::vector<F64> moved =
        call(arguments.Init(PhysicsCategory, PhysicsMoveToPoint).AppendFlo(x).AppendFlo(y)).GetFirstFloArray();
    // The renewed speeds stay written even when the position is left alone.
    if (moved.size() < 4)
        return; // no position to take
    set(PositionX, moved[2]);
    set(PositionY, moved[3]);
}

struct Hooks
{
    static constexpr const char* IdText = "QUILM_DefaultObjectEngine_000002";
    // If true, message 7 would count as quiet and the host could leave the step out.
    static constexpr BIT Pass1DoesNothing = false;
    static void Pass1(CallHost call) { PhysicsStep(call); }
};
using Engine = BuiltInEngine<Hooks>;
} // namespace

void QuilmQloInit(QuilmRegisterFn* registerEngine, QuilmEngineCaller* callEngineFunction)
{
    Engine::Init(registerEngine, callEngineFunction);
}

void QuilmQloRepo() { Engine::Exit(); }

BIT QuilmQloDeliver(void* block, U08 number) { return Engine::Deliver(block, number); }

U32 QuilmQloQuietMessages() { return Engine::QuietMessages(); }
} // namespace p_quilmplugin
