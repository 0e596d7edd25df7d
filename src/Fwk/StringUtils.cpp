/*
 * Converts between numbers, UTF-8, UTF-16 and tokens. Digits and letter case are compared against
 * ASCII ranges directly, so those results do not depend on the locale. The number parsers give
 * every character some value, while the Is... tests tell whether a text has the expected form.
 * ParseWordLines chains the text steps, each relying on the one before it. The ring of wide texts
 * and its counter are the only state kept between calls.
 */
#include "Fwk/StringUtils.h"

#include "Platform/PlatUtf8.h"

#include <algorithm>
#include <array>

namespace
{
constexpr std::string_view HexDigits = "0123456789ABCDEF";
static_assert(HexDigits.size() == 16);

// Constant-initialised, so a conversion made while other globals are still being constructed finds
// a usable ring.
constinit std::array<WideText, WideRingSize> WideRing{};
constinit S32 WideRingNext = 0;

constexpr BIT IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr BIT IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

constexpr U32 HexValue(char c)
{
    if (IsDigit(c))
        return U32(c - '0');
    if (c >= 'a' && c <= 'f')
        return U32(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return U32(c - 'A' + 10);
    // Any other character counts as a zero digit, so HexTextToU64 reads "1G2" as 0x102.
    return 0;
}

constexpr char16_t Replacement = 0xFFFD;

// The first byte holds the length mark and the top bits, each later byte six more bits: U+20AC
// takes the three-byte branch and gives E2 82 AC. Surrogates are not checked for, so the caller
// replaces them first.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Stores `wide` in the next ring slot and returns its characters.
const char16_t* ToRing(WideText wide)
{
    // The counter can rest at 111 after a store and is wrapped at its next use, so slot 110 is
    // followed by slot 0, whose old text is replaced.
    const S32 slot = WideRingNext % WideRingSize;
    WideRing[slot] = std::move(wide);
    WideRingNext = slot + 1;
    return WideRing[slot].c_str();
}

// Splits at the boundaries the predicate names, given the class of the previous and the current
// character; every token, empty ones included, up to the last is kept.
template <class NewToken>
TokenList SplitByClass(std::string_view text, std::string_view separators, NewToken newToken)
{
    TokenList tokens;
    if (text.empty())
        return tokens;
    auto isSeparator = [&](char c) { return separators.find(c) != std::string_view::npos; };
    std::string current;
    // The first character is compared with itself. For SplitRuns that is never a boundary; for
    // SplitKeepSeparators a leading separator is one, before any character was collected.
    BIT previous = isSeparator(text.front());
    for (char c : text) {
        const BIT now = isSeparator(c);
        if (newToken(previous, now)) {
            tokens.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it must be emptied before the next
            // token grows in it.
            current.clear();
        }
        current += c;
        previous = now;
    }
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}
} // namespace

std::string IntToText(S32 value, S32 width, BIT pad)
{
    // Negated as unsigned because the lowest value, -2147483648, has no positive counterpart in
    // S32.
    U32 magnitude = value < 0 ? 0u - U32(value) : U32(value);
    std::string text;
    // Digits come out lowest first and are reversed at the end. The body runs once even for zero,
    // which gives "0".
    do {
        text += char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // The width counts digits without the sign: -5 padded to 3 gives "-005". Without pad the width
    // has no effect.
    if (pad && S64(text.size()) < width)
        text.append(size_t(width) - text.size(), '0');
    if (value < 0)
        text += '-';
    std::reverse(text.begin(), text.end());
    return text;
}

std::string IntToHexText(U64 value, S32 digits)
{
    std::string text;
    if (digits <= 0)
        return text;
    text.reserve(size_t(digits));
    // Positions past the sixteenth are written as '0', since shifting a 64-bit value by 64 or more
    // is undefined. Digits that do not fit are dropped from the top: 0x1234 in 2 digits gives
    // "34".
    for (S32 i = digits - 1; i >= 0; --i)
        text += i < 16 ? HexDigits[(value >> (4 * i)) & 0xF] : '0';
    return text;
}

U64 HexTextToU64(std::string text)
{
    std::string_view rest = text;
    if (rest.starts_with('$'))
        rest.remove_prefix(1);
    if (rest.starts_with("0x"))
        rest.remove_prefix(2);
    // Beyond 16 digits the earlier ones are shifted out and the lowest 64 bits remain.
    U64 value = 0;
    for (char c : rest)
        value = (value << 4) | HexValue(c);
    return value;
}

S64 TextToS64(std::string_view text)
{
    if (text.empty())
        return 0;
    const BIT negative = text.front() == '-';
    if (negative || text.front() == '+')
        text.remove_prefix(1);
    U64 value = 0; // wraps on overflow
    // A character below '0' adds a negative amount by wrapping: "1.5" goes 1, then 10 - 2 = 8,
    // then 85.
    for (char c : text)
        value = value * 10 + U64(S64(c - '0'));
    return S64(negative ? 0 - value : value);
}

F64 TextToF64(std::string_view text)
{
    if (text.empty())
        return 0.0;
    const BIT negative = text.front() == '-';
    if (negative || text.front() == '+')
        text.remove_prefix(1);
    // All digits gather in one number and the divisor grows for those after the point, so "12.34"
    // becomes 1234 / 100 with a single division.
    F64 value = 0.0, divisor = 1.0;
    BIT afterPoint = false;
    for (char c : text) {
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        value = value * 10.0 + F64(c - '0');
        if (afterPoint)
            divisor *= 10.0;
    }
    const F64 result = value / divisor;
    return negative ? -result : result;
}

BIT IsHexText(std::string_view text)
{
    if (text.starts_with('$'))
        text.remove_prefix(1);
    else if (text.starts_with("0x"))
        text.remove_prefix(2);
    else
        return false;
    // A prefix with no digits passes, because all_of holds for an empty range; HexTextToU64 reads
    // it as 0.
    return std::all_of(text.begin(), text.end(), IsHexDigit);
}

BIT IsIntegerText(std::string_view text)
{
    if (text.starts_with('-') || text.starts_with('+'))
        text.remove_prefix(1);
    // The empty text and a lone sign pass too, and TextToS64 gives 0 for both. The size of the
    // number is not tested.
    return std::all_of(text.begin(), text.end(), IsDigit);
}

BIT IsDecimalText(std::string_view text)
{
    if (text.starts_with('-') || text.starts_with('+'))
        text.remove_prefix(1);
    S32 points = 0;
    for (char c : text) {
        // Only the first point is skipped; a second raises the count to 2 and fails the digit
        // test.
        if (c == '.' && ++points == 1)
            continue;
        if (!IsDigit(c))
            return false;
    }
    return true;
}

std::string ByteSizeText(U64 bytes)
{
    struct Unit
    {
        S32 shift;
        const char* suffix;
    };
    // Largest unit first, so the first match is the one to use. The quotient is cut, not rounded:
    // 1536 bytes give "1 KB".
    static constexpr Unit Units[] = {{40, " TB"}, {30, " GB"}, {20, " MB"}, {10, " KB"}};
    for (const Unit& unit : Units)
        if (bytes >= (U64(1) << unit.shift))
            return IntToText(S32(bytes >> unit.shift)) + unit.suffix;
    return IntToText(S32(bytes)) + " Bytes";
}

std::string WideToUtf8(std::u16string_view wide)
{
    std::string text;
    text.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t cp = wide[i];
        if (cp == 0)
            break;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = U+1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = Replacement;
        }
        if (cp < 0x20 || cp == 0x7F)
            continue; // control characters, line breaks and tabs included
        AppendUtf8(text, cp);
    }
    return text;
}

WideText Utf8ToWide(std::string_view text)
{
    WideText wide;
    wide.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        // The position moves only inside this call, so the loop's progress depends on it.
        const char32_t cp = PlatDecodeUtf8(text, pos);
        if (cp == 0)
            break;
        if (cp >= 0x10000) {
            wide += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            wide += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            wide += char16_t(cp);
        }
    }
    return wide;
}

WideText CTextToWide(const char* text) { return text ? Utf8ToWide(text) : WideText(); }

const char16_t* Utf8ToWideTemp(std::string_view text) { return ToRing(Utf8ToWide(text)); }

const char16_t* CTextToWideTemp(const char* text)
{
    if (!text) {
        // The slot the next conversion would use is emptied; the counter stays.
        WideRingNext %= WideRingSize;
        WideRing[WideRingNext].clear();
        return nullptr;
    }
    return ToRing(CTextToWide(text));
}

std::string ToUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

std::string ToLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

TokenList SplitText(std::string_view text, char separator)
{
    return SplitTextAny(text, std::string_view(&separator, 1));
}

TokenList SplitTextAny(std::string_view text, std::string_view separators)
{
    TokenList tokens;
    size_t start = 0;
    // A missing separator is taken as the end of the text, and the next start then lies past it,
    // which ends the loop. Empty pieces are dropped: "a,,b" gives "a" and "b".
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start)
            tokens.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

TokenList SplitKeepSeparators(std::string_view text, std::string_view separators)
{
    // A token ends at every change of class and between two separators, so each separator is a
    // token of its own; a leading separator yields an empty first token.
    return SplitByClass(text, separators,
                        [](BIT previous, BIT now) { return previous != now || (previous && now); });
}

// Neighbouring separators stay together: "a, b" split by comma and blank gives "a", ", " and "b".
// Joined again, the tokens restore the text.
TokenList SplitRuns(std::string_view text, std::string_view separators)
{
    return SplitByClass(text, separators, [](BIT previous, BIT now) { return previous != now; });
}

std::string StripLineComments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // Moves to the line break, which is then copied, so removing a comment never joins two
            // lines.
            i = text.find('\n', i);
            if (i == std::string_view::npos)
                break;
        }
        out += text[i];
    }
    return out;
}

std::string MaskQuotedBlanks(std::string_view text, char spaceMark, char tabMark)
{
    std::string out;
    out.reserve(text.size() + 1);
    BIT quoted = false;
    for (char c : text) {
        if (!quoted) {
            quoted = c == '"';
            out += c;
        } else if (c == '"') {
            quoted = false;
            out += c;
        } else if (c == ' ') {
            out += spaceMark;
        } else if (c == '\t') {
            out += tabMark;
        } else if (c == '\n') {
            // A quote left open ends with its line: the closing quote is supplied and the next
            // line starts unquoted.
            quoted = false;
            out += "\"\n";
        } else {
            out += c;
        }
    }
    return out;
}

SWordLines ParseWordLines(std::string_view text)
{
    constexpr char SpaceMark = 0x01, TabMark = 0x02;
    SWordLines result;
    // Comments are removed before masking, so a quote inside one cannot open a group. Masking
    // precedes both splits, so quoted blanks do not separate words.
    const TokenList lines = SplitText(MaskQuotedBlanks(StripLineComments(text), SpaceMark, TabMark), '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
        TokenList words = SplitTextAny(lines[i], " \r\n\t");
        // A line of blanks gives no words but still uses an index: "a", " " and "b" on three lines
        // yield indices 0 and 2.
        if (words.empty())
            continue;
        // Turns the marks back into blanks and tabs; the quotes themselves stay in the words.
        for (std::string& word : words)
            for (char& c : word)
                c = c == SpaceMark ? ' ' : c == TabMark ? '\t' : c;
        result.lines.push_back({std::move(words), U32(i)});
    }
    return result;
}
