#pragma once
// The fused span loop of the most used operations (the copies and alpha blends, ADD and AMX,
// AVD and SMX, MUL, OVL) under the inversion, text-colour, blend and opacity flags: every stage
// of the pipeline in registers, one pass over the rows, the transparency stages skipped in
// blocks without a transparent pixel, the last pixels of a span in the lanes of one register; the copies, ADD and AVD without a blend in an AVX2 form
// where the CPU has AVX2. Equal to the staged pipeline byte for byte; spans it does not cover
// go the staged way.

#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Engine/Render/SpanPipeline.h"

namespace SpanFused
{
// Whether the CPU has the AVX2 form's instructions (tested once at start-up).
BIT Avx2Supported();
// Runs the AVX2 form where the CPU has it (the default) or only the SSE2 one; for tests.
void UseAvx2(BIT on);

// Runs the span fused where the operation, its flags and its streams allow (A forward, mirrored
// or one colour; B and the output forward rows); returns how many pixels it ran: all or none.
U32 Run(const SpanJob& job, const CoreContext& context);
} // namespace SpanFused
