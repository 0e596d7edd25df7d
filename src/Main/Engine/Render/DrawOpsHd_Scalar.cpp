/*
 * Blends prepared sources onto a destination one byte at a time, in plain integer arithmetic.
 * PerByteWeighted takes the weight from the source's alpha and applies a formula to all four
 * bytes, while the magic-pink copy chooses between whole pixels. The SSE2 forms must give the same
 * bytes, so a change of rounding or clamping here has to be made there too.
 */
#include "Main/Engine/Render/DrawOpsHd.h"

#include "Main/Engine/Render/DrawOpKernel.h"

using namespace PixelMath;

namespace DrawOpsHd
{
namespace
{
// f(x, y, w) per byte: x the source byte, y the destination byte, w the source's alpha byte.
template <class F>
void PerByteWeighted(const CoreChunk& chunk, F f)
{
    DrawOpKernel::PerPixel(chunk, [&](U32 a, U32 b) {
        const U32 w = Alpha(a);
        U32 out = 0;
        // At k = 3 the source byte is the weight itself. The result is not masked, so f must stay
        // within 0..255.
        for (U32 k = 0; k < 4; ++k)
            out |= f(Byte(a, k), Byte(b, k), w) << (8 * k);
        return out;
    });
}

// The source laid over the destination by the source's weight.
constexpr U32 Over(U32 x, U32 y, U32 w) { return std::min<U32>(255, FastProduct(w, Half(y)) + x); }

constexpr U32 SaturatingSub(U32 y, U32 x) { return y > x ? y - x : 0; }
} // namespace

void MagicPinkCopy(CoreContext&, const CoreChunk& chunk)
{
    // Alpha is left out of the test, so pink of any alpha lets B's whole pixel through.
    DrawOpKernel::PerPixel(chunk, [](U32 a, U32 b) { return (a & RgbMask) == MagicPink ? b : a; });
}

void FastAlpha(CoreContext&, const CoreChunk& chunk) { PerByteWeighted(chunk, Over); }

void Add(CoreContext&, const CoreChunk& chunk)
{
    PerByteWeighted(chunk, [](U32 x, U32 y, U32) { return std::min<U32>(255, x + y); });
}

void Subtract(CoreContext&, const CoreChunk& chunk)
{
    PerByteWeighted(chunk, [](U32 x, U32 y, U32) { return SaturatingSub(y, x); });
}

void Average(CoreContext&, const CoreChunk& chunk)
{
    // The added 1 rounds halves up, as the SSE2 byte average does: 100 and 51 give 76.
    PerByteWeighted(chunk, [](U32 x, U32 y, U32 w) { return (y + Over(x, y, w) + 1) >> 1; });
}

void SubtractiveAverage(CoreContext&, const CoreChunk& chunk)
{
    PerByteWeighted(chunk, [](U32 x, U32 y, U32 w) {
        const U32 t = Over(x, y, w);
        // Average less minimum is half the distance between t and y, rounded up. With y = 100, t =
        // 40 gives 70 and t = 200 gives 50.
        return SaturatingSub(y, SaturatingSub((t + y + 1) >> 1, std::min(t, y)));
    });
}

void Minimum(CoreContext&, const CoreChunk& chunk)
{
    PerByteWeighted(chunk, [](U32 x, U32 y, U32 w) { return std::min(y, Over(x, y, w)); });
}

void Maximum(CoreContext&, const CoreChunk& chunk)
{
    PerByteWeighted(chunk, [](U32 x, U32 y, U32 w) { return std::max(y, Over(x, y, w)); });
}

void GrainExtract(CoreContext&, const CoreChunk& chunk)
{
    PerByteWeighted(chunk, [](U32 x, U32 y, U32 w) {
        // For weights 0..126 this equals 127 - w, so g runs from 127 down to 1.
        const U32 g = w ^ 0x7F;
        // The difference is floored before g is added: y = 10, product 30 and g = 50 give 50, not
        // 30.
        return std::min<U32>(255, SaturatingSub(y, FastProduct(g, Half(x))) + g);
    });
}

void GrainMerge(CoreContext&, const CoreChunk& chunk)
{
    PerByteWeighted(chunk, [](U32 x, U32 y, U32 w) {
        const U32 g = w ^ 0x7F;
        // The sum is clamped before g is taken off: y = 250, product 20 and g = 50 give 205, not
        // 220.
        return SaturatingSub(std::min<U32>(255, y + FastProduct(g, Half(x))), g);
    });
}

void Multiply(CoreContext&, const CoreChunk& chunk)
{
    PerByteWeighted(chunk, [](U32 x, U32 y, U32 w) {
        return std::min<U32>(255, FastProduct(w, Half(y)) + FastProduct(Half(x), Half(y)));
    });
}

void MultiplyX(CoreContext&, const CoreChunk& chunk)
{
    PerByteWeighted(chunk, [](U32 x, U32 y, U32 w) {
        // The source byte enters whole here, where Multiply halves it.
        return std::min<U32>(255, FastProduct(w, Half(y)) + FastProduct(x, Half(y)));
    });
}
} // namespace DrawOpsHd
