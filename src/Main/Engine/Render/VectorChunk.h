#pragma once
// The loop of a vector core: f on four pixels of A and B at a time, the chunk's tail through
// the scalar form of the same operation.

#include "Main/Engine/Render/DrawOpDesc.h"

namespace VectorChunk
{
// The chunk without its first `skipped` pixels.
inline CoreChunk Rest(const CoreChunk& chunk, U32 skipped)
{
    CoreChunk rest = chunk;
    rest.a += skipped;
    rest.b += skipped;
    rest.alphaSource += skipped;
    rest.background += skipped;
    rest.result += skipped;
    rest.count -= skipped;
    return rest;
}
} // namespace VectorChunk

#ifdef __SSE2__
#include "Main/Engine/Render/PixelSse2.h"

namespace VectorChunk
{
template <class F>
void Run(CoreContext& context, const CoreChunk& chunk, F f, void (*scalar)(CoreContext&, const CoreChunk&))
{
    // Locals: the vector stores may alias anything, the chunk record included.
    const U32* a = chunk.a;
    const U32* b = chunk.b;
    U32* result = chunk.result;
    const U32 count = chunk.count;
    U32 i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i r0 = f(PixelSse2::Load(a + i), PixelSse2::Load(b + i));
        const __m128i r1 = f(PixelSse2::Load(a + i + 4), PixelSse2::Load(b + i + 4));
        PixelSse2::Store(result + i, r0);
        PixelSse2::Store(result + i + 4, r1);
    }
    for (; i + 4 <= count; i += 4)
        PixelSse2::Store(result + i, f(PixelSse2::Load(a + i), PixelSse2::Load(b + i)));
    if (i < count)
        scalar(context, Rest(chunk, i));
}
} // namespace VectorChunk
#endif
