#pragma once
// What a kernel file of a draw-operation family builds on: the descriptor types, the pixel
// helpers and a per-pixel loop over a chunk. Cores see operands in span order.

#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Engine/Render/PixelMath.h"

namespace DrawOpKernel
{
// result[i] := f(a[i], b[i]) over the chunk.
template <class F>
inline void PerPixel(const CoreChunk& chunk, F f)
{
    for (U32 i = 0; i < chunk.count; ++i)
        chunk.result[i] = f(chunk.a[i], chunk.b[i]);
}

// result[i] := the per-byte f(a, b) over all four bytes.
template <class F>
inline void PerByte(const CoreChunk& chunk, F f)
{
    PerPixel(chunk, [&](U32 a, U32 b) { return PixelMath::PerByte(a, b, f); });
}
} // namespace DrawOpKernel
