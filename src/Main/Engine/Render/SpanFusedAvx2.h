#pragma once
// The AVX2 form of the fused span loop, for the byte-wise cores under the operand flags, the
// alpha blend and the opacity. Called only by the fused loop, only where the CPU has AVX2, on a
// span the fused loop takes.

#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Engine/Render/SpanPipeline.h"

// What stays the same over a fused span, one pixel of each: A's core operand is ((A AND keepA)
// OR setA) XOR flipA, B's is B XOR flipB after the substitution, the result R XOR flipR.
struct FusedWords
{
    U32 substitute, keepA, setA, flipA, flipB, flipR;
};

// How a fused loop reads A: a forward row, a mirrored one (read backwards from its first
// pixel), or one colour (a solid span's cell holding it twice); None: not fused.
enum class FusedSource
{
    None,
    Forward,
    Mirrored,
    Solid,
};

inline FusedSource SourceOf(const StreamSlot& slot)
{
    if (slot.cell)
        return slot.base[0] == slot.base[1] ? FusedSource::Solid : FusedSource::None;
    return slot.direction == 1 ? FusedSource::Forward : slot.direction == -1 ? FusedSource::Mirrored : FusedSource::None;
}

// A fused loop chosen once for the spans of one operation and its words: one entry for each way of
// reading A (Forward, Mirrored, Solid), each running what its form runs of a span.
struct FusedLoops
{
    using Entry = U32 (*)(const SpanJob& job, const void* constants, U32 start);
    Entry entries[3]{};
    alignas(32) U08 constants[256]{};

    // The entry for `source` (Forward, Mirrored or Solid).
    Entry For(FusedSource source) const { return entries[static_cast<int>(source) - 1]; }
};

namespace SpanFusedAvx2
{
// Runs all of the span where the core and flags are its own; returns how many pixels it ran
// (0 when none). `parameter` holds the opacity in its top byte.
U32 Run(const SpanJob& job, const FusedWords& words, U32 parameter);

// Chooses the loops that Run would run for spans of `core` under `flags`; false where Run takes
// none of them. An entry runs from pixel 0 (its `start` is not read) and returns what Run does.
BIT Choose(OpCore core, U32 flags, const FusedWords& words, U32 parameter, FusedLoops& loops);

// The HD add of a span whose A, B and output are forward rows: all of it, or 0 where A or B
// overlaps the output other than in place.
U32 RunHdAdd(const SpanJob& job);
// The HD fast alpha (HDA) of such a span, as RunHdAdd.
U32 RunHdOver(const SpanJob& job);
// The HD copy (B where A is magic pink, else A) of such a span, as RunHdAdd.
U32 RunHdPinkCopy(const SpanJob& job);

// Copies `count` pixels (8 or more) from `from` to `out`, which do not overlap.
void CopyPixels(U32* out, const U32* from, U32 count);
} // namespace SpanFusedAvx2
