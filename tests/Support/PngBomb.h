#pragma once
// A PNG decompression bomb: an RGBA image of w x h black transparent pixels (or of one colour)
// whose rows deflate to a few bytes each, so a file of kilobytes claims hundreds of megabytes
// once decoded.

#include "Main/Types/QTypes.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace pngbomb
{
inline void Chunk(std::vector<U08>& out, const char* type, const std::vector<U08>& data)
{
    const U32 n = U32(data.size());
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(U08(n >> s));
    const size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const U32 crc = U32(crc32(crc32(0, nullptr, 0), out.data() + at, uInt(4 + n)));
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(U08(crc >> s));
}

// With `argb`, every pixel is that colour instead (0xAARRGGBB).
inline std::vector<U08> Png(U32 w, U32 h, U32 argb = 0)
{
    std::vector<U08> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<U08> ihdr;
    for (const U32 v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            ihdr.push_back(U08(v >> s));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<U08> row(1 + size_t(w) * 4, 0);
    for (size_t x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c)
            row[1 + 4 * x + size_t(c)] = U08(argb >> (c == 3 ? 24 : 16 - 8 * c));
    std::vector<U08> idat, buffer(1 << 16);
    for (U32 y = 0; y <= h; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = y < h ? uInt(row.size()) : 0;
        const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            idat.insert(idat.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in != 0));
    }
    deflateEnd(&z);
    Chunk(out, "IDAT", idat);
    Chunk(out, "IEND", {});
    return out;
}

// The blob of the game files: a big-endian U32 length, then the file.
inline std::vector<U08> Blob(const std::vector<U08>& png)
{
    std::vector<U08> out;
    const U32 n = U32(png.size());
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(U08(n >> s));
    out.insert(out.end(), png.begin(), png.end());
    return out;
}
} // namespace pngbomb
