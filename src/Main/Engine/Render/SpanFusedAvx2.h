#pragma once
// The AVX2 form of the fused span loop, for the byte-wise cores without an alpha blend. Called
// only by the fused loop, only where the CPU has AVX2, on a span the fused loop takes.

#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Engine/Render/SpanPipeline.h"

namespace SpanFusedAvx2
{
// Runs the first pixels of the span (a multiple of eight) where the core and flags are its
// own; returns how many it ran (0 when none).
U32 Run(const SpanJob& job, const CoreContext& context);
} // namespace SpanFusedAvx2
