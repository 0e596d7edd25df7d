/*
 * Checks the single-instance claim between real processes. The test process claims a name, forked
 * children try the same name, and a child's exit code carries its answer back. The process id in
 * the name keeps parallel test runs apart.
 */
#include "Platform/PlatInstance.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

TEST(PlatInstance, SecondProcessIsDetectedAndAsksTheFirstToRaise)
{
    const std::string name = "QUILM_TEST_" + std::to_string(getpid());
    ASSERT_TRUE(PlatClaimSingleInstance(name));
    EXPECT_FALSE(PlatServeSingleInstance());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without running the test program's exit handlers; code 0 means the
    // claim was refused, as it should be.
    if (child == 0)
        _exit(PlatClaimSingleInstance(name) ? 1 : 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process did not see the first";

    // The child's refused claim left one request behind: the first call takes it, the second finds
    // none.
    EXPECT_TRUE(PlatServeSingleInstance());
    EXPECT_FALSE(PlatServeSingleInstance());
    // Another name is free.
    EXPECT_TRUE(PlatClaimSingleInstance(name + "-other"));
}

TEST(PlatInstance, AnotherDisplayIsAnotherDesktop)
{
    const std::string name = "QUILM_TEST_DISPLAY_" + std::to_string(getpid());
    const char* was = std::getenv("DISPLAY");
    const std::string saved = was ? was : "";
    ::setenv("DISPLAY", ":7001", 1);
    ASSERT_TRUE(PlatClaimSingleInstance(name));
    const auto claimOn = [&](const char* display) {
        const pid_t child = fork();
        if (child == 0) {
            ::setenv("DISPLAY", display, 1);
            _exit(PlatClaimSingleInstance(name) ? 1 : 0);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        // True when the child got the claim; a crashed child counts as refused.
        return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    };
    EXPECT_FALSE(claimOn(":7001"));
    EXPECT_TRUE(claimOn(":7002"));
    if (was)
        ::setenv("DISPLAY", saved.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}
