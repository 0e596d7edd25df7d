/*
 * Turns file bytes into marked token text in one forward pass, classifies value texts by their
 * characters, and escapes texts for writing. The six characters AppendEscaped escapes are those
 * Unescaped restores, so the two must change together. DecimalValue does no checking of its own
 * and simply stops at the first byte that is not a digit.
 */
#include "Fwk/Config/ConfigText.h"

#include <limits>

namespace ConfigText {

namespace {

BIT IsLineEnd(char c) { return c == '\r' || c == '\n'; }
BIT IsBlank(char c) { return c == ' ' || c == '\t'; }
BIT IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
BIT IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
BIT IsDigit(char c) { return c >= '0' && c <= '9'; }

// The byte an escape letter stands for, or 0 when the letter is not one.
char Unescaped(char letter)
{
    switch (letter) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case '#': return '#';
    case '=': return '=';
    case '\\': return '\\';
    default: return 0;
    }
}

} // namespace

std::string Tokenize(std::string_view bytes)
{
    std::string tokens;
    // No input byte yields more than one output byte, so this reservation is enough for the whole
    // pass.
    tokens.reserve(bytes.size());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    const auto skipWhile = [&](auto test) {
        while (i < size && test(bytes[i]))
            ++i;
    };
    // Swallows empty lines and the next line's indentation, so CR LF or several line breaks in a
    // row leave a single mark.
    const auto skipLineBreaksAndBlanks = [&] { skipWhile([](char c) { return IsLineEnd(c) || IsBlank(c); }); };
    const auto endLine = [&] {
        tokens += LineMark;
        skipLineBreaksAndBlanks();
    };
    const auto separator = [&] {
        tokens += SeparatorMark;
        // Together with the blank handling in the main loop this makes "a = 1" and "a=1" give the
        // same tokens.
        skipWhile(IsBlank);
    };

    while (i < size) {
        const char c = bytes[i];
        if (IsLineEnd(c)) {
            ++i;
            endLine();
        } else if (c == '#') {
            skipWhile([](char b) { return !IsLineEnd(b); });
            // The line break after a comment is skipped below without a mark, so the mark is set
            // here: "a=1#x", LF, "b=2" still gives two lines. A comment on a line of its own adds
            // no second mark.
            if (!tokens.empty() && tokens.back() != LineMark)
                tokens += LineMark;
            skipLineBreaksAndBlanks();
        } else if (IsBlank(c)) {
            // What follows decides the fate of a blank run: before '=' or a line end it is
            // dropped, inside a name or value it is kept. "a b = 1" has the key "a b".
            const std::size_t run = i;
            skipWhile(IsBlank);
            if (i < size && bytes[i] == '=') {
                ++i;
                separator();
            } else if (i < size && IsLineEnd(bytes[i])) {
                ++i;
                endLine();
            } else if (!tokens.empty()) {
                tokens.append(bytes.substr(run, i - run));
            }
        } else if (c == '=') {
            ++i;
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and be dropped as control bytes.
            separator();
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // An unknown escape, or a backslash as the last byte, falls through and stays as plain
            // text.
            ++i;
        } else if (c == '\\' && i + 1 < size && Unescaped(bytes[i + 1])) {
            tokens += Unescaped(bytes[i + 1]);
            i += 2;
        } else {
            tokens += c;
            ++i;
        }
    }
    return tokens;
}

BIT IsPlacementText(std::string_view text)
{
    // Lower-case hexadecimal digits fail here, although IsHexListText accepts them.
    if (text.size() != 17 || (text[16] != 'M' && text[16] != 'W'))
        return false;
    for (std::size_t i = 0; i < 16; ++i)
        if (!IsUpperHexDigit(text[i]))
            return false;
    return true;
}

BIT IsHexListText(std::string_view text)
{
    for (char c : text)
        if (!IsHexDigit(c))
            return false;
    return !text.empty();
}

BIT IsDecimalValueText(std::string_view text)
{
    // Eleven characters are just enough for "-2147483648". A leading 0 rules the text out, even
    // "0" alone.
    if (text.empty() || text.size() > 11 || text[0] == '0')
        return false;
    for (char c : text)
        if (!IsDigit(c) && c != '+' && c != '-')
            return false;
    return true;
}

S32 DecimalValue(std::string_view text)
{
    std::size_t i = 0;
    const BIT negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        ++i;
    // Eleven digits at most reach this point: 64 bits hold any of them.
    S64 value = 0;
    // One more than the S32 maximum, so that "-2147483648" comes out exact; a positive value is
    // lowered to 2147483647 at the end. Clamping after each digit also keeps the product far from
    // the 64-bit limit.
    constexpr S64 Limit = S64(std::numeric_limits<S32>::max()) + 1;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = std::min(value * 10 + (text[i] - '0'), Limit);
    if (negative)
        return static_cast<S32>(-value);
    return static_cast<S32>(std::min<S64>(value, std::numeric_limits<S32>::max()));
}

void AppendEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '=':
        case '#':
        case '\\':
            out += '\\';
            out += c;
            break;
        default: out += c; break;
        }
    }
}

} // namespace ConfigText
