/*
 * Computes two checksums, each over a whole buffer in one call, with no state kept between calls.
 * Adler-32 reduces its sums once per run of bytes, and the CRC takes a byte at a time through a
 * table built at compile time. Empty input gives 1 and 0.
 */
#include "Libs/Checksum/Checksum.h"

#include <array>

namespace
{
constexpr U32 AdlerModulus = 65521;
// The largest run of bytes whose sums cannot overflow 32 bits before the modulo (zlib's NMAX).
constexpr std::size_t AdlerRun = 5552;

constexpr std::array<U32, 256> MakeCrcTable()
{
    std::array<U32, 256> table{};
    for (U32 n = 0; n < 256; ++n) {
        U32 c = n;
        // One step for each bit of the index, lowest first.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<U32, 256> CrcTable = MakeCrcTable();
static_assert(CrcTable[1] == 0x77073096u && CrcTable[255] == 0x2D02EF8Du);
} // namespace

U32 Adler32(const void* data, std::size_t length)
{
    const U08* bytes = static_cast<const U08*>(data);
    U32 a = 1, b = 0;
    while (length != 0) {
        const std::size_t run = length < AdlerRun ? length : AdlerRun;
        for (std::size_t i = 0; i < run; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= AdlerModulus;
        b %= AdlerModulus;
        bytes += run;
        length -= run;
    }
    // Both sums are below 65521, so the halves cannot overlap: the single byte 1 gives a = 2, b =
    // 2 and 0x00020002.
    return (b << 16) | a;
}

U32 Adler32OfVector(const std::vector<U08>& bytes) { return Adler32(bytes.data(), bytes.size()); }

U32 Crc32(const void* data, std::size_t length)
{
    const U08* bytes = static_cast<const U08*>(data);
    U32 c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i)
        c = CrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

U32 Crc32OfVector(const std::vector<U08>& bytes) { return Crc32(bytes.data(), bytes.size()); }
