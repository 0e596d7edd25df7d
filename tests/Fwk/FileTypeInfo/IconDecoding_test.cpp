/*
 * Checks the path from icon bytes to finished bitmaps: colour conversion, decoding of single
 * images, choice and resampling of an image for each target size, and lookup of icons in Windows
 * modules. The inputs are built in memory or in a temporary folder, mostly as solid colours, so
 * one pixel at the centre tells which source image was used. Failure has several forms that
 * callers must tell apart: a single image gives null, an unusable file gives three blank images,
 * and an icon number not found in a good module gives an empty set.
 */
#include "Fwk/FileTypeInfo/CIconModule.h"
#include "Fwk/FileTypeInfo/IconColors.h"
#include "Fwk/FileTypeInfo/IconDecoding.h"
#include "Fwk/CFileIO.h"
#include "Fwk/PngImages.h"
#include "Main/Engine/ResampleBitmap.h"
#include "Support/AllegroTest.h"
#include "Support/IconWriter.h"
#include "Support/TempFolder.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Owns the images of a set for the test's duration.
struct OwnedSet
{
    // Takes over the raw bitmaps and destroys them at scope end. A copy would destroy them a
    // second time, so use one OwnedSet per decoded set.
    explicit OwnedSet(IconImageSet set) : images(std::move(set)) {}
    ~OwnedSet()
    {
        for (BITMAP* image : images)
            if (image)
                destroy_bitmap(image);
    }
    U32 Centre(size_t i) const { return Pixel32(images[i], images[i]->w / 2, images[i]->h / 2); }
    IconImageSet images;
};

// Size comes before bit count here, while DecodeIconImage wants the bit count first. The returned
// pointer owns the bitmap and is empty when decoding fails.
BitmapPtr Decode(const Bytes& dib, S32 w, S32 h, S32 bits, S32 coloursUsed)
{
    return BitmapPtr(DecodeIconImage(dib.data(), S32(dib.size()), bits, w, h, coloursUsed));
}

class IconDecoding : public ::testing::Test
{
protected:
    void SetUp() override { EnsureAllegro(); }
};

TEST(IconColors, ConversionsOfTheNamedColours)
{
    struct Row { SRgb rgb; SHsv hsv; };
    // The hue circle spans 256 steps: green, a third of the way round, is 85 and blue, at two
    // thirds, is 171. Greys and black have no hue and report 0 for both hue and saturation.
    const Row rows[] = {
        {{255, 0, 0}, {0, 255, 255}},   {{0, 0, 255}, {171, 255, 255}},
        {{128, 128, 128}, {0, 0, 128}}, {{0, 255, 0}, {85, 255, 255}},
        {{0, 0, 0}, {0, 0, 0}},         {{255, 0, 128}, {235, 255, 255}},
    };
    for (const Row& row : rows) {
        SHsv hsv;
        RgbToHsv(hsv, row.rgb);
        EXPECT_EQ(hsv, row.hsv) << int(row.rgb.r) << "," << int(row.rgb.g) << "," << int(row.rgb.b);
    }
    // With saturation 0 the hue must have no influence, so every hue gives the same grey.
    for (S32 h = 0; h < 256; ++h) {
        SRgb rgb;
        HsvToRgb(rgb, {U08(h), 0, 77});
        ASSERT_EQ(rgb, (SRgb{77, 77, 77}));
    }
    EXPECT_EQ(HueColor(0), 0xFFFF0000u);
    EXPECT_EQ(ColorHue(0xFF0000FFu), 171);
    EXPECT_EQ(ColorSaturation(0x00808080u), 0);
    EXPECT_EQ(ColorValue(0x12345678u), 0x78);
}

// Each image of the icon is one distinct colour, so the colour at a target's centre names the
// image that was chosen for it.
struct SImage { S32 side; S32 bits; U32 rgb; };
struct SelectionCase
{
    const char* name;
    std::vector<SImage> images;
    U32 expected[3];
};

TEST_F(IconDecoding, ChoosesTheBestImageForEachSize)
{
    // Expected colours are for targets 16, 32 and 48. In the first case the 4-bit image fits 16
    // exactly and still loses to the 32-bit one. In the second, target 32 takes the 16x16 image
    // rather than shrinking the 48x48 one. In the third, both images exceed 16 and the nearer, 20,
    // wins.
    const SelectionCase cases[] = {
        {"class before size", {{16, 4, 0x110000}, {32, 32, 0x220000}}, {0x220000, 0x220000, 0x220000}},
        {"not larger preferred", {{16, 32, 0x110000}, {48, 32, 0x330000}}, {0x110000, 0x110000, 0x330000}},
        {"nearer of two larger", {{20, 32, 0x110000}, {48, 32, 0x330000}}, {0x110000, 0x110000, 0x330000}},
        {"first of equals", {{32, 32, 0x110000}, {32, 32, 0x220000}}, {0x110000, 0x110000, 0x110000}},
        {"32 before 24 bits", {{32, 24, 0x110000}, {32, 32, 0x220000}}, {0x220000, 0x220000, 0x220000}},
        {"24 before 16 bits", {{16, 16, 0x100000}, {16, 24, 0x220000}}, {0x220000, 0x220000, 0x220000}},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> images;
        // A 16-bit pixel has five bits a channel, so a 24-bit colour cannot be passed as it is;
        // 0x7C00 is full red in that form.
        for (const SImage& image : c.images)
            images.push_back(MakeSolidDib(image.side, image.side, image.bits,
                                          image.bits == 16 ? 0x7C00 : image.rgb));
        const Bytes ico = MakeIcoFile(images);
        OwnedSet set(DecodeIcoFile(ico.data(), U32(ico.size())));
        ASSERT_EQ(set.images.size(), 3u);
        for (size_t t = 0; t < 3; ++t) {
            // The result has the target's width whatever the size of the chosen image, so the set
            // is already resampled here.
            EXPECT_EQ(set.images[t]->w, IconSizes[t]);
            const U32 expected = c.expected[t] == 0x100000 ? 0xF80000 : c.expected[t];
            EXPECT_EQ(set.Centre(t), 0xFF000000u | expected) << "target " << IconSizes[t];
        }
    }
}

// An 8-bit 32x32 image using `colours` distinct palette colours (all red), beside a 4-bit 16x16.
Bytes EightBitBeside4Bit(U32 colours)
{
    SDibSpec spec;
    spec.width = spec.height = 32;
    spec.bits = 8;
    // The index goes into the blue byte, which makes each palette entry distinct while the image
    // stays red. The modulo below then makes the pixels use every entry.
    for (U32 i = 0; i < colours; ++i)
        spec.palette.push_back(0xFF0000 | i);
    for (U32 i = 0; i < 32 * 32; ++i)
        spec.pixels.push_back(i % colours);
    return MakeIcoFile({MakeSolidDib(16, 16, 4, 0x0000FF), MakeDib(spec)});
}

// At 20 colours the 8-bit image ranks no higher than the 4-bit one, and the exact 16x16 size
// decides; at 24 it moves to the better class and wins target 16 despite its 32x32 size.
TEST_F(IconDecoding, EightBitImagesRankByTheColoursTheirPixelsUse)
{
    const Bytes few = EightBitBeside4Bit(20);
    OwnedSet a(DecodeIcoFile(few.data(), U32(few.size())));
    EXPECT_EQ(a.Centre(0), 0xFF0000FFu); // both class 1: the exact size wins
    const Bytes many = EightBitBeside4Bit(24);
    OwnedSet b(DecodeIcoFile(many.data(), U32(many.size())));
    // Resampling mixes the slightly different reds, so only alpha and red are compared.
    EXPECT_EQ(b.Centre(0) & 0xFFFF0000u, 0xFFFF0000u); // class 0 beats the 4-bit image

    // Repeated palette entries count once.
    SDibSpec spec;
    spec.width = spec.height = 4;
    spec.bits = 8;
    spec.palette = {0x10, 0x20, 0x10, 0x30};
    // Entries 0 and 2 share a colour, entry 3 is not used by a pixel, and 9 lies past the
    // four-entry palette. That leaves 0x10 and 0x20, a count of 2.
    spec.pixels = {0, 1, 2, 0, 0, 0, 2, 2, 9, 0, 0, 0, 1, 1, 1, 1};
    const Bytes dib = MakeDib(spec);
    EXPECT_EQ(CountPaletteColors(dib.data(), S32(dib.size()), 4, 4, 4), 2u);
}

TEST_F(IconDecoding, DirectoriesThatHoldNoIconGiveBlankImages)
{
    const Bytes image = MakeSolidDib(16, 16, 32, 0x123456);
    const Bytes cursor = MakeIcoFile({image}, 2);
    const Bytes empty = MakeIcoFile({});
    Bytes cut = MakeIcoFile({image});
    // The header takes 6 bytes and the one directory entry 16, so 30 bytes keep the directory
    // whole but only 8 bytes of the image.
    cut.resize(30); // the image lies past the end
    Bytes hostile = MakeIcoFile({image});
    // Bytes 12 to 15 of a directory entry are the little-endian offset, which now reads
    // 0xFF0000F0, a negative number if held in a signed 32-bit value.
    hostile[6 + 12] = 0xF0; // offset far past the file
    hostile[6 + 15] = 0xFF;
    for (const Bytes* file : std::initializer_list<const Bytes*>{&cursor, &empty, &cut, &hostile}) {
        OwnedSet set(DecodeIcoFile(file->data(), U32(file->size())));
        ASSERT_EQ(set.images.size(), 3u);
        for (size_t t = 0; t < 3; ++t)
            EXPECT_EQ(set.Centre(t), MaskColour);
    }
}

TEST_F(IconDecoding, BitmapPixelRules)
{
    // 1 bit: colour bit x mask bit picks one of four values.
    SDibSpec mono;
    mono.width = 4;
    mono.height = 1;
    mono.bits = 1;
    mono.palette = {0x112233, 0x445566};
    mono.pixels = {0, 1, 0, 1};
    mono.transparent = {false, false, true, true};
    BitmapPtr m = Decode(MakeDib(mono), 4, 1, 1, 2);
    ASSERT_TRUE(m);
    EXPECT_EQ(Pixel32(m.get(), 0, 0), 0xFF112233u);
    EXPECT_EQ(Pixel32(m.get(), 1, 0), 0xFF445566u);
    EXPECT_EQ(Pixel32(m.get(), 2, 0), 0x00FF00FFu);
    EXPECT_EQ(Pixel32(m.get(), 3, 0), 0x0000FF00u);

    // 4 and 8 bits: a value past the palette is the mask colour even where opaque.
    for (const S32 bits : {4, 8}) {
        SDibSpec spec;
        // Bitmap rows are padded to four bytes. Three pixels fill 2 bytes at 4 bits and 3 bytes at
        // 8 bits, so the second row is read correctly only if the padding is skipped.
        spec.width = 3;
        spec.height = 2;
        spec.bits = bits;
        spec.palette = {0x0000AA, 0x00BB00};
        spec.pixels = {0, 1, 5, 1, 0, 1};
        spec.transparent = {false, false, false, false, true, false};
        BitmapPtr image = Decode(MakeDib(spec), 3, 2, bits, 2);
        ASSERT_TRUE(image) << bits;
        EXPECT_EQ(Pixel32(image.get(), 0, 0), 0xFF0000AAu);
        EXPECT_EQ(Pixel32(image.get(), 1, 0), 0xFF00BB00u);
        EXPECT_EQ(Pixel32(image.get(), 2, 0), MaskColour);
        EXPECT_EQ(Pixel32(image.get(), 1, 1), 0x00000000u); // transparent
        EXPECT_EQ(Pixel32(image.get(), 2, 1), 0xFF00BB00u);
    }

    // 16 bits: five bits a channel, times 8; 24 bits with a mask; 32 bits keep their alpha.
    SDibSpec high;
    high.width = 3;
    high.height = 1;
    high.bits = 16;
    // Full red is 31 * 8 = 248, or 0xF8, not 0xFF. The third pixel is green but masked, so it
    // becomes 0 in every channel.
    high.pixels = {0x7C00, 0x001F, 0x03E0};
    high.transparent = {false, false, true};
    BitmapPtr h16 = Decode(MakeDib(high), 3, 1, 16, 0);
    ASSERT_TRUE(h16);
    EXPECT_EQ(Pixel32(h16.get(), 0, 0), 0xFFF80000u);
    EXPECT_EQ(Pixel32(h16.get(), 1, 0), 0xFF0000F8u);
    EXPECT_EQ(Pixel32(h16.get(), 2, 0), 0x00000000u);

    high.bits = 24;
    high.pixels = {0x123456, 0xABCDEF, 0x111111};
    BitmapPtr h24 = Decode(MakeDib(high), 3, 1, 24, 0);
    ASSERT_TRUE(h24);
    EXPECT_EQ(Pixel32(h24.get(), 0, 0), 0xFF123456u);
    EXPECT_EQ(Pixel32(h24.get(), 2, 0), 0x00000000u);

    high.bits = 32;
    // The spec still marks the third pixel as transparent, yet alpha comes from the pixels alone
    // at this depth.
    high.pixels = {0x00123456, 0x80ABCDEF, 0xFF111111};
    BitmapPtr h32 = Decode(MakeDib(high), 3, 1, 32, 0);
    ASSERT_TRUE(h32);
    EXPECT_EQ(Pixel32(h32.get(), 0, 0), 0x00123456u); // mask says opaque, alpha stays 0
    EXPECT_EQ(Pixel32(h32.get(), 1, 0), 0x80ABCDEFu);
    EXPECT_EQ(Pixel32(h32.get(), 2, 0), 0xFF111111u); // the mask is not applied

    // Rows are stored bottom-up.
    SDibSpec tall;
    tall.width = 1;
    tall.height = 2;
    tall.bits = 32;
    // The first value listed is the top row, so the decoder has to turn the stored order round for
    // it to appear at y = 0.
    tall.pixels = {0xFF000001, 0xFF000002};
    BitmapPtr t = Decode(MakeDib(tall), 1, 2, 32, 0);
    EXPECT_EQ(Pixel32(t.get(), 0, 0), 0xFF000001u);
    EXPECT_EQ(Pixel32(t.get(), 0, 1), 0xFF000002u);
}

TEST_F(IconDecoding, ImagesThatCannotDecodeGiveNull)
{
    const Bytes good = MakeSolidDib(8, 8, 24, 0x123456);
    Bytes cutMask = good;
    cutMask.resize(good.size() - 1);
    Bytes hugePalette = MakeSolidDib(8, 8, 16, 0x7C00);
    struct Row { const char* name; const Bytes* bytes; S32 bits, w, h, colours; };
    // Each row spoils one argument or the data. At 24 bits a row of 8 pixels takes 24 bytes, so
    // height 4000 asks for 96000. The palette count times 4 bytes is 0xFFFFFFFC, which is -4 in
    // signed 32-bit arithmetic and could slip past a simple size check.
    const Row rows[] = {
        {"unsupported bit count", &good, 2, 8, 8, 0},
        {"bit count 12", &good, 12, 8, 8, 0},
        {"no width", &good, 24, 0, 8, 0},
        {"negative height", &good, 24, 8, -8, 0},
        {"mask cut short", &cutMask, 24, 8, 8, 0},
        {"rows past the data", &good, 24, 8, 4000, 0},
        {"palette past the data", &hugePalette, 16, 8, 8, 0x3FFFFFFF},
    };
    for (const Row& row : rows)
        EXPECT_FALSE(Decode(*row.bytes, row.w, row.h, row.bits, row.colours)) << row.name;
    EXPECT_EQ(DecodeIconImage(good.data(), 7, 24, 8, 8, 0), nullptr);
    // The same bytes decode with matching arguments, so the failures above come from what each
    // case changed.
    EXPECT_TRUE(Decode(good, 8, 8, 24, 0));
}

TEST_F(IconDecoding, PngImagesDecodeAndRankByTheirOwnHeader)
{
    BitmapPtr source = MakeBitmap32(48, 48);
    clear_to_color(source.get(), S32(0xFF00C000u));
    CFileIO png;
    ASSERT_EQ(EncodePNG(png, source.get(), nullptr), 0);
    const Bytes pngBytes(png.GetBuffer().begin(), png.GetBuffer().end());
    // The 48x48 PNG is larger than the 32 target, so a 32x32 bitmap wins there.
    const Bytes ico = MakeIcoFile({pngBytes, MakeSolidDib(32, 32, 32, 0x0000AA)});
    OwnedSet set(DecodeIcoFile(ico.data(), U32(ico.size())));
    // Both images are larger than 16, and the 32x32 one is nearer.
    EXPECT_EQ(set.Centre(0), 0xFF0000AAu);
    EXPECT_EQ(set.Centre(1), 0xFF0000AAu);
    EXPECT_EQ(set.Centre(2), 0xFF00C000u);

    Bytes broken = pngBytes;
    // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so the cut leaves a readable size
    // but no complete pixel data.
    broken.resize(40);
    EXPECT_EQ(DecodeIconImage(broken.data(), S32(broken.size()), 0, 0, 0, 0), nullptr);
}

TEST_F(IconDecoding, ResamplingKeepsCornersAndFavoursTheNearestPixel)
{
    const U32 pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x00000000};
    BitmapPtr source = MakeBitmap32(2, 2, pixels);
    BitmapPtr target = MakeBitmap32(5, 5);
    // Corners map to corners, so one target step is (2 - 1) / (5 - 1) = 0.25 of a source pixel: x
    // = 1 is a quarter of the way and x = 2 half way.
    ResampleBitmapWeighted(source.get(), target.get(), 20.0);
    EXPECT_EQ(Pixel32(target.get(), 0, 0), pixels[0]);
    EXPECT_EQ(Pixel32(target.get(), 4, 0), pixels[1]);
    EXPECT_EQ(Pixel32(target.get(), 0, 4), pixels[2]);
    EXPECT_EQ(Pixel32(target.get(), 4, 4), pixels[3]);
    // A quarter of the way the near pixel dominates; the truncated mix stays a step below it.
    EXPECT_EQ(Pixel32(target.get(), 1, 0), 0xFF0000FEu);
    EXPECT_EQ(Pixel32(target.get(), 2, 0), 0xFF007F7Fu); // half way: an even mix, 127.5 truncated

    BitmapPtr one = MakeBitmap32(1, 1, pixels);
    BitmapPtr big = MakeBitmap32(3, 3);
    // With a single source pixel there is nothing to mix, so it must fill the target even when the
    // last argument is negative.
    ResampleBitmapWeighted(one.get(), big.get(), -4.0);
    EXPECT_EQ(Pixel32(big.get(), 2, 2), pixels[0]);
}

// Deriving from IconDecoding brings its Allegro setup. gtest builds a new fixture for each test,
// so each one writes its module to its own folder.
class IconModules : public IconDecoding
{
protected:
    // Group 1 (ids 10, 11) red, group 2 (id 20) green, a named group (id 30) blue; loose icon 40.
    std::string WriteModule()
    {
        const std::vector<SPeResource> resources = {
            {ResourceTypeIcon, 10, {}, MakeSolidDib(16, 16, 32, 0xAA0000)},
            {ResourceTypeIcon, 11, {}, MakeSolidDib(32, 32, 32, 0xAA0000)},
            {ResourceTypeIcon, 20, {}, MakeSolidDib(32, 32, 32, 0x00AA00)},
            {ResourceTypeIcon, 30, {}, MakeSolidDib(48, 48, 32, 0x0000AA)},
            {ResourceTypeIcon, 40, {}, MakeSolidDib(16, 16, 24, 0x777777)},
            {ResourceTypeGroupIcon, 1, {}, MakeIconGroup({10, 11})},
            {ResourceTypeGroupIcon, 2, {}, MakeIconGroup({20, 99})},
            {ResourceTypeGroupIcon, 0, u"MAIN", MakeIconGroup({30})},
        };
        const std::string path = folder_.File("prog.exe");
        WriteBytes(path, MakePeWithResources(resources));
        return path;
    }
    TempFolder folder_;
};

TEST_F(IconModules, GroupsAreFoundByNumberAndById)
{
    const std::string path = WriteModule();
    struct Row { const char* name; U32 index; U32 colour; };
    // Resource directories list named entries before numbered ones, so the order is MAIN, 1, 2.
    // Group 2 also names icon 99, which does not exist, and must still load from icon 20. Number
    // 40 exceeds the three groups and is found as an id.
    const Row rows[] = {
        {"number 0 is the named group, listed first", 0, 0xFF0000AA},
        {"number 1", 1, 0xFFAA0000},
        {"number 2, a missing icon skipped", 2, 0xFF00AA00},
        {"id 2", IconIndexIsId | 2, 0xFF00AA00},
        {"a loose icon by id", IconIndexIsId | 40, 0xFF777777},
        {"number past the groups tried as id", 40, 0xFF777777},
        {"missing id tried as number", IconIndexIsId | 1, 0xFFAA0000},
    };
    for (const Row& row : rows) {
        OwnedSet set(LoadFileIcons(path, row.index));
        ASSERT_EQ(set.images.size(), 3u) << row.name;
        EXPECT_EQ(set.Centre(0), row.colour) << row.name;
        EXPECT_EQ(set.Centre(2), row.colour) << row.name;
    }
    // The module opens but has no icon 77 in either form. The set is then empty, unlike the three
    // blank images for a file that is no module.
    EXPECT_TRUE(LoadFileIcons(path, 77).empty());
    EXPECT_TRUE(LoadFileIcons(path, IconIndexIsId | 77).empty());
}

TEST_F(IconModules, FilesThatAreNoModuleGiveBlankImages)
{
    const std::string elf = folder_.File("tool.exe");
    WriteBytes(elf, {0x7F, 'E', 'L', 'F', 2, 1, 1, 0});
    Bytes damaged = MakePeWithResources({{ResourceTypeGroupIcon, 1, {}, MakeIconGroup({1})}});
    // From the PE header at 0x80, 24 bytes of signature and file header and 96 of optional header
    // lead to the data directories. The third, 16 bytes on, is the resource table; its address
    // gets 0x7F as third byte.
    damaged[0x80 + 24 + 96 + 16 + 2] = 0x7F; // the resource table's address leaves every section
    const std::string bad = folder_.File("bad.dll");
    WriteBytes(bad, damaged);
    for (const std::string& path : {elf, bad, folder_.File("missing.exe"), folder_.File("missing.ico")}) {
        OwnedSet set(LoadFileIcons(path, 0));
        ASSERT_EQ(set.images.size(), 3u) << path;
        EXPECT_EQ(set.Centre(1), MaskColour) << path;
    }

    const std::string ico = folder_.File("app.ICO");
    WriteBytes(ico, MakeIcoFile({MakeSolidDib(32, 32, 32, 0x101010)}));
    // The extension is recognised in capitals too, and the index 5 is ignored, since the file
    // holds only one image.
    OwnedSet set(LoadFileIcons(ico, 5));
    EXPECT_EQ(set.Centre(1), 0xFF101010u);
}

TEST(IconModuleReader, ResourceDataOutsideTheImageIsNotFound)
{
    Bytes pe = MakePeWithResources({{ResourceTypeIcon, 7, {}, Bytes(64, 1)}});
    CIconModule module;
    ASSERT_TRUE(module.OpenBytes(pe));
    SResourceRef found;
    ASSERT_TRUE(module.Find(ResourceTypeIcon, 7, found));
    EXPECT_EQ(found.size, 64u);
    // Give the data entry (address, then size) a size that runs past the section.
    const U32 rva = U32(found.offset - 0x200 + 0x1000);
    // The file offset was turned into a load address: section data starts at 0x200 in the file and
    // at 0x1000 in memory, so 0x260 would be 0x1060. The scan looks for that address followed by
    // the size 64.
    BIT patched = false;
    for (size_t i = 0x200; i + 8 <= pe.size() && !patched; i += 4) {
        const U32 value = U32(pe[i]) | U32(pe[i + 1]) << 8 | U32(pe[i + 2]) << 16 | U32(pe[i + 3]) << 24;
        if (value == rva && pe[i + 4] == 64) {
            // Sets the third byte of the little-endian size, which becomes 0x7F0040.
            pe[i + 6] = 0x7F;
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    CIconModule damaged;
    // The headers are intact, so opening still succeeds and only the lookup of the icon fails.
    ASSERT_TRUE(damaged.OpenBytes(pe));
    EXPECT_FALSE(damaged.Find(ResourceTypeIcon, 7, found));
    EXPECT_FALSE(CIconModule().OpenBytes(Bytes(10, 0)));
}

} // namespace
