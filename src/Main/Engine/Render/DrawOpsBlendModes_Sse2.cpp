/*
 * Pairs the SSE2 overlay with its scalar form in VectorChunk::Run, or forwards to the scalar form
 * where SSE2 is absent; both must give identical bytes.
 */
#include "Main/Engine/Render/DrawOpsBlendModes.h"

#include "Main/Engine/Render/VectorChunk.h"

namespace DrawOpsBlendModes::Vector
{
#ifdef __SSE2__
void Overlay(CoreContext& context, const CoreChunk& chunk)
{
    VectorChunk::Run(context, chunk, [](__m128i a, __m128i b) { return PixelSse2::Overlay(a, b); },
                     DrawOpsBlendModes::Overlay);
}
#else
void Overlay(CoreContext& context, const CoreChunk& chunk) { DrawOpsBlendModes::Overlay(context, chunk); }
#endif
} // namespace DrawOpsBlendModes::Vector
