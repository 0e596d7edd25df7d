#pragma once
// MurmurHash2A, the engine's 32-bit hash, and its folds to 8, 16 and 24 bits. The GUI toolkit
// hashes names with their terminating zero byte and the seed 0xbeab00da.

#include "Main/Types/QTypes.h"

namespace MurmurHash {

constexpr U32 Multiplier = 0x5bd1e995;
constexpr int Shift = 24;

// One mixing step of a 32-bit block k into the hash h.
constexpr void Mix(U32& h, U32 k)
{
    k *= Multiplier;
    k ^= k >> Shift;
    k *= Multiplier;
    h *= Multiplier;
    h ^= k;
}

// A 4-byte block read little-endian.
constexpr U32 ReadBlock(const U08* p)
{
    return U32(p[0]) | U32(p[1]) << 8 | U32(p[2]) << 16 | U32(p[3]) << 24;
}

// The closing avalanche.
constexpr U32 Finish(U32 h)
{
    h ^= h >> 13;
    h *= Multiplier;
    h ^= h >> 15;
    return h;
}

} // namespace MurmurHash

// The hash of `length` bytes at `data`; a negative length hashes nothing.
U32 MurmurHash2A(const void* data, S32 length, U32 seed);

constexpr U32 FoldHash8(U32 h) { return (h ^ h >> 8 ^ h >> 16 ^ h >> 24) & 0xFF; }
constexpr U32 FoldHash16(U32 h) { return (h & 0xFFFF) ^ (h >> 16); }
constexpr U32 FoldHash24(U32 h) { return h & 0xFFFFFF; }

U32 Hash8(const void* data, S32 length, U32 seed);
U32 Hash16(const void* data, S32 length, U32 seed);
U32 Hash24(const void* data, S32 length, U32 seed);
