/*
 * Checks the text Format builds from a format string and its arguments, above all where widths,
 * flags or size letters cut, pad or drop output. A table pairs one argument with one directive a
 * row, and the tests after it cover whole strings, extreme doubles, texts and missing arguments.
 * The last test draws random hexadecimal directives and compares Format with HexReference, so the
 * two must keep the same rules for width, precision and point.
 */
#include "Fwk/Format/Format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

struct Row
{
    const char* format;
    FormatArg arg;
    const char* expected;
};

// Four 32-bit words, highest first: the 1 stands in the second lowest word, so the 128-bit value
// is 2^32 = 4294967296, as the %uo row expects.
const U32 TwoToThe32[4] = {0, 0, 1, 0};

TEST(Format, ConversionTable)
{
    const F64 nan = std::numeric_limits<F64>::quiet_NaN();
    const F64 inf = std::numeric_limits<F64>::infinity();
    // A width keeps the lowest digits and, without a + flag, loses the sign: -1234567 under %5id
    // gives 34567. The size letter cuts the value first, so 255 reads as -1 under %ib. Commas
    // don't count towards the width: %,012id writes 12 digits and 3 commas. Fractions are cut, not
    // rounded, so 3.14159 under %5.3d gives 3.141.
    const Row rows[] = {
        {"%id", 0, " "},
        {"%id", 42, " 42"},
        {"%id", -42, "-42"},
        {"%+id", 42, "+42"},
        {"%-id", 42, " 42"},
        {"%5id", -1234567, "34567"},
        {"%0id", 1234567, "0001234567"},
        {"%_id", 1234567, "   1234567"},
        {"%_id", 0, "         0"},
        {"%,id", 1234567, "1,234,567"},
        {"%,012id", 1234, "000,000,001,234"},
        {"%_,12id", 1234, "          1,234"},
        {"%ib", 255, "-1"},
        {"%ub", 255, "255"},
        {"%,06ib", 100, "000100"},
        {"%,06ub", 100, "000,100"},
        {"%+ud", 7, "7"},
        {"%iq", std::numeric_limits<S64>::min(), "-9223372036854775808"},
        {"%uo", TwoToThe32, "4294967296"},
        {"%xd", 0xBEEF, "0000BEEF"},
        {"%xw", 0xABCDE, "BCDE"},
        {"%5xd", 0xABCD1234u, "D1234"},
        {"%4.4xd", 0xABCD1234u, "ABCD.1234"},
        {"%.8xd", 0xABCD1234u, ".ABCD1234"},
        {"%.9xd", 0xABCD1234u, "ABCD1234"},
        {"%9.xd", 0xABCD1234u, "ABCD1234."},
        {"%+xd", 0xABCD1234u, ""},
        {"%d", 3.14159, " 314"},
        {"%f", 123456.789, " 45678"},
        {"%5.3d", 3.14159, "3.141"},
        {"%.3d", 3.14159, ".141"},
        {"%5d", 3.14159, "3"},
        {"%5.d", 3.14159, "3."},
        {"%.0d", 3.14159, "3.14"},
        {"%5.3d", 0.5, ".500"},
        {"%05.3d", 0.5, "00000.500"},
        {"%,12.2d", 123456.789, "123,456.78"},
        {"%10.8d", 123456.789, "123456.78900000"},
        {"%.60d", 0.1, ".100000000000000005551115123125782702118158340454101562500000"},
        {"%d", -0.0, "-00"},
        {"%d", inf, "+INF"},
        {"%5d", -inf, "INF"},
        {"%+d", nan, "NaN"},
        {"%ixd", 5, " 5xd"},
        {"%++++id", 5, "+5"},
        {"%+++++id", 5, "id"},
        {"%5+id", 5, "id"},
        {"%5s", "any", ""},
        {"%p", "any", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(Format(row.format, row.arg), row.expected);
    }
}

// Without a fill flag, zero under a width has no digits: %3ud leaves nothing before the slash and
// %+9id leaves just the sign. A plain width is a limit, not a minimum, so 12 under %4iq takes two
// characters, while the 0 flag fills it up to 0012.
TEST(Format, DisplayFormsOfTheEngine)
{
    EXPECT_EQ(Format("%3ud/%3ud FPS", 0, 60), "/60 FPS");
    EXPECT_EQ(Format("%3ud/%3ud FPS", 1234, 60), "234/60 FPS");
    EXPECT_EQ(Format("Script %3id:", -5), "Script 5:");
    EXPECT_EQ(Format("%+9id", 0), "+");
    EXPECT_EQ(Format("%+9id", -123), "-123");
    EXPECT_EQ(Format("%08uq:%03uq", U64(123), U64(45)), "00000123:045");
    EXPECT_EQ(Format("#%04xd (Global Call)", 0x1AB), "#01AB (Global Call)");
    EXPECT_EQ(Format("%+10.8d", 3.14159), "+3.14158999");
    EXPECT_EQ(Format("%+10.8d", -0.5), "-.50000000");
    EXPECT_EQ(Format("0x%016xq", U64(0x0123456789ABCDEF)), "0x0123456789ABCDEF");
    EXPECT_EQ(Format("%4iq KB", S64(12)), "12 KB");
    EXPECT_EQ(Format("%04iq KB", S64(12)), "0012 KB");
}

TEST(Format, IntegerPartWrapsModulo128Bits)
{
    // The sum is exact in a double, its two bits being 52 places apart. 2^128 falls away and
    // leaves 2^76, which has 23 digits, so the _ flag adds 17 spaces to reach the width of 40.
    const F64 value = std::ldexp(1.0, 128) + std::ldexp(1.0, 76);
    EXPECT_EQ(Format("%_40.d", value), std::string(17, ' ') + "75557863725914323419136.");
}

TEST(Format, ExactDigitsOfTinyAndHugeDoubles)
{
    // The smallest subnormal: 2^-1074 has 323 zeros after the point before its first digit,
    // below the 124 fraction bits kept, so every digit is 0.
    EXPECT_EQ(Format("%.5d", std::bit_cast<F64>(U64(1))), ".00000");
    EXPECT_EQ(Format("%.100d", 0.0).size(), 101u);
    // 2^64 is cut to its lowest width digits.
    EXPECT_EQ(Format("%25.1d", std::ldexp(1.0, 64)), "18446744073709551616.0");
}

TEST(Format, TextsAndPercentSigns)
{
    const std::string object = "obj";
    EXPECT_EQ(Format("[%s|%S]", "abc", object), "[abc|obj]");
    EXPECT_EQ(Format("%s", static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(Format("%S|%S", &object, static_cast<const std::string*>(nullptr)), "obj|");
    EXPECT_EQ(Format("%S", checked_string("chk")), "chk");
    EXPECT_EQ(Format("100%%"), "100%");
    EXPECT_EQ(Format("a%zb"), "a%b");
    EXPECT_EQ(Format("end%"), "end%");
    // The format ends inside a directive.
    EXPECT_EQ(Format("x%5", 1), "x");
    // A flag after the width's leading 0 drops the directive; the zero after a flag does not.
    EXPECT_EQ(Format("%0,12id", 5), "12id");
    EXPECT_EQ(Format("%+012id", 5), "+000000000005");
}

TEST(Format, FormatBytesLoseTheirTopBit)
{
    // 0xC3 & 0x7F is 0x43, the letter C, while 0x80 becomes 0 and ends the format there. The
    // literal is split because b is a hex digit and would otherwise join the escape.
    EXPECT_EQ(Format("a\xC3" "b"), "aCb");
    EXPECT_EQ(Format("a\x80" "b"), "a");
    // Inserted texts are copied unchanged.
    EXPECT_EQ(Format("%s", "\xC3\xA9"), "\xC3\xA9");
}

TEST(Format, ArgumentsShiftPastDroppedSpecifications)
{
    // The dropped %5s takes no argument, so 7 is still there for %id.
    EXPECT_EQ(Format("%5s%id", 7), " 7");
    // Missing arguments read as zero or the empty text.
    EXPECT_EQ(Format("%id|%s|%d"), " || 00");
}

TEST(Format, ExtremeWidthsStayInsideTheWorkArea)
{
    const std::string filled = Format("%,04000000000id", -1);
    EXPECT_LE(filled.size(), 129u);
    EXPECT_EQ(filled.back(), '1');
    const std::string wrapped = Format("%4294967297id", 1234);   // width wraps to 1
    EXPECT_EQ(wrapped, "4");
    // The two numbers add up to 2^32 - 2 in 32 bits, which is cut to the 16 digits of a q value; a
    // precision above 16 leaves out the point.
    EXPECT_EQ(Format("%4294967295.4294967295xq", U64(1)), "0000000000000001");
}

} // namespace

namespace {

// The hexadecimal form as first written: one digit a step from shifts of the 128-bit value.
std::string HexReference(unsigned __int128 value, U32 bits, U32 hexDigits, BIT shortForm, BIT point,
                         U32 width, U32 precision)
{
    // Shifting a 128-bit value by 128 is undefined, so the full mask is made without a shift.
    const unsigned __int128 mask = bits == 128 ? ~(unsigned __int128)0 : ((unsigned __int128)1 << bits) - 1;
    value &= mask;
    U32 digits = hexDigits;
    if (!shortForm) {
        // A total of 0 asks for no digits at all, unlike the short form, which writes all of them.
        if (width + precision == 0)
            return "";
        digits = std::min(width + precision, hexDigits);
    }
    const BIT dot = !shortForm && point && precision <= digits;
    std::string out;
    for (U32 i = digits; i-- > 0;) {
        // The point comes before the last precision digits: for 4.4 and 0xABCD1234, i runs from 7
        // to 0 and the point is written at i = 3, giving ABCD.1234.
        if (dot && i + 1 == precision)
            out += '.';
        out += "0123456789ABCDEF"[static_cast<int>(value >> (4 * i)) & 15];
    }
    // i + 1 is at least 1 in the loop, so a precision of 0 gets its point here, after the last
    // digit.
    if (dot && precision == 0)
        out += '.';
    return out;
}

} // namespace

TEST(Format, HexFormsAgreeWithTheDigitByDigitForm)
{
    struct Size
    {
        const char* letter;
        U32 bits, hexDigits;
    };
    const Size sizes[] = {{"", 32, 8}, {"b", 8, 2}, {"c", 8, 2}, {"h", 8, 2}, {"w", 16, 4},
                          {"d", 32, 8}, {"q", 64, 16}, {"o", 128, 32}};
    std::mt19937_64 random(93);
    for (int run = 0; run < 20000; ++run) {
        const Size& size = sizes[random() % std::size(sizes)];
        U32 words[4];
        for (U32& w : words)
            w = U32(random());
        const FormatArg arg = size.bits == 128 ? FormatArg(words) : FormatArg(U64(random()));
        const U32 form = U32(random() % 4), width = U32(random() % 40), precision = U32(random() % 40);
        std::string spec = "%";
        if (form == 1)
            spec += std::to_string(width);
        else if (form == 2)
            spec += "." + std::to_string(precision);
        else if (form == 3)
            spec += std::to_string(width) + "." + std::to_string(precision);
        const std::string format = spec + "x" + size.letter;
        const BIT shortForm = form == 0, point = form >= 2;
        // Numbers that the directive does not contain are passed as 0, or the reference would
        // count digits Format was not asked for.
        const std::string expected =
            HexReference(arg.Integer(), size.bits, size.hexDigits, shortForm, point, form == 2 ? 0 : width,
                         point ? precision : 0);
        ASSERT_EQ(Format(format.c_str(), arg), expected) << format;
    }
}
