/*
 * Gives VectorChunk::Run an SSE2 formula together with the scalar form of the same operation, so
 * the two must agree on every byte. Without SSE2 the scalar form does the whole chunk.
 */
#include "Main/Engine/Render/DrawOpsAdditive.h"

#include "Main/Engine/Render/VectorChunk.h"

namespace DrawOpsAdditive::Vector
{
#ifdef __SSE2__
void AddSaturated(CoreContext& context, const CoreChunk& chunk)
{
    VectorChunk::Run(context, chunk, [](__m128i a, __m128i b) { return _mm_adds_epu8(a, b); },
                     DrawOpsAdditive::AddSaturated);
}

void Difference(CoreContext& context, const CoreChunk& chunk)
{
    VectorChunk::Run(context, chunk, [](__m128i a, __m128i b) { return PixelSse2::AbsoluteDifference(a, b); },
                     DrawOpsAdditive::Difference);
}
#else
// The DrawOpsAdditive:: qualifier is needed: the bare name would find this function and recurse.
void AddSaturated(CoreContext& context, const CoreChunk& chunk) { DrawOpsAdditive::AddSaturated(context, chunk); }
void Difference(CoreContext& context, const CoreChunk& chunk) { DrawOpsAdditive::Difference(context, chunk); }
#endif
} // namespace DrawOpsAdditive::Vector
