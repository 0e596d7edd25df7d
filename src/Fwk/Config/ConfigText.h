#pragma once
// Pieces of the configuration text format shared by the store's reader and writer: the
// tokeniser that turns a file's bytes into lines of tokens, the value-text forms and the
// escaping of written texts.

#include "Main/Types/QTypes.h"

#include <string>
#include <string_view>

namespace ConfigText {

// Marks of the token text. No file byte becomes either: control bytes other than TAB are
// dropped or turned into marks, and escaped line breaks and '=' come out as plain bytes.
constexpr char LineMark = 0x10;
constexpr char SeparatorMark = 0x11;

// Stage 1 of reading: the whole file into one token text (line and separator marks, escapes
// resolved, comments and edge blanks dropped).
std::string Tokenize(std::string_view bytes);

// The value-text forms a read value may carry besides its text.
BIT IsPlacementText(std::string_view text);
BIT IsHexListText(std::string_view text);
BIT IsDecimalValueText(std::string_view text);
// An optional sign and the digits up to the first other byte; saturates at the S32 range.
S32 DecimalValue(std::string_view text);

// A text as it goes into a file: TAB, LF and CR as \t, \n and \r; '=', '#' and '\' escaped.
void AppendEscaped(std::string& out, std::string_view text);

} // namespace ConfigText
