#include "Fwk/Hash/Random64.h"

#include "Fwk/Hash/MurmurHash2A.h"
#include "Fwk/SystemUtils.h"

namespace {

// The little-endian bytes of a counter reading, hashed and unmasked by the seed.
U32 HashedReading(U32 seed)
{
    const U64 reading = static_cast<U64>(PerfCounter());
    U08 bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<U08>(reading >> (8 * i));
    return MurmurHash2A(bytes, 8, seed) ^ seed;
}

} // namespace

S32 Rand15()
{
    // A linear congruential generator with the classic constants and the seed 1.
    thread_local U32 state = 1;
    state = state * 214013u + 2531011u;
    return static_cast<S32>((state >> 16) & 0x7FFF);
}

U64 Random64()
{
    const U64 low = HashedReading(0xcafebabe);
    const U64 high = HashedReading(0xbaddbeef);
    U64 result = high << 32 | low;
    for (int i = 0; i < 5; ++i)
        result ^= static_cast<U64>(Rand15()) << (15 * i);
    return result;
}
