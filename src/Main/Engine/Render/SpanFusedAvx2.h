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

namespace SpanFusedAvx2
{
// Runs the first pixels of the span (a multiple of eight) where the core and flags are its
// own; returns how many it ran (0 when none). `parameter` holds the opacity in its top byte.
U32 Run(const SpanJob& job, const FusedWords& words, U32 parameter);
} // namespace SpanFusedAvx2
