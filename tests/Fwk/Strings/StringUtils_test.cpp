/*
 * Checks the text helpers, mostly through tables of input and expected result: number formatting
 * and parsing, UTF-8 and UTF-16 conversion, ASCII case mapping, splitting, and the line
 * preparation behind ParseWordLines. The edge inputs matter most, since the parsers give a value
 * even for empty or partial text and the converters replace malformed input instead of failing.
 * The one test with shared state is the ring of temporary wide texts, where the order of calls
 * decides which slot is reused.
 */
#include "Fwk/StringUtils.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(StringUtils, IntToText)
{
    struct Case
    {
        S32 value, width;
        BIT pad;
        const char* text;
    };
    // The width counts digits without the sign and is a minimum, so 123 at width 2 stays whole;
    // without padding it has no effect. The smallest S32 is written as a subtraction because
    // 2147483648 does not fit an int.
    for (const Case& c : {Case{-5, 4, true, "-0005"}, Case{7, 2, true, "07"}, Case{123, 2, true, "123"},
                          Case{42, 10, false, "42"}, Case{0, 3, true, "000"}, Case{0, 0, false, "0"},
                          Case{-2147483647 - 1, 0, false, "-2147483648"}, Case{2147483647, 12, true, "002147483647"}})
        EXPECT_EQ(IntToText(c.value, c.width, c.pad), c.text) << c.value;
}

TEST(StringUtils, HexTexts)
{
    EXPECT_EQ(IntToHexText(0x1F, 4), "001F");
    // Here the width is exact: higher digits are cut off, and width 0 leaves nothing.
    EXPECT_EQ(IntToHexText(0x12345, 2), "45");
    EXPECT_EQ(IntToHexText(0x12345, 0), "");
    EXPECT_EQ(IntToHexText(0xFEDCBA9876543210, 16), "FEDCBA9876543210");

    struct Case
    {
        const char* text;
        U64 value;
    };
    // A leading $ and then a leading 0x are both skipped, and a prefix with no digits gives 0.
    for (const Case& c : {Case{"$0x1F", 31}, Case{"0x1F", 31}, Case{"$1F", 31}, Case{"$", 0}, Case{"", 0},
                          Case{"0xff", 255}, Case{"0x", 0}, Case{"abCD", 0xABCD}, Case{"$FFFFFFFFFFFFFFFF", ~0ull}})
        EXPECT_EQ(HexTextToU64(c.text), c.value) << c.text;
}

TEST(StringUtils, ValidityTests)
{
    struct Case
    {
        const char* text;
        BIT hex, integer, decimal;
    };
    // Hex text needs a $ or a lower-case 0x here, though HexTextToU64 also reads bare digits.
    // Empty text and a lone sign pass as numbers, so passing does not mean that there is a digit.
    for (const Case& c : {Case{"", false, true, true}, Case{"$", true, false, false}, Case{"0x", true, false, false},
                          Case{"0x1f", true, false, false}, Case{"0X1F", false, false, false},
                          Case{"$1G", false, false, false}, Case{"1F", false, false, false},
                          Case{"-", false, true, true}, Case{"+12", false, true, true}, Case{"12a", false, false, false},
                          Case{".", false, false, true}, Case{"1.", false, false, true}, Case{"-1.25", false, false, true},
                          Case{"1.2.3", false, false, false}, Case{"--1", false, false, false}})
    {
        EXPECT_EQ(IsHexText(c.text), c.hex) << c.text;
        EXPECT_EQ(IsIntegerText(c.text), c.integer) << c.text;
        EXPECT_EQ(IsDecimalText(c.text), c.decimal) << c.text;
    }
}

TEST(StringUtils, NumberConversions)
{
    EXPECT_EQ(TextToS64(""), 0);
    EXPECT_EQ(TextToS64("-"), 0);
    EXPECT_EQ(TextToS64("+17"), 17);
    EXPECT_EQ(TextToS64("-9223372036854775808"), INT64_MIN);
    // The digits add up modulo 2^64, and 2^64 - 1 read as signed is -1.
    EXPECT_EQ(TextToS64("18446744073709551615"), -1); // wraps

    EXPECT_EQ(TextToF64(""), 0.0);
    // -0.0 compares equal to 0.0, so only signbit shows that the minus was kept.
    EXPECT_TRUE(TextToF64("-") == 0.0 && std::signbit(TextToF64("-")));
    EXPECT_FALSE(std::signbit(TextToF64("+")));
    EXPECT_DOUBLE_EQ(TextToF64("1.5"), 1.5);
    // Dots after the first are skipped and their digits still count as decimals, although
    // IsDecimalText refuses such text.
    EXPECT_DOUBLE_EQ(TextToF64("12.3.4"), 12.34);
    EXPECT_DOUBLE_EQ(TextToF64("-.25"), -0.25);
}

TEST(StringUtils, ByteSizeText)
{
    EXPECT_EQ(ByteSizeText(0), "0 Bytes");
    EXPECT_EQ(ByteSizeText(1023), "1023 Bytes");
    // The division drops the remainder: 1536 / 1024 is 1.5 and prints as 1.
    EXPECT_EQ(ByteSizeText(1536), "1 KB");
    EXPECT_EQ(ByteSizeText(5ull << 20), "5 MB");
    EXPECT_EQ(ByteSizeText((3ull << 30) + 1), "3 GB");
    // 2^64 - 1 divided by 2^40 is 16777215 after rounding down.
    EXPECT_EQ(ByteSizeText(~0ull), "16777215 TB");
}

TEST(StringUtils, WideConversions)
{
    const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a, e-acute, euro, emoji
    const WideText wide = Utf8ToWide(mixed);
    // The emoji lies above 0xFFFF and so takes two units, the surrogate pair D83D DE00.
    EXPECT_EQ(wide, (WideText{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(WideToUtf8(wide), mixed);

    // Going to UTF-8 drops control characters, tab and line ends included, and stops at the first
    // zero unit.
    EXPECT_EQ(WideToUtf8(u"a\tb\r\n"), "ab");
    EXPECT_EQ(WideToUtf8(WideText(u"x\0y", 3)), "x");
    // The literal is split because a b directly after \xBD would be read as another hex digit.
    EXPECT_EQ(WideToUtf8(WideText{u'a', 0x7F, 0xD800, u'b'}), "a\xEF\xBF\xBD" "b"); // lone surrogate

    // Malformed UTF-8: stray continuation, truncated sequence, overlong form, encoded surrogate.
    EXPECT_EQ(Utf8ToWide("\x80z"), (WideText{0xFFFD, u'z'}));
    EXPECT_EQ(Utf8ToWide("\xE2\x82"), (WideText{0xFFFD}));
    // 0xC0 can never start a sequence, so each byte gets its own replacement, whereas the
    // truncated E2 82 above is replaced as one.
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), (WideText{0xFFFD, 0xFFFD}));
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), (WideText{0xFFFD, 0xFFFD, 0xFFFD}));
    EXPECT_EQ(Utf8ToWide(std::string("ab\0c", 4)), u"ab");

    EXPECT_EQ(CTextToWide(nullptr), u"");
    EXPECT_EQ(CTextToWide("hi"), u"hi");
}

TEST(StringUtils, WideRingKeepsTheLast111Texts)
{
    // The pointers are kept and compared only after the ring has gone round once, which shows that
    // no conversion overwrote an earlier one. The next conversion then falls on slots[0] again.
    std::vector<const char16_t*> slots;
    for (S32 i = 0; i < WideRingSize; ++i)
        slots.push_back(Utf8ToWideTemp(IntToText(i)));
    for (S32 i = 0; i < WideRingSize; ++i)
        EXPECT_EQ(std::u16string(slots[size_t(i)]), Utf8ToWide(IntToText(i)));

    // A null conversion empties the slot the next conversion takes, without advancing.
    EXPECT_EQ(CTextToWideTemp(nullptr), nullptr);
    EXPECT_EQ(std::u16string(slots[0]), u"");
    EXPECT_EQ(std::u16string(slots[1]), u"1");

    const char16_t* reused = CTextToWideTemp("next");
    // The null conversion did not advance the ring, so this text lands in the slot it emptied and
    // slots[1] is still intact.
    EXPECT_EQ(reused, slots[0]);
    EXPECT_EQ(std::u16string(reused), u"next");
    EXPECT_EQ(std::u16string(slots[1]), u"1");
}

TEST(StringUtils, CaseMappingIsAsciiOnly)
{
    EXPECT_EQ(ToUpper("abc-XYZ \xC3\xA9"), "ABC-XYZ \xC3\xA9");
    EXPECT_EQ(ToLower("ABC-xyz \xC3\x89"), "abc-xyz \xC3\x89");
}

TEST(StringUtils, Splitters)
{
    struct Case
    {
        TokenList (*split)(std::string_view, std::string_view);
        const char* text;
        const char* separators;
        TokenList tokens;
    };
    // SplitTextAny drops empty tokens. SplitKeepSeparators makes each separator a token and puts
    // an empty token first when the text starts with one, but adds none between neighbours or at
    // the end. SplitRuns joins neighbouring separators into one token and has no empty first
    // token.
    const Case cases[] = {
        {SplitTextAny, "a,,b,", ",", {"a", "b"}},
        {SplitTextAny, "", ",", {}},
        {SplitTextAny, ",,,", ",", {}},
        {SplitTextAny, " x\ty  z", " \t", {"x", "y", "z"}},
        {SplitKeepSeparators, "12+3*x", "+*", {"12", "+", "3", "*", "x"}},
        {SplitKeepSeparators, "+5", "+*", {"", "+", "5"}},
        {SplitKeepSeparators, "a**b", "+*", {"a", "*", "*", "b"}},
        {SplitKeepSeparators, "", "+", {}},
        {SplitKeepSeparators, "a+b", "", {"a+b"}},
        {SplitKeepSeparators, "*", "*", {"", "*"}},
        {SplitRuns, "a**b", "*", {"a", "**", "b"}},
        {SplitRuns, "**a", "*", {"**", "a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.split(c.text, c.separators), c.tokens) << c.text;
    EXPECT_EQ(SplitText("", ','), TokenList{});
    EXPECT_EQ(SplitText("a\n\nb", '\n'), (TokenList{"a", "b"}));
}

TEST(StringUtils, LinePreparation)
{
    EXPECT_EQ(StripLineComments("a//b\nc"), "a\nc");
    // Only the comment goes; the blank before it stays.
    EXPECT_EQ(StripLineComments("a/b // x"), "a/b ");
    EXPECT_EQ(StripLineComments("/"), "/");

    EXPECT_EQ(MaskQuotedBlanks("a \"b c\td\" e", '#', '%'), "a \"b#c%d\" e");
    // A quote still open at the line end is closed there, so the next line starts outside quotes
    // and its blank is not masked.
    EXPECT_EQ(MaskQuotedBlanks("x \"open line\nnext \"", '#', '%'), "x \"open#line\"\nnext \"");
}

TEST(StringUtils, ParseWordLines)
{
    const SWordLines parsed = ParseWordLines("key \"two words\" // note\n\n  \r\nlast\tline \"a\tb\"\n");
    ASSERT_EQ(parsed.lines.size(), 2u);
    EXPECT_EQ(parsed.lines[0].words, (TokenList{"key", "\"two words\""}));
    EXPECT_EQ(parsed.lines[0].line, 0u);
    // The blank line between counts: only empty lines vanish before the indices are given.
    EXPECT_EQ(parsed.lines[1].words, (TokenList{"last", "line", "\"a\tb\""}));
    // The empty second line is removed first, which leaves the blank line as index 1 and the last
    // line as 2.
    EXPECT_EQ(parsed.lines[1].line, 2u);
    EXPECT_TRUE(parsed.text.empty());
}
