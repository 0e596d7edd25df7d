// An object-engine plug-in for the host's tests. It reads and writes packets byte by byte, as a
// library written apart from the engine would, and records each call in the test program's log.
// Variants (compile definitions): PLUGIN_LOWER_CASE exports its entries in lower case,
// PLUGIN_NO_INIT has no init export, PLUGIN_HUGE registers 2 MiB per object, PLUGIN_SILENT never
// registers, PLUGIN_FORWARD_COLLISIONS hands every collision message to the engine function
// caller.

#include "_InstanceClasses/ObjectEngineContract.h"
#include "plugin/PluginLog.h"

#include <cstring>

#if defined(PLUGIN_LOWER_CASE)
#define PLUGIN_INIT quilmqloinit
#define PLUGIN_EXIT quilmqlorepo
#else
#define PLUGIN_INIT QuilmQloInit
#define PLUGIN_EXIT QuilmQloRepo
#endif

namespace
{
QuilmRegisterFn* keptRegister = nullptr;
QuilmEngineCaller* keptCaller = nullptr;
U08* selected = nullptr;

U32 OffsetAt(const U08* packet, U32 k)
{
    U32 v;
    std::memcpy(&v, packet + 4 + 4 * k, 4);
    return v;
}

U64 WordAt(const U08* packet, U32 k)
{
    U64 v;
    std::memcpy(&v, packet + OffsetAt(packet, k), 8);
    return v;
}

PluginLogEntry& Record(U32 event)
{
    PluginLog* log = ObjectEngineTestLog();
    static PluginLogEntry overflow;
    PluginLogEntry& entry = log->count < PluginLog::Capacity ? log->entries[log->count++] : overflow;
    entry = {};
    entry.event = event;
    return entry;
}

// An empty packet of the given category and index.
void InitPacket(U08* packet, U08 category, U08 index)
{
    packet[0] = category;
    packet[1] = index;
    const U32 start = 64;
    std::memcpy(packet + 4, &start, 4);
    packet[4095] = 0;
}

[[maybe_unused]] void HandleMessage(const CValuePacket* message, CValuePacket* result)
{
    const auto* m = reinterpret_cast<const U08*>(message);
    const auto* r = reinterpret_cast<const U08*>(result);
    PluginLogEntry& entry = Record(PluginMessage);
    entry.category = m[0];
    entry.index = m[1];
    entry.count = m[4095];
    entry.resultCleared = r[0] == 0 && r[1] == 0 && r[4095] == 0 && OffsetAt(r, 0) == 64;
    for (U32 k = 0; k < entry.count && k < 14; ++k)
        entry.words[k] = WordAt(m, k);

    switch (m[1]) {
    case 3:
        selected = reinterpret_cast<U08*>(entry.words[0]);
        break;
    case 4: // fills the whole block the engine asked for: 4 bytes
        std::memset(selected, 0xA5, 4);
        break;
    case 7: { // asks the engine function library for the current object's id
        alignas(8) U08 arguments[4096];
        alignas(8) U08 answer[4096];
        InitPacket(arguments, 10, 1);
        InitPacket(answer, 0, 0);
        keptCaller(reinterpret_cast<const CValuePacket*>(arguments), reinterpret_cast<CValuePacket*>(answer));
        // The message and result as they read after the call, which may have made other objects
        // send messages.
        U64* after = Record(PluginCallback).words;
        after[0] = answer[4095] ? WordAt(answer, 0) : ~U64(0);
        after[1] = m[0];
        after[2] = m[1];
        after[3] = m[4095];
        after[4] = r[0] == 0 && r[1] == 0 && r[4095] == 0 && OffsetAt(r, 0) == 64;
        break;
    }
#if defined(PLUGIN_FORWARD_COLLISIONS)
    case 10: { // to the engine function library, as an engine acting on the collision would
        alignas(8) U08 answer[4096];
        InitPacket(answer, 0, 0);
        keptCaller(message, reinterpret_cast<CValuePacket*>(answer));
        break;
    }
#endif
    case PluginRegisterLate:
        keptRegister("LATE", "Late", 64, [](const CValuePacket*, CValuePacket*) { Record(PluginLateHandler); });
        break;
    default:
        break;
    }
}
} // namespace

extern "C" {
#if !defined(PLUGIN_NO_INIT)
__attribute__((visibility("default"))) void PLUGIN_INIT(QuilmRegisterFn* registerEngine, QuilmEngineCaller* caller)
{
    Record(PluginInit).words[0] = registerEngine && caller;
    keptRegister = registerEngine;
    keptCaller = caller;
#if defined(PLUGIN_HUGE)
    registerEngine("TEST_PLUGIN", "Test plug-in", 2u << 20, &HandleMessage);
#elif !defined(PLUGIN_SILENT)
    registerEngine("TEST_PLUGIN", "Test plug-in", 0, &HandleMessage);
#endif
}
#endif

__attribute__((visibility("default"))) void PLUGIN_EXIT() { Record(PluginExit); }
}
