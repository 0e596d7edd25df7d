#pragma once
// The fused span loop of the most used operations (the copies and alpha blends, ADD and AMX,
// AVD and SMX, MUL, OVL) under the inversion, text-colour, blend and opacity flags: every stage
// of the pipeline in registers, one pass over the rows, the transparency stages skipped in
// blocks without a transparent pixel. Equal to the staged pipeline byte for byte; spans it does
// not cover go the staged way.

#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Engine/Render/SpanPipeline.h"

namespace SpanFused
{
// Runs the first pixels of the span (a multiple of four) fused where the operation, its flags
// and its streams allow; returns how many it ran (0 when none).
U32 Run(const SpanJob& job, const CoreContext& context);
} // namespace SpanFused
