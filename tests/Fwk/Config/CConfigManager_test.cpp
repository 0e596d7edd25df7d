/*
 * Drives the configuration store through its setters, through text and through files, and checks
 * both what the typed getters return and the exact text that is written. A getter falls back to
 * the caller's default when the key is absent or holds another kind of value. Content carries an
 * origin: -1 marks the store's own, which is saved, while content merged under another number can
 * be read but stays out of the file. Sections and keys are written in the order they were created.
 * Load, MergeFile and Save return true on failure.
 */
#include "Fwk/Config/CConfigManager.h"

#include "Support/ConfigWritten.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

auto Written = ConfigWritten;

// Passes the file helpers on to a temporary folder. File only forms a path, so it also serves to
// name files that do not exist.
class ConfigFiles : public ::testing::Test
{
protected:
    std::string File(const std::string& name) const { return folder_.File(name); }
    void Put(const std::string& name, const std::string& text) const { folder_.Put(name, text); }
    std::string Contents(const std::string& name) const { return folder_.Contents(name); }

    TempFolder folder_{"quilm-config"};
};

TEST(CConfigManager, EmptyStoreGivesDefaults)
{
    const CConfigManager store;
    EXPECT_EQ(store.GetString("S", "k", "dflt"), "dflt");
    EXPECT_EQ(store.GetValue("S", "k", 3), 3);
    EXPECT_EQ(store.GetU64("S", "k", 4, 0), 4u);
    EXPECT_TRUE(store.GetPlacementMaximised("S", 1, true));
    const Sx<CConfigEntry>* keys = nullptr;
    EXPECT_EQ(store.GetKeyList("S", keys), 0u);
    EXPECT_EQ(keys, nullptr);
    // None of the reads above created the section they asked for.
    EXPECT_FALSE(store.FindSection("S"));
}

TEST(CConfigManager, SettersAndTheKindsTheyLeave)
{
    CConfigManager store;
    EXPECT_EQ(store.SetValue("Video", "Mode", 5), 5);
    EXPECT_EQ(store.GetValue("Video", "Mode", 0), 5);
    // As a string, a decimal is padded to ten digits, with any sign in front; in a written file it
    // appears without padding.
    EXPECT_EQ(store.GetString("Video", "Mode", ""), "0000000005");
    // A decimal set through SetValue is no 32-bit list, so even index 0 gives the default.
    EXPECT_EQ(store.GetS32("Video", "Mode", -1, 0), -1);
    store.SetValue("Video", "Neg", -5);
    EXPECT_EQ(store.GetString("Video", "Neg", ""), "-0000000005");
    EXPECT_EQ(store.GetS64("Video", "Neg", 0, 0), 0); // no 64-bit list: the default

    // Setting index 3 of a new key makes a list of four, with zeros at 0 to 2. Index 4 lies past
    // its end and gives the default.
    store.SetS32("L", "k", 7, 3);
    EXPECT_EQ(store.GetS32("L", "k", -1, 0), 0);
    EXPECT_EQ(store.GetS32("L", "k", -1, 3), 7);
    EXPECT_EQ(store.GetS32("L", "k", -1, 4), -1);
    EXPECT_EQ(store.GetValue("L", "k", -1), -1);
    // A list of four has no single value and no string form. GetValue answers with the default,
    // but GetString returns this error text even though a default was passed.
    EXPECT_EQ(store.GetString("L", "k", ""), "<ERR:80000000>");
    store.SetU32("L", "one", 0xABCDEF01u, 0);
    // A list of one does have a string form, eight hexadecimal digits, and GetValue reads the same
    // 32 bits as a signed number.
    EXPECT_EQ(store.GetString("L", "one", ""), "ABCDEF01");
    EXPECT_EQ(store.GetValue("L", "one", 0), static_cast<S32>(0xABCDEF01u));

    EXPECT_EQ(store.SetU64("W", "k", 0x123456789ABCDEF0ull, 0), 0x123456789ABCDEF0ull);
    EXPECT_EQ(store.GetU64("W", "k", 0, 0), 0x123456789ABCDEF0ull);
    EXPECT_EQ(store.GetS64("W", "k", -9, 1), -9);
    // Index 1 was past the end a moment ago; setting it extends the list and leaves index 0 as it
    // was.
    store.SetS64("W", "k", -2, 1);
    EXPECT_EQ(store.GetS64("W", "k", 0, 1), -2);
    EXPECT_EQ(store.GetU64("W", "k", 0, 0), 0x123456789ABCDEF0ull);

    // Values equal to the entries' "no value" patterns are values: presence comes from the key.
    store.SetValue("S", "min", INT32_MIN);
    EXPECT_EQ(store.GetValue("S", "min", 1), INT32_MIN);
    EXPECT_EQ(store.Ensure("S", "min", 1), INT32_MIN);
    store.SetS32("S", "l32", INT32_MIN, 1);
    EXPECT_EQ(store.GetS32("S", "l32", 1, 1), INT32_MIN);
    EXPECT_EQ(store.GetU32("S", "l32", 1, 1), 0x80000000u);
    store.SetS64("S", "l64", INT64_MIN, 0);
    EXPECT_EQ(store.GetS64("S", "l64", 1, 0), INT64_MIN);
    EXPECT_EQ(store.GetU64("S", "l64", 1, 0), 0x8000000000000000ull);
    store.SetPlacement("S", 1, -32768, -32768, 1, 2, false);
    EXPECT_EQ(store.GetPlacementX("S", 1, 5), -32768);
    EXPECT_EQ(store.GetPlacementY("S", 1, 5), -32768);

    EXPECT_EQ(store.SetString("T", "t", "text"), "text");
    EXPECT_EQ(store.GetValue("T", "t", 8), 8);
    store.SetString("T", "t", "");
    EXPECT_EQ(store.GetString("T", "t", "-"), "");
}

TEST(CConfigManager, EnsureWritesTheDefaultBack)
{
    CConfigManager store;
    EXPECT_EQ(store.Ensure("Log", "All", 0), 0);
    // Reading text adds to the section that exists, so All stays in front of QuilmErrors. Ensure
    // then returns the 1 that was read and not its default.
    store.ReadText("[Log]\nQuilmErrors=1\n", -1);
    EXPECT_EQ(store.Ensure("Log", "QuilmErrors", 0), 1);
    EXPECT_EQ(Written(store), "[Log]\r\nAll = 0\r\nQuilmErrors = 1\r\n\r\n");
}

TEST(CConfigManager, NamesAndTheUnnamedSection)
{
    CConfigManager store;
    const std::string empty;
    // An empty section name stands for UnnamedSection. The store must do that mapping without
    // touching the caller's string, which the next line checks.
    store.SetValue(empty, "k", 1);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(store.GetValue(std::string(CConfigManager::UnnamedSection), "k", 0), 1);
    store.SetValue("", "", 2);
    EXPECT_EQ(store.GetValue("", "k", 0), 1);
    EXPECT_EQ(store.GetValue("", "", 0), 2);
    // Names match exactly: letter case and a trailing blank each make a different key.
    store.SetValue("S", "a", 1);
    store.SetValue("S", "A", 2);
    store.SetValue("S", "a ", 3);
    EXPECT_EQ(store.GetValue("S", "a", 0), 1);
    EXPECT_EQ(store.GetValue("S", "A", 0), 2);
    EXPECT_EQ(store.GetValue("S", "a ", 0), 3);
    EXPECT_EQ(store.GetValue("S", "b", 0), 0);
}

TEST(CConfigManager, Placements)
{
    CConfigManager store;
    store.SetPlacement("$Windows", 7, -1, 2, 640, 480, true);
    // The number becomes a key of eight hexadecimal digits. The value is four 16-bit fields and a
    // flag: -1 is FFFF, 2 is 0002, 640 is 0280, 480 is 01E0, and M means maximised.
    EXPECT_EQ(store.GetString("$Windows", "00000007", ""), "FFFF0002028001E0M");
    EXPECT_EQ(store.GetPlacementX("$Windows", 7, 0), -1);
    EXPECT_EQ(store.GetPlacementHeight("$Windows", 7, 0), 480);
    EXPECT_TRUE(store.GetPlacementMaximised("$Windows", 7, false));

    // Nothing is stored under 8, so the outputs must keep what the caller put in them.
    S16 x = 11, y = 12, w = 13, h = 14;
    BIT max = true;
    store.GetPlacement("$Windows", 8, x, y, w, h, max);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(h, 14);
    EXPECT_TRUE(max);

    store.SetPlacementWidth("$Windows", 7, 800);
    store.SetPlacementMaximised("$Windows", 7, false);
    // Only the width field (800 is 0320) and the closing letter change; the other fields are
    // carried over.
    EXPECT_EQ(store.GetString("$Windows", "00000007", ""), "FFFF0002032001E0W");
    // Setting one field of an absent placement starts from zeros and not maximised: only y is
    // filled, with -3 as FFFD.
    store.SetPlacementY("$Windows", 9, -3);
    EXPECT_EQ(store.GetString("$Windows", "00000009", ""), "0000FFFD00000000W");

    // A key without a placement gives the defaults, and false for the maximised flag.
    store.SetValue("$Windows", "0000000A", 1);
    // The number 10 is looked up as 0000000A, the key just given a plain value.
    EXPECT_EQ(store.GetPlacementX("$Windows", 10, 42), 42);
    EXPECT_FALSE(store.GetPlacementMaximised("$Windows", 10, true));
}

TEST(CConfigManager, SectionsDeleteCopyMoveAndKeyLists)
{
    CConfigManager store;
    store.SetValue("A", "z", 1);
    store.SetValue("A", "y", -2);
    store.SetString("A", "x", "text");
    store.SetValue("B", "b", 1);

    const Sx<CConfigEntry>* keys = nullptr;
    ASSERT_EQ(store.GetKeyList("A", keys), 3u);
    // Keys are listed in the order they were created, not by name.
    EXPECT_EQ(ConfigKeyNameAt(keys, 0), "z");
    EXPECT_EQ(ConfigKeyNameAt(keys, 2), "x");

    store.CopySection("A", "C");
    EXPECT_EQ(store.GetString("C", "x", ""), "text");
    // The sign keeps the copied text from reading as hexadecimal, so this one is still a decimal.
    EXPECT_EQ(store.GetValue("C", "y", 0), -2);
    // Values travel as text: ten zero-padded digits read back as a hexadecimal list.
    EXPECT_EQ(store.GetString("C", "z", ""), "0000000001");

    store.MoveSection("A", "D");
    // Moving a section onto itself must not lose its keys; x is read from D below.
    store.MoveSection("D", "D");
    EXPECT_EQ(store.GetKeyList("A", keys), 0u);
    EXPECT_EQ(store.GetString("D", "x", ""), "text");
    // The move leaves its source behind as a section without keys, which can be found but is not
    // written.
    EXPECT_TRUE(store.FindSection("A"));

    store.DeleteSection("B");
    store.DeleteSection("missing");
    store.SetValue("B", "new", 1);
    // B was deleted and made anew, so it now comes last. Its fresh 1 is written without padding,
    // while the copied values keep the ten digits they travelled with.
    EXPECT_EQ(Written(store), "[C]\r\nz = 0000000001\r\ny = -0000000002\r\nx = text\r\n\r\n"
                              "[D]\r\nz = 0000000001\r\ny = -0000000002\r\nx = text\r\n\r\n[B]\r\nnew = 1\r\n\r\n");
}

TEST(CConfigManager, OriginsOfMergedContent)
{
    CConfigManager store;
    store.ReadText("own=1\n[S]\na=1\nb=2\nc=3\n", -1);
    store.ReadText("merged=2\n[S]\nb=9\nm=4\n[M]\nx=5\n", 7);
    EXPECT_EQ(store.GetValue("S", "b", 0), 9);
    EXPECT_EQ(store.GetValue("M", "x", 0), 5);
    // The merge changed b, which stays an own key and is written with its new value 9. The keys
    // that the merge added are left out.
    EXPECT_EQ(Written(store), "own = 1\r\n\r\n[S]\r\na = 1\r\nb = 9\r\nc = 3\r\n\r\n");

    // Setting a key in a merged section makes it own; only its own keys are written.
    store.SetValue("M", "y", 6);
    EXPECT_EQ(Written(store), "own = 1\r\n\r\n[S]\r\na = 1\r\nb = 9\r\nc = 3\r\n\r\n[M]\r\ny = 6\r\n\r\n");

    // Removing the origin drops its keys and keeps the creation order of the rest intact.
    store.RemoveOrigin(7);
    EXPECT_EQ(store.GetValue("S", "m", 0), 0);
    EXPECT_EQ(store.GetValue("M", "x", 0), 0);
    store.SetValue("S", "d", 4);
    // Dropping the origin does not bring back the 2 that b held before the merge, and d lands
    // behind c.
    EXPECT_EQ(Written(store), "own = 1\r\n\r\n[S]\r\na = 1\r\nb = 9\r\nc = 3\r\nd = 4\r\n\r\n[M]\r\ny = 6\r\n\r\n");
    // The own content has an origin like the rest, so removing -1 empties the store and its
    // sections go too.
    store.RemoveOrigin(-1);
    EXPECT_EQ(Written(store), "");
    EXPECT_FALSE(store.FindSection("S"));
}

TEST_F(ConfigFiles, LoadSaveAndReload)
{
    Put("a.ini", "[S]\nwide = 0\n");
    CConfigManager store;
    EXPECT_FALSE(store.Load(File("a.ini")));
    store.SetU64("S", "wide", 0xFFFFFFFF00000001ull, 0);
    EXPECT_FALSE(store.Save());
    // The 64-bit value replaces the decimal that was loaded and is written as sixteen hexadecimal
    // digits.
    EXPECT_EQ(Contents("a.ini"), "[S]\r\nwide = FFFFFFFF00000001\r\n\r\n");

    CConfigManager again;
    EXPECT_FALSE(again.Load(File("a.ini")));
    EXPECT_EQ(again.GetU64("S", "wide", 0, 0), 0xFFFFFFFF00000001ull);

    // The current name again does nothing, even when the file changed.
    Put("a.ini", "[S]\nwide = 5\n");
    EXPECT_FALSE(again.Load(File("a.ini")));
    EXPECT_EQ(again.GetU64("S", "wide", 0, 0), 0xFFFFFFFF00000001ull);
    // An empty name drops both the content and the file name, which is what lets the next load of
    // the same path read the file again.
    EXPECT_FALSE(again.Load(""));
    EXPECT_FALSE(again.FindSection("S"));
    EXPECT_EQ(again.GetFileName(), "");
    EXPECT_FALSE(again.Load(File("a.ini")));
    EXPECT_EQ(again.GetU64("S", "wide", 0, 0), 5u);

    // Another file replaces the own content; values set before the first load stay.
    Put("b.ini", "[T]\nt=1\n");
    EXPECT_FALSE(again.Load(File("b.ini")));
    EXPECT_FALSE(again.FindSection("S"));
    CConfigManager early;
    early.SetValue("S", "kept", 1);
    early.SetValue("T", "t", 9);
    // Values set before the first load are merged with the file: S survives untouched, while t
    // gives way to the file's 1.
    EXPECT_FALSE(early.Load(File("b.ini")));
    EXPECT_EQ(early.GetValue("S", "kept", 0), 1);
    EXPECT_EQ(early.GetValue("T", "t", 0), 1);
}

TEST_F(ConfigFiles, LoadedAndSavedFilesKeepTheirBytes)
{
    Put("s.ini", "# settings\nfirst=1\n[Log]\nAll=0\n[$Windows]\n00000002=0001000200030004W\n00000001=FFFF0002028001E0M\n"
                 "[QUILM]\nLastProject = C:\\Games\\x.qlm\nNote=a\\=b\\#c\n");
    CConfigManager first;
    EXPECT_FALSE(first.Load(File("s.ini")));
    // The first save turns the hand-written text into the store's own form, with CR LF and spaces
    // around the equals sign. Only from there on must a load and save reproduce every byte.
    EXPECT_FALSE(first.Save());
    const std::string saved = Contents("s.ini");
    CConfigManager second;
    EXPECT_FALSE(second.Load(File("s.ini")));
    EXPECT_FALSE(second.Save());
    EXPECT_EQ(Contents("s.ini"), saved);
    EXPECT_EQ(second.GetString("QUILM", "LastProject", ""), "C:\\Games\\x.qlm");
}

TEST_F(ConfigFiles, MissingFilesAndFailedSaves)
{
    CConfigManager store;
    EXPECT_FALSE(store.Save()); // no file name: nothing written

    store.SetValue("S", "k", 1);
    EXPECT_TRUE(store.Load(File("missing.ini")));
    EXPECT_TRUE(store.LoadFailed());
    EXPECT_EQ(store.GetValue("S", "k", 0), 1);
    // The failed load still took over the file name and kept the values, so this save creates the
    // missing file.
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(Contents("missing.ini"), "[S]\r\nk = 1\r\n\r\n");

    // A later load after a failed one replaces the content.
    Put("other.ini", "o=1\n");
    CConfigManager failed;
    failed.SetValue("S", "k", 1);
    EXPECT_TRUE(failed.Load(File("nothing.ini")));
    EXPECT_FALSE(failed.Load(File("other.ini")));
    EXPECT_EQ(failed.GetValue("S", "k", 0), 0);
    EXPECT_EQ(failed.GetValue("", "o", 0), 1);

    // A save that cannot be written is reported and leaves no file behind.
    CConfigManager unwritable;
    // The folder in this path does not exist, and saving must not create it.
    EXPECT_TRUE(unwritable.Load(File("no/such/folder.ini")));
    unwritable.SetValue("S", "k", 1);
    EXPECT_TRUE(unwritable.Save());
    EXPECT_FALSE(std::filesystem::exists(File("no")));

    // A merge of a missing file changes nothing.
    EXPECT_TRUE(store.MergeFile(File("missing-too.ini"), 3));
    // Merging, failed or not, leaves the name of the loaded file alone.
    EXPECT_EQ(store.GetFileName(), File("missing.ini"));
}

TEST_F(ConfigFiles, MergeAndMoveNeverReachTheSavedFile)
{
    Put("own.ini", "[a]\nk=1\n");
    Put("extra.ini", "[x]\ne=2\n");
    CConfigManager store;
    EXPECT_FALSE(store.Load(File("own.ini")));
    EXPECT_FALSE(store.MergeFile(File("extra.ini"), 4));
    EXPECT_EQ(store.GetValue("x", "e", 0), 2);
    store.MoveSection("a", "b");
    EXPECT_FALSE(store.Save());
    // The moved section is saved under its new name only, and the merged x does not appear.
    EXPECT_EQ(Contents("own.ini"), "[b]\r\nk = 1\r\n\r\n");
    // Merging an empty name adds nothing but removes what was merged before under the same origin.
    EXPECT_FALSE(store.MergeFile("", 4));
    EXPECT_FALSE(store.FindSection("x"));
    store.Clear();
    EXPECT_FALSE(store.FindSection("b"));
    // Clear drops the content but keeps the file name, unlike loading an empty name.
    EXPECT_EQ(store.GetFileName(), File("own.ini"));
}

} // namespace
