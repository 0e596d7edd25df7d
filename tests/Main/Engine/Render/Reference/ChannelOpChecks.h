#pragma once
// Checks of operations 18 to 118 against the model: the core alone on every byte pair or on a
// set of pixels, and whole spans through the blitter with a spread of modifier flags.

#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Types/QTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace fixtures
{
// The descriptor row of `op`: a core, the model's identity value, no forced flags, the
// transparency stages on.
::testing::AssertionResult DescriptorRowMatchesModel(U32 op);

// The production core of `op` on one pixel pair with parameter p.
U32 RunCore(U32 op, U32 a, U32 b, U32 p = 0);

// The core on all 65 536 (a, b) byte pairs, each pair in every byte position, equals the model.
::testing::AssertionResult CoreMatchesModelOnAllBytePairs(U32 op, U32 p = 0);

// Greys, primaries, secondaries, boundary values and seeded random pixels.
std::vector<U32> CrossChannelPixels();

// The core on every pixel of `a` (B taken from `a` rotated) equals the model.
::testing::AssertionResult CoreMatchesModelOnPixels(U32 op, const std::vector<U32>& a, U32 p = 0);

// Spans of `op` through the blitter, with and without a key colour, under flag sets that
// reach every stage, equal the model's.
::testing::AssertionResult PipelineMatchesModel(U32 op);
// One listed example on single bytes. Without flags the core sees the bytes in all four byte
// positions and must give `expected` in all four; with flags the pixels are opaque, run through
// the blitter, and the colour bytes must be `expected`.
struct ByteCase
{
    U32 op, flags, a, b, expected, p = 0;
};
::testing::AssertionResult ByteCaseHolds(const ByteCase& c);

// One listed example on whole pixels, through the blitter with no key colour.
struct PixelCase
{
    U32 op, flags, s, d, expected, p = 0;
};
::testing::AssertionResult PixelCaseHolds(const PixelCase& c);
} // namespace fixtures
