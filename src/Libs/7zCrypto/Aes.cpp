// AES-256 (FIPS 197) in CBC mode with the overlapping tail pass. The S-boxes and round tables
// are derived from the field arithmetic once, on first use of either direction.

#include "Libs/7zCrypto/7zCrypto.h"
#include "Libs/Nvwa/debug_new.h"

#include <cstring>
#include <memory>

namespace
{
constexpr int Rounds = 14;      // AES-256
// Sixty words: four for the key added before the first round and four for each of the 14 rounds.
constexpr int ScheduleWords = 4 * (Rounds + 1);

struct AesTables
{
    U08 sbox[256];
    U08 inverseSbox[256];
    U32 encrypt[4][256];   // SubBytes + MixColumns, one table per byte position
    U32 decrypt[4][256];   // InvSubBytes + InvMixColumns
};

// Doubling in GF(2^8): when the top bit is shifted out, the result is reduced by xor with 0x1B, so
// 0x57 gives 0xAE and 0x80 gives 0x1B.
constexpr U08 Times2(U08 x) { return U08((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// Shift-and-add product without carries: a is doubled for each bit of b and xored in where that
// bit is set. With a = 0x57 and b = 3 the product is 0x57 ^ 0xAE = 0xF9.
constexpr U08 Multiply(U08 a, U08 b)
{
    U08 product = 0;
    for (; b != 0; b >>= 1, a = Times2(a))
        if (b & 1)
            product ^= a;
    return product;
}

constexpr U32 Rotl8(U32 x) { return (x << 8) | (x >> 24); }

AesTables BuildTables()
{
    AesTables t{};
    for (int x = 0; x < 256; ++x) {
        // Multiplicative inverse in GF(2^8) (0 maps to 0), then the affine transform.
        U08 inverse = 0;
        // The inverse is found by trying each y. Zero has none, so x = 0 skips the search and
        // sbox[0] ends as 0x63.
        for (int y = 1; y < 256 && x != 0; ++y)
            if (Multiply(U08(x), U08(y)) == 1) {
                inverse = U08(y);
                break;
            }
        U08 s = inverse;
        // Xors in the inverse rotated left by 1 to 4 bits; the cast drops what the shift pushes
        // past eight bits. For x = 1 this gives 0x1F, and with 0x63 the entry 0x7C.
        for (int shift = 1; shift <= 4; ++shift)
            s ^= U08((inverse << shift) | (inverse >> (8 - shift)));
        s ^= 0x63;
        t.sbox[x] = s;
        t.inverseSbox[s] = U08(x);
    }
    // This needs a loop of its own: inverseSbox is filled in the order of the S-box values, so it
    // is complete only after the loop above has ended.
    for (int x = 0; x < 256; ++x) {
        const U08 s = t.sbox[x];
        const U32 e = (U32(Multiply(s, 2)) << 24) | (U32(s) << 16) | (U32(s) << 8) | Multiply(s, 3);
        const U08 v = t.inverseSbox[x];
        const U32 d = (U32(Multiply(v, 14)) << 24) | (U32(Multiply(v, 9)) << 16) |
                      (U32(Multiply(v, 13)) << 8) | Multiply(v, 11);
        // Row r of the column: the same word rotated right by 8 r bits.
        for (int r = 0; r < 4; ++r) {
            // Row 0 is kept apart because its rotation would shift a 32-bit word by 32, which is
            // undefined.
            t.encrypt[r][x] = r == 0 ? e : (e >> (8 * r)) | (e << (32 - 8 * r));
            t.decrypt[r][x] = r == 0 ? d : (d >> (8 * r)) | (d << (32 - 8 * r));
        }
    }
    return t;
}

const AesTables& Tables()
{
    static const AesTables tables = BuildTables();
    return tables;
}

struct AesContext
{
    U32 encryptKeys[ScheduleWords];
    U32 decryptKeys[ScheduleWords];
    // The block that the next one is chained with: the IV at first, then the last ciphertext
    // block. It carries over between calls, so a new pass must load the IV again.
    U08 chain[16];
    int rounds;
};

inline U32 LoadBE32(const U08* p)
{
    // Each byte is widened before the shift; as a plain int, a byte of 0x80 or more shifted by 24
    // would run into the sign bit.
    return (U32(p[0]) << 24) | (U32(p[1]) << 16) | (U32(p[2]) << 8) | U32(p[3]);
}

inline void StoreBE32(U08* p, U32 v)
{
    p[0] = U08(v >> 24);
    p[1] = U08(v >> 16);
    p[2] = U08(v >> 8);
    p[3] = U08(v);
}

U32 SubWord(const AesTables& t, U32 w)
{
    return (U32(t.sbox[w >> 24]) << 24) | (U32(t.sbox[(w >> 16) & 0xFF]) << 16) |
           (U32(t.sbox[(w >> 8) & 0xFF]) << 8) | t.sbox[w & 0xFF];
}

std::unique_ptr<AesContext> MakeContext(const U08 key[32], const U08 iv[16])
{
    const AesTables& t = Tables();
    std::unique_ptr<AesContext> ctx(SITE_NEW AesContext{});
    ctx->rounds = Rounds;
    std::memcpy(ctx->chain, iv, 16);
    U32* w = ctx->encryptKeys;
    for (int i = 0; i < 8; ++i)
        w[i] = LoadBE32(key + 4 * i);
    U08 rcon = 1;
    // Each word is the one eight places back xored with the word before it. That word is first
    // rotated, substituted and mixed with rcon at every multiple of eight, and only substituted
    // halfway between. Words 8 to 56 use seven rcon values, 1 to 0x40.
    for (int i = 8; i < ScheduleWords; ++i) {
        U32 temp = w[i - 1];
        if (i % 8 == 0) {
            temp = SubWord(t, Rotl8(temp)) ^ (U32(rcon) << 24);
            rcon = Times2(rcon);
        } else if (i % 8 == 4) {
            temp = SubWord(t, temp);
        }
        w[i] = w[i - 8] ^ temp;
    }
    // Equivalent inverse cipher: round keys in reverse, inner ones through InvMixColumns.
    for (int round = 0; round <= Rounds; ++round)
        for (int c = 0; c < 4; ++c) {
            U32 k = w[4 * (Rounds - round) + c];
            // The decrypt tables include the inverse S-box, so passing each byte through sbox
            // first cancels that part and leaves InvMixColumns alone. The first and last keys stay
            // plain, since they are not added between rounds that mix columns.
            if (round != 0 && round != Rounds)
                k = t.decrypt[0][t.sbox[k >> 24]] ^ t.decrypt[1][t.sbox[(k >> 16) & 0xFF]] ^
                    t.decrypt[2][t.sbox[(k >> 8) & 0xFF]] ^ t.decrypt[3][t.sbox[k & 0xFF]];
            ctx->decryptKeys[4 * round + c] = k;
        }
    return ctx;
}

void EncryptBlock(const AesContext& ctx, U08 block[16])
{
    const AesTables& t = Tables();
    const U32* k = ctx.encryptKeys;
    U32 s[4], n[4];
    for (int c = 0; c < 4; ++c)
        s[c] = LoadBE32(block + 4 * c) ^ k[c];
    for (int round = 1; round < ctx.rounds; ++round) {
        k += 4;
        // Row r of column c is taken from column c + r, which performs ShiftRows within the
        // lookup. The results go to n because each new column reads four old ones.
        for (int c = 0; c < 4; ++c)
            n[c] = t.encrypt[0][s[c] >> 24] ^ t.encrypt[1][(s[(c + 1) & 3] >> 16) & 0xFF] ^
                   t.encrypt[2][(s[(c + 2) & 3] >> 8) & 0xFF] ^ t.encrypt[3][s[(c + 3) & 3] & 0xFF] ^ k[c];
        std::memcpy(s, n, sizeof s);
    }
    k += 4;
    // The last round mixes no columns, so it uses the plain S-box instead of the round tables.
    for (int c = 0; c < 4; ++c)
        n[c] = ((U32(t.sbox[s[c] >> 24]) << 24) | (U32(t.sbox[(s[(c + 1) & 3] >> 16) & 0xFF]) << 16) |
                (U32(t.sbox[(s[(c + 2) & 3] >> 8) & 0xFF]) << 8) | t.sbox[s[(c + 3) & 3] & 0xFF]) ^ k[c];
    for (int c = 0; c < 4; ++c)
        StoreBE32(block + 4 * c, n[c]);
}

void DecryptBlock(const AesContext& ctx, U08 block[16])
{
    const AesTables& t = Tables();
    const U32* k = ctx.decryptKeys;
    U32 s[4], n[4];
    for (int c = 0; c < 4; ++c)
        s[c] = LoadBE32(block + 4 * c) ^ k[c];
    for (int round = 1; round < ctx.rounds; ++round) {
        k += 4;
        // The rows shift the other way here: row 1 comes from column c + 3, which is c - 1 modulo
        // 4.
        for (int c = 0; c < 4; ++c)
            n[c] = t.decrypt[0][s[c] >> 24] ^ t.decrypt[1][(s[(c + 3) & 3] >> 16) & 0xFF] ^
                   t.decrypt[2][(s[(c + 2) & 3] >> 8) & 0xFF] ^ t.decrypt[3][s[(c + 1) & 3] & 0xFF] ^ k[c];
        std::memcpy(s, n, sizeof s);
    }
    k += 4;
    for (int c = 0; c < 4; ++c)
        n[c] = ((U32(t.inverseSbox[s[c] >> 24]) << 24) | (U32(t.inverseSbox[(s[(c + 3) & 3] >> 16) & 0xFF]) << 16) |
                (U32(t.inverseSbox[(s[(c + 2) & 3] >> 8) & 0xFF]) << 8) | t.inverseSbox[s[(c + 1) & 3] & 0xFF]) ^
               k[c];
    for (int c = 0; c < 4; ++c)
        StoreBE32(block + 4 * c, n[c]);
}

void CbcEncrypt(AesContext& ctx, U08* data, std::size_t length)
{
    for (std::size_t at = 0; at + 16 <= length; at += 16) {
        for (int i = 0; i < 16; ++i)
            data[at + i] ^= ctx.chain[i];
        EncryptBlock(ctx, data + at);
        // The ciphertext just written is what the next block is xored with.
        std::memcpy(ctx.chain, data + at, 16);
    }
}

void CbcDecrypt(AesContext& ctx, U08* data, std::size_t length)
{
    for (std::size_t at = 0; at + 16 <= length; at += 16) {
        U08 cipher[16];
        // Decryption overwrites the block in place, so its ciphertext is kept here for chaining
        // the next one.
        std::memcpy(cipher, data + at, 16);
        DecryptBlock(ctx, data + at);
        for (int i = 0; i < 16; ++i)
            data[at + i] ^= ctx.chain[i];
        std::memcpy(ctx.chain, cipher, 16);
    }
}
} // namespace

void AesEncryptBuffer(void* data, std::size_t length, const U08 key[32], const U08 iv[16])
{
    if (length < 16)
        return;
    U08* bytes = static_cast<U08*>(data);
    // For a length of 20, whole is 16 and tail is 4: the first pass covers bytes 0 to 15 and the
    // second bytes 4 to 19.
    const std::size_t whole = length & ~std::size_t(15), tail = length % 16;
    auto ctx = MakeContext(key, iv);
    CbcEncrypt(*ctx, bytes, whole);
    if (tail != 0) {
        // The first pass left its last ciphertext block in chain; the second starts from the IV so
        // that it can be undone by itself.
        std::memcpy(ctx->chain, iv, 16);
        CbcEncrypt(*ctx, bytes + tail, whole);
    }
}

void AesDecryptBuffer(void* data, std::size_t length, const U08 key[32], const U08 iv[16])
{
    if (length < 16)
        return;
    U08* bytes = static_cast<U08*>(data);
    const std::size_t whole = length & ~std::size_t(15), tail = length % 16;
    auto ctx = MakeContext(key, iv);
    // The passes are undone in reverse order. With 20 bytes, decrypting 4 to 19 first brings back
    // the first-pass ciphertext in 4 to 15, which the pass over 0 to 15 then needs.
    if (tail != 0) {
        CbcDecrypt(*ctx, bytes + tail, whole);
        std::memcpy(ctx->chain, iv, 16);
    }
    CbcDecrypt(*ctx, bytes, whole);
}

void AesEncryptBuffer(std::vector<U08>& bytes, const U08 key[32], const U08 iv[16])
{
    AesEncryptBuffer(bytes.data(), bytes.size(), key, iv);
}

void AesDecryptBuffer(std::vector<U08>& bytes, const U08 key[32], const U08 iv[16])
{
    AesDecryptBuffer(bytes.data(), bytes.size(), key, iv);
}
