#include "Fwk/PngImages.h"

#include "Fwk/CFileIO.h"
#include "Fwk/CResDataArchive.h"
#include "Fwk/FilePaths.h"
#include "Fwk/Log.h"
#include "Fwk/PngStoredWriter.h"
#include "Main/Engine/ProgramEntry.h"
#include "Main/Types/BitmapLifetime.h"
#include "Platform/PlatFileIO.h"

#include <allegro.h>
#include <loadpng.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace
{
constexpr const char* FillFailed = "Could not fill PNG from [Internal Data].";
constexpr const char* AppendFailed = "Could not append PNG from [Internal Data].";

U32 Be32(const U08* p) { return (U32(p[0]) << 24) | (U32(p[1]) << 16) | (U32(p[2]) << 8) | U32(p[3]); }

// What the decoder is about to read, from the PNG's own chunks: whether its dimensions are within
// the limits (checked before the decoder allocates anything) and whether it carries alpha (an
// alpha channel or a tRNS chunk). The decoder may widen an opaque image to 32 bits with alpha 0,
// so alpha is judged from the file, not from the decoded bitmap.
struct PngFacts
{
    BIT acceptable = false;
    BIT hasAlpha = false;
};

PngFacts InspectPng(const U08* data, U64 size)
{
    static constexpr U08 Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    PngFacts facts;
    if (size < 8 + 8 + 13 || std::memcmp(data, Signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0 ||
        Be32(data + 8) != 13)
        return facts;
    const U32 w = Be32(data + 16), h = Be32(data + 20);
    const U08 colourType = data[25];
    facts.acceptable = w != 0 && h != 0 && w <= PngMaxSide && h <= PngMaxSide && U64(w) * h <= PngMaxPixels;
    facts.hasAlpha = colourType == 4 || colourType == 6;
    // Chunks up to the first IDAT: each is length, type, data, CRC.
    for (U64 at = 8; at + 8 <= size;) {
        const U64 length = Be32(data + at);
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0)
            break;
        if (std::memcmp(data + at + 4, "tRNS", 4) == 0)
            facts.hasAlpha = true;
        at += 12 + length;
    }
    return facts;
}

// The mask rules on one 0xAARRGGBB pixel.
inline U32 MaskRule(U32 p, BIT hasAlpha)
{
    if (!hasAlpha)
        p |= 0xFF000000u;
    return (p >> 24) == 0 || (p & 0x00FFFFFFu) == 0x00FF00FFu ? MaskColour : p;
}

// The decoded bitmap as a 32-bit bitmap of 0xAARRGGBB pixels with the mask rules applied. A
// 32-bit result of the decoder is rewritten in place; any other is copied into a new bitmap and
// destroyed.
BITMAP* ConvertTo32(BITMAP* decoded, const RGB* palette, BIT hasAlpha)
{
    const int depth = bitmap_color_depth(decoded);
    if (depth == 32) {
        // The decoder packs with the library's current shifts.
        const int rs = _rgb_r_shift_32, gs = _rgb_g_shift_32, bs = _rgb_b_shift_32, as = _rgb_a_shift_32;
        const BIT native = rs == 16 && gs == 8 && bs == 0 && as == 24;
        for (int y = 0; y < decoded->h; ++y) {
            U32* row = reinterpret_cast<U32*>(decoded->line[y]);
            for (int x = 0; x < decoded->w; ++x) {
                const U32 c = row[x];
                const U32 p = native ? c
                                     : ((c >> as) & 0xFF) << 24 | ((c >> rs) & 0xFF) << 16 | ((c >> gs) & 0xFF) << 8 |
                                           ((c >> bs) & 0xFF);
                row[x] = MaskRule(p, hasAlpha);
            }
        }
        return decoded;
    }
    BITMAP* out = create_bitmap_ex(32, decoded->w, decoded->h);
    if (out == nullptr) {
        DestroyBitmap(decoded);
        return nullptr;
    }
    for (int y = 0; y < decoded->h; ++y) {
        U32* row = reinterpret_cast<U32*>(out->line[y]);
        for (int x = 0; x < decoded->w; ++x) {
            U32 p;
            if (depth == 8) {
                // The library's palette keeps 6 bits per channel.
                const RGB& c = palette[decoded->line[y][x]];
                p = (U32((c.r << 2) | (c.r >> 4)) << 16) | (U32((c.g << 2) | (c.g >> 4)) << 8) |
                    U32((c.b << 2) | (c.b >> 4));
            } else {
                const int c = getpixel(decoded, x, y);
                p = (U32(getr_depth(depth, c)) << 16) | (U32(getg_depth(depth, c)) << 8) | U32(getb_depth(depth, c));
            }
            row[x] = MaskRule(p, hasAlpha);
        }
    }
    DestroyBitmap(decoded);
    return out;
}

// Names the decoder as the cause should it abort the process; the default text is back when
// decoding ends, whatever the outcome.
struct AbortTextWhileDecoding
{
    AbortTextWhileDecoding() { SetAbortMessage("Tried to load a malformed PNG. LIBPNG called abort()."); }
    ~AbortTextWhileDecoding() { ResetAbortMessage(); }
    AbortTextWhileDecoding(const AbortTextWhileDecoding&) = delete;
    AbortTextWhileDecoding& operator=(const AbortTextWhileDecoding&) = delete;
};

// Whether libpng reads the whole image without an error. The graphics library's PNG reader loses
// the bitmap it has made when libpng fails part-way through the pixels, so a damaged stream is
// refused before that reader sees it. Read as grey, one byte a pixel, into a scratch buffer.
BIT DecodesCleanly(const U08* data, U64 size)
{
    // The graphics library's reader also reads every chunk after the pixels up to IEND: each
    // must lie inside the stream, and the critical ones must pass their CRC.
    BIT ended = false;
    for (U64 at = 8; !ended;) {
        if (at + 12 > size)
            return false;
        const U64 length = Be32(data + at);
        if (length > 0x7FFFFFFF || at + 12 + length > size)
            return false;
        const U08* type = data + at + 4;
        if ((type[0] & 0x20) == 0 && Be32(type + 4 + length) != U32(crc32(crc32(0, nullptr, 0), type, uInt(4 + length))))
            return false;
        ended = std::memcmp(type, "IEND", 4) == 0;
        at += 12 + length;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, std::size_t(size)))
        return false;
    image.format = PNG_FORMAT_GRAY;
    std::vector<U08> scratch(PNG_IMAGE_SIZE(image));
    const BIT read = png_image_finish_read(&image, nullptr, scratch.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

// Decodes a PNG file in memory and converts it; null on any failure. Gamma correction is off,
// so stored colours come back unchanged.
BITMAP* DecodeAndConvert(const U08* data, U64 size)
{
    const PngFacts facts = InspectPng(data, size);
    if (!facts.acceptable || size > 0x7FFFFFFF || !DecodesCleanly(data, size))
        return nullptr;
    RGB palette[256] = {};
    _png_screen_gamma = 0.0;
    BITMAP* decoded;
    {
        AbortTextWhileDecoding guard;
        decoded = load_memory_png(data, int(size), palette);
    }
    return decoded ? ConvertTo32(decoded, palette, facts.hasAlpha) : nullptr;
}

// ---- libpng encoder ----------------------------------------------------------------------
// libpng reports errors by longjmp. Only the frames of EncodeRows_ and the callbacks lie between
// its setjmp and libpng, and none of them holds an object with a destructor.

struct EncodeJob
{
    CFileIO* image;
    BITMAP* bitmap;
    const RGB* palette;
    U08* row;   // one row of output bytes, owned by the caller
};

void WriteData(png_structp png, png_bytep data, png_size_t length)
{
    EncodeJob* job = static_cast<EncodeJob*>(png_get_io_ptr(png));
    BIT ok = true;
    try {
        job->image->AppendMemory(data, U32(length));
    } catch (...) {
        ok = false;
    }
    if (!ok)
        png_error(png, "the image cannot grow");
}

void FlushData(png_structp) {}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnWarning(png_structp, png_const_charp) {}

void FillRow(const EncodeJob& job, int y, int depth)
{
    BITMAP* b = job.bitmap;
    U08* out = job.row;
    for (int x = 0; x < b->w; ++x) {
        if (depth == 8) {
            *out++ = b->line[y][x];
        } else if (depth == 32) {
            const U32 p = reinterpret_cast<const U32*>(b->line[y])[x];
            *out++ = U08(p >> 16), *out++ = U08(p >> 8), *out++ = U08(p), *out++ = U08(p >> 24);
        } else {
            const int c = getpixel(b, x, y);
            *out++ = U08(getr_depth(depth, c)), *out++ = U08(getg_depth(depth, c)), *out++ = U08(getb_depth(depth, c));
        }
    }
}

int EncodeRows_(EncodeJob& job)
{
    const int depth = bitmap_color_depth(job.bitmap);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr)
        return 1;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 1;
    }
    png_set_write_fn(png, &job, WriteData, FlushData);
    png_set_compression_level(png, 9);
    const int colourType = depth == 8 ? PNG_COLOR_TYPE_PALETTE : depth == 32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, png_uint_32(job.bitmap->w), png_uint_32(job.bitmap->h), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    if (depth == 8) {
        // The graphics library keeps 6 bits per channel.
        for (int i = 0; i < 256; ++i) {
            entries[i].red = png_byte((job.palette[i].r << 2) | (job.palette[i].r >> 4));
            entries[i].green = png_byte((job.palette[i].g << 2) | (job.palette[i].g >> 4));
            entries[i].blue = png_byte((job.palette[i].b << 2) | (job.palette[i].b >> 4));
        }
        png_set_PLTE(png, info, entries, 256);
    }
    png_write_info(png, info);
    for (int y = 0; y < job.bitmap->h; ++y) {
        FillRow(job, y, depth);
        png_write_row(png, job.row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 0;
}

void Throw(const char* message) { throw exception(message); }
} // namespace

can_throw_tt<BITMAP*> LoadPNG(const std::string& path)
{
    if (!FileExists(path))
        return CResDataArchive::LoadPNG(path).Value();
    // Read through the file image's own disk path; decoded and converted like an archive copy,
    // so the same image gives the same pixels from either place.
    std::vector<U08> bytes;
    const std::string full = ProgramRelativePath(path);
    const S64 size = PlatFileSize(full);
    if (size < 0 || !PlatReadFileRange(full, 0, U64(size), bytes))
        throw exception("Could not LoadPNG() file \"" + LogQuoted(path) + "\".\n\nMake sure the directory and the file both actually exist.");
    BITMAP* bitmap = DecodeAndConvert(bytes.data(), bytes.size());
    if (bitmap == nullptr)
        throw exception("Could not LoadPNG() file \"" + LogQuoted(path) + "\".\n\nThere was an error processing the file.");
    return bitmap;
}

can_throw_tt<BITMAP*> LoadPNG(const SResData& block)
{
    BITMAP* bitmap = block.data ? DecodeAndConvert(block.data, block.size) : nullptr;
    if (bitmap == nullptr)
        Throw("Could not LoadPNG(SResData) from memory buffer.\n\nThere was an error processing the data.");
    return bitmap;
}

can_throw_tt<BITMAP*> GvPNG(CFileIO& image)
{
    const U32 length = image.ReadU32();
    if (length == 0)
        return static_cast<BITMAP*>(nullptr);
    const U32 start = image.GetReadPos();
    (void)image.Skip(length);
    BITMAP* bitmap = DecodeAndConvert(image.GetBuffer().data() + start, length);
    if (bitmap == nullptr)
        Throw("Could not GvPNG() from memory buffer.\n\nThere was an error processing the data.");
    return bitmap;
}

U64 PeekPNGPixels(const CFileIO& image)
{
    const std::vector<U08>& bytes = image.GetBuffer();
    const U64 at = image.GetReadPos();
    // Length, signature, IHDR length and type, width, height.
    if (at + 4 + 24 > bytes.size() || Be32(bytes.data() + at) < 24)
        return 0;
    return U64(Be32(bytes.data() + at + 4 + 16)) * Be32(bytes.data() + at + 4 + 20);
}

can_throw_t SkipPNG(CFileIO& image)
{
    const U32 length = image.ReadU32();
    (void)image.Skip(length);
    return {};
}

S32 EncodePNG(CFileIO& image, BITMAP* bitmap, const RGB* palette)
{
    if (bitmap == nullptr || bitmap->w <= 0 || bitmap->h <= 0)
        return 1;
    const int depth = bitmap_color_depth(bitmap);
    if (depth == 8 && palette == nullptr)
        return 1;
    std::vector<U08> row(std::size_t(bitmap->w) * 4);
    EncodeJob job{&image, bitmap, palette, row.data()};
    acquire_bitmap(bitmap);
    const int result = EncodeRows_(job);
    release_bitmap(bitmap);
    return result;
}

can_throw_t FillPNG(CFileIO& image, BITMAP* bitmap)
{
    image.Close();
    if (EncodePNG(image, bitmap, nullptr) != 0)
        Throw(FillFailed);
    return {};
}

can_throw_t AppendPNG(CFileIO& image, BITMAP* bitmap)
{
    if (EncodePNG(image, bitmap, nullptr) != 0)
        Throw(AppendFailed);
    return {};
}

can_throw_t WritePNG(CFileIO& image, BITMAP* bitmap)
{
    if (bitmap == nullptr) {
        image.WriteU32(0);
        return {};
    }
    const U32 lengthAt = image.GetWritePos();
    image.WriteU32(0);
    const U32 start = image.Size();
    (void)AppendPNG(image, bitmap);
    const U32 end = image.Size();
    image.SetWritePos(lengthAt);
    image.WriteU32(end - start);
    image.SetWritePos(end);
    return {};
}

can_throw_t SavePNG(BITMAP* bitmap, const std::string& path)
{
    CFileIO image;
    (void)FillPNG(image, bitmap);
    (void)image.Save(path);
    return {};
}

can_throw_t SavePNGOpaque(BITMAP* bitmap, const std::string& path)
{
    BITMAP* copy = create_bitmap_ex(32, bitmap->w, bitmap->h);
    if (copy == nullptr)
        throw std::bad_alloc();
    blit(bitmap, copy, 0, 0, 0, 0, bitmap->w, bitmap->h);
    for (int y = 0; y < copy->h; ++y) {
        U32* row = reinterpret_cast<U32*>(copy->line[y]);
        for (int x = 0; x < copy->w; ++x)
            row[x] |= 0xFF000000u;
    }
    try {
        (void)SavePNG(copy, path);
    } catch (...) {
        DestroyBitmap(copy);
        throw;
    }
    DestroyBitmap(copy);
    return {};
}

can_throw_t SavePNGRaw(BITMAP* bitmap, const std::string& path)
{
    std::vector<U32> pixels(std::size_t(bitmap->w) * bitmap->h);
    for (int y = 0; y < bitmap->h; ++y)
        for (int x = 0; x < bitmap->w; ++x)
            pixels[std::size_t(y) * bitmap->w + x] = reinterpret_cast<const U32*>(bitmap->line[y])[x];
    CFileIO image;
    image.SetBytes(EncodeStoredPNG(pixels.data(), U32(bitmap->w), U32(bitmap->h), U32(bitmap->w)));
    (void)image.Save(path);
    return {};
}
