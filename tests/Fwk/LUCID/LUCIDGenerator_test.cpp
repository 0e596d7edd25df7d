/*
 * Checks how GenerateLUCID fills its bytes from values kept in the registry. Byte 5 is a counter,
 * bytes 6 and 7 hold the user number, and the machine part starts at byte 8. A call creates the
 * values that are missing and moves the counter on, so the order of calls matters within a test,
 * and two processes draw from one count.
 */
#include "Fwk/CTimeStamp.h"
#include "Fwk/LUCID.h"
#include "Fwk/Registry.h"

#include "Support/TempConfigHome.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace
{
const std::string Key(LUCIDGeneratorKey);

using LUCIDGenerator = TempConfigHomeTest;
} // namespace

TEST_F(LUCIDGenerator, FreshUserGetsAnIdAndCountsFromZero)
{
    EXPECT_FALSE(RegistryKeyExists(RegistryCurrentUser, Key));
    const LUCID first = GenerateLUCID();
    EXPECT_TRUE(RegistryKeyExists(RegistryCurrentUser, Key));
    // The default lies outside the 16-bit range checked next, so a value that was not stored is
    // noticed.
    const U32 user = RegistryGetU32(RegistryCurrentUser, Key, "UserID", 0xFFFFFFFF);
    EXPECT_LE(user, 0xFFFFu);
    EXPECT_EQ(first.bytes[5], 0);
    EXPECT_EQ(first.bytes[6], user >> 8);
    EXPECT_EQ(first.bytes[7], user & 0xFF);
    EXPECT_EQ(GenerateLUCID().bytes[5], 1);
    EXPECT_EQ(RegistryGetU32(RegistryCurrentUser, Key, "UserID", 0), user);
    const U64 machine = RegistryGetU64(RegistryLocalMachine, Key, "RandomUserID", 0);
    EXPECT_EQ(machine & 1, 1u);
    GenerateLUCID();
    EXPECT_EQ(RegistryGetU64(RegistryLocalMachine, Key, "RandomUserID", 0), machine);
}

TEST_F(LUCIDGenerator, StoredValuesShapeTheIdentity)
{
    RegistryCreateKeyPath(RegistryCurrentUser, Key);
    RegistrySetU32(RegistryCurrentUser, Key, "UserID", 0x12345);
    // 255 + 1 wraps to 0 in the counter byte, and that 0 is stored too; the default of 9 below
    // would reveal a missing value.
    RegistrySetU32(RegistryCurrentUser, Key, "CreationCount", 255);
    CTimeStamp before, after;
    // The two stamps bracket the call, so the time inside the identity must lie between them.
    before.SetNow();
    const LUCID id = GenerateLUCID();
    after.SetNow();
    EXPECT_EQ(id.bytes[5], 0);
    EXPECT_EQ(RegistryGetU32(RegistryCurrentUser, Key, "CreationCount", 9), 0u);
    // The low 16 bits of 0x12345 are used: 0x2345, high byte first.
    EXPECT_EQ(id.bytes[6], 0x23);
    EXPECT_EQ(id.bytes[7], 0x45);
    const U64 time = LUCIDTime(id);
    EXPECT_GE(time, before.Packed());
    EXPECT_LE(time, after.Packed());
    CTimeStamp stamp;
    stamp.Unpack(static_cast<U32>(time), static_cast<U08>(time >> 32));
    EXPECT_EQ(stamp.year, before.year);
}

TEST_F(LUCIDGenerator, IdentitiesAreUniqueAndMachinePartsDiffer)
{
    std::set<LUCID> seen;
    std::set<std::array<U08, 16>> machines;
    for (int i = 0; i < 100; ++i) {
        const LUCID id = GenerateLUCID();
        seen.insert(id);
        std::array<U08, 16> machine;
        std::copy(id.bytes.begin() + 8, id.bytes.end(), machine.begin());
        machines.insert(machine);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(machines.size(), 100u);
    const U64 address = FirstEthernetAddress();
    EXPECT_TRUE(address == 0x800000000000 || address >> 48 == 0);
}

TEST_F(LUCIDGenerator, TwoProcessesTakeDifferentCounters)
{
    constexpr int Each = 30;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        for (int i = 0; i < Each; ++i) {
            const U08 counter = GenerateLUCID().bytes[5];
            if (write(fds[1], &counter, 1) != 1)
                _exit(1);
        }
        // Ends the child at once, without running the test program's exit work a second time.
        _exit(0);
    }
    // The read loop below ends when no write end is open any more, so the parent must close its
    // own.
    close(fds[1]);
    std::set<U08> counters;
    for (int i = 0; i < Each; ++i)
        counters.insert(GenerateLUCID().bytes[5]);
    U08 counter;
    while (read(fds[0], &counter, 1) == 1)
        counters.insert(counter);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    // 60 numbers stay below 256, so the one-byte counter can't come round and repeat.
    EXPECT_EQ(counters.size(), 2u * Each);
}
