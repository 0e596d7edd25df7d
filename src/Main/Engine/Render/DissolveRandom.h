#pragma once
// The dissolve random generator of the random operations: 64-bit states read as four 16-bit
// lanes, mixed by lane-wise squaring. Pure functions; the interpreters keep the state words.

#include "Main/Types/QTypes.h"

namespace DissolveRandom
{
constexpr U64 InitialWord = 0x4DE15A6889A1B437;

// Advances a working state one step; a pipeline step draws one byte per lane from the result.
U64 Step(U64 state);

// The per-command seed made from a stable 32-bit value t of a source.
U64 SeedFromAddress(U32 t);

// Advances the changing state word and returns its new value.
U64 SeedChanging(U64& changing);

// The random byte of lane 0 (bits 0..7) or lane 1 (bits 32..39) of a stepped state.
constexpr U32 LaneByte(U64 state, U32 lane) { return static_cast<U32>(state >> (32 * lane)) & 0xFF; }
} // namespace DissolveRandom

// The three state words of one interpreter; never reset while the program runs.
struct DissolveState
{
    U64 changing = DissolveRandom::InitialWord; // advanced once per command of the changing ops
    U64 working = DissolveRandom::InitialWord;  // seeded per command, stepped per pipeline step
    U64 second = DissolveRandom::InitialWord;   // a second working state for the GIF operations
    BIT operator==(const DissolveState&) const = default;
};
