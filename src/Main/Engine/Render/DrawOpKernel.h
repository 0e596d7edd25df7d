#pragma once
// What a kernel file of a draw-operation family builds on: the descriptor types, the pixel
// helpers and a per-pixel loop over a chunk. Cores see operands in span order.

#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Engine/Render/PixelMath.h"

#include <array>

namespace DrawOpKernel
{
// result[i] := f(a[i], b[i]) over the chunk. The pointers are held in locals: stores through
// result could otherwise alias the chunk record and force a reload on every pixel.
template <class F>
inline void PerPixel(const CoreChunk& chunk, F f)
{
    const U32* a = chunk.a;
    const U32* b = chunk.b;
    U32* result = chunk.result;
    const U32 count = chunk.count;
    for (U32 i = 0; i < count; ++i)
        result[i] = f(a[i], b[i]);
}

// result[i] := the per-byte f(a, b) over all four bytes.
template <class F>
inline void PerByte(const CoreChunk& chunk, F f)
{
    PerPixel(chunk, [&](U32 a, U32 b) { return PixelMath::PerByte(a, b, f); });
}

// A curve of one byte: f(x) for every byte value x.
using ByteCurve = std::array<U08, 256>;

template <class F>
constexpr ByteCurve MakeCurve(F f)
{
    ByteCurve curve{};
    for (U32 x = 0; x < 256; ++x)
        curve[x] = static_cast<U08>(f(x));
    return curve;
}

// result[i] := the curve applied to each of A's four bytes.
inline void PerByteCurve(const CoreChunk& chunk, const ByteCurve& curve)
{
    PerPixel(chunk, [&](U32 a, U32) {
        return U32(curve[a & 0xFF]) | U32(curve[(a >> 8) & 0xFF]) << 8 | U32(curve[(a >> 16) & 0xFF]) << 16 |
               U32(curve[a >> 24]) << 24;
    });
}
} // namespace DrawOpKernel
