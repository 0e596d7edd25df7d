/*
 * Works out transparency, blending and merging one pixel at a time, each pixel independent of the
 * others, so the vector forms can hand over at whatever index they stop.
 */
#include "Main/Engine/Render/SpanStages.h"

#include "Main/Engine/Render/PixelMath.h"

using namespace PixelMath;

namespace SpanStages::Scalar
{
namespace
{
constexpr U32 LaneMask(BIT set) { return set ? 0xFFFFFFFF : 0; }
} // namespace

void Transparency(const U32* tested, const U32* bIn, U32* b, BIT invert, U32 substitute, U32* transparentA, U32* transparentB,
                  U32 count)
{
    for (U32 i = 0; i < count; ++i) {
        transparentA[i] = LaneMask(IsTransparent(tested[i]) != invert);
        transparentB[i] = LaneMask(IsTransparent(bIn[i]));
        // Written last because b may be bIn: both tests must see the original pixel, not the
        // substitute.
        b[i] = transparentB[i] ? substitute : bIn[i];
    }
}

void AlphaBlend(U32* result, const U32* alphaSource, const U32* background, BIT scaled, U32 opacity, U32 count)
{
    for (U32 i = 0; i < count; ++i) {
        const U32 alpha = Alpha(alphaSource[i]);
        // With opacity 128 and alpha 255 the weight is 32640 >> 8 = 127, while the pixel keeps
        // alpha 255.
        const U32 weight = scaled ? (opacity * alpha) >> 8 : alpha;
        result[i] = BlendPixel((result[i] & RgbMask) | (alpha << 24), background[i], weight);
    }
}

void Merge(U32* result, const U32* transparentA, const U32* transparentB, const U32* background, U32 count)
{
    for (U32 i = 0; i < count; ++i)
        if (transparentA[i])
            result[i] = transparentB[i] ? MagicPink : background[i];
}
} // namespace SpanStages::Scalar
