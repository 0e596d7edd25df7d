/*
 * Checks PNG writing and reading by sending bitmaps through the encoders, the disk,
 * length-prefixed blobs and a resource archive, then comparing 32-bit pixels with expected values.
 * Two tests use random libpng streams instead, some of them damaged: one sets the loader against
 * an older decoder, the other sets the reduced decoder against block means of the full decode. The
 * random engines have fixed seeds, so a failing index can be reproduced. Tests that change
 * Allegro's global colour conversion put it back to COLORCONV_TOTAL at their end. The helpers
 * record failures without stopping the test, so a helper can return a null bitmap.
 */
#include "Fwk/CFileIO.h"
#include "Fwk/OldPngDecode.h"
#include "Fwk/CResDataArchive.h"
#include "Fwk/FilePaths.h"
#include "Fwk/PngImages.h"
#include "Fwk/PngStoredWriter.h"
#include "Main/Engine/ProgramEntry.h"
#include "Support/AllegroTest.h"
#include "Support/Failure.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>

namespace
{
using Bytes = std::vector<U08>;

// Flattens the bitmap row by row from the top, so a whole image compares with one vector equality.
// Width and height are not part of the result: a 2 x 3 and a 3 x 2 image with the same sequence
// compare equal. The bitmap must not be null.
std::vector<U32> Pixels(BITMAP* bitmap)
{
    std::vector<U32> out;
    for (int y = 0; y < bitmap->h; ++y)
        for (int x = 0; x < bitmap->w; ++x)
            out.push_back(Pixel32(bitmap, x, y));
    return out;
}

// Loads from memory and expects no failure message. If the load fails before the reset, the
// pointer returned is null.
BitmapPtr Decode(const Bytes& png)
{
    BitmapPtr bitmap;
    EXPECT_EQ(FailureOf([&] { bitmap.reset(LoadPNG(SResData{png.data(), U32(png.size())}).Value()); }), "");
    return bitmap;
}

// An 8-bit bitmap needs the palette argument; deeper bitmaps go without one. The bytes are
// returned by value, so they outlive the local CFileIO.
Bytes Encoded(BITMAP* bitmap, const RGB* palette = nullptr)
{
    CFileIO image;
    EXPECT_EQ(EncodePNG(image, bitmap, palette), 0);
    return image.GetBuffer();
}

std::string TempPath(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

// True only when the shell command ends with status 0. A pngfix that isn't installed also gives
// false, so callers look for the tool first. The quotes keep a path with spaces in one argument.
BIT PngfixAccepts(const std::string& path)
{
    return std::system(("pngfix -q '" + path + "' > /dev/null 2>&1").c_str()) == 0;
}

// Stored deflate blocks of a PNG written by SavePNGRaw: their lengths, final flags, and whether
// the Adler-32 follows the final block directly at the end of IDAT.
struct StoredBlocks
{
    std::vector<U32> lengths;
    int finals = 0;
    BIT adlerFollows = false;
};

// Relies on IDAT following IHDR directly and on stored blocks alone; it is no general inflate
// parser. A 1 x 1 image has an IDAT of 16 bytes: 2 of zlib header, 5 of block header, 5 of data
// and 4 of Adler-32.
StoredBlocks ParseStored(const Bytes& png)
{
    StoredBlocks out;
    const std::size_t idat = 8 + 25;   // signature, IHDR chunk
    const U32 length = (U32(png[idat]) << 24) | (U32(png[idat + 1]) << 16) | (U32(png[idat + 2]) << 8) | png[idat + 3];
    // Steps over the chunk's length and type, 8 bytes, and the 2-byte zlib header, to reach the
    // first block header.
    std::size_t at = idat + 8 + 2;
    const std::size_t end = idat + 8 + length;
    // A stored block header takes 5 bytes: a flag byte, then the length and its complement, both
    // little-endian. Without a final block the loop ends when fewer than 5 bytes remain, leaving
    // finals at 0.
    while (at + 5 <= end) {
        const BIT final = png[at] & 1;
        const U32 n = png[at + 1] | (png[at + 2] << 8);
        // The second length field is the one's complement of the first: a length of 5 is paired
        // with 0xFFFA.
        EXPECT_EQ(U32(png[at + 3] | (png[at + 4] << 8)), n ^ 0xFFFFu);
        out.lengths.push_back(n);
        out.finals += final;
        at += 5 + n;
        if (final) {
            // Exactly the 4 checksum bytes must be left in IDAT after the final block; more or
            // fewer leave the flag false.
            out.adlerFollows = at + 4 == end;
            break;
        }
    }
    return out;
}
} // namespace

TEST(PngImages, MaskRulesOnRgbaImages)
{
    // Alpha 0 gives MaskColour whatever the colour beneath, and magenta gives it at any alpha, as
    // with 0x80FF00FF. Other pixels, half-transparent ones included, keep their exact value.
    const U32 pixels[] = {0xFFFF0000, 0x00123456, 0xFFFF00FF, 0x80FF00FF, 0x80102030, 0xFF00FF00};
    BitmapPtr bitmap = MakeBitmap32(3, 2, pixels);
    const std::vector<U32> expected = {0xFFFF0000, MaskColour, MaskColour, MaskColour, 0x80102030, 0xFF00FF00};
    EXPECT_EQ(Pixels(Decode(Encoded(bitmap.get())).get()), expected);

    CFileIO blob;
    EXPECT_EQ(FailureOf([&] { (void)WritePNG(blob, bitmap.get()); }), "");
    // Writing a null bitmap is no failure: it adds a record that GvPNG later reads back as null.
    EXPECT_EQ(FailureOf([&] { (void)WritePNG(blob, nullptr); }), "");
    BitmapPtr back;
    // Starts out non-null, so the null check below can pass only if the second GvPNG really
    // assigned its result.
    BITMAP* none = bitmap.get();
    EXPECT_EQ(FailureOf([&] { back.reset(GvPNG(blob).Value()); none = GvPNG(blob).Value(); }), "");
    EXPECT_EQ(Pixels(back.get()), expected);
    EXPECT_EQ(none, nullptr);
    // The two reads must use up both records exactly, or a caller reading further fields from the
    // same blob would start at the wrong byte.
    EXPECT_EQ(blob.GetReadPos(), blob.Size());
    EXPECT_STREQ(AbortMessage(), "An unknown part of the program called abort().");
}

TEST(PngImages, RgbAndPaletteImagesBecomeOpaqueExceptMagenta)
{
    EnsureAllegro();
    // Whether the decoder keeps 8 and 24 bits or widens to the current depth, the result is the same.
    for (int conversion : {COLORCONV_NONE, COLORCONV_TOTAL}) {
        SCOPED_TRACE(conversion);
        set_color_conversion(conversion);
        BitmapPtr rgb(create_bitmap_ex(24, 3, 1));
        putpixel(rgb.get(), 0, 0, makecol24(10, 20, 30));
        putpixel(rgb.get(), 1, 0, makecol24(255, 0, 255));
        putpixel(rgb.get(), 2, 0, makecol24(0, 0, 0));
        EXPECT_EQ(Pixels(Decode(Encoded(rgb.get())).get()), (std::vector<U32>{0xFF0A141E, MaskColour, 0xFF000000}));

        BitmapPtr indexed(create_bitmap_ex(8, 3, 1));
        RGB palette[256] = {};
        // Allegro palette levels run from 0 to 63. They widen to 8 bits by repeating the top bits,
        // (v << 2) | (v >> 4): 16 gives 65, 32 gives 130, 48 gives 195 and 63 gives 255. So entry
        // 1 becomes full magenta and is masked, and entry 2 becomes 0xFF4182C3.
        palette[1] = {63, 0, 63, 0};
        palette[2] = {16, 32, 48, 0};
        palette[3] = {63, 63, 63, 0};
        for (int x = 0; x < 3; ++x)
            indexed->line[0][x] = U08(x + 1);
        CFileIO none;
        EXPECT_NE(EncodePNG(none, indexed.get(), nullptr), 0);   // 8 bits need a palette
        // The refused encode must leave the output untouched, with no partial PNG in it.
        EXPECT_EQ(none.Size(), 0u);
        EXPECT_EQ(Pixels(Decode(Encoded(indexed.get(), palette)).get()),
                  (std::vector<U32>{MaskColour, 0xFF4182C3, 0xFFFFFFFF}));
    }
    set_color_conversion(COLORCONV_TOTAL);
}

TEST(PngImages, DiskAndArchiveCopiesGiveTheSamePixels)
{
    const U32 pixels[] = {0x00000000, 0xFFFF00FF, 0xFF204060, 0x40112233};
    BitmapPtr bitmap = MakeBitmap32(2, 2, pixels);
    CFileIO png;
    EXPECT_EQ(FailureOf([&] { (void)FillPNG(png, bitmap.get()); }), "");

    const std::string name = "RavenGUI\\pixels-test.png";
    // After four leading bytes comes one entry: the name with a zero byte, the data length as four
    // big-endian bytes, then the PNG itself. The vector stays alive and unchanged until Release.
    Bytes archive = {0, 0, 0, 1};
    archive.insert(archive.end(), name.begin(), name.end());
    archive.push_back(0);
    const U32 n = png.Size();
    archive.insert(archive.end(), {U08(n >> 24), U08(n >> 16), U08(n >> 8), U08(n)});
    archive.insert(archive.end(), png.GetBuffer().begin(), png.GetBuffer().end());
    CResDataArchive::Init(archive.data(), archive.size());

    BitmapPtr fromArchive, fromDisk, missing;
    // At this point only the archive can supply the name. A name found nowhere gives a null bitmap
    // without a failure, unlike data that is found but can't be decoded.
    EXPECT_EQ(FailureOf([&] { fromArchive.reset(LoadPNG(name).Value()); missing.reset(LoadPNG("RavenGUI\\nothing.png").Value()); }), "");
    ASSERT_TRUE(fromArchive);
    EXPECT_EQ(missing, nullptr);

    const std::filesystem::path disk = std::filesystem::path(GetModuleFolder()) / "RavenGUI" / "pixels-test.png";
    std::filesystem::create_directories(disk.parent_path());
    EXPECT_EQ(FailureOf([&] { (void)SavePNG(bitmap.get(), disk.string()); }), "");
    EXPECT_EQ(FailureOf([&] { fromDisk.reset(LoadPNG(name).Value()); }), "");
    // The folder and the archive are cleaned up before the assertion on fromDisk, which would
    // otherwise leave the test early and let them reach later tests. The whole RavenGUI folder
    // beside the module is removed, not just the one file.
    std::filesystem::remove_all(disk.parent_path());
    CResDataArchive::Release();
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(Pixels(fromDisk.get()), Pixels(fromArchive.get()));
    EXPECT_EQ(Pixels(fromDisk.get()), (std::vector<U32>{MaskColour, MaskColour, 0xFF204060, 0x40112233}));
}

TEST(PngImages, DecoderFailures)
{
    const std::string bad = TempPath("quilm-bad.png");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // LoadPNG opens the file.
    std::ofstream(bad) << "not a png at all";
    EXPECT_EQ(FailureOf([&] { (void)LoadPNG(bad); }),
              "Could not LoadPNG() file \"" + bad + "\".\n\nThere was an error processing the file.");
    std::filesystem::remove(bad);

    const Bytes junk = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(FailureOf([&] { (void)LoadPNG(SResData{junk.data(), U32(junk.size())}); }),
              "Could not LoadPNG(SResData) from memory buffer.\n\nThere was an error processing the data.");

    // An image that claims 100000 x 100000 pixels is refused before its pixels are allocated.
    const U32 one = 0xFF000000;
    Bytes huge = EncodeStoredPNG(&one, 1, 1, 1);
    // IHDR keeps the width in bytes 16 to 19 and the height in bytes 20 to 23, big-endian: 00 01
    // 86 A0 is 100000.
    huge[16] = huge[20] = 0, huge[17] = huge[21] = 0x01, huge[18] = huge[22] = 0x86, huge[19] = huge[23] = 0xA0;
    CFileIO blob;
    blob.WriteU32(U32(huge.size()));
    blob.AppendBytes(huge);
    EXPECT_EQ(FailureOf([&] { (void)GvPNG(blob); }), "Could not GvPNG() from memory buffer.\n\nThere was an error processing the data.");

    CFileIO shortBlob;
    // A blob record is a 32-bit length followed by that many bytes. This one promises 100 and
    // holds 3.
    shortBlob.WriteU32(100);
    shortBlob.AppendMemory("abc", 3);
    EXPECT_EQ(FailureOf([&] { (void)GvPNG(shortBlob); }), "There aren't enough bytes in the file to be skipped over!");
    // Runs on the same blob after GvPNG has failed, so the read position that call left behind
    // decides what SkipPNG meets. Swapping the two lines may change both messages.
    EXPECT_EQ(FailureOf([&] { (void)SkipPNG(shortBlob); }), "Trying to read past end of file!!");

    EnsureAllegro();
    BitmapPtr indexed(create_bitmap_ex(8, 2, 2));
    CFileIO image;
    EXPECT_EQ(FailureOf([&] { (void)FillPNG(image, indexed.get()); }), "Could not fill PNG from [Internal Data].");
    EXPECT_EQ(FailureOf([&] { (void)AppendPNG(image, indexed.get()); }), "Could not append PNG from [Internal Data].");
    // SavePNG passes on the fill failure, so the message names internal data and not the path.
    EXPECT_EQ(FailureOf([&] { (void)SavePNG(indexed.get(), TempPath("quilm-never.png")); }), "Could not fill PNG from [Internal Data].");
}

TEST(PngImages, StoredWriterBlocksAndPngfix)
{
    struct Row { S32 w, h; std::vector<U32> blocks; };
    // The raw data is h * (1 + 4 * w) bytes, one filter byte per row plus four per pixel, and a
    // stored block holds at most 65535. For 300 x 200 that is 200 * 1201 = 240200 bytes, so three
    // full blocks and 43595 left over.
    const Row rows[] = {
        {1, 1, {5}},
        {4, 3855, {65535}},            // raw data of exactly 65535 bytes
        {4, 3856, {65535, 17}},        // one byte row more
        {300, 200, {65535, 65535, 65535, 43595}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.w << " x " << row.h);
        std::vector<U32> pixels(std::size_t(row.w) * row.h);
        // Multiplying the index spreads the colours. Every third pixel keeps whatever alpha the
        // product gives, and the others are made opaque; pixel 0 comes out as 0, so each size has
        // a fully transparent pixel.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = U32(i * 2654435761u) | (i % 3 == 0 ? 0 : 0xFF000000u);
        BitmapPtr bitmap = MakeBitmap32(row.w, row.h, pixels.data());
        const std::string path = TempPath("quilm-raw.png");
        EXPECT_EQ(FailureOf([&] { (void)SavePNGRaw(bitmap.get(), path); }), "");
        CFileIO file;
        EXPECT_EQ(FailureOf([&] { (void)file.Load(path); }), "");
        const StoredBlocks blocks = ParseStored(file.GetBuffer());
        EXPECT_EQ(blocks.lengths, row.blocks);
        EXPECT_EQ(blocks.finals, 1);
        EXPECT_TRUE(blocks.adlerFollows);
        if (std::system("command -v pngfix > /dev/null") == 0) {
            EXPECT_TRUE(PngfixAccepts(path));
        }
        BitmapPtr back = Decode(file.GetBuffer());
        ASSERT_TRUE(back);
        // Samples every 97th pixel to keep the large image quick. As 97 shares no factor with the
        // widths 4 and 300, the samples move through different columns.
        for (std::size_t i = 0; i < pixels.size(); i += 97) {
            const U32 p = pixels[i];
            const U32 expected = (p >> 24) == 0 || (p & 0xFFFFFF) == 0xFF00FF ? MaskColour : p;
            ASSERT_EQ(Pixel32(back.get(), S32(i % row.w), S32(i / row.w)), expected) << i;
        }
        std::filesystem::remove(path);
    }
}

TEST(PngImages, OpaqueSaveSetsEveryAlpha)
{
    // An ordinary save would turn the first pixel into MaskColour on reading, as its alpha is 0.
    // The opaque save must keep its colour and raise the alpha to 255.
    const U32 pixels[] = {0x00102030, 0x7F405060};
    BitmapPtr bitmap = MakeBitmap32(2, 1, pixels);
    const std::string path = TempPath("quilm-opaque.png");
    EXPECT_EQ(FailureOf([&] { (void)SavePNGOpaque(bitmap.get(), path); }), "");
    CFileIO file;
    EXPECT_EQ(FailureOf([&] { (void)file.Load(path); }), "");
    EXPECT_EQ(Pixels(Decode(file.GetBuffer()).get()), (std::vector<U32>{0xFF102030, 0xFF405060}));
    // The alpha is forced in the written data alone; the caller's bitmap must stay as it was.
    EXPECT_EQ(Pixel32(bitmap.get(), 0, 0), 0x00102030u);
    std::filesystem::remove(path);
}

namespace
{
// A random PNG written by libpng: any colour type and bit depth, interlaced or not, with or
// without tRNS and gAMA, a palette of any size; random pixels.
Bytes RandomPng(std::mt19937& rng)
{
    struct Kind
    {
        int type, depth;
    };
    // The PNG standard limits the bit depth by colour type, so legal pairs are listed here instead
    // of drawing both numbers freely.
    static const Kind kinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2},
                                 {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    const Kind kind = kinds[rng() % std::size(kinds)];
    // Small sizes make rows that end inside a byte and Adam7 passes that hold no pixels.
    const U32 w = 1 + rng() % 37, h = 1 + rng() % 23;
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here. The empty result tells the caller that
    // generation failed, and both callers assert against it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep data, png_size_t n) {
            Bytes& o = *static_cast<Bytes*>(png_get_io_ptr(p));
            o.insert(o.end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, kind.depth, kind.type, rng() % 3 == 0 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const U32 maxValue = (1u << kind.depth) - 1;
    int entries = 0;
    if (kind.type == 3) {
        // A palette may be shorter than the depth allows: at depth 4 it has 1 to 16 entries.
        entries = 1 + int(rng() % (maxValue + 1));
        png_color palette[256];
        for (int i = 0; i < entries; ++i)
            palette[i] = {png_byte(rng()), png_byte(rng()), png_byte(rng())};
        png_set_PLTE(png, info, palette, entries);
    }
    if (rng() % 3 == 0) {
        if (kind.type == 3) {
            png_byte alpha[256];
            // tRNS may cover only the first palette entries; the rest count as opaque. About half
            // of the alphas are random, and the others are split between 0 and 255 so the extremes
            // turn up often.
            const int n = 1 + int(rng() % U32(entries));
            for (int i = 0; i < n; ++i)
                alpha[i] = rng() % 2 ? png_byte(rng()) : png_byte(rng() % 2 ? 0 : 255);
            png_set_tRNS(png, info, alpha, n, nullptr);
        } else if (kind.type == 0 || kind.type == 2) {
            // The transparent colour is drawn within the sample range of the depth. At 1-bit grey
            // it matches about half of the pixels, while at 16 bits a match is rare.
            png_color_16 colour{};
            colour.gray = png_uint_16(rng() % (maxValue + 1));
            colour.red = png_uint_16(rng() % (maxValue + 1)), colour.green = png_uint_16(rng() % (maxValue + 1)),
            colour.blue = png_uint_16(rng() % (maxValue + 1));
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    if (rng() % 4 == 0)
        png_set_gAMA(png, info, 0.3 + (rng() % 100) / 100.0);
    png_write_info(png, info);
    const int channels = kind.type == 2 ? 3 : kind.type == 4 ? 2 : kind.type == 6 ? 4 : 1;
    // Rounds up to whole bytes: 3 pixels of 4 bits are 12 bits and take 2 bytes.
    const std::size_t rowBytes = (std::size_t(w) * channels * kind.depth + 7) / 8;
    std::vector<Bytes> rows(h, Bytes(rowBytes));
    // Random bytes fill the row first, unused bits at its end included. The FF 00 FF pattern
    // further down gives pure magenta at 8-bit RGB, which random data would hardly ever produce.
    for (Bytes& row : rows) {
        for (U08& b : row)
            b = U08(rng());
        if (kind.type == 3) // indices inside the palette
            for (U32 x = 0; x < w; ++x) {
                const U32 index = rng() % U32(entries);
                const std::size_t bit = std::size_t(x) * kind.depth;
                // Pixels are packed from the high bits down. At depth 2, pixel 1 starts at bit 2,
                // so the shift is 8 - 2 - 2 = 4 and the mask clears 0x30 before the index goes in.
                // At depth 8 the shift is 0 and the whole byte is replaced.
                const int shift = 8 - kind.depth - int(bit % 8);
                row[bit / 8] = U08((row[bit / 8] & ~(maxValue << shift)) | (index << shift));
            }
        else if (rng() % 4 == 0) // runs of magenta and black, and transparent runs
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = i % 3 == 1 ? 0 : 0xFF;
    }
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows)
        pointers.push_back(row.data());
    // Takes all rows at once, since an interlaced stream goes over them in several passes.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// One byte of the chunk at `at` changed, its CRC made right again so that only the decoder sees it.
void Damage(std::mt19937& rng, Bytes& png)
{
    // One call in four cuts the stream short, one in four changes a byte and leaves the CRC stale,
    // and the rest try to reseal the chunk. The 8 signature bytes stay intact, so damage lands in
    // the chunks.
    const U32 mode = rng() % 4;
    if (mode == 0) {
        png.resize(8 + rng() % (png.size() - 8));
        return;
    }
    const std::size_t at = 8 + rng() % (png.size() - 8);
    // The XOR value runs from 1 to 255, never 0, so the byte really changes.
    png[at] ^= U08(1 + rng() % 255);
    if (mode == 1)
        return;
    // Find the chunk holding `at` and seal it again.
    for (std::size_t c = 8; c + 12 <= png.size();) {
        const U64 length = U64(png[c]) << 24 | U64(png[c + 1]) << 16 | U64(png[c + 2]) << 8 | png[c + 3];
        // A changed length field can make the chunk seem to run past the end; then there is no
        // place for a CRC and the stream stays as it is. The 64-bit length keeps these sums from
        // wrapping.
        if (c + 12 + length > png.size())
            return;
        // A hit inside a CRC field fails this test for its own chunk, and the walk moves on. The
        // next chunk is then sealed with the CRC it already has, so the damaged one remains wrong.
        if (at < c + 8 + length) {
            // A PNG CRC covers the 4 type bytes and the data, but not the length field.
            const U32 crc = U32(crc32(crc32(0, nullptr, 0), png.data() + c + 4, uInt(4 + length)));
            for (int i = 0; i < 4; ++i)
                png[c + 8 + length + i] = U08(crc >> (24 - 8 * i));
            return;
        }
        c += 12 + length;
    }
}
} // namespace

// The single decode gives every image the pixels, and every damaged stream the refusal, of the
// trial decode followed by the graphics library's reader.
TEST(PngImages, OneDecodeGivesWhatTheTwoDecodesGave)
{
    EnsureAllegro();
    std::mt19937 rng(99);
    U32 refused = 0, compared = 0;
    for (int i = 0; i < 6000; ++i) {
        // The graphics library's reader kept 8 and 24 bits or widened them to the current depth.
        set_color_conversion(i % 2 ? COLORCONV_NONE : COLORCONV_TOTAL);
        Bytes png = RandomPng(rng);
        ASSERT_FALSE(png.empty());
        if (i % 3 == 0)
            Damage(rng, png);
        BitmapPtr before(oldpng::DecodeAndConvert(png.data(), png.size()));
        BitmapPtr after;
        const std::string failure =
            FailureOf([&] { after.reset(LoadPNG(SResData{png.data(), U32(png.size())}).Value()); });
        // Both decoders must accept or both refuse. The message reads depth, type and interlace
        // from IHDR bytes 24, 25 and 28, so after damage it shows what the stream now claims.
        ASSERT_EQ(bool(before), bool(after))
            << i << " " << failure << ": type " << int(png[25]) << ", depth " << int(png[24]) << ", interlace "
            << int(png[28]);
        if (!before) {
            ++refused;
            continue;
        }
        ++compared;
        ASSERT_EQ(before->w, after->w) << i;
        ASSERT_EQ(before->h, after->h) << i;
        ASSERT_EQ(Pixels(before.get()), Pixels(after.get()))
            << i << ": type " << int(png[25]) << ", depth " << int(png[24]) << ", interlace " << int(png[28])
            << (std::search(png.begin(), png.end(), "tRNS", "tRNS" + 4) != png.end() ? ", tRNS" : "")
            << (std::search(png.begin(), png.end(), "gAMA", "gAMA" + 4) != png.end() ? ", gAMA" : "");
    }
    set_color_conversion(COLORCONV_TOTAL);
    // These floors keep the test from passing on one kind of stream alone. Of 6000 streams 2000
    // are damaged, so more than 4000 comparisons means that some damaged ones still decoded.
    EXPECT_GT(refused, 500u);
    EXPECT_GT(compared, 4000u);
}

// A reduced decode is the full decode's block means: each channel of each factor x factor block
// (cut at the right and bottom edges) averaged with rounding, a transparent pixel counting as 0.
// An interlaced stream, and every stream the full decode refuses, is refused.
TEST(PngImages, AReducedDecodeIsTheBlockMeanOfTheFullDecode)
{
    EnsureAllegro();
    std::mt19937 rng(7);
    U32 compared = 0, interlaced = 0;
    for (int i = 0; i < 3000; ++i) {
        Bytes png = RandomPng(rng);
        ASSERT_FALSE(png.empty());
        if (i % 4 == 0)
            Damage(rng, png);
        // Factor 1 is included: each block is then a single pixel, and only masked pixels change,
        // to 0.
        const U32 factor = 1 + rng() % 5;
        BitmapPtr full;
        (void)FailureOf([&] { full.reset(LoadPNG(SResData{png.data(), U32(png.size())}).Value()); });
        CFileIO blob;
        blob.WriteU32(U32(png.size()));
        blob.AppendBytes(png);
        BitmapPtr reduced;
        (void)FailureOf([&] { reduced.reset(GvPNGReduced(blob, factor).Value()); });
        if (!full || png[28] != 0) {
            // Counts streams refused for interlacing alone, those that the full decode accepts.
            interlaced += full != nullptr;
            EXPECT_FALSE(reduced) << i;
            continue;
        }
        ASSERT_TRUE(reduced) << i << ": type " << int(png[25]) << ", depth " << int(png[24]);
        const int w = full->w, h = full->h, f = int(factor);
        // Rounds up so a partial block still gives a pixel: width 37 at factor 5 gives 8, the last
        // block being 2 pixels wide.
        ASSERT_EQ(reduced->w, (w + f - 1) / f) << i;
        ASSERT_EQ(reduced->h, (h + f - 1) / f) << i;
        for (int by = 0; by < reduced->h; ++by)
            for (int bx = 0; bx < reduced->w; ++bx) {
                // count holds the pixels really inside the block, so blocks cut at an edge are
                // divided by their own size and not by f * f.
                U32 sums[4] = {}, count = 0;
                for (int y = by * f; y < std::min(h, (by + 1) * f); ++y)
                    for (int x = bx * f; x < std::min(w, (bx + 1) * f); ++x, ++count) {
                        // Taking MaskColour as 0 keeps its magenta out of the mean. A block with
                        // nothing but masked pixels therefore comes out as 0, not as MaskColour.
                        const U32 p = Pixel32(full.get(), x, y) == MaskColour ? 0 : Pixel32(full.get(), x, y);
                        for (int c = 0; c < 4; ++c)
                            sums[c] += p >> (8 * c) & 0xFF;
                    }
                U32 mean = 0;
                // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2)
                // / 4 = 2.
                for (int c = 0; c < 4; ++c)
                    mean |= (sums[c] + count / 2) / count << (8 * c);
                ASSERT_EQ(Pixel32(reduced.get(), bx, by), mean) << i << " at " << bx << "," << by << ", factor " << f;
            }
        ++compared;
    }
    EXPECT_GT(compared, 1200u);
    EXPECT_GT(interlaced, 300u);
}
