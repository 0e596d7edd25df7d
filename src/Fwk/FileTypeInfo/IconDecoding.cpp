/*
 * Turns icon data into three bitmaps, one per entry of IconSizes. LoadFileIcons picks the route by
 * file extension: icon files and group resources become lists of SIconImage headers, which
 * DecodeDirectory ranks for each size, decodes and scales, while a theme PNG or a single icon
 * resource is scaled into all three. The headers hold views of the source bytes, so the file
 * buffer or module has to outlive the decoding. Bitmap data passes through Layout before its
 * pixels are read, because the pixel helpers do no range checks of their own.
 */
#include "Fwk/FileTypeInfo/IconDecoding.h"

#include "Fwk/CFileIO.h"
#include "Fwk/CanThrow.h"
#include "Fwk/FilePaths.h"
#include "Fwk/FileTypeInfo/ByteSpan.h"
#include "Fwk/FileTypeInfo/CIconModule.h"
#include "Fwk/PngImages.h"
#include "Fwk/StringUtils.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Main/Engine/ResampleBitmap.h"

#include <allegro.h>

#include <array>
#include <limits>
#include <tuple>

namespace {

constexpr U08 PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr F64 ResamplePower = 20.0;
constexpr U32 DirectoryHeader = 6;
constexpr U32 IcoEntrySize = 16;
constexpr U32 GroupEntrySize = 14;
// Colour counts up to this many make an 8-bit image rank with the 4-bit ones.
constexpr U32 FewPaletteColours = 23;
constexpr U32 Transparent = 0x00000000u;

U32 RowBytes(U64 width, U64 bits) { return U32(((width * bits + 7) / 8 + 3) & ~U64(3)); }
U32 MaskRowBytes(U64 width) { return U32((width + 31) / 32 * 4); }
U32 Opaque(U32 rgb) { return 0xFF000000u | (rgb & 0x00FFFFFFu); }

// The palette size of a 4- or 8-bit image: colours used when it is 1 to the full count.
U32 PaletteCount(S32 coloursUsed, U32 full)
{
    // A count of 0, below 0 or above `full` means the full palette, so a 4-bit image with 0
    // colours used has 16 entries.
    return coloursUsed >= 1 && U32(coloursUsed) <= full ? U32(coloursUsed) : full;
}

// An image's palette bytes by bit count; false for a bit count that has no decoder.
BIT PaletteBytes(S32 bits, S32 coloursUsed, U64& bytes)
{
    switch (bits) {
    case 1: bytes = coloursUsed == 1 || coloursUsed == 2 ? 4 * U64(coloursUsed) : 8; return true;
    case 4: bytes = 4 * U64(PaletteCount(coloursUsed, 16)); return true;
    case 8: bytes = 4 * U64(PaletteCount(coloursUsed, 256)); return true;
    case 16:
        if (coloursUsed < 0)
            return false;
        bytes = 4 * U64(coloursUsed);
        return true;
    case 24:
    case 32: bytes = 0; return true;
    default: return false;
    }
}

// Where the parts of a bitmap image lie, all checked to lie inside its bytes.
struct SDibLayout
{
    SByteSpan bytes;
    U64 palette = 0;
    U64 colour = 0;
    U32 stride = 0;
    U64 mask = 0;
};

BIT SideFits(S32 side) { return side >= 1 && U32(side) <= PngMaxSide; }

BIT Layout(SByteSpan bytes, S32 bits, S32 width, S32 height, S32 coloursUsed, SDibLayout& out)
{
    U64 paletteBytes = 0;
    // The sides are checked first, so that negative values never reach the unsigned casts and the
    // products below stay bounded.
    if (!SideFits(width) || !SideFits(height) || U64(width) * U64(height) > PngMaxPixels ||
        !PaletteBytes(bits, coloursUsed, paletteBytes))
        return false;
    out.bytes = bytes;
    // The header's first field is its own size, so the palette starts right after it. A 32x32
    // image of 4 bits with a 40-byte header and 16 colours has its palette at 40, its pixels at
    // 104, a stride of 16 and its mask at 616, and needs 744 bytes.
    out.palette = bytes.U32At(0);
    out.colour = out.palette + paletteBytes;
    out.stride = RowBytes(U64(width), U64(bits));
    out.mask = out.colour + U64(out.stride) * U64(height);
    // A 1-bit image always takes its two colours from the palette's start.
    const U64 paletteRead = bits == 1 ? 8 : paletteBytes;
    // 32-bit pixels carry their own alpha and DecodePixels does not look at their mask, so such an
    // image may end before it.
    const BIT maskRead = bits != 32;
    return bytes.Holds(out.palette, paletteRead) && bytes.Holds(out.colour, out.mask - out.colour) &&
           (!maskRead || bytes.Holds(out.mask, U64(MaskRowBytes(U64(width))) * U64(height)));
}

U32 PaletteColour(const SDibLayout& dib, U32 index)
{
    return Opaque(dib.bytes.U32At(dib.palette + 4 * U64(index)));
}

BIT MaskBit(const U08* mask, S32 x, S32 y, S32 width, S32 height)
{
    const U08* row = mask + U64(MaskRowBytes(U64(width))) * U64(height - 1 - y);
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Pixel values of 1, 4 or 8 bits, the first pixel in a byte's high bits.
U32 PackedValue(const U08* row, S32 x, S32 bits)
{
    const U32 perByte = 8 / U32(bits);
    // For 4 bits, x = 0 is shifted down by 4 and x = 1 by 0, both from byte 0.
    const U32 shift = 8 - U32(bits) * (U32(x) % perByte + 1);
    return (row[U32(x) / perByte] >> shift) & ((1u << bits) - 1);
}

void DecodePixels(const SDibLayout& dib, BITMAP* image, S32 bits, S32 coloursUsed)
{
    const S32 w = image->w, h = image->h;
    const U08* base = dib.bytes.data;
    const U08* mask = base + dib.mask;
    const U32 paletteSize = PaletteCount(coloursUsed, bits == 4 ? 16 : 256);
    // Entries 1 and 3 are the pixels whose mask bit is set: their alpha is 0, but unlike masked
    // pixels of deeper images they keep a colour instead of becoming plain 0.
    const U32 mono[4] = {PaletteColour(dib, 0), MaskColour, PaletteColour(dib, 1), 0x0000FF00u};
    for (S32 y = 0; y < h; ++y) {
        const U08* row = base + dib.colour + U64(dib.stride) * U64(h - 1 - y);
        U32* out = reinterpret_cast<U32*>(image->line[y]);
        for (S32 x = 0; x < w; ++x) {
            switch (bits) {
            case 1: out[x] = IconMonoPixel(base + dib.colour, mask, x, y, w, h, mono); break;
            case 4:
            case 8: {
                const U32 v = PackedValue(row, x, bits);
                // With 10 colours used, the value 12 lies past the palette and would read pixel
                // data as a colour, so it becomes a blank pixel whatever its mask bit says.
                if (v >= paletteSize)
                    out[x] = MaskColour;
                else
                    out[x] = PaletteColour(dib, v) & IconMaskValue(mask, x, y, w, h);
                break;
            }
            case 16:
                out[x] = Rgb555ToArgb(U16(row[2 * x] | row[2 * x + 1] << 8)) &
                         IconMaskValue(mask, x, y, w, h);
                break;
            case 24: {
                const U08* p = row + 3 * x;
                out[x] = Opaque(U32(p[2]) << 16 | U32(p[1]) << 8 | p[0]) & IconMaskValue(mask, x, y, w, h);
                break;
            }
            default: {
                const U08* p = row + 4 * x;
                out[x] = U32(p[3]) << 24 | U32(p[2]) << 16 | U32(p[1]) << 8 | p[0];
                break;
            }
            }
        }
    }
}

BITMAP* DecodePng(const U08* bytes, S32 size)
{
    CFileIO blob;
    blob.WriteUBE(U32(size), 4);
    blob.AppendMemory(bytes, U32(size));
    try {
        CanThrowScope scope;
        return GvPNG(blob);
    } catch (const exception&) {
        // A PNG that does not decode leaves its target blank; nothing is reported.
        return nullptr;
    }
}

BITMAP* NewBlank(S32 side)
{
    BITMAP* image = create_bitmap_ex(32, side, side);
    if (image != nullptr)
        clear_to_color(image, S32(MaskColour));
    return image;
}

// One image of a directory with the header fields it is ranked and decoded by.
struct SIconImage
{
    SByteSpan bytes;
    S32 width = 0, height = 0, bits = 0, coloursUsed = 0;
    BIT png = false;
};

SIconImage ReadImageHeader(SByteSpan bytes)
{
    SIconImage image;
    image.bytes = bytes;
    image.png = bytes.size >= 8 && IsPngSignature(bytes.data);
    if (image.png) {
        // A PNG carries no bitmap header: its size comes from its header block.
        const auto be32 = [&](U64 at) {
            return bytes.Holds(at, 4) ? S32(U32(bytes.data[at]) << 24 | U32(bytes.data[at + 1]) << 16 |
                                            U32(bytes.data[at + 2]) << 8 | bytes.data[at + 3])
                                      : 0;
        };
        // The header block follows the 8-byte signature and 8 bytes of block length and type,
        // which puts the width at 16 and the height at 20. `bits` stays 0, since a PNG is ranked
        // by its flag.
        image.width = be32(16);
        image.height = be32(20);
        return image;
    }
    image.width = bytes.S32At(4);
    // The field counts the rows of the colour bitmap and the mask together, so 64 stands for a
    // 32-row image. A field of -1 stays -1, and SideFits rejects it.
    image.height = bytes.S32At(8) >> 1; // rounds towards minus infinity
    image.bits = bytes.U16At(14);
    image.coloursUsed = bytes.S32At(32);
    return image;
}

struct SRank
{
    // `q` is the class, compared before size; `p` only breaks ties after size. Lower is better in
    // both.
    U32 q = 0;
    U32 p = 0;
};

SRank RankByDepth(const SIconImage& image)
{
    const S32 b = image.bits;
    if (image.png || b == 32)
        return {0, 0};
    if (b == 24)
        return {0, 1};
    if (b == 8) {
        // The count is 0 when the image does not fit its bytes, which puts it in the lower class
        // with the few-coloured ones.
        const U32 colours = CountPaletteColors(image.bytes.data, S32(image.bytes.size), image.width,
                                               image.height, image.coloursUsed);
        return colours > FewPaletteColours ? SRank{0, 2} : SRank{1, 0};
    }
    if (b == 16)
        return {0, 3};
    if (b > 8)
        return {0, 42};
    if (b == 4)
        return {1, 1};
    if (b >= 5)
        return {1, 0};
    return {2, 0};
}

// Unsigned, because two squares of extreme 32-bit header values add up to about 2^63, more than
// S64 holds.
U64 Square(S64 v) { return U64(v < 0 ? -v : v) * U64(v < 0 ? -v : v); }

// The best image for each target size, or -1: by class, then not larger than the target, then
// nearness of size, then depth; the first of equal images stays.
std::array<S64, 3> ChooseImages(const std::vector<SIconImage>& images)
{
    using Key = std::tuple<U32, U32, U64, U32>;
    std::array<S64, 3> best = {-1, -1, -1};
    std::array<Key, 3> bestKey{};
    for (size_t i = 0; i < images.size(); ++i) {
        const SIconImage& image = images[i];
        const SRank rank = RankByDepth(image);
        const U64 area = Square(image.width) + Square(image.height);
        for (size_t t = 0; t < 3; ++t) {
            const S64 side = IconSizes[t];
            const U32 larger = area > U64(2 * side * side) ? 1 : 0;
            const U64 distance = Square(S64(image.width) - side) + Square(S64(image.height) - side);
            // For target 32, images of 16x16 and 48x48 have the same distance, 512, but the area
            // of the second, 4608, exceeds 2048, so `larger` is 1 and the 16x16 image wins within
            // one class. Class comes first: a 32-bit 16x16 image beats a 4-bit 32x32 one.
            const Key key{rank.q, larger, distance, rank.p};
            if (best[t] < 0 || key < bestKey[t]) {
                best[t] = S64(i);
                bestKey[t] = key;
            }
        }
    }
    return best;
}

BITMAP* DecodeImage(const SIconImage& image)
{
    if (image.bytes.size > U64(std::numeric_limits<S32>::max()))
        return nullptr;
    return DecodeIconImage(image.bytes.data, S32(image.bytes.size), image.bits, image.width,
                           image.height, image.coloursUsed);
}

void ScaleInto(BITMAP* decoded, BITMAP* target)
{
    if (decoded == nullptr)
        return;
    ResampleBitmapWeighted(decoded, target, ResamplePower);
    DestroyBitmapRef(decoded);
}

IconImageSet DecodeDirectory(const std::vector<SIconImage>& images)
{
    IconImageSet result = BlankIconImages();
    const std::array<S64, 3> best = ChooseImages(images);
    // `t` indexes IconSizes, `best` and the result alike. An image chosen for several sizes is
    // decoded afresh each time, because ScaleInto destroys its input.
    for (size_t t = 0; t < 3; ++t)
        if (best[t] >= 0)
            ScaleInto(DecodeImage(images[size_t(best[t])]), result[t]);
    return result;
}

// The entry count of a directory of type 1, or 0 for any other type.
U32 DirectoryCount(SByteSpan directory)
{
    // Icon files and group resources share this header, with the type at 2 and the count at 4.
    return directory.Holds(0, DirectoryHeader) && directory.U16At(2) == 1 ? directory.U16At(4) : 0;
}

// An icon theme's PNG image, scaled into each of the three sizes.
IconImageSet LoadPngIcons(const std::string& path)
{
    IconImageSet result = BlankIconImages();
    BITMAP* image = nullptr;
    try {
        CanThrowScope scope;
        image = LoadPNG(path);
    } catch (const exception&) {
        return result; // an unreadable image leaves the blank images
    }
    if (image != nullptr)
        for (BITMAP* target : result)
            ResampleBitmapWeighted(image, target, ResamplePower);
    DestroyBitmapRef(image);
    return result;
}

} // namespace

IconImageSet BlankIconImages()
{
    IconImageSet set;
    for (const S32 side : IconSizes)
        set.push_back(NewBlank(side));
    return set;
}

IconImageSet DecodeIcoFile(const U08* bytes, U32 size)
{
    const SByteSpan file{bytes, size};
    const U32 count = DirectoryCount(file);
    std::vector<SIconImage> images;
    for (U32 i = 0; i < count; ++i) {
        const U64 entry = DirectoryHeader + U64(i) * IcoEntrySize;
        if (!file.Holds(entry, IcoEntrySize))
            break; // the rest of the directory lies past the file
        // The third entry, i = 2, starts at 38, with its length at 46 and its file offset at 50.
        // An entry whose data reaches past the file is skipped, and the others still compete.
        const U64 length = file.U32At(entry + 8);
        const U64 offset = file.U32At(entry + 12);
        if (file.Holds(offset, length))
            images.push_back(ReadImageHeader(file.Sub(offset, length)));
    }
    return DecodeDirectory(images);
}

IconImageSet DecodeIconResource(const CIconModule& module, const SResourceRef& resource, BIT group)
{
    // Data adds the offset without a check, so `resource` has to come from Find on the same
    // module.
    const SByteSpan bytes{module.Data(resource), resource.size};
    if (!group) {
        IconImageSet result = BlankIconImages();
        const SIconImage image = ReadImageHeader(bytes);
        BITMAP* decoded = DecodeImage(image);
        if (decoded != nullptr)
            for (BITMAP* target : result)
                ResampleBitmapWeighted(decoded, target, ResamplePower);
        DestroyBitmapRef(decoded);
        return result;
    }
    const U32 count = DirectoryCount(bytes);
    std::vector<SIconImage> images;
    for (U32 i = 0; i < count; ++i) {
        const U64 entry = DirectoryHeader + U64(i) * GroupEntrySize;
        if (!bytes.Holds(entry, GroupEntrySize))
            break;
        SResourceRef icon;
        // A group entry ends in a 16-bit resource id where an icon file has a 32-bit offset, so
        // the image is looked up in the module. Entries whose icon is not found are left out.
        if (module.Find(ResourceTypeIcon, bytes.U16At(entry + 12), icon))
            images.push_back(ReadImageHeader({module.Data(icon), icon.size}));
    }
    return DecodeDirectory(images);
}

IconImageSet LoadFileIcons(const std::string& path, U32 iconIndex)
{
    const std::string extension = ToLower(GetFileExtension(path));
    if (extension == "ico") {
        CFileIO file;
        try {
            CanThrowScope scope;
            (void)file.Load(path);
        } catch (const exception&) {
            return BlankIconImages(); // an unreadable icon file shows blank images
        }
        if (file.Size() == 0)
            return BlankIconImages();
        return DecodeIcoFile(file.GetBuffer().data(), file.Size());
    }

    if (extension == "png")
        return LoadPngIcons(path);

    CIconModule module;
    if (!module.Open(path))
        return BlankIconImages();
    // Counts groups from 0 in directory order. An empty set means that there is no such icon, as
    // opposed to blank images for one that did not decode.
    const auto byNumber = [&]() -> IconImageSet {
        const U32 wanted = iconIndex & ~IconIndexIsId;
        const std::vector<SResourceName> names = module.Names(ResourceTypeGroupIcon);
        SResourceRef group;
        if (wanted < names.size() && module.Find(ResourceTypeGroupIcon, names[wanted], group))
            return DecodeIconResource(module, group, true);
        return {};
    };
    const auto byId = [&]() -> IconImageSet {
        const U16 id = U16(iconIndex);
        SResourceRef found;
        if (module.Find(ResourceTypeGroupIcon, id, found))
            return DecodeIconResource(module, found, true);
        if (module.Find(ResourceTypeIcon, id, found))
            return DecodeIconResource(module, found, false);
        return {};
    };
    const BIT idFirst = (iconIndex & IconIndexIsId) != 0;
    IconImageSet result = idFirst ? byId() : byNumber();
    // The other reading of the index is the fallback: 0x80000005 looks for id 5 first, then for
    // the sixth group, and a plain 5 does the reverse. Testing for empty is enough, since
    // DecodeIconResource returns three images even when nothing decodes.
    if (result.empty())
        result = idFirst ? byNumber() : byId();
    return result;
}

BITMAP* DecodeIconImage(const U08* bytes, S32 size, S32 bitCount, S32 width, S32 height,
                        S32 coloursUsed)
{
    // IsPngSignature reads 8 bytes unchecked, so the size test has to come first.
    if (bytes == nullptr || size < 8)
        return nullptr;
    if (IsPngSignature(bytes))
        return DecodePng(bytes, size);
    SDibLayout dib;
    if (!Layout({bytes, U64(size)}, bitCount, width, height, coloursUsed, dib))
        return nullptr;
    BITMAP* image = create_bitmap_ex(32, width, height);
    if (image != nullptr)
        DecodePixels(dib, image, bitCount, coloursUsed);
    return image;
}

U32 CountPaletteColors(const U08* bytes, S32 size, S32 width, S32 height, S32 coloursUsed)
{
    SDibLayout dib;
    if (bytes == nullptr || size < 0 || !Layout({bytes, U64(size)}, 8, width, height, coloursUsed, dib))
        return 0;
    // Marks the palette indexes in use, then counts their different values. Row order does not
    // matter for this, so rows are read as stored. Indexes past the palette are not counted, which
    // matches DecodePixels showing them blank.
    const U32 n = PaletteCount(coloursUsed, 256);
    std::array<BIT, 256> used{};
    for (S32 y = 0; y < height; ++y) {
        const U08* row = bytes + dib.colour + U64(dib.stride) * U64(y);
        for (S32 x = 0; x < width; ++x)
            if (row[x] < n)
                used[row[x]] = true;
    }
    U32 distinct = 0;
    for (U32 i = 0; i < n; ++i) {
        if (!used[i])
            continue;
        ++distinct;
        const U32 entry = dib.bytes.U32At(dib.palette + 4 * U64(i));
        // Later entries equal to this one are unmarked, so that a colour is counted once: if the
        // used entries 3, 7 and 9 are equal, only 3 adds to the count. All four bytes of an entry
        // are compared.
        for (U32 j = i + 1; j < n; ++j)
            if (used[j] && dib.bytes.U32At(dib.palette + 4 * U64(j)) == entry)
                used[j] = false;
    }
    return distinct;
}

BIT IsPngSignature(const U08* bytes)
{
    for (size_t i = 0; i < sizeof PngSignature; ++i)
        if (bytes[i] != PngSignature[i])
            return false;
    return true;
}

BIT IsPngData(const U08* bytes, S32 length) { return length >= 8 && IsPngSignature(bytes); }

U32 Rgb555ToArgb(U16 pixel)
{
    // Each 5-bit part is multiplied by 8, so the brightest is 248 and white 0x7FFF becomes
    // 0xFFF8F8F8. The top bit is ignored.
    const U32 b = (pixel & 0x1Fu) * 8, g = (pixel >> 5 & 0x1Fu) * 8, r = (pixel >> 10 & 0x1Fu) * 8;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

U32 IconMaskValue(const U08* mask, S32 x, S32 y, S32 width, S32 height)
{
    return MaskBit(mask, x, y, width, height) ? Transparent : 0xFFFFFFFFu;
}

U32 IconMonoPixel(const U08* colourBits, const U08* maskBits, S32 x, S32 y, S32 width, S32 height,
                  const U32 table[4])
{
    const U08* row = colourBits + U64(RowBytes(U64(width), 1)) * U64(height - 1 - y);
    return table[PackedValue(row, x, 1) * 2 + MaskBit(maskBits, x, y, width, height)];
}
