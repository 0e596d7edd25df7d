/*
 * Instantiates the common engine with an empty pass-1 hook and forwards the entry points to it.
 * Init comes first, since delivery and the quiet mask both read the handler table it fills.
 */
#include "Z_qlo_base/b_quilmplugin.h"

#include "Z_qlo_base/BuiltInEngine.h"

namespace b_quilmplugin
{
namespace
{
struct Hooks
{
    static constexpr const char* IdText = "QUILM_DefaultObjectEngine_000000";
    // Puts message 7 into the quiet mask.
    static constexpr BIT Pass1DoesNothing = true;
    static void Pass1(CValuePacket (*)(const CValuePacket&)) {}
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
} // namespace b_quilmplugin
