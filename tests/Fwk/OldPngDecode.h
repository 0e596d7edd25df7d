#pragma once
// The PNG decoder as it was: a whole trial decode by libpng's simplified reader to refuse damaged
// streams, then the graphics library's reader and the conversion to 32 bits. The reference the
// single decode is compared with on random images.

#include "Fwk/PngImages.h"
#include "Main/Engine/ProgramEntry.h"
#include "Main/Types/BitmapLifetime.h"

#include <allegro.h>
#include <loadpng.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace oldpng
{
inline U32 Be32(const U08* p) { return (U32(p[0]) << 24) | (U32(p[1]) << 16) | (U32(p[2]) << 8) | U32(p[3]); }

// What the decoder is about to read, from the PNG's own chunks: whether its dimensions are within
// the limits (checked before the decoder allocates anything) and whether it carries alpha (an
// alpha channel or a tRNS chunk). The decoder may widen an opaque image to 32 bits with alpha 0,
// so alpha is judged from the file, not from the decoded bitmap.
struct PngFacts
{
    BIT acceptable = false;
    BIT hasAlpha = false;
};

inline PngFacts InspectPng(const U08* data, U64 size)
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
inline BITMAP* ConvertTo32(BITMAP* decoded, const RGB* palette, BIT hasAlpha)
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
inline BIT DecodesCleanly(const U08* data, U64 size)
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
inline BITMAP* DecodeAndConvert(const U08* data, U64 size)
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

} // namespace oldpng
