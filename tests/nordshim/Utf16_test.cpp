/*
 * Runs a table of strings through the UTF-8 to UTF-16 conversion, takes the reversible rows back
 * again, and finally checks an unpaired surrogate in the other direction.
 */
#include "nordshim/Utf16.h"

#include <gtest/gtest.h>

namespace
{
TEST(Utf16, ConvertsBothWaysAndReplacesMalformedSequences)
{
    const struct
    {
        std::string utf8;
        std::u16string utf16;
        // False for malformed input: once bytes have become U+FFFD they cannot be recovered, so
        // such rows are checked forwards only.
        bool roundTrips;
    } rows[] = {
        {"", u"", true},
        {"plain/a.txt", u"plain/a.txt", true},
        {"n\xC3\xA4me \xE2\x82\xAC", u"n\u00E4me \u20AC", true},
        {"\xF0\x9F\x98\x80", u"\U0001F600", true},          // surrogate pair
        {"a\xC3", u"a\uFFFD", false},                        // cut sequence at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD", false},                // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},      // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false}, // above U+10FFFF
        {"\x80x", u"\uFFFDx", false},                        // stray continuation byte
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.utf8);
        EXPECT_EQ(nordshim::Utf8ToUtf16(row.utf8), row.utf16);
        if (row.roundTrips) {
            EXPECT_EQ(nordshim::Utf16ToUtf8(row.utf16), row.utf8);
        }
    }
    // A high surrogate without its low half becomes one U+FFFD, and the x after it survives.
    EXPECT_EQ(nordshim::Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}
} // namespace
