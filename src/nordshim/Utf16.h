/*
 * Converts text both ways by decoding each character to a code point and re-encoding it. Neither
 * function keeps state or reports failure: bad input still gives a string, so a round trip
 * restores only well-formed text.
 */
#pragma once
// The shim's UTF-8 and UTF-16 conversions. Malformed sequences and unpaired surrogates become
// U+FFFD.

#include <string>
#include <string_view>

namespace nordshim
{
inline std::u16string Utf8ToUtf16(std::string_view text)
{
    // Lowest code point allowed for each count of continuation bytes; anything below is an
    // overlong form, so C0 80 (code 0, below 0x80) is rejected.
    constexpr char32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        // Stops the loop below from reading past the end, and keeps an extra of -1 from indexing
        // Smallest.
        bool valid = extra >= 0 && size_t(extra) < text.size() - i;
        char32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (valid && (code < Smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out += u'\uFFFD';
            // Only the lead is skipped, so decoding resumes at the very next byte: a truncated E2
            // 82 gives two U+FFFD.
            i += 1;
            continue;
        }
        i += size_t(extra) + 1;
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
    }
    return out;
}

inline std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    // Only a starting size: one unit can need three bytes.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Takes the three-byte branch below, giving EF BF BD.
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}
} // namespace nordshim
