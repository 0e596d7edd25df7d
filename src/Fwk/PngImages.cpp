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
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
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

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnWarning(png_structp, png_const_charp) {}

// Names the decoder as the cause should it abort the process; the default text is back when
// decoding ends, whatever the outcome.
struct AbortTextWhileDecoding
{
    AbortTextWhileDecoding() { SetAbortMessage("Tried to load a malformed PNG. LIBPNG called abort()."); }
    ~AbortTextWhileDecoding() { ResetAbortMessage(); }
    AbortTextWhileDecoding(const AbortTextWhileDecoding&) = delete;
    AbortTextWhileDecoding& operator=(const AbortTextWhileDecoding&) = delete;
};

// The graphics library's reader also reads every chunk after the pixels up to IEND: each must lie
// inside the stream, and the critical ones must pass their CRC.
BIT ChunksAreWhole(const U08* data, U64 size)
{
    for (U64 at = 8;;) {
        if (at + 12 > size)
            return false;
        const U64 length = Be32(data + at);
        if (length > 0x7FFFFFFF || at + 12 + length > size)
            return false;
        const U08* type = data + at + 4;
        if ((type[0] & 0x20) == 0 && Be32(type + 4 + length) != U32(crc32(crc32(0, nullptr, 0), type, uInt(4 + length))))
            return false;
        if (std::memcmp(type, "IEND", 4) == 0)
            return true;
        at += 12 + length;
    }
}

// libpng reports errors by longjmp; only plain data lies between its setjmp and libpng.
struct ReadJob
{
    const U08* data;
    U64 size;
    U64 at;
    BIT (*stop)();
};

void ReadData(png_structp png, png_bytep out, png_size_t length)
{
    ReadJob* job = static_cast<ReadJob*>(png_get_io_ptr(png));
    if (length > job->size - job->at)
        png_error(png, "the stream ends early");
    std::memcpy(out, job->data + job->at, length);
    job->at += length;
}

void RowDone(png_structp png, png_uint_32, int)
{
    if (static_cast<ReadJob*>(png_get_io_ptr(png))->stop())
        png_error(png, "stopped");
}

// The graphics library keeps palette colours at 6 bits a channel and widens them again.
inline U32 SixBits(U32 c)
{
    const U32 six = c >> 2;
    return (six << 2) | (six >> 4);
}
inline U32 SixBitsPixel(U32 p)
{
    return (p & 0xFF000000u) | SixBits((p >> 16) & 0xFF) << 16 | SixBits((p >> 8) & 0xFF) << 8 | SixBits(p & 0xFF);
}

// Whether the stream is one the decoders take: a PNG the inspection accepts, whose chunks are
// whole, within libpng's 31-bit sizes.
BIT Decodable(const PngFacts& facts, const U08* data, U64 size)
{
    return facts.acceptable && size <= 0x7FFFFFFF && ChunksAreWhole(data, size);
}

// The transforms that give rows of 0xAARRGGBB pixels as the graphics library's reader and the
// conversion to 32 bits gave them: 16-bit samples cut to 8, grey widened to RGB, tRNS made alpha,
// alpha 0 where the stream has none. Called between setjmp and libpng (it holds nothing with a
// destructor). True when palette colours must still go through 6 bits a channel (no tRNS made
// them RGBA).
BIT SetReadTransforms(png_structp png, png_infop info)
{
    const int colourType = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    const BIT trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    BIT sixBits = false;
    if (depth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        sixBits = !trns;
    }
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (trns)
        png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Without an alpha channel from the stream, alpha is 0 as the graphics library's 24-bit
    // pixels had it: the mask rules then decide from the file (a tRNS chunk libpng dropped for
    // its CRC or range still makes every pixel transparent).
    png_set_filler(png, 0x00, PNG_FILLER_AFTER);
    png_set_bgr(png);
    return sixBits;
}

// Decodes the rows straight into a 32-bit bitmap of 0xAARRGGBB pixels, as SetReadTransforms
// gives them, palette colours through 6 bits a channel unless tRNS made them RGBA. Null when
// libpng reports any error.
BITMAP* DecodeRows(const U08* data, U64 size, BIT (*stop)())
{
    ReadJob job{data, size, 0, stop};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    BITMAP* volatile bitmap = nullptr;
    png_bytep* volatile rows = nullptr;
    BIT volatile sixBits = false;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        DestroyBitmap(bitmap);
        return nullptr;
    }
    png_set_read_fn(png, &job, ReadData);
    if (stop != nullptr)
        png_set_read_status_fn(png, RowDone);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    sixBits = SetReadTransforms(png, info);
    (void)png_set_interlace_handling(png);
    png_read_update_info(png, info);
    bitmap = create_bitmap_ex(32, int(w), int(h));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (bitmap == nullptr || rows == nullptr)
        png_error(png, "no memory for the pixels");
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = bitmap->line[y];
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    BITMAP* done = bitmap;
    if (sixBits)
        for (int y = 0; y < done->h; ++y) {
            U32* row = reinterpret_cast<U32*>(done->line[y]);
            for (int x = 0; x < done->w; ++x)
                row[x] = SixBitsPixel(row[x]);
        }
    return done;
}

// Decodes a PNG file in memory once and applies the mask rules; null on any failure and when
// `stop` (if given) answers true after a row. Gamma correction is off, so stored colours come
// back unchanged.
BITMAP* DecodeAndConvert(const U08* data, U64 size, BIT (*stop)() = nullptr)
{
    const PngFacts facts = InspectPng(data, size);
    if (!Decodable(facts, data, size))
        return nullptr;
    BITMAP* decoded;
    {
        AbortTextWhileDecoding guard;
        decoded = DecodeRows(data, size, stop);
    }
    if (decoded == nullptr)
        return nullptr;
    for (int y = 0; y < decoded->h; ++y) {
        U32* row = reinterpret_cast<U32*>(decoded->line[y]);
        for (int x = 0; x < decoded->w; ++x)
            row[x] = MaskRule(row[x], facts.hasAlpha);
    }
    return decoded;
}

// Decodes the rows one at a time into a bitmap `factor` times smaller each way, each pixel the
// mean of its block of factor x factor source pixels after the mask rules (a transparent one
// counting as 0), so that only one source row is ever held. Interlaced streams are not read
// this way: null, as for any failure.
BITMAP* DecodeReduced(const U08* data, U64 size, U32 factor)
{
    const PngFacts facts = InspectPng(data, size);
    if (!Decodable(facts, data, size) || factor == 0)
        return nullptr;
    AbortTextWhileDecoding guard;
    ReadJob job{data, size, 0, nullptr};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    BITMAP* volatile bitmap = nullptr;
    U08* volatile row = nullptr;
    U32* volatile sums = nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(row);
        std::free(sums);
        DestroyBitmap(bitmap);
        return nullptr;
    }
    png_set_read_fn(png, &job, ReadData);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_error(png, "an interlaced stream is not read row by row");
    // Set after setjmp and read only on the way that returns normally.
    const BIT sixBits = SetReadTransforms(png, info);
    png_read_update_info(png, info);
    const U32 outW = (w + factor - 1) / factor, outH = (h + factor - 1) / factor;
    bitmap = create_bitmap_ex(32, int(outW), int(outH));
    row = static_cast<U08*>(std::malloc(std::size_t(w) * 4));
    sums = static_cast<U32*>(std::calloc(std::size_t(outW) * 4, sizeof(U32)));
    if (bitmap == nullptr || row == nullptr || sums == nullptr)
        png_error(png, "no memory for the pixels");
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, row, nullptr);
        const U32* pixels = reinterpret_cast<const U32*>(row);
        for (png_uint_32 x = 0; x < w; ++x) {
            U32 p = pixels[x];
            if (sixBits)
                p = SixBitsPixel(p);
            p = MaskRule(p, facts.hasAlpha);
            if (p == MaskColour)
                p = 0;
            U32* sum = sums + std::size_t(x / factor) * 4;
            for (U32 c = 0; c < 4; ++c)
                sum[c] += (p >> (8 * c)) & 0xFF;
        }
        if ((y + 1) % factor != 0 && y + 1 != h)
            continue;
        const U32 rows = y % factor + 1;
        U32* out = reinterpret_cast<U32*>(bitmap->line[y / factor]);
        for (U32 x = 0; x < outW; ++x) {
            const U32 count = rows * (std::min<U32>(w, (x + 1) * factor) - x * factor);
            U32 p = 0;
            for (U32 c = 0; c < 4; ++c)
                p |= ((sums[4 * x + c] + count / 2) / count) << (8 * c);
            out[x] = p;
        }
        std::fill_n(sums, std::size_t(outW) * 4, 0u);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(row);
    std::free(sums);
    return bitmap;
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

// The blob at the read position (its length, then the stream) through `decode`; null for a blob of
// length 0. The read position passes the blob.
template <class Decode>
can_throw_tt<BITMAP*> DecodeBlob(CFileIO& image, Decode decode)
{
    const U32 length = image.ReadU32();
    if (length == 0)
        return static_cast<BITMAP*>(nullptr);
    const U32 start = image.GetReadPos();
    (void)image.Skip(length);
    BITMAP* bitmap = decode(image.GetBuffer().data() + start, length);
    if (bitmap == nullptr)
        Throw("Could not GvPNG() from memory buffer.\n\nThere was an error processing the data.");
    return bitmap;
}

can_throw_tt<BITMAP*> GvPNG(CFileIO& image, BIT (*stop)())
{
    return DecodeBlob(image, [stop](const U08* data, U64 size) { return DecodeAndConvert(data, size, stop); });
}

can_throw_tt<BITMAP*> GvPNGReduced(CFileIO& image, U32 factor)
{
    return DecodeBlob(image, [factor](const U08* data, U64 size) { return DecodeReduced(data, size, factor); });
}

std::pair<U32, U32> PeekPNGSize(const CFileIO& image)
{
    const std::vector<U08>& bytes = image.GetBuffer();
    const U64 at = image.GetReadPos();
    // Length, signature, IHDR length and type, width, height.
    if (at + 4 + 24 > bytes.size() || Be32(bytes.data() + at) < 24)
        return {0, 0};
    return {Be32(bytes.data() + at + 4 + 16), Be32(bytes.data() + at + 4 + 20)};
}

U64 PeekPNGPixels(const CFileIO& image)
{
    const auto [w, h] = PeekPNGSize(image);
    return U64(w) * h;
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
