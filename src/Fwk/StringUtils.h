#pragma once
// Stateless text operations: number texts and their tests, UTF-8 and UTF-16 conversion with the
// ring of short-lived wide texts, ASCII case mapping and the splitters of line-oriented text.
// Texts are UTF-8 byte strings; wide texts are UTF-16. None of these validates its input: callers
// that need validation test a text with IsHexText, IsIntegerText or IsDecimalText first.

#include "Main/Types/QTypes.h"

#include <string>
#include <string_view>
#include <vector>

using WideText = std::u16string;
using TokenList = std::vector<std::string>;

// Number texts.
std::string IntToText(S32 value, S32 width = 0, BIT pad = false);
std::string IntToHexText(U64 value, S32 digits);
U64 HexTextToU64(std::string text);
S64 TextToS64(std::string_view text);
F64 TextToF64(std::string_view text);
BIT IsHexText(std::string_view text);
BIT IsIntegerText(std::string_view text);
BIT IsDecimalText(std::string_view text);
std::string ByteSizeText(U64 bytes);

// Text conversions. Invalid UTF-8 and unpaired surrogates become U+FFFD; a conversion ends at the
// first zero character.
std::string WideToUtf8(std::u16string_view wide); // also removes every control character
WideText Utf8ToWide(std::string_view text);
WideText CTextToWide(const char* text); // null gives the empty wide text

// Conversions into the ring of 111 wide texts: the pointer stays valid for the next 110
// conversions through either function, long enough for one platform call. Never keep it.
constexpr S32 WideRingSize = 111;
const char16_t* Utf8ToWideTemp(std::string_view text);
const char16_t* CTextToWideTemp(const char* text); // null gives null and advances nothing

// ASCII-only case mapping; bytes of 0x80 and above stay as they are.
std::string ToUpper(std::string text);
std::string ToLower(std::string text);

// Splitting and preparing texts.
TokenList SplitText(std::string_view text, char separator);
TokenList SplitTextAny(std::string_view text, std::string_view separators);
TokenList SplitKeepSeparators(std::string_view text, std::string_view separators);
TokenList SplitRuns(std::string_view text, std::string_view separators);
std::string StripLineComments(std::string_view text);
std::string MaskQuotedBlanks(std::string_view text, char spaceMark, char tabMark);

// One non-empty line of ParseWordLines: its words and its index among the non-empty lines.
struct SWordLine
{
    TokenList words;
    U32 line = 0;
};

struct SWordLines
{
    std::vector<SWordLine> lines;
    std::string text; // left empty
};

SWordLines ParseWordLines(std::string_view text);
