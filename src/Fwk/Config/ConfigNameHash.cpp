/*
 * Mixes a name, eight bytes at a time, into four 64-bit words seeded from a random key, then folds
 * them into one result. The key is drawn on the first call and kept until the process ends, so
 * hashes can be compared within a run but must not be stored.
 */
#include "Fwk/Config/ConfigNameHash.h"

#include <cstring>
#include <random>

namespace
{
struct SKey
{
    U64 k0, k1;
};

const SKey& Key()
{
    static const SKey key = [] {
        std::random_device device;
        const auto draw = [&] { return U64(device()) << 32 | U64(device()); };
        return SKey{draw(), draw()};
    }();
    return key;
}

// The count b must lie within 1 to 63, since shifting a 64-bit value by 64 is undefined.
U64 Rotate(U64 x, int b) { return x << b | x >> (64 - b); }

struct SState
{
    U64 v0, v1, v2, v3;
    void Round()
    {
        v0 += v1, v1 = Rotate(v1, 13), v1 ^= v0, v0 = Rotate(v0, 32);
        v2 += v3, v3 = Rotate(v3, 16), v3 ^= v2;
        v0 += v3, v3 = Rotate(v3, 21), v3 ^= v0;
        v2 += v1, v1 = Rotate(v1, 17), v1 ^= v2, v2 = Rotate(v2, 32);
    }
    void Compress(U64 m)
    {
        v3 ^= m;
        Round();
        v0 ^= m;
    }
};
} // namespace

std::size_t ConfigNameHash::operator()(std::string_view name) const
{
    const SKey& key = Key();
    SState s{key.k0 ^ 0x736F6D6570736575ull, key.k1 ^ 0x646F72616E646F6Dull, key.k0 ^ 0x6C7967656E657261ull,
             key.k1 ^ 0x7465646279746573ull};
    const std::size_t size = name.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        U64 m = 0;
        for (int b = 7; b >= 0; --b)
            m = m << 8 | U64(static_cast<unsigned char>(name[i + std::size_t(b)]));
        s.Compress(m);
    }
    // The final word has the length's low byte on top and the 0 to 7 left-over bytes below: "abc"
    // gives 0x0300000000636261.
    U64 last = U64(size) << 56;
    for (std::size_t b = 0; i + b < size; ++b)
        last |= U64(static_cast<unsigned char>(name[i + b])) << (8 * b);
    s.Compress(last);
    s.v2 ^= 0xFF;
    s.Round();
    s.Round();
    s.Round();
    return std::size_t(s.v0 ^ s.v1 ^ s.v2 ^ s.v3);
}
