#pragma once
// The common code of the three built-in object engines, written as a plug-in is: an init that
// prepares the message table and registers, a dispatcher, and calls back into the engine function
// library through the caller it was given. Each engine instantiates it with its own hooks, so each
// has tables and state of its own and the three never share data. Main thread only.

#include "Main/Types/CValuePacket.h"
#include "_InstanceClasses/ObjectEngineContract.h"

#include <cstdint>
#include <cstring>
#include <iterator>

// The per-object record an engine keeps in the 8-byte block the host allocates for each object.
struct EngineObjectRecord
{
    U32 words[2];
};
static_assert(sizeof(EngineObjectRecord) == 8);

// Hooks names the engine: `IdText`, `Pass1(callHost)`, run by message 7 with a record selected, and
// `Pass1DoesNothing`, true when that hook is empty.
template <class Hooks>
class BuiltInEngine
{
public:
    static constexpr const char* Name = "Default";
    static constexpr U32 DataSize = sizeof(EngineObjectRecord);

    static void Init(QuilmRegisterFn* registerEngine, QuilmEngineCaller* caller)
    {
        PrepareTables_();
        hostCaller = caller;
        registerEngine(Hooks::IdText, Name, DataSize, &Dispatch_);
    }
    static void Exit() {}

    // Message 3 selecting the block, then the message numbered `number`, with the effect the two
    // packets would have, without making them: the host's route for the messages of every tick.
    // False, with nothing done, when that message's handler reads its packet (the host then sends
    // the packets).
    static BIT Deliver(void* block, U08 number)
    {
        Handler* const handler = messageHandlers[EngineMessageCategory & 1][number];
        if (handler != &Stub_ && handler != &Pass1_)
            return false;
        currentRecord = static_cast<EngineObjectRecord*>(block);
        if (handler == &Pass1_ && currentRecord)
            Hooks::Pass1(&CallHost_);
        return true;
    }

    // Bit n set when Deliver of message n (n < 32) does nothing but select the block: a stub, or an
    // empty pass-1 hook. The selected record is read only after a later select, so the host may
    // leave such a message out. Fixed once init has run.
    static U32 QuietMessages()
    {
        U32 quiet = 0;
        for (U32 number = 0; number < 32; ++number) {
            Handler* const handler = messageHandlers[EngineMessageCategory & 1][number];
            if (handler == &Stub_ || (handler == &Pass1_ && Hooks::Pass1DoesNothing))
                quiet |= 1u << number;
        }
        return quiet;
    }

    // Calls an engine function: the result, cleared before the call.
    static CValuePacket CallHost_(const CValuePacket& arguments)
    {
        CValuePacket result;
        if (hostCaller)
            hostCaller(&arguments, &result);
        return result;
    }

    static inline QuilmEngineCaller* hostCaller = nullptr;
    static inline U32 savedEngineId = 0xFFFFFFFFu;
    static inline EngineObjectRecord* currentRecord = nullptr;

private:
    using Handler = void(const CValuePacket& message, CValuePacket& result);

    static void Dispatch_(const CValuePacket* message, CValuePacket* result)
    {
        if (message && result)
            messageHandlers[message->GetCategory() & 1][message->GetIndex()](*message, *result);
    }

    // Category 1 defines messages 0 to 14; every other entry of both tables is the stub. The
    // tables come out the same however often init runs.
    static void PrepareTables_()
    {
        constexpr Handler* defined[] = {&Stub_,   &Bound_, &Stub_, &Select_, &Created_, &CopyData_, &Stub_, &Pass1_,
                                        &Stub_,   &Stub_,  &Stub_, &Stub_,   &Stub_,    &Stub_,     &Stub_};
        for (U32 index = 0; index < 256; ++index) {
            messageHandlers[0][index] = &Stub_;
            messageHandlers[1][index] = index < std::size(defined) ? defined[index] : &Stub_;
        }
    }

    // The hooks of messages 2, 6 and 8 to 14 are empty in every built-in engine.
    static void Stub_(const CValuePacket&, CValuePacket&) {}

    static void Bound_(const CValuePacket& message, CValuePacket&) { savedEngineId = U32(message.GetInt(0)); }

    static void Select_(const CValuePacket& message, CValuePacket&)
    {
        currentRecord = reinterpret_cast<EngineObjectRecord*>(std::uintptr_t(message.GetInt(0)));
    }

    static void Created_(const CValuePacket&, CValuePacket&)
    {
        if (currentRecord)
            *currentRecord = {};
    }

    // The host sends only addresses of live blocks of this engine.
    static void CopyData_(const CValuePacket& message, CValuePacket&)
    {
        const auto* source = reinterpret_cast<const U08*>(std::uintptr_t(message.GetInt(0)));
        if (currentRecord && source)
            std::memcpy(currentRecord, source, sizeof(EngineObjectRecord));
    }

    static void Pass1_(const CValuePacket&, CValuePacket&)
    {
        if (currentRecord)
            Hooks::Pass1(&CallHost_);
    }

    static inline Handler* messageHandlers[2][256] = {};
};
