#include "Fwk/Noise/SimplexNoise.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SimplexNoise, ZeroAtTheLatticeOrigin)
{
    for (int i = -300; i <= 300; ++i)
        EXPECT_EQ(SimplexNoise1(i), 0.0) << i;
    EXPECT_EQ(SimplexNoise2(0, 0), 0.0);
    EXPECT_EQ(SimplexNoise4(0, 0, 0, 0), 0.0);
}

TEST(SimplexNoise, BoundedVariedAndContinuous)
{
    // A grid of samples: every value stays in -1..1, the field is not flat, and a tiny step
    // moves the value only a little. The four-dimensional kernel's radius (0.6) reaches past
    // the neighbouring simplices, so that field has small seams and is left out of the last check.
    F64 low = 0, high = 0;
    for (int a = -40; a < 40; ++a) {
        for (int b = -40; b < 40; ++b) {
            const F64 x = a * 0.173, y = b * 0.291;
            const F64 values[] = {SimplexNoise1(x), SimplexNoise2(x, y), SimplexNoise4(x, y, y * 0.5, x * 0.7)};
            const F64 nudged[] = {SimplexNoise1(x + 1e-7), SimplexNoise2(x + 1e-7, y),
                                  SimplexNoise4(x, y + 1e-7, y * 0.5, x * 0.7)};
            for (int n = 0; n < 3; ++n) {
                ASSERT_LE(std::fabs(values[n]), 1.0) << n << " at " << x << "," << y;
                if (n < 2) {
                    ASSERT_LT(std::fabs(values[n] - nudged[n]), 1e-4) << n << " at " << x << "," << y;
                }
                low = std::min(low, values[n]);
                high = std::max(high, values[n]);
            }
        }
    }
    EXPECT_LT(low, -0.3);
    EXPECT_GT(high, 0.3);
}

TEST(SimplexNoise, GradientsPickTheirAxes)
{
    EXPECT_EQ(SimplexGrad1(0, 2.0), 2.0);
    EXPECT_EQ(SimplexGrad1(7, 2.0), 16.0);
    EXPECT_EQ(SimplexGrad1(8 + 2, 2.0), -6.0);
    EXPECT_EQ(SimplexGrad2(0, 1, 10), 21.0);
    EXPECT_EQ(SimplexGrad2(4 + 3, 1, 10), -12.0);
    EXPECT_EQ(SimplexGrad3(12, 1, 10, 100), 11.0);
    EXPECT_EQ(SimplexGrad3(3, 1, 10, 100), -11.0);
    EXPECT_EQ(SimplexGrad3(9, 1, 10, 100), 90.0);
    EXPECT_EQ(SimplexGrad4(0, 1, 10, 100, 1000), 111.0);
    EXPECT_EQ(SimplexGrad4(31, 1, 10, 100, 1000), -1110.0);
    EXPECT_EQ(SimplexGrad4(8 + 4, 1, 10, 100, 1000), -989.0);
}

TEST(SimplexNoise, HugeAndNonFiniteArgumentsAreDefined)
{
    EXPECT_FALSE(std::isnan(SimplexNoise2(1e300, -1e300)));
    EXPECT_FALSE(std::isnan(SimplexNoise4(1e20, 3, -1e19, 0)));
    SimplexNoise1(NAN);
}

} // namespace
