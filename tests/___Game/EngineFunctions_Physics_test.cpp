// The physics category through the dispatcher: the easing formulas.
#include "EngineCall.h"

#include <cmath>

using namespace EngineTest;

TEST(PhysicsFunctions, CalculateSpeed)
{
    EXPECT_EQ(Flo(0x060B, {10.0, 20.0, 0.0, 4.0}), 12.5);
    EXPECT_EQ(Flo(0x060B, {10.0, 20.0, 4.0, 4.0}), 13.5);
    EXPECT_EQ(Flo(0x060B, {10.0, 20.0, 4.0, 1.0}), 24.0);
    EXPECT_EQ(Flo(0x060B, {10.0, 20.0, 0.0, 0.0}), INFINITY);
    EXPECT_EQ(Flo(0x060B, {10.0, 0.0, 0.0, 0.0}), -INFINITY);
    EXPECT_TRUE(std::isnan(Flo(0x060B, {10.0, 10.0, 0.0, 0.0})));
}
