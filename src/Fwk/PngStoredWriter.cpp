/*
 * Builds a complete PNG file in memory from 0xAARRGGBB pixels without compressing them. The pixels
 * become filtered rows, the rows are wrapped in a zlib stream of stored blocks, and that stream
 * becomes the single IDAT chunk between IHDR and IEND.
 */
#include "Fwk/PngStoredWriter.h"

#include "Libs/Checksum/Checksum.h"

#include <algorithm>

namespace
{
constexpr U08 PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// A stored block holds its length in 16 bits.
constexpr std::size_t StoredBlockMax = 65535;

void PutBE32(std::vector<U08>& out, U32 value)
{
    out.insert(out.end(), {U08(value >> 24), U08(value >> 16), U08(value >> 8), U08(value)});
}

// Length, type, data, and the CRC-32 of type and data.
void PutChunk(std::vector<U08>& out, const char (&type)[5], const std::vector<U08>& data)
{
    PutBE32(out, U32(data.size()));
    // Kept as an index because the inserts may reallocate; the CRC leaves out the length field.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBE32(out, Crc32(out.data() + typeAt, out.size() - typeAt));
}
} // namespace

// The pitch counts pixels, not bytes.
std::vector<U08> EncodeStoredPNG(const U32* pixels, U32 w, U32 h, U32 pitch)
{
    // Rows of filter byte 0 and R, G, B, A per pixel.
    std::vector<U08> raw;
    raw.reserve(std::size_t(h) * (1 + 4 * std::size_t(w)));
    for (U32 y = 0; y < h; ++y) {
        raw.push_back(0);
        const U32* row = pixels + std::size_t(y) * pitch;
        for (U32 x = 0; x < w; ++x)
            raw.insert(raw.end(), {U08(row[x] >> 16), U08(row[x] >> 8), U08(row[x]), U08(row[x] >> 24)});
    }

    // zlib header, stored blocks (only the last one marked final), Adler-32 of the raw data.
    std::vector<U08> zlib = {0x78, 0x01};
    // Five header bytes per block; the 16 covers a last partial block, the zlib header and the
    // checksum.
    zlib.reserve(raw.size() + raw.size() / StoredBlockMax * 5 + 16);
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t n = std::min(StoredBlockMax, raw.size() - at);
        const BIT last = at + n == raw.size();
        // Final flag, then length and its complement, low byte first: 9 bytes give 01 09 00 F6 FF.
        zlib.insert(zlib.end(), {U08(last ? 1 : 0), U08(n), U08(n >> 8), U08(~n), U08(~n >> 8)});
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    }
    PutBE32(zlib, Adler32OfVector(raw));

    std::vector<U08> png(PngSignature, PngSignature + 8);
    std::vector<U08> header;
    PutBE32(header, w);
    PutBE32(header, h);
    // 8 bits a channel, RGBA, then default compression and filter methods, not interlaced.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});
    return png;
}
