/*
 * Exercises the registry functions on a temporary configuration home: creating keys, typed values,
 * listings and a counter shared between processes. Keys have to be created before values can be
 * written, so most tests start with RegistryCreateKeyPath. Setters return true on failure, while
 * getters report nothing and fall back on the default passed in. Key and value names match without
 * regard to case.
 */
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
// Ends in a backslash, so the tests that use it also cover paths with a trailing separator.
const std::string Key = "SOFTWARE\\Brindlecast\\QUILM\\LUCID Generator Data\\";

using Registry = TempConfigHomeTest;
} // namespace

TEST_F(Registry, WritersNeedTheKeyAndCreateKeyPathMakesIt)
{
    EXPECT_FALSE(RegistryKeyExists(RegistryCurrentUser, Key));
    // True means the write failed, here because the key is missing. The next check shows that the
    // failed write didn't create even the first parent.
    EXPECT_TRUE(RegistrySetU32(RegistryCurrentUser, Key, "UserID", 7));
    EXPECT_FALSE(RegistryKeyExists(RegistryCurrentUser, "SOFTWARE"));
    EXPECT_EQ(RegistryCreateKeyPath(RegistryCurrentUser, Key), 0u);
    EXPECT_TRUE(RegistryKeyExists(RegistryCurrentUser, "software\\BRINDLECAST"));
    EXPECT_FALSE(RegistrySetU32(RegistryCurrentUser, Key, "UserID", 7));
    EXPECT_EQ(RegistryGetU32(RegistryCurrentUser, Key, "userid", 0), 7u);
    // The roots are apart.
    EXPECT_FALSE(RegistryKeyExists(RegistryLocalMachine, Key));
    // The default 9 differs from the 7 stored under the other root, so a mix-up of the roots would
    // show.
    EXPECT_EQ(RegistryGetU32(RegistryLocalMachine, Key, "UserID", 9), 9u);
    // The root key always exists.
    EXPECT_TRUE(RegistryKeyExists(RegistryLocalMachine, ""));

    // One character over the limit is refused with 1, and the check after it shows that no key was
    // made.
    EXPECT_EQ(RegistryCreateKeyPath(RegistryCurrentUser, std::string(RegistryMaxPath + 1, 'k')), 1u);
    EXPECT_FALSE(RegistryKeyExists(RegistryCurrentUser, std::string(RegistryMaxPath + 1, 'k')));
}

TEST_F(Registry, ValuesRoundTripByType)
{
    ASSERT_EQ(RegistryCreateKeyPath(RegistryCurrentUser, "A\\B"), 0u);
    // Holds characters that text configuration formats often treat specially, such as =, #,
    // brackets and a backslash, plus a three-byte UTF-8 character.
    const std::string text = "x=1 # not a comment \\ back \xE2\x98\x83 [s]";
    const std::vector<U08> bytes = {0, 1, 0xFE, 0xFF, '=', '\n'};
    EXPECT_FALSE(RegistrySetU32(RegistryCurrentUser, "A\\B", "d", 0xDEADBEEF));
    EXPECT_FALSE(RegistrySetU64(RegistryCurrentUser, "A\\B", "q", 0x0123456789ABCDEFull));
    EXPECT_FALSE(RegistrySetBool(RegistryCurrentUser, "A\\B", "b", true));
    EXPECT_FALSE(RegistrySetString(RegistryCurrentUser, "A\\B", "s=#", text));
    EXPECT_FALSE(RegistrySetBinary(RegistryCurrentUser, "A\\B", "@bin", bytes.data(), U32(bytes.size())));
    // An empty name is a value of its own, and it is listed like the others.
    EXPECT_FALSE(RegistrySetString(RegistryCurrentUser, "A\\B", "", "default"));
    EXPECT_FALSE(RegistrySetU32(RegistryCurrentUser, "A\\B", "D", 5));  // same value, other case

    EXPECT_EQ(RegistryGetU32(RegistryCurrentUser, "A\\B", "d", 0), 5u);
    EXPECT_EQ(RegistryGetU64(RegistryCurrentUser, "A\\B", "q", 0), 0x0123456789ABCDEFull);
    EXPECT_TRUE(RegistryGetBool(RegistryCurrentUser, "A\\B", "b", false));
    EXPECT_EQ(RegistryGetString(RegistryCurrentUser, "A\\B", "s=#", ""), text);
    EXPECT_EQ(RegistryGetBinary(RegistryCurrentUser, "A\\B", "@bin"), bytes);
    EXPECT_EQ(RegistryGetString(RegistryCurrentUser, "A\\B", "", ""), "default");
    // A value too long for the typed read gives the default.
    EXPECT_EQ(RegistryGetU32(RegistryCurrentUser, "A\\B", "q", 3), 3u);

    // The junk entry shows that listing replaces the vector's contents instead of adding to them.
    std::vector<std::string> names = {"junk"};
    RegistryListValueNames(RegistryCurrentUser, "A\\B", names);
    // Names come in the order they were first written. Writing "D" changed the data of "d" but
    // kept its place and its first spelling.
    EXPECT_EQ(names, (std::vector<std::string>{"d", "q", "b", "s=#", "@bin", ""}));
}

TEST_F(Registry, ReadsFollowTheByteRules)
{
    ASSERT_EQ(RegistryCreateKeyPath(RegistryCurrentUser, "K"), 0u);
    const U08 abcd[] = {0xAB, 0xCD};
    RegistrySetBinary(RegistryCurrentUser, "K", "two", abcd, 2);
    // Default bytes in memory order 44 33 22 11; the value replaces the first two.
    EXPECT_EQ(RegistryGetU32(RegistryCurrentUser, "K", "two", 0x11223344), 0x1122CDABu);
    // The default 9 is the bytes 09 00 and six more zeros; AB CD replace the first two, which
    // gives 0xCDAB.
    EXPECT_EQ(RegistryGetU64(RegistryCurrentUser, "K", "two", 9), 0xCDABu);
    RegistrySetU32(RegistryCurrentUser, "K", "five", 5);
    // The four stored bytes replace the low half of the default, and the high half stays 0 from
    // the 9.
    EXPECT_EQ(RegistryGetU64(RegistryCurrentUser, "K", "five", 9), 5u);
    EXPECT_EQ(RegistryGetU64(RegistryCurrentUser, "K", "missing", 9), 9u);
    RegistrySetU32(RegistryCurrentUser, "K", "unset", 0x80000000);
    // Read as a boolean, 0x80000000 counts as not set, so the default comes back whichever it is.
    EXPECT_TRUE(RegistryGetBool(RegistryCurrentUser, "K", "unset", true));
    EXPECT_FALSE(RegistryGetBool(RegistryCurrentUser, "K", "unset", false));
    RegistrySetString(RegistryCurrentUser, "K", "controls", "a\tb\nc");
    EXPECT_EQ(RegistryGetString(RegistryCurrentUser, "K", "controls", ""), "abc");
    RegistrySetBinary(RegistryCurrentUser, "K", "empty", nullptr, 0);
    EXPECT_TRUE(RegistryGetBinary(RegistryCurrentUser, "K", "empty").empty());
    // An empty value replaces no bytes of the default, so 77 comes back whole.
    EXPECT_EQ(RegistryGetU32(RegistryCurrentUser, "K", "empty", 77), 77u);
    // A string read as a number: its UTF-16 bytes, "hi" then the terminator.
    RegistrySetString(RegistryCurrentUser, "K", "hi", "h");
    // The stored text "h" is 68 00 and its terminator 00 00, which fill all four bytes and leave
    // nothing of the default.
    EXPECT_EQ(RegistryGetU32(RegistryCurrentUser, "K", "hi", 0xFFFFFFFF), 0x00000068u);
}

TEST_F(Registry, SubkeysListByNameAndFirstCharacter)
{
    // "Root\\a/b" creates both "a" and "a/b", while "deep" must stay out of the listing of Root
    // because only direct children count.
    for (const char* path : {"Root\\beta", "Root\\Alpha\\deep", "Root\\a/b", "Root\\gamma", "Other"})
        ASSERT_EQ(RegistryCreateKeyPath(RegistryCurrentUser, path), 0u);
    std::vector<std::string> list = {"junk"};
    RegistryListSubkeys(RegistryCurrentUser, "root", list);
    // "a/b" is one key: a '/' only marks a parent to create along the way.
    EXPECT_EQ(list, (std::vector<std::string>{"a", "a/b", "Alpha", "beta", "gamma"}));
    // The first character is compared with case, unlike key lookup: 'a' leaves out "Alpha".
    RegistryListSubkeysStartingWith(RegistryCurrentUser, "Root", list, u'a');
    EXPECT_EQ(list, (std::vector<std::string>{"a", "a/b"}));
    RegistryListSubkeys(RegistryCurrentUser, "", list);
    EXPECT_EQ(list, (std::vector<std::string>{"Other", "Root"}));
    // A missing key clears the list, so results of an earlier call can't be taken for its subkeys.
    RegistryListSubkeys(RegistryCurrentUser, "Missing", list);
    EXPECT_TRUE(list.empty());
}

TEST_F(Registry, TwoProcessesNeverShareACount)
{
    ASSERT_EQ(RegistryCreateKeyPath(RegistryCurrentUser, Key), 0u);
    constexpr int Rounds = 60;
    // The child sends its counts back through this pipe, since its memory is separate from the
    // parent's. Its 60 counts of 4 bytes fit in the pipe's buffer, so it needn't wait for the
    // parent to read.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        for (int i = 0; i < Rounds; ++i) {
            const U32 n = RegistryNextCount(RegistryCurrentUser, Key, "CreationCount", 1000);
            if (write(pipeFds[1], &n, sizeof n) != sizeof n)
                _exit(1);
        }
        // _exit ends the child without running the test framework's remaining code or exit
        // handlers a second time.
        _exit(0);
    }
    // The parent must close its own write end, or the read loop below would never see the end of
    // the pipe.
    close(pipeFds[1]);
    std::set<U32> seen;
    for (int i = 0; i < Rounds; ++i)
        seen.insert(RegistryNextCount(RegistryCurrentUser, Key, "CreationCount", 1000));
    U32 n;
    while (read(pipeFds[0], &n, sizeof n) == sizeof n)
        seen.insert(n);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // 120 distinct values from 0 to 119 mean no count was given twice and none skipped. A missing
    // counter starts at 0, and the stored value is the last count given out.
    EXPECT_EQ(seen.size(), 2u * Rounds);
    EXPECT_EQ(*seen.begin(), 0u);
    EXPECT_EQ(*seen.rbegin(), 2u * Rounds - 1);
    EXPECT_EQ(RegistryGetU32(RegistryCurrentUser, Key, "CreationCount", 0), 2u * Rounds - 1);

    RegistrySetU32(RegistryCurrentUser, Key, "CreationCount", 255);
    // The last argument is the wrap limit: 255 + 1 reaches 256, so the count returns to 0. The
    // default 9 on the next line tells a stored 0 from a missing value.
    EXPECT_EQ(RegistryNextCount(RegistryCurrentUser, Key, "CreationCount", 256), 0u);
    EXPECT_EQ(RegistryGetU32(RegistryCurrentUser, Key, "CreationCount", 9), 0u);
}
