/*
 * Exercises an in-memory byte image that keeps separate read and write positions, through typed
 * numbers, texts, blobs, headers, digests, chunk markers, files, memory blocks and bitmaps. Most
 * tests build an image from literal bytes, run an operation, then check the value together with
 * the size or position it leaves behind. Expected failures go through FailureOf, which gives the
 * failure's text, or an empty text on success. Tests that unwrap a result with Value() directly
 * open a CanThrowScope first. Many limits are chosen so that a sum or product cut to 32 bits would
 * wrongly look acceptable.
 */
#include "Fwk/CFileIO.h"
#include "Libs/7zCrypto/7zCrypto.h"
#include "Platform/PlatFileIO.h"
#include "Support/AllegroTest.h"
#include "Support/Failure.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

namespace
{
// Failure texts are compared whole, so a change of wording in the reader must be made here too.
constexpr const char* ReadPastEnd = "Trying to read past end of file!!";
constexpr const char* SkipPastEnd = "There aren't enough bytes in the file to be skipped over!";

// The bytes are taken by value, so a test can keep its own vector, alter one byte and build a
// second image from it.
CFileIO Image(std::vector<U08> bytes)
{
    CFileIO io;
    io.SetBytes(bytes);
    return io;
}

// A fresh folder per test, removed afterwards.
class TempFolder
{
public:
    // The path holds the current test's name, so this works only inside a running test, and a
    // second instance in the same test would wipe the first one's folder. Removing before creating
    // clears what an aborted run may have left.
    TempFolder()
    {
        path_ = std::filesystem::temp_directory_path() /
                ("quilm-fileio-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    // An empty name gives the folder's own path with a trailing separator, which FileFailures uses
    // as a path that exists but is no file.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
} // namespace

TEST(CFileIO, TypedReadsAreBigEndianWithSignExtension)
{
    struct Row { std::vector<U08> bytes; U32 width; BIT isSigned; BIT little; S64 expected; };
    // The same bytes appear signed and unsigned to show the extension: 0x800000 is 8388608, and
    // with bit 23 as the sign it is 8388608 - 16777216 = -8388608. Little-endian 01 80 is 0x8001,
    // or -32767 when signed. Width 0 gives 0 and consumes nothing, although a byte is there.
    const Row rows[] = {
        {{0xFF}, 1, true, false, -1},
        {{0x80, 0x00, 0x00}, 3, true, false, -8388608},
        {{0x80, 0x00, 0x00}, 3, false, false, 8388608},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 8, false, false, 0x0102030405060708},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, 8, true, false, -2},
        {{0x01, 0x80}, 2, false, true, 0x8001},
        {{0x01, 0x80}, 2, true, true, -32767},
        {{0x7F}, 0, false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "width " << row.width << " signed " << row.isSigned);
        CFileIO io = Image(row.bytes);
        CanThrowScope scope;
        // Unsigned results are cast to S64 so that one expected column serves all four readers;
        // the unsigned 8-byte row keeps its top bit clear to fit.
        const S64 value = row.little ? (row.isSigned ? io.ReadSLE(row.width).Value() : S64(io.ReadULE(row.width).Value()))
                                     : (row.isSigned ? io.ReadSBE(row.width).Value() : S64(io.ReadUBE(row.width).Value()));
        EXPECT_EQ(value, row.expected);
        EXPECT_EQ(io.GetReadPos(), row.width);
    }
}

TEST(CFileIO, ReadsAtOrPastTheEndFailAndMoveNothing)
{
    CFileIO io = Image({1, 2, 3});
    EXPECT_EQ(FailureOf([&] { (void)io.ReadUBE(4); }), ReadPastEnd);
    EXPECT_EQ(io.GetReadPos(), 0u);
    io.SetReadPos(3);
    EXPECT_EQ(FailureOf([&] { (void)io.ReadUBE(0); }), ReadPastEnd);   // 0 bytes, but at the end
    EXPECT_EQ(FailureOf([&] { (void)io.ReadString(); }), ReadPastEnd);
    // Setting a position far past the end is accepted; it is the next read that fails.
    io.SetReadPos(0xFFFFFFF0u);
    EXPECT_EQ(FailureOf([&] { (void)io.ReadF64(); }), ReadPastEnd);
    // From position 1 of 3 bytes, skipping 3 would reach 4 and is refused, while skipping 2 lands
    // on the end, which is allowed.
    io.SetReadPos(1);
    EXPECT_EQ(FailureOf([&] { (void)io.Skip(3); }), SkipPastEnd);
    EXPECT_EQ(FailureOf([&] { (void)io.Skip(2); }), "");   // exactly to the end
    EXPECT_EQ(io.GetReadPos(), 3u);
    // 3 + 0xFFFFFFFF wraps to 2 in 32 bits, which would lie inside the image, so the check must
    // not rest on that sum.
    EXPECT_EQ(FailureOf([&] { (void)io.Skip(0xFFFFFFFFu); }), SkipPastEnd);

    // Without a terminator the read fails as a whole: the two characters already scanned are not
    // consumed.
    CFileIO unterminated = Image({'a', 'b'});
    EXPECT_EQ(FailureOf([&] { (void)unterminated.ReadString(); }), ReadPastEnd);
    EXPECT_EQ(unterminated.GetReadPos(), 0u);
}

TEST(CFileIO, TextsAndBlobs)
{
    CFileIO io = Image({0x41, 0x42, 0x00, 0x43, 0x44,   // ReadChars(5): zero bytes dropped
                        0x41, 0x42, 0x43, 0x44,         // ReadFixedString(4): no terminator
                        0x41, 0x00, 0x43, 0x44,         // ReadFixedString(4): ends at the zero
                        'h', 'i', 0x00,                 // ReadString
                        0, 0, 0, 2, 7, 8,               // ReadBlob
                        0, 0, 0, 0});                   // empty blob
    CanThrowScope scope;
    EXPECT_EQ(io.ReadChars(5).Value(), "ABCD");
    EXPECT_EQ(io.ReadFixedString(4).Value(), "ABCD");
    EXPECT_EQ(io.ReadFixedString(4).Value(), "A");
    // 5 + 4 + 4: a fixed-width read consumes its full width even when the text stops at an earlier
    // zero, so the next field stays aligned.
    EXPECT_EQ(io.GetReadPos(), 13u);
    EXPECT_EQ(io.ReadString().Value(), "hi");
    EXPECT_EQ(io.ReadBlob().Value(), (std::vector<U08>{7, 8}));
    EXPECT_TRUE(io.ReadBlob().Value().empty());
    EXPECT_EQ(io.GetReadPos(), io.Size());

    CFileIO fixed;
    // A text longer than its field is cut to 256 characters with no terminator, and a shorter one
    // is padded to its width, so the total is 256 + 4 = 260.
    const std::string longText(300, 'z');
    fixed.WriteFixedString(longText, 256);
    fixed.WriteFixedString("ab", 4);
    EXPECT_EQ(fixed.Size(), 260u);
    EXPECT_EQ(fixed.ReadFixedString(256).Value(), longText.substr(0, 256));
    EXPECT_EQ(fixed.ReadFixedString(4).Value(), "ab");
}

TEST(CFileIO, ABlobLongerThanTheRestAllocatesNothing)
{
    CFileIO io = Image({0xFF, 0xFF, 0xFF, 0xF0, 1, 2});
    EXPECT_EQ(FailureOf([&] { (void)io.ReadBlob(); }), ReadPastEnd);
    // The four length bytes are given back as well, so a failed blob read leaves the position at
    // the start of the blob.
    EXPECT_EQ(io.GetReadPos(), 0u);
}

TEST(CFileIO, WritesOverwriteInPlaceAndPadPastTheEnd)
{
    CFileIO io = Image({9, 9, 9, 9});
    io.SetWritePos(1);
    io.WriteUBE(0x0102, 2);
    EXPECT_EQ(io.GetBuffer(), (std::vector<U08>{9, 1, 2, 9}));
    // Position 4 + 3 = 7 lies past the end; the write fills bytes 4 to 6 with zeros and puts its
    // own byte at 7.
    io.SetWritePos(io.Size() + 3);
    io.WriteUBE(1, 1);
    EXPECT_EQ(io.GetBuffer(), (std::vector<U08>{9, 1, 2, 9, 0, 0, 0, 1}));
    io.WriteULE(0x0A0B0C, 3);
    io.WriteSBE(-2, 2);
    io.WriteF64(-1.5);
    io.WriteString("ok");
    // Width 0 writes nothing; otherwise the reads below would not finish exactly at the image's
    // end.
    io.WriteUBE(77, 0);
    CanThrowScope scope;
    io.SetReadPos(8);
    EXPECT_EQ(io.ReadULE(3).Value(), 0x0A0B0Cu);
    EXPECT_EQ(io.ReadSBE(2).Value(), -2);
    EXPECT_EQ(io.ReadF64().Value(), -1.5);
    EXPECT_EQ(io.ReadString().Value(), "ok");
    EXPECT_EQ(io.GetReadPos(), io.Size());

    io.AppendMemory("xy", 2);
    EXPECT_EQ(io.GetWritePos(), io.Size());
    io.Grow(3);
    EXPECT_EQ(io.Size(), io.GetWritePos());
}

TEST(CFileIO, ElementAtChecksTheWholeElement)
{
    std::vector<U08> bytes(8);
    CanThrowScope scope;
    // The address points into the caller's buffer, not into a copy, so it is valid only while that
    // vector lives and is not reallocated.
    EXPECT_EQ(CFileIO::ElementAt(bytes, 4, 4).Value().address, bytes.data() + 4);
    EXPECT_EQ(CFileIO::ElementAt(bytes, 7, 1).Value().widthClass, 0u);
    EXPECT_EQ(CFileIO::ElementAt(bytes, 0, 3).Value().widthClass, 2u);
    EXPECT_EQ(FailureOf([&] { (void)CFileIO::ElementAt(bytes, 6, 4); }), ReadPastEnd);
    // The low 32 bits of this offset are zero: cut to 32 bits it would pass as element 0.
    EXPECT_EQ(FailureOf([&] { (void)CFileIO::ElementAt(bytes, U64(1) << 40, 1); }), ReadPastEnd);
}

TEST(CFileIO, HeaderPrefix)
{
    struct Row { std::vector<U08> bytes; std::string magic; U32 expected; std::string failure; };
    const std::vector<U08> good = {'Q', 'U', 'I', 'L', 'M', 0x0E, 0, 0, 0};
    // The three bytes after the magic form one number, highest first: 0E 00 00 gives 0x0E0000 and
    // 00 00 01 gives 1. A wrong magic is not a failure but yields 0xFFFFFFFF, which three bytes
    // can't reach. The image that stops right after those three bytes is refused, so at least one
    // more byte must follow. Where a failure is expected, the number is only a trace label.
    const Row rows[] = {
        {good, "QUILM", 0x0E0000, ""},
        {{'Q', 'U', 'I', 'L', 'M', 0x00, 0x00, 0x01, 0}, "QUILM", 1, ""},
        {{'Q', 'U', 'I', 'L', 'X', 0x0E, 0, 0, 0}, "QUILM", 0xFFFFFFFF, ""},
        {{'Q', 'U', 0, 'L', 'M', 0x0E, 0, 0, 0}, "QUILM", 0xFFFFFFFF, ""},
        {{'Q', 'U', 'I', 'L', 'M', 0x0E, 0, 0}, "QUILM", 0, "The file is either corrupt, or is empty."},
        {good, "QUIL", 0, "Programmer Error: File header magic text must be exactly 5 characters."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        CFileIO io = Image(row.bytes);
        U32 value = 0;
        EXPECT_EQ(FailureOf([&] { value = io.ReadHeader(row.magic); }), row.failure);
        if (row.failure.empty()) {
            EXPECT_EQ(value, row.expected);
        }
    }
    CFileIO out;
    EXPECT_EQ(FailureOf([&] { (void)out.WriteHeader("QUILMX", 1, 0, 64); }),
              "Programmer Error: File header magic text must be exactly 5 characters.");
    EXPECT_EQ(FailureOf([&] { (void)out.WriteHeader("QUILM", 0x0E, 0, 64); }), "");
    EXPECT_EQ(FailureOf([&] { (void)out.WriteHeader("QUILM", 1, 0x0102, 64); }), "");
    // The refused call leaves no bytes, so the buffer holds just two headers of 8 bytes. In the
    // second, 0x0102 fills the last two bytes.
    EXPECT_EQ(out.GetBuffer(), (std::vector<U08>{'Q', 'U', 'I', 'L', 'M', 0x0E, 0, 0, 'Q', 'U', 'I', 'L', 'M', 0, 1, 2}));
}

TEST(CFileIO, DigestOfAnImageOfExactly32BytesCoversNothing)
{
    // The digest sits in the last 32 bytes and covers what lies between the start offset and
    // itself. Here the body is empty, so the image is the digest of zero bytes.
    std::vector<U08> bytes(32);
    Sha256OfBuffer(bytes.data(), nullptr, 0);
    CFileIO io = Image(bytes);
    EXPECT_EQ(FailureOf([&] { (void)io.CheckSHA256(0); }), "");
    EXPECT_EQ(FailureOf([&] { (void)io.CheckSHA256(1); }), "Error: The file isn't large enough to have a SHA256 checksum!!");
    // 0xFFFFFFF0 + 32 wraps to 16 in 32 bits, which would seem to fit in the 32-byte image.
    CFileIO wraps = Image(bytes);
    EXPECT_EQ(FailureOf([&] { (void)wraps.CheckSHA256(0xFFFFFFF0u); }), "Error: The file isn't large enough to have a SHA256 checksum!!");
    bytes[5] ^= 1;
    CFileIO flipped = Image(bytes);
    EXPECT_EQ(FailureOf([&] { (void)flipped.CheckSHA256(0); }), "Error: SHA256 checksum doesn't match saved value. The file is corrupt!!");
}

// The digest is taken in blocks with loading frames between them: the same verdict as the digest
// of the whole body at once, on random bodies around the block size.
TEST(CFileIO, DigestInBlocksGivesTheVerdictOfTheWholeDigest)
{
    // The fixed seed makes every run use the same bodies, so a failing size can be reproduced.
    std::mt19937_64 random(95);
    const U64 block = PlatReadBlock;
    for (const U64 body : {U64(0), U64(1), U64(63), block - 1, block, block + 1, 2 * block + 4097}) {
        // Up to 99 random bytes precede the body; they are outside the digest, which proves that
        // the start offset is honoured.
        const U32 start = U32(random() % 100);
        std::vector<U08> bytes(start + body + 32);
        for (U08& b : bytes)
            b = U08(random());
        Sha256OfBuffer(bytes.data() + start + body, bytes.data() + start, body);
        SCOPED_TRACE(body);
        CFileIO whole = Image(bytes);
        EXPECT_EQ(FailureOf([&] { (void)whole.CheckSHA256(start); }), "");
        // An empty body has no byte to flip, and the remainder by zero below would be undefined.
        if (body == 0)
            continue;
        // The XOR value is between 1 and 255, never 0, so the chosen byte is sure to change.
        bytes[start + random() % body] ^= U08(1 + random() % 255);
        CFileIO flipped = Image(bytes);
        EXPECT_EQ(FailureOf([&] { (void)flipped.CheckSHA256(start); }),
                  "Error: SHA256 checksum doesn't match saved value. The file is corrupt!!");
    }
}

TEST(CFileIO, EndMarkerConsumesFourBytesAndNoTableEntry)
{
    CFileIO io = Image({0, 0, 0, 0, 0, 0, 0, 9});
    BIT more = true;
    EXPECT_EQ(FailureOf([&] { more = io.ChunksRemain(); }), "");
    EXPECT_FALSE(more);
    EXPECT_EQ(io.GetReadPos(), 4u);
    // The next word is 9, not 0, so it is only looked at: the position stays at 4 and the word is
    // left for whoever reads the chunk.
    EXPECT_EQ(FailureOf([&] { more = io.ChunksRemain(); }), "");
    EXPECT_TRUE(more);
    EXPECT_EQ(io.GetReadPos(), 4u);
}

TEST(CFileIO, FilesSaveLoadAndRanges)
{
    TempFolder folder;
    const std::string path = folder.File("data.bin");
    CFileIO io = Image({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(FailureOf([&] { (void)io.Save(path); }), "");
    EXPECT_EQ(GetFileSize(path), 6);
    // A finished save must leave nothing behind under this side name.
    EXPECT_FALSE(std::filesystem::exists(path + ".quilm-new"));

    CFileIO back;
    back.SetWritePos(2);
    EXPECT_EQ(FailureOf([&] { (void)back.Load(path); }), "");
    EXPECT_EQ(back.GetBuffer(), io.GetBuffer());
    EXPECT_EQ(back.GetWritePos(), 2u);   // loading from disk leaves the write position

    EXPECT_EQ(FailureOf([&] { (void)back.LoadRange_(path, 2, 3); }), "");
    EXPECT_EQ(back.GetBuffer(), (std::vector<U08>{3, 4, 5}));
    // Length 0xFFFFFFFF means up to the end of the file: from offset 4 of 6 that is two bytes.
    EXPECT_EQ(FailureOf([&] { (void)back.LoadRange_(path, 4, 0xFFFFFFFFu); }), "");
    EXPECT_EQ(back.GetBuffer(), (std::vector<U08>{5, 6}));
    // Ranges that don't fit: 4 + 3 is 7 of 6 bytes, 7 starts past the end, 0xFFFFFFFF + 2 wraps to
    // 1, and 0xFFFFFFFE is an ordinary length, not the mark for the rest. None is reported as a
    // failure; the image is emptied and its read position reset.
    for (auto [offset, length] : {std::pair<U32, U32>{4, 3}, {7, 0xFFFFFFFFu}, {0xFFFFFFFFu, 2}, {1, 0xFFFFFFFEu}}) {
        SCOPED_TRACE(offset);
        back.SetReadPos(1);
        EXPECT_EQ(FailureOf([&] { (void)back.LoadRange_(path, offset, length); }), "");
        EXPECT_EQ(back.Size(), 0u);
        EXPECT_EQ(back.GetReadPos(), 0u);
    }

    CFileIO appended = Image({0});
    EXPECT_EQ(FailureOf([&] { (void)appended.AppendFile(path); }), "");
    EXPECT_EQ(appended.Size(), 7u);
    EXPECT_EQ(FailureOf([&] { (void)appended.WriteFileBlob(path); }), "");
    // The blob form puts a 4-byte length before the 6 file bytes, where AppendFile adds the bytes
    // alone.
    EXPECT_EQ(appended.Size(), 7u + 4u + 6u);

    CFileIO empty;
    EXPECT_EQ(FailureOf([&] { (void)empty.Save(folder.File("empty")); }), "");
    EXPECT_EQ(FailureOf([&] { (void)back.Load(folder.File("empty")); }), "");
    EXPECT_EQ(back.Size(), 0u);
}

TEST(CFileIO, FileFailures)
{
    TempFolder folder;
    const std::string missing = folder.File("missing.bin");
    CFileIO io;
    const std::string openText =
        "Could not open \"" + missing + "\".\nPlease make sure that the file exists and is not in use by another program.";
    EXPECT_EQ(FailureOf([&] { (void)io.Load(missing); }), openText);
    EXPECT_EQ(FailureOf([&] { (void)io.LoadRange_(missing, 0, 1); }), openText);
    EXPECT_EQ(FailureOf([&] { (void)io.AppendFile(missing); }), openText);
    EXPECT_EQ(FailureOf([&] { (void)io.WriteFileBlob(missing); }), openText);
    // A folder must be refused like a missing file, although POSIX systems let one be opened for
    // reading.
    EXPECT_EQ(FailureOf([&] { (void)io.Load(folder.File("")); }),
              "Could not open \"" + folder.File("") + "\".\nPlease make sure that the file exists and is not in use by another program.");
    // A missing file has size 0, so this call can't tell it from an empty one.
    EXPECT_EQ(GetFileSize(missing), 0);

    EXPECT_EQ(FailureOf([&] { (void)io.Save(""); }), "Empty Filename");
    const std::string noFolder = folder.File("no/such/file");
    EXPECT_EQ(FailureOf([&] { (void)io.Save(noFolder); }), "Could not create \"" + noFolder + "\".");
}

TEST(CFileIO, MemoryRanges)
{
    const U08 block[] = {10, 11, 12, 13};
    CFileIO io;
    io.SetReadPos(1);
    CanThrowScope scope;
    EXPECT_EQ(FailureOf([&] { (void)io.Open("font", 1, 2, block, sizeof block); }), "");
    EXPECT_EQ(io.GetBuffer(), (std::vector<U08>{11, 12}));
    EXPECT_EQ(io.GetReadPos(), 1u);   // the memory form leaves the read position
    EXPECT_EQ(io.GetWritePos(), 2u);
    EXPECT_EQ(FailureOf([&] { (void)io.Open("font", 1, 0xFFFFFFFFu, block, sizeof block); }), "");
    EXPECT_EQ(io.Size(), 3u);
    // Unlike LoadRange_, the memory form reports a range that doesn't fit and keeps the 3 bytes it
    // held. 2 + 0xFFFFFFFE wraps to 0 in 32 bits and must still be refused.
    for (auto [offset, length] : {std::pair<U32, U32>{3, 2}, {5, 0xFFFFFFFFu}, {0xFFFFFFFFu, 2}, {2, 0xFFFFFFFEu}}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(FailureOf([&] { (void)io.Open("font", offset, length, block, sizeof block); }),
                  "Could not open \"font\". There is not enough data in the resource buffer.");
        EXPECT_EQ(io.Size(), 3u);
    }
}

TEST(CFileIO, RawBitmapsRoundTripAndRunOut)
{
    const U32 pixels[] = {0xFF102030, 0x80405060, 0x00FF00FF, 0x12345678, 0xFFFFFFFF, 0};
    BitmapPtr bitmap = MakeBitmap32(3, 2, pixels);
    CFileIO io;
    EXPECT_EQ(FailureOf([&] { (void)io.WriteRawBitmap(bitmap.get(), 3, 2); }), "");
    // A null bitmap still writes its pixels, as 0x00FF00FF, so the size is 3 * 2 * 4 + 4 = 28. The
    // swapped dimensions below are refused although the pixel count is the same, and add nothing.
    EXPECT_EQ(FailureOf([&] { (void)io.WriteRawBitmap(nullptr, 1, 1); }), "");
    EXPECT_EQ(FailureOf([&] { (void)io.WriteRawBitmap(bitmap.get(), 2, 3); }),
              "Programmer Error: Raw BITMAP* dimensions do not match expected values.");
    ASSERT_EQ(io.Size(), 28u);
    EXPECT_EQ(std::vector<U08>(io.GetBuffer().begin(), io.GetBuffer().begin() + 4), (std::vector<U08>{0xFF, 0x10, 0x20, 0x30}));

    BITMAP* raw = nullptr;
    EXPECT_EQ(FailureOf([&] { raw = io.ReadRawBitmap(3, 2); }), "");
    // The reader hands over a raw bitmap that the caller must free, hence the owning pointer at
    // once.
    BitmapPtr back(raw);
    ASSERT_TRUE(back);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Pixel32(back.get(), i % 3, i / 3), pixels[i]);
    BitmapPtr mask;
    EXPECT_EQ(FailureOf([&] { mask.reset(io.ReadRawBitmap(1, 1)); }), "");
    EXPECT_EQ(Pixel32(mask.get(), 0, 0), 0x00FF00FFu);

    // A zero dimension gives null without a failure, even here with all 28 bytes consumed.
    EXPECT_EQ(FailureOf([&] { raw = io.ReadRawBitmap(0, 5); }), "");
    EXPECT_EQ(raw, nullptr);
    io.SetReadPos(0);
    EXPECT_EQ(FailureOf([&] { (void)io.ReadRawBitmap(3, 3); }), ReadPastEnd);
    // Cut to 32 bits, this size in bytes would be 4 and would fit, so it has to be computed in a
    // wider type.
    EXPECT_EQ(FailureOf([&] { (void)io.ReadRawBitmap(0x7FFFFFFF, 0x7FFFFFFF); }), ReadPastEnd);
    EXPECT_EQ(io.GetReadPos(), 0u);
}
