// The clipboard operations over the in-process clipboard of a headless run.
#include "Fwk/Clipboard.h"

#include "Fwk/PngStoredWriter.h"
#include "Platform/PlatClipboard.h"
#include "Support/AllegroTest.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
std::vector<U08> Block(std::string_view format)
{
    std::vector<U08> bytes;
    PlatClipboardGet(format, bytes);
    return bytes;
}

std::string Text(const std::vector<U08>& bytes) { return {bytes.begin(), bytes.end()}; }

// Gives each test a folder with a nested file and a single file, their names holding a space and a
// non-ASCII letter, so that URI escaping and the transfer of whole trees are both exercised.
class ClipboardFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = temp.Path();
        fs::create_directories(base / "src" / "my folder" / "in");
        std::ofstream(base / "src" / "my folder" / "in" / "f.txt") << "f";
        std::ofstream(base / "src" / "a é.txt") << "a";
        sources = {(base / "src" / "my folder").string(), (base / "src" / "a é.txt").string()};
    }
    TempFolder temp{"quilm-clip"};
    fs::path base;
    std::vector<std::string> sources;
};
} // namespace

TEST(Clipboard, BlobKindsAndTag)
{
    const std::vector<U08> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ClipboardPutBlob(ten, 0);
    EXPECT_EQ(ClipboardGetBlob(0), ten);
    EXPECT_EQ(ClipboardGetBlob(ClipboardAnyKind), ten);
    EXPECT_TRUE(ClipboardGetBlob(ClipboardKindButtonProfile).empty());

    ClipboardPutBlob(ten, 0x11223344);
    // The kind follows the data as four bytes, lowest first: 0x11223344 is stored as 44 33 22 11.
    // Reading the blob back strips them.
    std::vector<U08> stored = ten;
    stored.insert(stored.end(), {0x44, 0x33, 0x22, 0x11});
    EXPECT_EQ(Block(ClipboardBlobFormat), stored);
    EXPECT_EQ(ClipboardGetBlob(0x11223344), ten);

    ClipboardPutBlob({}, 5);  // nothing is put: the last blob stays
    EXPECT_EQ(ClipboardGetBlob(0x11223344), ten);
}

TEST(Clipboard, ForeignBlocksTooShortForTheTagReadAsNothing)
{
    // Two bytes are less than a tag; four are exactly a tag with no data before it.
    for (std::vector<U08> block : {std::vector<U08>{}, std::vector<U08>{0xFF, 0xFF}, std::vector<U08>{0xFF, 0xFF, 0xFF, 0xFF}}) {
        SCOPED_TRACE(block.size());
        PlatClipboardSet({{std::string(ClipboardBlobFormat), block}});
        EXPECT_TRUE(ClipboardGetBlob(0).empty());
    }
}

TEST(Clipboard, TextRoundTripAndWhatIsNotText)
{
    // A three-byte and a four-byte UTF-8 sequence, the second for a character outside the basic
    // plane.
    ClipboardPutText("snow \xE2\x98\x83 and \xF0\x9F\x98\x80");
    EXPECT_EQ(ClipboardGetText(), "snow \xE2\x98\x83 and \xF0\x9F\x98\x80");
    ClipboardPutText("a\tb\r\nc");
    EXPECT_EQ(Text(Block(PlatClipText)), "a\tb\r\nc");  // other programs get it whole
    // Reading drops the tab and the line break, while the block itself keeps them.
    EXPECT_EQ(ClipboardGetText(), "abc");
    PlatClipboardSet({{std::string(PlatClipPng), {0x89, 'P', 'N', 'G'}}});
    // With no text on the clipboard the result is this marker, not an empty string.
    EXPECT_EQ(ClipboardGetText(), "[NULL]");
    ClipboardPutBlob({1}, 1);
    EXPECT_EQ(ClipboardGetText(), "[NULL]");
}

TEST_F(ClipboardFiles, ListIsFileUrisWithTheCopyOrCutMarker)
{
    ClipboardPutFiles(sources, false);
    EXPECT_TRUE(ClipboardHasFiles());
    EXPECT_FALSE(ClipboardFilesCut());
    const std::string src = (base / "src").string();
    // Each path becomes one URI closed by CR LF. The space turns into %20 and the é into its two
    // UTF-8 bytes, %C3%A9, while the slashes stay as they are.
    EXPECT_EQ(Text(Block(PlatClipUriList)),
              "file://" + src + "/my%20folder\r\nfile://" + src + "/a%20%C3%A9.txt\r\n");
    EXPECT_TRUE(Text(Block(PlatClipCopiedFiles)).starts_with("copy\nfile://"));
    std::vector<std::string> listed = {"kept"};
    ClipboardGetFiles(listed);
    // Found files are appended, so what the caller had in the list stays in front, and the escapes
    // are decoded back to plain paths.
    EXPECT_EQ(listed, (std::vector<std::string>{"kept", sources[0], sources[1]}));

    // Putting text replaces the whole clipboard, the file list included.
    ClipboardPutText("no files");
    EXPECT_FALSE(ClipboardHasFiles());
}

TEST_F(ClipboardFiles, ForeignListsKeepOnlyLocalFiles)
{
    // The comment, the http address, the file on another host and the path with an encoded zero
    // byte are dropped. An empty host and localhost both count as local, %2f decodes to a slash,
    // %zz stays literal because it is not hexadecimal, and a bare LF ends a line as well as CR LF.
    const std::string list = "# comment\r\nfile:///tmp/x%2fy\r\nhttp://host/z\r\nfile://elsewhere/etc/passwd\r\n"
                             "file://localhost/tmp/q\nfile:///bad%00nul\r\nfile:///tmp/%zz\r\n";
    PlatClipboardSet({{std::string(PlatClipUriList), {list.begin(), list.end()}}});
    std::vector<std::string> listed;
    ClipboardGetFiles(listed);
    EXPECT_EQ(listed, (std::vector<std::string>{"/tmp/x/y", "/tmp/q", "/tmp/%zz"}));
    // Only the URI list was put, without the block that carries the copy or cut marker, so the
    // files count as copied.
    EXPECT_FALSE(ClipboardFilesCut());
}

TEST_F(ClipboardFiles, PastingCutFilesMovesThemAndEmptiesTheClipboard)
{
    ClipboardPutFiles(sources, true);
    EXPECT_TRUE(ClipboardFilesCut());
    EXPECT_TRUE(Text(Block(PlatClipCopiedFiles)).starts_with("cut\n"));
    FailureList failures;
    // The destination does not exist yet; pasting creates it.
    ClipboardPasteFiles((base / "dest").string(), failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(fs::exists(base / "dest" / "my folder" / "in" / "f.txt"));
    EXPECT_TRUE(fs::exists(base / "dest" / "a é.txt"));
    EXPECT_FALSE(fs::exists(base / "src" / "my folder"));
    EXPECT_FALSE(fs::exists(base / "src" / "a é.txt"));
    EXPECT_FALSE(ClipboardHasFiles());
}

TEST_F(ClipboardFiles, PastingCopiedFilesKeepsTheSources)
{
    ClipboardPutFiles(sources, false);
    FailureList failures;
    // A trailing slash on the destination leads to the same place as none.
    ClipboardPasteFiles((base / "dest").string() + "/", failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(fs::exists(base / "dest" / "my folder" / "in" / "f.txt"));
    EXPECT_TRUE(fs::exists(base / "src" / "a é.txt"));
    // Pasting empties the clipboard after a copy too, which is why the second paste below finds
    // nothing to do.
    EXPECT_FALSE(ClipboardHasFiles());
    ClipboardPasteFiles((base / "other").string(), failures);  // nothing listed: nothing happens
    EXPECT_FALSE(fs::exists(base / "other"));
}

TEST(Clipboard, BitmapsGoAsOpaquePng)
{
    EnsureAllegro();
    // One pixel is fully transparent and one half so. Both must arrive with alpha FF and their
    // colours unchanged: 0x80123456 becomes 0xFF123456.
    const U32 pixels[] = {0x00FF00FF, 0x80123456};
    BitmapPtr bitmap = MakeBitmap32(2, 1, pixels);
    EXPECT_EQ(ClipboardPutBitmap(bitmap.get()), 0);
    const std::vector<U08> png = Block(PlatClipPng);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    const U32 opaque[] = {0xFFFF00FF, 0xFF123456};
    EXPECT_EQ(png, EncodeStoredPNG(opaque, 2, 1, 2));
    EXPECT_EQ(ClipboardPutBitmap(nullptr), 1);
}
