/*
 * Checks SHA-256 and AES-256-CBC against published vectors, against OpenSSL, and against
 * themselves across their different entry points. Hex and FromHex turn bytes into text and back,
 * so expected values stand as hex strings and a failure prints readably. The AES tests share one
 * key, one IV and one four-block message, and work in place on a copy.
 */
#include "Libs/7zCrypto/7zCrypto.h"
#include "Libs/7zCrypto/Sha256Kernels.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>
#include <random>
#include <string>

namespace
{
std::string Hex(const U08* bytes, std::size_t n)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Takes two digits per byte; an odd last digit is ignored.
std::vector<U08> FromHex(const std::string& hex)
{
    std::vector<U08> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(U08(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string Sha(const std::string& text)
{
    U08 digest[32];
    Sha256OfBuffer(digest, text.data(), text.size());
    return Hex(digest, 32);
}
} // namespace

TEST(Sha256, Fips180Vectors)
{
    struct Row { std::string message, digest; };
    // The lengths exercise the padding, which needs at least nine bytes. 56 bytes leave only eight
    // in the block, so a second one is needed; a million bytes are exactly 15625 blocks, so the
    // padding gets a block of its own.
    const Row rows[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message.substr(0, 20));
        EXPECT_EQ(Sha(row.message), row.digest);
    }
}

TEST(Sha256, StreamingInPiecesEqualsOneCallAndTheStateStartsOver)
{
    const std::string text(300, 'x');
    const std::string whole = Sha(text);
    Sha256State state;
    // The state is set up once for all rounds, so every round after the first relies on
    // Sha256Final having reset it.
    Sha256Init(state);
    // Splits run from 0 to 294. The first gives an empty first piece, and the others end inside a
    // block, so the second call has to continue a partly filled one.
    for (std::size_t split = 0; split <= text.size(); split += 7) {
        SCOPED_TRACE(split);
        Sha256Update(state, text.data(), split);
        Sha256Update(state, text.data() + split, text.size() - split);
        U08 digest[32];
        Sha256Final(state, digest);   // leaves the state initialised for the next message
        EXPECT_EQ(Hex(digest, 32), whole);
    }
}

TEST(Sha256, AgreesWithALibraryOnEveryLengthAroundTheBlockEdges)
{
    // A fixed seed gives the same data on every run, so a failing length can be repeated.
    std::mt19937 random(5);
    std::vector<U08> data(4096 + 130);
    for (U08& b : data)
        b = U08(random());
    // Every length below 200 is tried, which takes in the padding edges at 55 and 56, 119 and 120,
    // 183 and 184. After that, steps of 61 keep changing the remainder modulo 64.
    for (std::size_t length = 0; length < data.size(); length += (length < 200 ? 1 : 61)) {
        U08 ours[32], theirs[32];
        Sha256OfBuffer(ours, data.data(), length);
        SHA256(data.data(), length, theirs);
        ASSERT_EQ(Hex(ours, 32), Hex(theirs, 32)) << "length " << length;
    }
}

TEST(Sha256, BothBlockFunctionsAgree)
{
    // The digests above run on one of the two; machines without the SHA extensions run the other.
    if (!Sha256HasShaExtensions())
        GTEST_SKIP() << "no SHA extensions on this processor";
    std::mt19937 random(11);
    std::vector<U08> data(64 * 37);
    for (U08& b : data)
        b = U08(random());
    for (std::size_t blocks : {1, 2, 37}) {
        U32 portable[8], extended[8];
        // Both functions start from the same random state, not the standard initial one, so the
        // comparison covers the block step alone.
        for (int i = 0; i < 8; ++i)
            portable[i] = extended[i] = U32(random());
        Sha256BlocksPortable(portable, data.data(), blocks);
        Sha256BlocksShaNi(extended, data.data(), blocks);
        EXPECT_EQ(std::vector<U32>(portable, portable + 8), std::vector<U32>(extended, extended + 8)) << blocks;
    }
}

TEST(Sha256, VectorFormsAppendTheValueLeastSignificantByteFirst)
{
    U08 digest[32];
    Sha256OfVector(digest, {'a', 'b', 'c'}, 1);
    // The length is given because the text holds zero bytes: three letters and the eight bytes of
    // the number 1 make 11.
    EXPECT_EQ(Hex(digest, 32), Sha(std::string("abc\x01\0\0\0\0\0\0\0", 11)));
    Sha256OfVector(digest, {}, 0x0102030405060708ull);
    EXPECT_EQ(Hex(digest, 32), Sha("\x08\x07\x06\x05\x04\x03\x02\x01"));
    // This form appends no number, so an empty vector hashes like the empty message.
    Sha256OfBytes(digest, {});
    EXPECT_EQ(Hex(digest, 32), Sha(""));
}

namespace
{
const std::vector<U08> Key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::vector<U08> Iv = FromHex("000102030405060708090a0b0c0d0e0f");
const std::string Plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const std::string Cipher = "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                           "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";
} // namespace

TEST(Aes256Cbc, Sp80038aVectorsBothWays)
{
    std::vector<U08> data = FromHex(Plain);
    AesEncryptBuffer(data, Key.data(), Iv.data());
    EXPECT_EQ(Hex(data.data(), data.size()), Cipher);
    AesDecryptBuffer(data, Key.data(), Iv.data());
    EXPECT_EQ(Hex(data.data(), data.size()), Plain);

    // In CBC the first cipher block depends only on the key, the IV and the first plain block, so
    // 16 bytes encrypted alone must match the start of the long result.
    std::vector<U08> one = FromHex(Plain.substr(0, 32));
    AesEncryptBuffer(one.data(), one.size(), Key.data(), Iv.data());
    EXPECT_EQ(Hex(one.data(), 16), Cipher.substr(0, 32));
}

TEST(Aes256Cbc, TailIsCoveredByASecondOverlappingPass)
{
    std::vector<U08> data(20);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = U08(i * 13 + 1);
    const std::vector<U08> original = data;

    // With 20 bytes the first pass covers bytes 0 to 15 and the second, starting from the same IV,
    // the last 16, bytes 4 to 19. Bytes 4 to 15 are thus encrypted twice.
    std::vector<U08> expected = data;
    AesEncryptBuffer(expected.data(), 16, Key.data(), Iv.data());
    AesEncryptBuffer(expected.data() + 4, 16, Key.data(), Iv.data());

    AesEncryptBuffer(data, Key.data(), Iv.data());
    EXPECT_EQ(data, expected);
    // Decrypting has to undo the passes in reverse, the last 16 bytes first, because the second
    // pass ran over output of the first.
    AesDecryptBuffer(data, Key.data(), Iv.data());
    EXPECT_EQ(data, original);

    // Fewer than 16 bytes hold no whole block, and the buffer is left unchanged.
    std::vector<U08> shortBuffer(15, 0xAB);
    AesEncryptBuffer(shortBuffer, Key.data(), Iv.data());
    EXPECT_EQ(shortBuffer, std::vector<U08>(15, 0xAB));
}
