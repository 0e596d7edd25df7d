#pragma once
// What the test plug-in records: every call the host makes into it, with the values of each
// message read straight from the packet's bytes. The log belongs to the test program, which
// exports it, so it outlives the library.

#include "Main/Types/QTypes.h"

enum PluginEvent : U32
{
    PluginInit = 1,      // words[0]: 1 when both functions were handed over
    PluginExit = 2,
    PluginMessage = 3,   // category, index, count, words: the message's values
    PluginCallback = 4,  // words[0]: the first value the engine function caller answered;
                         // words[1-4]: the message's category, index and count and whether
                         // the result was still cleared, read after the call
    PluginLateHandler = 5,
};

struct PluginLogEntry
{
    U32 event;
    U08 category;
    U08 index;
    U08 count;
    U08 resultCleared; // the result packet arrived empty: category 0, index 0, no values
    U64 words[14];
};

struct PluginLog
{
    static constexpr U32 Capacity = 512;
    U32 count;
    PluginLogEntry entries[Capacity];
};

extern "C" PluginLog* ObjectEngineTestLog();

// Messages of the test plug-in beyond the contract's, sent by the tests with SendMessage_.
constexpr U08 PluginRegisterLate = 200; // calls the kept register function again
