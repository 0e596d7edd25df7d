#pragma once
// The AVX-512 form of the fused span loop: the cores of the AVX2 form and MUL under the same
// flags, sixteen pixels a step with the transparency test, substitution and merge in mask
// registers on every step (cheaper than a branch on a block test over pixels that may be
// transparent anywhere), the last pixels under a lane mask; and the HD operations' magic-pink
// copy, saturating add and fast alpha. Called only by the fused loop, only where the CPU has
// AVX-512 (F, BW, VL).

#include "Main/Engine/Render/SpanFusedAvx2.h"

namespace SpanFusedAvx512
{
// Runs the whole span where the core and flags are its own and A and B do not overlap the output
// at another column; returns how many pixels it ran (all or none). `source`: how A is read;
// `parameter` holds the opacity in its top byte.
U32 Run(const SpanJob& job, const FusedWords& words, U32 parameter, FusedSource source);

// The HD add (sat(a + b) per byte) of a span whose A, B and output are forward rows; returns how
// many pixels it ran (all or none, as Run).
U32 RunHdAdd(const SpanJob& job);
// The HD fast alpha (HDA) of such a span, as RunHdAdd.
U32 RunHdOver(const SpanJob& job);
// The HD copy (B where A is magic pink, else A) of such a span, as RunHdAdd.
U32 RunHdPinkCopy(const SpanJob& job);
} // namespace SpanFusedAvx512
