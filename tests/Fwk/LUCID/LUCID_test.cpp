/*
 * Checks the radix-64 text form and the 24-byte LUCID written with it. Six bits make one
 * character, highest bits first, so 192 bits give exactly 32 characters. The tests go both ways,
 * try texts that are too long or too short, and read the hex and time views, often on Counting,
 * whose bytes equal their own indices.
 */
#include "Fwk/LUCID.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
LUCID Counting()
{
    LUCID id;
    for (std::size_t i = 0; i < id.bytes.size(); ++i)
        id.bytes[i] = static_cast<U08>(i);
    return id;
}

LUCID FromText(std::string_view text)
{
    CanThrowScope scope;
    return LUCIDFromText(text);
}
} // namespace

TEST(Radix64, KnownVectorsBothWays)
{
    const std::vector<U08> counting = [] {
        std::vector<U08> v(24);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<U08>(i);
        return v;
    }();
    // abc is 0x616263, in groups of six bits 24, 22, 9 and 35, which are O, M, 9 and Z. 0xFF gives
    // 63, then its last two bits followed by four zeros, 48, hence _m.
    const struct
    {
        std::vector<U08> bytes;
        std::string text;
    } rows[] = {
        {{}, ""},
        {{'a', 'b', 'c'}, "OM9Z"},
        {{0xFF}, "_m"},
        {counting, "00420mG51WS82GeB30qE3n0H4XCK5HON"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(EncodeRadix64(row.bytes.data(), row.bytes.size()), row.text);
        EXPECT_EQ(DecodeRadix64(row.text), row.bytes);
    }
}

TEST(Radix64, LengthsAndForeignCharacters)
{
    for (std::size_t count = 0; count < 10; ++count) {
        std::vector<U08> bytes(count, 0xA5);
        const std::string text = EncodeRadix64(bytes.data(), bytes.size());
        // Rounds up to whole characters: 2 bytes are 16 bits and take 21 / 6 = 3. On the way back
        // 18 / 8 gives 2 again, as the spare bits are dropped.
        EXPECT_EQ(text.size(), (8 * count + 5) / 6);
        EXPECT_EQ(DecodeRadix64(text).size(), 6 * text.size() / 8);
    }
    // Characters outside the alphabet decode as index 0, exactly like '0'.
    EXPECT_EQ(DecodeRadix64("O*9Z"), DecodeRadix64("O09Z"));
    EXPECT_EQ(DecodeRadix64("\xFF\x80"), DecodeRadix64("00"));
}

TEST(LUCIDText, RoundTripsEveryValueThroughTheAlphabet)
{
    std::mt19937_64 random(7);
    for (int n = 0; n < 2000; ++n) {
        LUCID id;
        for (U08& b : id.bytes)
            b = static_cast<U08>(random());
        const std::string text = LUCIDToText(id);
        ASSERT_EQ(text.size(), 32u);
        ASSERT_EQ(text.find_first_not_of(Radix64Alphabet), std::string::npos);
        ASSERT_EQ(FromText(text), id);
    }
    LUCID ones;
    ones.bytes.fill(0xFF);
    // Each group of six bits is 63, the last character of the alphabet.
    EXPECT_EQ(LUCIDToText(ones), std::string(32, '_'));
}

TEST(LUCIDText, LongTextUsesItsFirst32Characters)
{
    const std::string text = LUCIDToText(Counting());
    EXPECT_EQ(FromText(text + "ZZZZZZZZ"), Counting());
    CanThrowScope scope;
    EXPECT_EQ(LUCID(LUCIDFromText(text.c_str())), Counting());
}

TEST(LUCIDText, ShortTextIsRefused)
{
    const std::string text = LUCIDToText(Counting());
    // 31 characters carry 186 bits, six short of the 192 needed.
    for (std::string_view shorter : {std::string_view(), std::string_view(text).substr(0, 31)}) {
        try {
            CanThrowScope scope;
            (void)LUCIDFromText(shorter);
            // Reached only if the call did not throw.
            ADD_FAILURE() << "accepted " << shorter;
        } catch (exception& e) {
            EXPECT_NE(e.message.find("LUCID"), std::string::npos);
        }
    }
    try {
        CanThrowScope scope;
        (void)LUCIDFromText(static_cast<const char*>(nullptr));
        ADD_FAILURE();
    } catch (exception&) {
    }
}

TEST(LUCIDFields, HexAndTime)
{
    EXPECT_EQ(LUCIDToHex(Counting()), "000102030405060708090A0B0C0D0E0F1011121314151617");
    LUCID id = Counting();
    id.bytes[0] = 0xFE;
    // The first five bytes form the time, highest first.
    EXPECT_EQ(LUCIDTime(id), 0xFE01020304ull);
    EXPECT_LT(Counting(), id);
}
