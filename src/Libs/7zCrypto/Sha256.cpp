// SHA-256 as FIPS 180-4 defines it: a portable block function, and the SHA extensions of
// x86-64 where the processor has them (picked once).

#include "Libs/7zCrypto/7zCrypto.h"
#include "Libs/7zCrypto/Sha256Kernels.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace
{
constexpr U32 RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr U32 InitialHash[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// n must lie between 1 and 31, because a shift by 32 is undefined.
constexpr U32 Rotr(U32 x, int n) { return (x >> n) | (x << (32 - n)); }

inline U32 LoadBE32(const U08* p)
{
    // Reading byte by byte gives the same word whatever the alignment of the data or the byte
    // order of the machine.
    return (U32(p[0]) << 24) | (U32(p[1]) << 16) | (U32(p[2]) << 8) | U32(p[3]);
}
} // namespace

void Sha256BlocksPortable(U32 h[8], const U08* data, std::size_t blocks)
{
    for (; blocks != 0; --blocks, data += 64) {
        U32 w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBE32(data + 4 * i);
        // The other 48 schedule words come from earlier ones, the nearest two places back, so they
        // are built in rising order. Sums wrap modulo 2^32, as the algorithm requires.
        for (int i = 16; i < 64; ++i) {
            const U32 s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const U32 s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // The eighth working word is called k because h is already the chaining array.
        U32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
        for (int i = 0; i < 64; ++i) {
            const U32 t1 = k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                           RoundConstants[i] + w[i];
            const U32 t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // Each word takes its neighbour's old value, so the moves run from the last word back
            // to the first. Moving d before e is computed, or a before b is set, would lose a
            // value still needed.
            k = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += k;
    }
}

#if defined(__x86_64__)
// The target attribute lets this one function use the extension instructions while the rest of the
// file is built for the plain processor.
__attribute__((target("sha,sse4.1"))) void Sha256BlocksShaNi(U32 h[8], const U08* data, std::size_t blocks)
{
    // Reverses the bytes within each 32-bit lane, since message words are stored most significant
    // byte first.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The instructions want {a,b,e,f} and {c,d,g,h}.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h));       // a b c d
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)); // e f g h
    // The letters in these notes name the lanes from the lowest upwards.
    tmp = _mm_shuffle_epi32(tmp, 0xB1);                                        // b a d c
    state1 = _mm_shuffle_epi32(state1, 0x1B);                                  // h g f e
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                          // f e b a
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);                               // h g d c

    for (; blocks != 0; --blocks, data += 64) {
        const __m128i save0 = state0, save1 = state1;
        // m[g % 4] holds w[4g..4g+3]. Each group's schedule work is spread over the groups
        // before it (msg1 as soon as its inputs exist, msg2 one group ahead), so it overlaps
        // the rounds instead of waiting for them; unrolled, the four stay in registers.
        __m128i m[4];
#pragma GCC unroll 16
        // Sixteen groups of four rounds make the 64 rounds of a block. The first four groups load
        // the message; later ones find their words already prepared in m.
        for (int g = 0; g < 16; ++g) {
            __m128i& cur = m[g & 3];
            if (g < 4)
                cur = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
            __m128i k = _mm_add_epi32(cur, _mm_loadu_si128(reinterpret_cast<const __m128i*>(RoundConstants + 4 * g)));
            // Two rounds turn the old {a,b,e,f} into the new {c,d,g,h}, so the result is written
            // over the other register. The second call below swaps the roles back, and the names
            // hold again after each group.
            state1 = _mm_sha256rnds2_epu32(state1, state0, k);
            // Finishes the words of group g + 1, so g from 3 to 14 yields groups 4 to 15. The
            // alignr picks the words seven places back: at g = 3, w[9..12] for w[16..19].
            if (g >= 3 && g < 15) {
                __m128i& next = m[(g + 1) & 3];
                next = _mm_add_epi32(next, _mm_alignr_epi8(cur, m[(g + 3) & 3], 4));
                next = _mm_sha256msg2_epu32(next, cur);
            }
            // The round instruction reads only the two low lanes, so the upper two sums are moved
            // down for the second pair of rounds.
            k = _mm_shuffle_epi32(k, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, k);
            if (g >= 1 && g < 13) {
                // Starts group g + 3 in the slot of group g - 1. It has to follow the step above,
                // which still reads that slot's unchanged words.
                __m128i& prev = m[(g + 3) & 3];
                prev = _mm_sha256msg1_epu32(prev, cur);
            }
        }
        state0 = _mm_add_epi32(state0, save0);
        state1 = _mm_add_epi32(state1, save1);
    }

    // Undoes the packing done at entry, so that h is stored in its usual order a to h.
    tmp = _mm_shuffle_epi32(state0, 0x1B);       // f e b a
    state1 = _mm_shuffle_epi32(state1, 0xB1);    // d c h g
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // a b c d
    state1 = _mm_alignr_epi8(state1, tmp, 8);    // e f g h
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), state1);
}
#endif

BIT Sha256HasShaExtensions()
{
#if defined(__x86_64__)
    // CPUID leaf 7 EBX bit 29: SHA extensions; leaf 1 ECX bit 19: SSE4.1.
    unsigned a, b, c, d;
    // The call returns 0 when the leaf is not supported, and the && then keeps the unset registers
    // from being read. The answer is stored before the next query overwrites them.
    const BIT sse41 = __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 19));
    const BIT sha = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29));
    return sse41 && sha;
#else
    return false;
#endif
}

namespace
{
using CompressFn = void (*)(U32*, const U08*, std::size_t);

CompressFn PickCompress()
{
#if defined(__x86_64__)
    if (Sha256HasShaExtensions())
        return Sha256BlocksShaNi;
#endif
    return Sha256BlocksPortable;
}

// Chosen on first use, so digests taken during static initialisation work too.
CompressFn Compress()
{
    static const CompressFn chosen = PickCompress();
    return chosen;
}
} // namespace

void Sha256Init(Sha256State& state)
{
    std::memcpy(state.h, InitialHash, sizeof InitialHash);
    state.count = 0;
    std::memset(state.block, 0, sizeof state.block);
}

void Sha256Update(Sha256State& state, const void* data, std::size_t length)
{
    // An empty vector may hand over a null pointer, which must not reach memcpy even for zero
    // bytes.
    if (length == 0)
        return;
    const U08* bytes = static_cast<const U08*>(data);
    // With 10 bytes held and 130 arriving, 54 complete the held block, 64 are folded straight from
    // the input and the last 12 are kept for later.
    std::size_t used = state.count % 64;
    state.count += length;
    if (used != 0) {
        const std::size_t take = std::min<std::size_t>(64 - used, length);
        std::memcpy(state.block + used, bytes, take);
        bytes += take;
        length -= take;
        used += take;
        if (used < 64)
            return;
        Compress()(state.h, state.block, 1);
    }
    const std::size_t blocks = length / 64;
    if (blocks != 0)
        Compress()(state.h, bytes, blocks);
    // The held block is empty at this point, so the rest goes to its start. Older bytes may remain
    // behind it; count tells how many are valid.
    std::memcpy(state.block, bytes + blocks * 64, length % 64);
}

void Sha256Final(Sha256State& state, U08 digest[Sha256DigestSize])
{
    // Taken before the padding goes through Sha256Update, which raises count as well.
    const U64 bits = state.count * 8;
    U08 pad[72] = {0x80};
    const std::size_t used = state.count % 64;
    // Pads to 56 bytes modulo 64, leaving room for the length. With 55 bytes held one byte of
    // padding is enough; with 56 it takes 64, which together with the length fills all 72 bytes of
    // pad.
    const std::size_t padLength = (used < 56 ? 56 : 120) - used;
    for (int i = 0; i < 8; ++i)
        pad[padLength + i] = U08(bits >> (56 - 8 * i));
    // The total is now a multiple of 64, so this call folds the last block and h is final.
    Sha256Update(state, pad, padLength + 8);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = U08(state.h[i] >> (24 - 8 * j));
    Sha256Init(state);
}

void Sha256OfBuffer(U08 digest[Sha256DigestSize], const void* data, std::size_t length)
{
    // The digest is cleared before the data is read, so the two must not overlap.
    std::memset(digest, 0, Sha256DigestSize);
    Sha256State state;
    Sha256Init(state);
    Sha256Update(state, data, length);
    Sha256Final(state, digest);
}

void Sha256OfVector(U08 digest[Sha256DigestSize], const std::vector<U08>& bytes, U64 value)
{
    U08 tail[8];
    // Written out byte by byte, so the digest does not depend on the machine: a value of 0x0102
    // adds 02, 01 and six zero bytes.
    for (int i = 0; i < 8; ++i)
        tail[i] = U08(value >> (8 * i));
    Sha256State state;
    Sha256Init(state);
    Sha256Update(state, bytes.data(), bytes.size());
    Sha256Update(state, tail, sizeof tail);
    Sha256Final(state, digest);
}

void Sha256OfBytes(U08 digest[Sha256DigestSize], const std::vector<U08>& bytes)
{
    Sha256OfBuffer(digest, bytes.data(), bytes.size());
}
