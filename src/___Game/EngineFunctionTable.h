#pragma once
// The dispatch table of the engine function library and its two dispatchers. Bytes 0 and 1 of an
// argument packet (category, index) select one of 256 x 256 entry points; every slot is callable:
// a slot without a function holds the stub, which touches neither packet. The caller owns both
// packets. Main thread only.

#include "Main/Types/QTypes.h"

#include <array>

class CValuePacket;

// An entry point: reads its arguments from the first packet and, when its function has a
// result, overwrites all 4096 bytes of the second with the result. The two may be one packet.
using EngineFunctionEntry = void (*)(const CValuePacket& arguments, CValuePacket& result);
using EngineFunctionSlots = std::array<std::array<EngineFunctionEntry, 256>, 256>;

// Returns at once, leaving both packets as they are.
void EngineFunctionStub(const CValuePacket& arguments, CValuePacket& result);

// The table, [category][index], complete when first used: the stub everywhere but in the slots of
// the functions that are bound.
const EngineFunctionSlots& EngineFunctionTable();

// Checks the table against the descriptor rows (every slot callable, every bound slot described)
// and hands the object-engine host its dispatcher. A damaged table is a fault of the build and
// raises fatalexception.
void InitEngineFunctionTable();

// The dispatcher of the C++ callers. What an implementation throws passes to the caller.
void RunEngineFunction(CValuePacket& arguments, CValuePacket& result);
// The script runner's: as RunEngineFunction, for a caller that reads only the result's category,
// index and values. A result sets just those; the other bytes of the packet stay as they were.
void RunEngineFunctionForValues(CValuePacket& arguments, CValuePacket& result);

extern "C" {
// The dispatcher of object engines: two 4096-byte packets. Nothing thrown may leave it, since it
// returns into a plug-in's frames: a recoverable failure of an implementation is reported to the
// engine error log and the result packet keeps what the implementation had not yet written;
// anything else ends the program here.
void CallEngineFunction(const U08* arguments, U08* result) noexcept;
}

// CallEngineFunction's call of one entry point with its failure handling, for callers that hold
// the entry themselves.
void CallEngineFunctionEntry(EngineFunctionEntry entry, const U08* arguments, U08* result) noexcept;
