/*
 * Turns bytes into other bytes through curves fixed at compile time, so drawing costs no root or
 * cosine per pixel. Height, Mirror and QuarterPair shape the arcs, and the two literal tables
 * supply the cosine and its inverse. The curves derived from them are looked up by PerByteCurve,
 * alone or folded about the middle. ArcTangent is the exception: it depends on both operands and
 * is worked out per byte through PerByte. None of the operations reads the context.
 */
#include "Main/Engine/Render/DrawOpsCircular.h"

#include "Main/Engine/Render/DrawOpKernel.h"

using namespace PixelMath;
using DrawOpKernel::ByteCurve;
using DrawOpKernel::MakeCurve;
using DrawOpKernel::PerByteCurve;

namespace DrawOpsCircular
{
namespace
{
// floor of the height of the circle of radius 255 over u, -255 <= u <= 255.
constexpr U32 Height(S32 u) { return IntegerSquareRoot(static_cast<U64>(65025 - u * u)); }

// |2a - 255|: odd, 255 at both ends, 1 in the middle.
constexpr U32 Mirror(U32 a) { return a >= 128 ? 2 * a - 255 : 255 - 2 * a; }

// Two quarter circles falling from 254 at both ends to 0 in the middle: the height over
// 256 - |2a - 255|.
constexpr U32 QuarterPair(U32 a) { return Height(static_cast<S32>(256 - Mirror(a))); }

// round(127.5 (1 + cos(pi i / 256))), halves up.
constexpr ByteCurve CosineTable = {
    255, 255, 255, 255, 255, 255, 255, 255, 254, 254, 254, 254, 254, 253, 253, 253, //
    253, 252, 252, 252, 251, 251, 250, 250, 250, 249, 249, 248, 248, 247, 246, 246, //
    245, 245, 244, 243, 243, 242, 241, 241, 240, 239, 238, 238, 237, 236, 235, 234, //
    234, 233, 232, 231, 230, 229, 228, 227, 226, 225, 224, 223, 222, 221, 220, 219, //
    218, 217, 215, 214, 213, 212, 211, 210, 208, 207, 206, 205, 203, 202, 201, 200, //
    198, 197, 196, 194, 193, 192, 190, 189, 188, 186, 185, 183, 182, 181, 179, 178, //
    176, 175, 173, 172, 170, 169, 167, 166, 165, 163, 162, 160, 158, 157, 155, 154, //
    152, 151, 149, 148, 146, 145, 143, 142, 140, 138, 137, 135, 134, 132, 131, 129, //
    128, 126, 124, 123, 121, 120, 118, 117, 115, 113, 112, 110, 109, 107, 106, 104, //
    103, 101, 100,  98,  97,  95,  93,  92,  90,  89,  88,  86,  85,  83,  82,  80, //
     79,  77,  76,  74,  73,  72,  70,  69,  67,  66,  65,  63,  62,  61,  59,  58, //
     57,  55,  54,  53,  52,  50,  49,  48,  47,  45,  44,  43,  42,  41,  40,  38, //
     37,  36,  35,  34,  33,  32,  31,  30,  29,  28,  27,  26,  25,  24,  23,  22, //
     21,  21,  20,  19,  18,  17,  17,  16,  15,  14,  14,  13,  12,  12,  11,  10, //
     10,   9,   9,   8,   7,   7,   6,   6,   5,   5,   5,   4,   4,   3,   3,   3, //
      2,   2,   2,   2,   1,   1,   1,   1,   1,   0,   0,   0,   0,   0,   0,   0, //
};

// Close to (256 / pi) arccos(1 - 2i / 255), point-symmetric about the middle.
constexpr ByteCurve ArcCosineTable = {
      0,  12,  16,  19,  21,  24,  26,  28,  29,  31,  33,  34,  36,  37,  39,  40, //
     41,  43,  44,  45,  46,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58, //
     59,  60,  61,  62,  63,  64,  65,  65,  66,  67,  68,  69,  70,  71,  71,  72, //
     73,  74,  75,  75,  76,  77,  78,  79,  79,  80,  81,  82,  82,  83,  84,  85, //
     85,  86,  87,  88,  88,  89,  90,  90,  91,  92,  93,  93,  94,  95,  95,  96, //
     97,  97,  98,  99,  99, 100, 101, 101, 102, 103, 104, 104, 105, 106, 106, 107, //
    107, 108, 109, 109, 110, 111, 111, 112, 113, 113, 114, 115, 115, 116, 117, 117, //
    118, 119, 119, 120, 120, 121, 122, 122, 123, 124, 124, 125, 126, 126, 127, 128, //
    128, 129, 129, 130, 131, 131, 132, 133, 133, 134, 135, 135, 136, 136, 137, 138, //
    138, 139, 140, 140, 141, 142, 142, 143, 144, 144, 145, 146, 146, 147, 148, 148, //
    149, 149, 150, 151, 151, 152, 153, 154, 154, 155, 156, 156, 157, 158, 158, 159, //
    160, 160, 161, 162, 162, 163, 164, 165, 165, 166, 167, 167, 168, 169, 170, 170, //
    171, 172, 173, 173, 174, 175, 176, 176, 177, 178, 179, 180, 180, 181, 182, 183, //
    184, 184, 185, 186, 187, 188, 189, 190, 190, 191, 192, 193, 194, 195, 196, 197, //
    198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 210, 211, 212, 213, 215, //
    216, 217, 219, 220, 222, 223, 225, 227, 228, 230, 232, 235, 237, 240, 244, 255, //
};

// Mirror is never 0, so the peak at 127 and 128 is Height(1) = 254, not 255; both ends give 0. For
// a = 64, Mirror is 127 and the height is floor(sqrt(48896)) = 221.
constexpr ByteCurve SemicircleCurve = MakeCurve([](U32 a) { return Height(static_cast<S32>(Mirror(a))); });
// Reads SemicircleCurve during constant evaluation, so that curve has to be defined first. The
// peak is 128 + 127 = 255, which fits a byte without a cap; a = 64 gives 128 + 110 = 238.
constexpr ByteCurve SemicircleTopCurve = MakeCurve([](U32 a) { return 128 + (SemicircleCurve[a] >> 1); });
constexpr ByteCurve SemicircleBottomCurve = MakeCurve([](U32 a) { return SemicircleCurve[a] >> 1u; });
// Rises from 0 at a = 0 to a full 255 at a = 255, steeply at first: a = 1 already gives
// floor(sqrt(509)) = 22.
constexpr ByteCurve QuarterCircleCurve = MakeCurve([](U32 a) { return Height(static_cast<S32>(255 - a)); });
// The 256 in QuarterPair keeps the argument of Height within 1 to 255, so the ends reach 254 and
// both middle bytes give 0. For a = 64 the argument is 129 and the result 219.
constexpr ByteCurve QuarterCirclesCurve = MakeCurve(QuarterPair);
// Halving before the offset keeps the range at 128 to 255: the ends give 128 + 127 and the middle
// gives 128.
constexpr ByteCurve QuarterCirclesTopCurve = MakeCurve([](U32 a) { return 128 + (QuarterPair(a) >> 1); });
constexpr ByteCurve QuarterCirclesBottomCurve = MakeCurve([](U32 a) { return QuarterPair(a) >> 1; });
// The fold makes one full hump: the ends read entry 255, which is 0, and the middle reads entry 1,
// which is 255. Mirror is odd, so only odd entries are used; a = 64 reads entry 127 and gives 129.
constexpr ByteCurve SineCurve = MakeCurve([](U32 a) { return CosineTable[Mirror(a)]; });
// The table falls, so reading it backwards gives a rising curve: 0 gives 0, 127 gives 128 and 255
// gives 255.
constexpr ByteCurve CosineCurve = MakeCurve([](U32 a) { return CosineTable[255 - a]; });
} // namespace

void SemicircleTop(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, SemicircleTopCurve); }
void SemicircleBottom(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, SemicircleBottomCurve); }
void Semicircle(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, SemicircleCurve); }
void QuarterCircle(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, QuarterCircleCurve); }
void QuarterCircles(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, QuarterCirclesCurve); }
void QuarterCirclesTop(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, QuarterCirclesTopCurve); }
void QuarterCirclesBottom(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, QuarterCirclesBottomCurve); }
void Sine(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, SineCurve); }
void Cosine(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, CosineCurve); }
// Roughly undoes Cosine, within rounding: Cosine takes 64 to 38, and this table takes 38 to 65.
void ArcCosine(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, ArcCosineTable); }

// How far A lies above B as a share of the room B leaves below white, or B above A of the room
// A leaves, mapped onto half the range either side of 128. At most one share is non-zero.
void ArcTangent(CoreContext&, const CoreChunk& chunk)
{
    DrawOpKernel::PerByte(chunk, [](U32 a, U32 b) {
        // The comparison keeps the unsigned difference from wrapping and the divisor above 0,
        // since a > b means b is below 255. The difference cannot exceed the divisor, so the share
        // is at most the whole.
        const U32 up = a > b ? ScaledQuotient(a - b, 255 - b) : 0;
        const U32 down = b > a ? ScaledQuotient(b - a, 255 - a) : 0;
        // A full share of 255 halves to 128, and 128 + 128 = 256 needs the cap. Equal operands
        // have no share on either side and stay at 128, even when both are 255.
        const U32 raised = std::min<U32>(255, 128 + Half(up));
        // When down is non-zero, up is 0 and raised is 128, so a full downward share lands exactly
        // on 0; the inner min keeps the unsigned subtraction from wrapping.
        return raised - std::min(raised, Half(down));
    });
}
} // namespace DrawOpsCircular
