/*
 * Compares the lookup tables of DrawOpTables with rules written out as code. The helpers compute
 * one entry from its index, and the first test compares them with the tables at all 256 indices.
 * The second test pins single entries and counts of distinct values, and checks the exponential
 * table, which has no helper, by its shape.
 */
#include "Main/Engine/Render/DrawOpTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace DrawOpTables;

namespace
{
// For a = 17, 254 / 18 = 14 and 254 / 15 = 16. For a = 255 the inner quotient is 0 and is raised
// to 1, which gives 127.
U32 WholePart(U32 a) { return 254 / (std::max(1u, 254 / (a + 1)) + 1); }
U32 SoftWholePart(U32 a) { return 2046 / (std::max(8u, 2046 / (a + 8)) + 8); }

U32 Log(U32 a)
{
    // Besides setting the low entries, this keeps zero away from __builtin_clz, whose result is
    // undefined there.
    if (a < 4)
        return 16 * a;
    const U32 e = 31 - static_cast<U32>(__builtin_clz(a));
    U32 value = 32 * e + 32 * (a - (1u << e)) / (1u << e);
    // These inputs lie one above the truncated line: 31 gives 128 + 32 * 15 / 16 = 158, raised to
    // 159.
    const BIT raised = a == 31 || a == 59 || a == 62 || a == 118 || a == 119 || a == 124 || a == 125 ||
                       (a >= 236 && a <= 239) || (a >= 248 && a <= 251);
    return value + (raised ? 1 : 0);
}

U32 GritLog(U32 a)
{
    U32 k = 0;
    while (k < 8 && ((a >> (7 - k)) & 1))
        ++k;
    if (k >= 7)
        return 255;
    if (k == 6)
        return 223;
    // 191 is 10111111: one leading one, bit 5 ignored, r = 31, result 63, the same as for 159.
    // Larger k must have returned above, because 6 - k wraps for k = 7.
    const U32 r = a & ((1u << (6 - k)) - 1); // the bits below the ignored one
    switch (k) {
    case 0: return (r == 2 || r == 3) ? 0 : (r == 8 || r == 9) ? 3 : r >> 1;
    case 1: return r == 1 ? 32 : r == 4 ? 35 : 32 + r;
    case 2: return r == 0 ? 64 : 65 + 2 * r;
    case 3: return 99 + 4 * r;
    case 4: return 135 + 8 * r;
    default: return 175 + 16 * r;
    }
}

U32 Cosine(U32 i) { return static_cast<U32>(std::floor(127.5 * (1 + std::cos(M_PI * i / 256)) + 0.5)); }

U32 ArcCosine(U32 i)
{
    constexpr U32 tail[22] = {208, 210, 211, 212, 213, 215, 216, 217, 219, 220, 222,
                              223, 225, 227, 228, 230, 232, 235, 237, 240, 244, 255};
    if (i == 0)
        return 0;
    if (i <= 233)
        return static_cast<U32>(std::floor(256 * std::acos(1 - (2.0 * i + 1) / 255) / M_PI));
    // The formula cannot serve the whole end of the table: at 255 its argument drops below -1,
    // where acos is undefined.
    return tail[i - 234];
}
} // namespace

TEST(DrawOpTables, TablesEqualTheirRules)
{
    for (U32 i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(WholePartTable[i], WholePart(i));
        EXPECT_EQ(SoftWholePartTable[i], SoftWholePart(i));
        EXPECT_EQ(LogTable[i], Log(i));
        EXPECT_EQ(GritLogTable[i], GritLog(i));
        EXPECT_EQ(CosineTable[i], Cosine(i));
        EXPECT_EQ(ArcCosineTable[i], ArcCosine(i));
    }
}

TEST(DrawOpTables, CheckRowsAndShapes)
{
    EXPECT_EQ(WholePartTable[17], 16);
    EXPECT_EQ(WholePartTable[83], 63);
    EXPECT_EQ(WholePartTable[126], 84);
    EXPECT_EQ(WholePartTable[127], 127);
    EXPECT_EQ(SoftWholePartTable[0], 7);
    EXPECT_EQ(SoftWholePartTable[100], 78);
    EXPECT_EQ(SoftWholePartTable[219], 120);
    EXPECT_EQ(std::set<U08>(SoftWholePartTable.begin(), SoftWholePartTable.end()).size(), 68u);
    EXPECT_EQ(GritLogTable[191], 63);
    EXPECT_EQ(GritLogTable[250], 175);
    EXPECT_EQ(CosineTable[128], 128);
    EXPECT_EQ(CosineTable[127], 129);
    EXPECT_EQ(ArcCosineTable[200], 177);

    // The exponential follows no rule: its shape and the values the power operations quote.
    EXPECT_EQ(std::set<U08>(ExpTable.begin(), ExpTable.end()).size(), 121u);
    for (U32 k = 0; k < 8; ++k)
        EXPECT_EQ(ExpTable[32 * k], 1u << k);
    EXPECT_EQ(ExpTable[255], 251);
    EXPECT_EQ(ExpTable[254], 247);
    EXPECT_EQ(ExpTable[127], 15);
    EXPECT_EQ(ExpTable[120], 13);
    for (U32 i = 1; i < 256; ++i) {
        EXPECT_GE(ExpTable[i], ExpTable[i - 1]);
        EXPECT_GE(LogTable[i], LogTable[i - 1]);
        EXPECT_GE(ArcCosineTable[i], ArcCosineTable[i - 1]);
        // acos(x) + acos(-x) is pi, so entries at opposite ends add up to 256, or one less through
        // rounding.
        const U32 mirrored = ArcCosineTable[i] + ArcCosineTable[255 - i];
        EXPECT_TRUE(mirrored == 255 || mirrored == 256) << i;
        EXPECT_NEAR(ArcCosineTable[i], 256 / M_PI * std::acos(1 - 2.0 * i / 255), 2.0) << i;
    }
}
