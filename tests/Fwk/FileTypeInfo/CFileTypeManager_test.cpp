/*
 * Checks how a shared table of file-type entries produces descriptions, icon triples and tints.
 * Get with delay returns an entry that normally shows placeholders, and each Poll call finishes
 * one queued entry; Get without delay finishes it before returning. The table, the queue and the
 * classes-root reader are process-wide, so the fixture resets them around each test. Tests must
 * fill the fake classes root or the data folders before calling Get, since an undelayed entry
 * reads them at once. Sharing is checked by pointer and decoded icons by pixel colour.
 */
#include "Fwk/FileTypeInfo/CFileTypeManager.h"
#include "Fwk/SDirEntry.h"
#include "Fwk/FileTypeInfo/CIconModule.h"
#include "Fwk/FileTypeInfo/IconColors.h"
#include "Fwk/FileTypeInfo/IconDecoding.h"
#include "Fwk/CFileIO.h"
#include "Fwk/CResDataArchive.h"
#include "Fwk/PngImages.h"
#include "Support/AllegroTest.h"
#include "Support/IconWriter.h"
#include "Support/TempFolder.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

const char* const BuiltInNames[] = {
    "RavenGUI\\img\\DelayLoadFileIcon16x16.png",    "RavenGUI\\img\\DelayLoadFileIcon32x32.png",
    "RavenGUI\\img\\DelayLoadFileIcon48x48.png",    "RavenGUI\\img\\DelayLoadApplication16x16.png",
    "RavenGUI\\img\\DelayLoadApplication32x32.png", "RavenGUI\\img\\DelayLoadApplication48x48.png",
    "RavenGUI\\img\\DefaultFileIcon16x16.png",      "RavenGUI\\img\\DefaultFileIcon32x32.png",
    "RavenGUI\\img\\DefaultFileIcon48x48.png",      "RavenGUI\\img\\DefaultApplication16x16.png",
    "RavenGUI\\img\\DefaultApplication32x32.png",   "RavenGUI\\img\\DefaultApplication48x48.png",
    "RavenGUI\\img\\AllFilesRGUI.png",
};

// The built-in images come from a GUI archive of small PNGs; it lives for the whole process.
void RegisterBuiltInImages()
{
    // The lambda runs once however often this function is called, and the static keeps the bytes
    // passed to Init in place. The layout is a 4-byte count, then per image its name, a zero byte,
    // a 4-byte size and the PNG data.
    static Bytes block = [] {
        CFileIO archive;
        archive.WriteUBE(std::size(BuiltInNames), 4);
        for (const char* name : BuiltInNames) {
            BitmapPtr image = MakeBitmap32(4, 4);
            clear_to_color(image.get(), S32(0xFF202020u));
            CFileIO png;
            // EXPECT is used because gtest's ASSERT macros return without a value, which would not
            // compile in a lambda that returns Bytes.
            EXPECT_EQ(EncodePNG(png, image.get(), nullptr), 0);
            archive.WriteChars(name);
            archive.WriteUBE(0, 1);
            archive.WriteUBE(png.Size(), 4);
            archive.AppendMemory(png.GetBuffer().data(), png.Size());
        }
        return Bytes(archive.GetBuffer().begin(), archive.GetBuffer().end());
    }();
    CResDataArchive::Init(block.data(), block.size());
}

std::map<std::string, std::string> classesRoot;
std::string ReadFake(const std::string& key)
{
    const auto it = classesRoot.find(key);
    return it == classesRoot.end() ? std::string() : it->second;
}

using Entry = Sx<CFileTypeEntry>;
using ImageList = std::vector<BITMAP*>;

// Comparing two ImageLists compares addresses, not pixels, so a match proves that an entry shows
// the shared built-in bitmaps themselves.
ImageList Placeholders(U32 a, U32 b, U32 c)
{
    return {CFileTypeEntry::Placeholder(a), CFileTypeEntry::Placeholder(b), CFileTypeEntry::Placeholder(c)};
}
ImageList Defaults(U32 a, U32 b, U32 c)
{
    return {CFileTypeEntry::DefaultImage(a), CFileTypeEntry::DefaultImage(b), CFileTypeEntry::DefaultImage(c)};
}

// Gives each test an empty table, queue and classes root. TearDown puts the default reader back,
// so later suites are not answered from the map.
class FileTypes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureAllegro();
        RegisterBuiltInImages();
    }
    // Entries destroy their decoded images, so none may outlive the graphics library, which the
    // tests shut down at exit.
    static void TearDownTestSuite() { DropAll(); }
    static void DropAll()
    {
        // Draining the queue before Clear keeps entries left waiting by one test out of the Poll
        // counts that the next one expects.
        while (CFileTypeManager::Poll() != 0) {
        }
        CFileTypeManager::Clear();
    }
    void SetUp() override
    {
        DropAll();
        classesRoot.clear();
        CFileTypeEntry::SetClassesRootReader(ReadFake);
    }
    void TearDown() override { CFileTypeEntry::SetClassesRootReader(nullptr); }
};

TEST_F(FileTypes, BuiltInImagesAreLoadedOnce)
{
    (void)CFileTypeManager::Get("txt", "", false);
    for (U32 i = 0; i < 6; ++i)
        EXPECT_NE(CFileTypeEntry::Placeholder(i), nullptr) << i;
    for (U32 i = 0; i < 7; ++i)
        EXPECT_NE(CFileTypeEntry::DefaultImage(i), nullptr) << i;
    EXPECT_EQ(CFileTypeEntry::DefaultImage(7), nullptr);
}

// For an ordinary type the key is the extension in lower case and the path plays no part. Both
// requests therefore reach one object, and the single Poll that finishes it changes what both
// handles show.
TEST_F(FileTypes, TypeEntriesAreSharedAndDescribed)
{
    const Entry first = CFileTypeManager::Get("txt", "C:\\a\\b.txt", true);
    const Entry second = CFileTypeManager::Get("TXT", "C:\\other\\c.txt", true);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first->GetKey(), "txt");
    EXPECT_EQ(first->GetDescription(), "TXT File");
    EXPECT_EQ(first->GetIcons(), Placeholders(0, 1, 2));
    EXPECT_EQ(CFileTypeManager::TableSize(), 1);
    EXPECT_EQ(CFileTypeManager::Poll(), 1); // queued once only
    EXPECT_EQ(CFileTypeManager::Poll(), 0);
    EXPECT_EQ(first->GetIcons(), Defaults(0, 1, 2));

    struct Row { const char* extension; const char* description; ImageList icons; };
    // No extension gives plain "File", "*" shows image 6 at all three sizes, "exe" takes the
    // application images 3 to 5, and "doc/x" is described by the part before the slash.
    const Row rows[] = {
        {"", "File", Defaults(0, 1, 2)},
        {"*", "All Files", Defaults(6, 6, 6)},
        {"exe", "EXE File", Defaults(3, 4, 5)},
        {"ico", "ICO File", Defaults(0, 1, 2)},
        {"doc/x", "DOC File", Defaults(0, 1, 2)},
    };
    for (const Row& row : rows) {
        const Entry entry = CFileTypeManager::Get(row.extension, "", false);
        EXPECT_EQ(entry->GetDescription(), row.description) << row.extension;
        EXPECT_EQ(entry->GetIcons(), row.icons) << row.extension;
        EXPECT_TRUE(entry->IsLoaded());
    }
}

// An exe can carry its own icon, so its key includes the path, and Prog against prog is enough to
// make two entries. The request without a path adds a third for the type itself, hence the table
// size of 3.
TEST_F(FileTypes, PerFileEntriesKeepThePathsCase)
{
    const Entry a = CFileTypeManager::Get("exe", "C:\\Prog\\a.exe", true);
    const Entry b = CFileTypeManager::Get("exe", "C:\\prog\\a.exe", true);
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_TRUE(a->IsPerFile());
    EXPECT_EQ(a->GetIcons(), Placeholders(3, 4, 5));
    const Entry type = CFileTypeManager::Get("exe", "", true);
    EXPECT_TRUE(type->IsLoaded()); // complete at once, and still queued
    EXPECT_EQ(type->GetIcons(), Defaults(3, 4, 5));
    EXPECT_EQ(CFileTypeManager::TableSize(), 3);
}

TEST_F(FileTypes, PollFinishesTypesFirstAndTheNewestFirst)
{
    TempFolder folder;
    const std::string program = folder.File("p.exe");
    WriteBytes(program, MakePeWithResources({{ResourceTypeIcon, 1, {}, MakeSolidDib(32, 32, 32, 0xCC0000)},
                                              {ResourceTypeGroupIcon, 1, {}, MakeIconGroup({1})}}));
    // The program is requested first but must finish last, and of the two types the later request
    // goes first: bbb, aaa, then the program.
    const Entry file = CFileTypeManager::Get("exe", program, true);
    const Entry older = CFileTypeManager::Get("aaa", "", true);
    const Entry newer = CFileTypeManager::Get("bbb", "", true);
    const std::vector<const Entry*> order = {&newer, &older, &file};
    for (size_t step = 0; step < order.size(); ++step) {
        EXPECT_EQ(CFileTypeManager::Poll(), 1);
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ((*order[i])->IsLoaded(), i <= step) << "step " << step << " entry " << i;
    }
    EXPECT_EQ(CFileTypeManager::Poll(), 0);
    // The program's own icon, tinted by its red.
    ASSERT_EQ(file->GetIcons().size(), 3u);
    // Slot 1 is the 32x32 image, so (16, 16) is its centre. Pure red has hue 0, which is why the
    // tint below is HueColor(0).
    EXPECT_EQ(Pixel32(file->GetIcons()[1], 16, 16), 0xFFCC0000u);
    EXPECT_EQ(file->GetTint(), S32(HueColor(0)));
}

TEST_F(FileTypes, ADecodedIconLivesAsLongAsAHolderOfItsEntry)
{
    TempFolder folder;
    const std::string program = folder.File("p.exe");
    WriteBytes(program, MakePeWithResources({{ResourceTypeIcon, 1, {}, MakeSolidDib(32, 32, 32, 0x00CC00)},
                                              {ResourceTypeGroupIcon, 1, {}, MakeIconGroup({1})}}));
    // A listing entry is the holder: the icons it shows stay valid while it lives, also after
    // the manager has dropped its table at shut-down.
    std::vector<SDirEntry> listing;
    listing.emplace_back(folder.File(""), "p.exe", 0, 0, CTimeStamp(), CTimeStamp());
    const Entry entry = listing[0].fileType;
    ASSERT_TRUE(entry);
    // The program's icon has to replace the placeholders before the table is dropped; a built-in
    // image would not show whether a decoded one survives.
    while (CFileTypeManager::Poll() != 0) {
    }
    CFileTypeManager::Clear();
    ASSERT_EQ(listing[0].fileType->GetIcons().size(), 3u);
    EXPECT_EQ(Pixel32(listing[0].fileType->GetIcons()[1], 16, 16), 0xFF00CC00u);
}

// An undelayed request finishes the waiting object itself and makes no second one. The object
// stays queued, so Poll still counts it once, and finishing it again must leave its icons
// unchanged.
TEST_F(FileTypes, AWaitingEntryAskedForWithoutDelayIsCompletedAtOnce)
{
    const Entry waiting = CFileTypeManager::Get("zzz", "", true);
    EXPECT_FALSE(waiting->IsLoaded());
    const Entry now = CFileTypeManager::Get("zzz", "", false);
    EXPECT_EQ(now.Get(), waiting.Get());
    EXPECT_TRUE(now->IsLoaded());
    EXPECT_EQ(now->GetIcons(), Defaults(0, 1, 2));
    EXPECT_EQ(CFileTypeManager::Poll(), 1);
    EXPECT_EQ(now->GetIcons(), Defaults(0, 1, 2));
}

TEST_F(FileTypes, ClearAndRemoveDropTableEntries)
{
    const Entry held = CFileTypeManager::Get("png", "", false);
    CFileTypeManager::Clear();
    EXPECT_EQ(CFileTypeManager::TableSize(), 0);
    const Entry fresh = CFileTypeManager::Get("png", "", false);
    EXPECT_NE(fresh.Get(), held.Get());
    EXPECT_EQ(held->GetDescription(), "PNG File"); // the caller's copy lives on

    // held left the table at Clear, so this call takes out fresh, a different object. The second
    // call finds no such key and must change nothing.
    CFileTypeManager::Remove(held); // an equal key removes the table's entry
    EXPECT_EQ(CFileTypeManager::TableSize(), 0);
    CFileTypeManager::Remove(held);
    EXPECT_EQ(CFileTypeManager::TableSize(), 0);
}

TEST_F(FileTypes, TheTableFindsEveryKeyAmongPrefixesAndNeighbours)
{
    // The keys include a chain of prefixes (a, ab, abc, abcd), neighbours that differ in the last
    // letter (abc, abd), the empty key, and the byte 0xE9, which is negative where char is signed.
    const char* keys[] = {"ab", "a", "abc", "b", "", "abd", "\xE9t\xE9", "aa", "abcd", "z", "ac", "a\x7F"};
    // Holding every entry keeps its address in use, so an entry rebuilt after a failed lookup
    // would have another address and the pointer checks below would notice.
    std::vector<Entry> entries;
    for (const char* key : keys)
        entries.push_back(CFileTypeManager::Get(key, "", false));
    EXPECT_EQ(CFileTypeManager::TableSize(), INT(std::size(keys)));
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(CFileTypeManager::Get(keys[i], "", false).Get(), entries[i].Get()) << keys[i];
    for (size_t i = 0; i < std::size(keys); i += 2)
        CFileTypeManager::Remove(entries[i]);
    EXPECT_EQ(CFileTypeManager::TableSize(), INT(std::size(keys) / 2));
    for (size_t i = 1; i < std::size(keys); i += 2)
        EXPECT_EQ(CFileTypeManager::Get(keys[i], "", false).Get(), entries[i].Get()) << keys[i];

    // The numbers are the position to start from and the two key lengths. The result is 0 when the
    // first key sorts lower, 1 when it sorts higher and -1 when the tails are equal; a prefix such
    // as ab sorts below abc.
    CFileTypeEntry a("abc", "", false, true), b("abd", "", false, true), c("ab", "", false, true);
    EXPECT_EQ(CFileTypeManager::CompareKeyTails_(a, b, 0, 3, 3), 0);
    EXPECT_EQ(CFileTypeManager::CompareKeyTails_(b, a, 2, 3, 3), 1);
    EXPECT_EQ(CFileTypeManager::CompareKeyTails_(c, a, 0, 2, 3), 0);
    EXPECT_EQ(CFileTypeManager::CompareKeyTails_(a, c, 0, 3, 2), 1);
    EXPECT_EQ(CFileTypeManager::CompareKeyTails_(a, a, 1, 3, 3), -1);
}

TEST_F(FileTypes, DefaultIconValuesFromTheClassesRoot)
{
    TempFolder folder;
    const std::string program = folder.File("icons.exe");
    WriteBytes(program, MakePeWithResources({
                            {ResourceTypeIcon, 1, {}, MakeSolidDib(16, 16, 32, 0x00AA00)},
                            {ResourceTypeIcon, 2, {}, MakeSolidDib(16, 16, 32, 0x0000AA)},
                            {ResourceTypeIcon, 154, {}, MakeSolidDib(16, 16, 32, 0xAA0000)},
                            {ResourceTypeGroupIcon, 1, {}, MakeIconGroup({1})},
                            {ResourceTypeGroupIcon, 2, {}, MakeIconGroup({2})},
                        }));
    ::setenv("QUILM_TEST_ICONS", folder.File("").c_str(), 1);
    std::string resolved;
    {
        // The expected module is a canonical path, because the temporary folder may be reached
        // through a link. On Linux realpath needs a buffer of PATH_MAX, 4096 bytes.
        char buffer[4096];
        ASSERT_NE(::realpath(program.c_str(), buffer), nullptr);
        resolved = buffer;
    }
    struct Row
    {
        const char* extension;
        std::string value;
        std::string module;
        U32 index;
        U32 centre; // of the 16x16 image; 0 for the built-in default images
    };
    // e1 expands a variable and reads -154 as resource id 154. e2 drops the quotes and takes the
    // second group. e3 has a doubled separator and no number, which means 0. e4 finds no module
    // but keeps its index 3. e5 keeps "%1" as the module and gives blank images. e6 skips the
    // space and stops reading the number at the x.
    const Row rows[] = {
        {"e1", "%QUILM_TEST_ICONS%icons.exe,-154", resolved, IconIndexIsId | 154, 0xFFAA0000},
        {"e2", "\"" + program + "\",1", resolved, 1, 0xFF0000AA},
        {"e3", folder.File("") + "\\\\icons.exe", resolved, 0, 0xFF00AA00},
        {"e4", "shell32.dll,3", "", 3, 0},
        {"e5", "%1", "%1", 0, MaskColour},
        {"e6", program + ", 12x", resolved, 12, 0xFF00AA00}, // no 13th group: tried as id 12, then defaults
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extension);
        // The extension names a class, the class key holds the description, and its DefaultIcon
        // subkey holds the value under test. All three must exist before the Get below.
        classesRoot[std::string(".") + row.extension] = std::string("Class.") + row.extension;
        classesRoot[std::string("Class.") + row.extension] = std::string("Described ") + row.extension;
        classesRoot[std::string("Class.") + row.extension + "\\DefaultIcon"] = row.value;
        const Entry entry = CFileTypeManager::Get(row.extension, "", false);
        EXPECT_EQ(entry->GetDescription(), std::string("Described ") + row.extension);
        EXPECT_EQ(entry->GetIconModule(), row.module);
        EXPECT_EQ(entry->GetIconIndex(), row.index);
        ASSERT_EQ(entry->GetIcons().size(), 3u);
        // Built-in images are recognised by address; for the other rows the colour in the middle
        // of the 16x16 image tells which resource was decoded.
        if (row.centre == 0 || std::string(row.extension) == "e6")
            EXPECT_EQ(entry->GetIcons(), Defaults(0, 1, 2));
        else
            EXPECT_EQ(Pixel32(entry->GetIcons()[0], 8, 8), row.centre);
    }
    EXPECT_EQ(CFileTypeManager::Get("e4", "", false)->GetDefaultIcon(), "C:\\WINDOWS\\System32\\shell32.dll,3");

    // A class without its own icon takes the one of its current version; its name stays.
    classesRoot[".old"] = "Old.Class";
    classesRoot["Old.Class"] = "Old Kind";
    classesRoot["Old.Class\\CurVer"] = "New.Class";
    classesRoot["New.Class"] = "New Kind";
    classesRoot["New.Class\\DefaultIcon"] = program + ",0";
    const Entry old = CFileTypeManager::Get("old", "", false);
    EXPECT_EQ(old->GetDescription(), "Old Kind");
    EXPECT_EQ(Pixel32(old->GetIcons()[0], 8, 8), 0xFF00AA00u);
    ::unsetenv("QUILM_TEST_ICONS");
}

TEST_F(FileTypes, TintComesFromTheMostSaturatedHue)
{
    CFileTypeEntry entry("t", "", false, true);
    // The third pixel is pure red with alpha 0. It is the only one with a hue, so a result other
    // than -1 would mean that alpha was ignored.
    const U32 grey[4] = {0xFF808080, 0xFF101010, 0x00FF0000, 0xFFFFFFFF};
    BitmapPtr greyImage = MakeBitmap32(2, 2, grey);
    entry.ComputeTint(greyImage.get());
    EXPECT_EQ(entry.GetTint(), -1); // grey and transparent pixels do not count

    // Red and blue tie with two pixels each. Hues fall into bins of 8: red is in bin 0, blue in
    // 171 / 8 * 8 = 168.
    const U32 redAndBlue[4] = {0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF};
    BitmapPtr both = MakeBitmap32(2, 2, redAndBlue);
    entry.ComputeTint(both.get());
    EXPECT_EQ(entry.GetTint(), S32(HueColor(ColorHue(0xFF0000FF) / 8 * 8))); // the higher bin wins

    const U32 mixed[4] = {0xFFFF8080, 0xFF00FF00, 0xFF00FF00, 0xFF808080};
    BitmapPtr greenWins = MakeBitmap32(2, 2, mixed);
    entry.ComputeTint(greenWins.get());
    EXPECT_EQ(entry.GetTint(), S32(HueColor(ColorHue(0xFF00FF00) / 8 * 8)));
}

} // namespace

namespace {

TEST_F(FileTypes, TheDesktopsFileTypesAnswerByDefault)
{
    // Removes the fake reader that SetUp installed, so the answers come from the MIME and icon
    // folders built below.
    CFileTypeEntry::SetClassesRootReader(nullptr);
    TempFolder data;
    std::filesystem::create_directories(data.File("mime/text"));
    std::filesystem::create_directories(data.File("icons/hicolor/48x48/mimetypes"));
    // A globs2 line holds weight, MIME type and pattern. The type then leads to its XML file for
    // the comment and, with a dash in place of the slash, to the icon's name.
    data.Put("mime/globs2", "50:text/x-quilm-level:*.qlv\n");
    data.Put("mime/text/x-quilm-level.xml", "<mime-type>\n<comment>QUILM level</comment>\n</mime-type>\n");
    BitmapPtr image = MakeBitmap32(48, 48);
    clear_to_color(image.get(), S32(0xFF0000C0u));
    CFileIO png;
    ASSERT_EQ(EncodePNG(png, image.get(), nullptr), 0);
    WriteBytes(data.File("icons/hicolor/48x48/mimetypes/text-x-quilm-level.png"),
               Bytes(png.GetBuffer().begin(), png.GetBuffer().end()));
    ::setenv("XDG_DATA_HOME", data.File("").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", data.File("none").c_str(), 1);

    // The XDG variables must be set before this call. XDG_DATA_DIRS names a folder that was never
    // created, which keeps types installed on the machine out of the result.
    const Entry entry = CFileTypeManager::Get("qlv", "", false);
    EXPECT_EQ(entry->GetDescription(), "QUILM level");
    ASSERT_EQ(entry->GetIcons().size(), 3u);
    // Only a 48x48 image exists, so it must serve all three sizes; (4, 4) lies inside even the
    // smallest.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Pixel32(entry->GetIcons()[i], 4, 4), 0xFF0000C0u) << i;
    EXPECT_EQ(entry->GetTint(), S32(HueColor(ColorHue(0xFF0000C0u) / 8 * 8)));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_DIRS");
}

} // namespace
