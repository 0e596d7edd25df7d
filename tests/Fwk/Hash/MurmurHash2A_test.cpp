/*
 * Checks the hash against fixed vectors, first in one call and then fed to CMurmurHash2A in
 * pieces. The incremental use is Begin with the seed, Add for each piece, then End, and the result
 * must not depend on where the data is cut. The 8, 16 and 24 bit forms are folds of the same
 * 32-bit hash.
 */
#include "Fwk/Hash/CMurmurHash2A.h"
#include "Fwk/Hash/MurmurHash2A.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Vector
{
    // Carries its own length, so the zero byte after Twin is hashed as the fifth.
    std::string data;
    U32 seed;
    U32 hash;
};

// Vectors computed by hand from the published algorithm; 0 to 5 bytes cover every tail length.
const Vector Vectors[] = {
    {"", 0, 0x00000000},
    {"", 0xbeab00da, 0x3691c094},
    {"a", 0, 0x0803888b},
    {"ab", 0, 0x618515af},
    {"abc", 0, 0x11589f67},
    {"abcd", 0, 0x5c193c47},
    {"abcde", 0, 0x3254454d},
    {"abcde", 0xbeab00da, 0x2e0c8405},
    {"The quick brown fox jumps over the lazy dog", 0, 0x53e1b5e5},
    {"The quick brown fox jumps over the lazy dog", 0xbeab00da, 0xf7545f24},
    {std::string("Twin", 5), 0xbeab00da, 0x7f8be00d},
};

S32 Length(const std::string& s) { return static_cast<S32>(s.size()); }

TEST(MurmurHash2A, OneShotVectors)
{
    for (const Vector& v : Vectors) {
        SCOPED_TRACE(v.data);
        EXPECT_EQ(MurmurHash2A(v.data.data(), Length(v.data), v.seed), v.hash);
        EXPECT_EQ(Hash8(v.data.data(), Length(v.data), v.seed), FoldHash8(v.hash));
        EXPECT_EQ(Hash16(v.data.data(), Length(v.data), v.seed), FoldHash16(v.hash));
        EXPECT_EQ(Hash24(v.data.data(), Length(v.data), v.seed), v.hash & 0xFFFFFF);
    }
    // A negative length hashes as no data.
    EXPECT_EQ(MurmurHash2A("abc", -3, 0), MurmurHash2A("", 0, 0));
}

TEST(MurmurHash2A, Folds)
{
    // 0x1234 ^ 0x5678 = 0x444C, and 0x44 ^ 0x4C = 0x08; the 24-bit fold just keeps the low bits.
    EXPECT_EQ(FoldHash16(0x12345678), 0x444Cu);
    EXPECT_EQ(FoldHash8(0x12345678), 0x08u);
    EXPECT_EQ(FoldHash24(0x12345678), 0x345678u);
}

TEST(MurmurHash2A, IncrementalEqualsOneShotForAnyPieces)
{
    for (const Vector& v : Vectors) {
        for (const S32 piece : {1, 3, 7, 64}) {
            SCOPED_TRACE(v.data + " in pieces of " + std::to_string(piece));
            CMurmurHash2A h;
            h.Begin(v.seed);
            for (S32 at = 0; at < Length(v.data); at += piece)
                h.Add(v.data.data() + at, std::min(piece, Length(v.data) - at));
            EXPECT_EQ(h.End(), v.hash);
        }
    }
    // Uneven pieces that leave the tail partly filled between calls.
    const std::string text = "The quick brown fox jumps over the lazy dog";
    CMurmurHash2A h;
    h.Begin(0);
    // Two bytes leave half of a 4-byte word waiting. The empty Add must not disturb it, and 9 more
    // make 11, which leaves 3 over.
    h.Add(text.data(), 2);
    h.Add(text.data() + 2, 0);
    h.Add(text.data() + 2, 9);
    h.Add(text.data() + 11, Length(text) - 11);
    EXPECT_EQ(h.End(), 0x53e1b5e5u);
}

} // namespace
