/*
 * Checks registry reads and updates against files in a temporary config folder, and the width of
 * the Ethernet address. An update passes the stored text to a callback that edits it in place, and
 * a read hands that text back in a later call. The two-process test depends on this read, edit and
 * write being exclusive between processes, because both count in the same file.
 */
#include "Platform/PlatNetwork.h"
#include "Platform/PlatRegistry.h"

#include "Support/TempConfigHome.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
using PlatRegistry = TempConfigHomeTest;

BIT Increment(std::string& text)
{
    // Empty text counts as 0, so the first update stores 1.
    text = std::to_string(text.empty() ? 1 : std::stoi(text) + 1);
    return true;
}
} // namespace

TEST_F(PlatRegistry, RootsAreSeparateFilesUnderTheConfigFolder)
{
    EXPECT_EQ(PlatRegistryFile(PlatRegistryRoot::CurrentUser), folder + "/quilm/registry-user.ini");
    std::string text = "stale";
    EXPECT_TRUE(PlatRegistryRead(PlatRegistryRoot::LocalMachine, text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(PlatRegistryUpdate(PlatRegistryRoot::LocalMachine, [](std::string& t) {
        t = "[a]\n";
        return true;
    }));
    EXPECT_TRUE(PlatRegistryUpdate(PlatRegistryRoot::CurrentUser, [](std::string&) { return false; }));
    EXPECT_TRUE(PlatRegistryRead(PlatRegistryRoot::LocalMachine, text));
    EXPECT_EQ(text, "[a]\n");
    EXPECT_TRUE(PlatRegistryRead(PlatRegistryRoot::CurrentUser, text));
    EXPECT_EQ(text, "");
}

TEST_F(PlatRegistry, TwoProcessesNeverLoseAnUpdate)
{
    constexpr int Rounds = 100;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < Rounds; ++i)
            if (!PlatRegistryUpdate(PlatRegistryRoot::CurrentUser, Increment))
                _exit(1);
        // _exit skips the fixture teardown and exit handlers the child inherited by fork.
        _exit(0);
    }
    for (int i = 0; i < Rounds; ++i)
        ASSERT_TRUE(PlatRegistryUpdate(PlatRegistryRoot::CurrentUser, Increment));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string text;
    ASSERT_TRUE(PlatRegistryRead(PlatRegistryRoot::CurrentUser, text));
    // 100 rounds in each process give 200; a lost update would leave less.
    EXPECT_EQ(text, std::to_string(2 * Rounds));
}

TEST(PlatNetwork, EthernetAddressFitsIn48Bits)
{
    // Starting from all ones makes bits left unwritten above bit 47 show up in the shift.
    U64 address = ~0ull;
    if (PlatFirstEthernetAddress(address)) {
        EXPECT_EQ(address >> 48, 0u);
    }
}
