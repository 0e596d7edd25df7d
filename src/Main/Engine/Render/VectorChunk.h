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
    U32 i = 0;
    for (; i + 4 <= chunk.count; i += 4)
        PixelSse2::Store(chunk.result + i, f(PixelSse2::Load(chunk.a + i), PixelSse2::Load(chunk.b + i)));
    if (i < chunk.count)
        scalar(context, Rest(chunk, i));
}
} // namespace VectorChunk
#endif
