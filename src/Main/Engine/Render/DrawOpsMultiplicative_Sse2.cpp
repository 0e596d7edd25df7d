/*
 * Multiplies B by A with SSE2 where the build has it, giving the runner the scalar Multiply as
 * well, and otherwise forwards the whole chunk to that scalar form.
 */
#include "Main/Engine/Render/DrawOpsMultiplicative.h"

#include "Main/Engine/Render/VectorChunk.h"

namespace DrawOpsMultiplicative::Vector
{
#ifdef __SSE2__
void Multiply(CoreContext& context, const CoreChunk& chunk)
{
    VectorChunk::Run(context, chunk, [](__m128i a, __m128i b) { return PixelSse2::ScaledProduct(b, a); },
                     DrawOpsMultiplicative::Multiply);
}
#else
void Multiply(CoreContext& context, const CoreChunk& chunk) { DrawOpsMultiplicative::Multiply(context, chunk); }
#endif
} // namespace DrawOpsMultiplicative::Vector
