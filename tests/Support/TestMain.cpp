#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Message boxes must never wait for a person while tests run.
    setenv("QUILM_HEADLESS", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    return RUN_ALL_TESTS();
}
