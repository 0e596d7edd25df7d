#pragma once
// The transparency, alpha-blend and merge stages of the span pipeline over a chunk. The
// unqualified forms are the ones the pipeline runs (SSE2 on x86-64); the scalar forms are the
// reference they equal byte for byte. Lane masks are 0 or 0xFFFFFFFF per pixel.

#include "Main/Types/QTypes.h"

namespace SpanStages
{
// transparentA := transparent(tested) XOR invert; transparentB := transparent(bIn); b := bIn
// with its transparent pixels replaced by the substitute (bIn may be b).
void Transparency(const U32* tested, const U32* bIn, U32* b, BIT invert, U32 substitute, U32* transparentA, U32* transparentB,
                  U32 count);

// result := (result's rgb, the alpha source's alpha) blended over background by that alpha,
// scaled by opacity / 256 first where `scaled` is set.
void AlphaBlend(U32* result, const U32* alphaSource, const U32* background, BIT scaled, U32 opacity, U32 count);

// Where A is transparent: result := background, or magic pink where B is transparent too.
void Merge(U32* result, const U32* transparentA, const U32* transparentB, const U32* background, U32 count);

namespace Scalar
{
void Transparency(const U32* tested, const U32* bIn, U32* b, BIT invert, U32 substitute, U32* transparentA, U32* transparentB,
                  U32 count);
void AlphaBlend(U32* result, const U32* alphaSource, const U32* background, BIT scaled, U32 opacity, U32 count);
void Merge(U32* result, const U32* transparentA, const U32* transparentB, const U32* background, U32 count);
} // namespace Scalar
} // namespace SpanStages
