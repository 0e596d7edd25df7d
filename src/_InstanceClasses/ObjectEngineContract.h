#pragma once
// The contract between the host and an object engine, built in or a plug-in library carried in a
// qlo file. A plug-in is an x86-64 ELF shared object exporting, with C linkage,
//   void QuilmQloInit(QuilmRegisterFn* registerEngine, QuilmEngineCaller* callEngineFunction);
//   void QuilmQloRepo();   (optional)
// All functions follow the System V AMD64 ABI; pointers are 64 bits wide. Messages and results
// travel in value packets (Main/Types/CValuePacket.h), whose bytes are part of the contract.
//
// QuilmQloInit is called once, right after the library is mapped; before it returns it must call
// the register function with its id text, its name, the bytes of data it wants per object and its
// message handler. A registration outside init has no effect. The texts and the handler must stay
// valid while the library is loaded. The engine may keep the engine function caller and call it
// while it handles a message. QuilmQloRepo is called when the engine goes, before message 2 and
// before the library is freed. No exception may leave any of these functions.

#include "Main/Types/QTypes.h"

class CValuePacket;

extern "C" {
using QuilmMessageHandler = void(const CValuePacket* message, CValuePacket* result);
using QuilmEngineCaller = void(const CValuePacket* arguments, CValuePacket* result);
using QuilmRegisterFn = void(const char* idText, const char* name, U32 dataSize, QuilmMessageHandler* handler);
using QuilmInitFn = void(QuilmRegisterFn* registerEngine, QuilmEngineCaller* callEngineFunction);
using QuilmExitFn = void();
}

constexpr const char* QuilmInitExport = "QuilmQloInit";
constexpr const char* QuilmExitExport = "QuilmQloRepo";

// Every message has category 1 and the message number as index.
constexpr U08 EngineMessageCategory = 1;
enum EngineMessage : U08
{
    EngineBound = 1,      // integer: the engine's data id (4294967295 right after binding)
    EngineUnbound = 2,    // the engine object goes
    EngineSelect = 3,     // integer: address of the object's data block, all 64 bits
    EngineCreated = 4,    // the object gained the engine; the block is new
    EngineCopyData = 5,   // integer: address of another data block of this engine
    EngineDestroyed = 6,  // the object loses the engine; the block is freed after the handler
    EnginePass1 = 7,
    EnginePass2 = 8,
    EngineDraw = 9,       // double: the fraction of the tick that has passed
    EngineCollision = 10, // integer, double, double, integer, integer
    EngineAdvance = 11,
    EngineMessage12 = 12, // double
    EnginePass3 = 13,
    EngineMessage14 = 14,
};
