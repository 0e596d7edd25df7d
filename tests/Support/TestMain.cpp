#include "RGUI/IQtmlTag.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Message boxes must never wait for a person while tests run.
    setenv("QUILM_HEADLESS", "1", 0);
    // Change detection checks what it keeps of every snapshot against the snapshot itself.
    SetQtmlShotCheck(true);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    return RUN_ALL_TESTS();
}
