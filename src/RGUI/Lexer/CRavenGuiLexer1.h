#pragma once
// Lexer pass 1: the text of one markup file becomes tag records in the program-wide stores.
// Six steps run in order and the first failure ends the file's load: quoted texts are cut out
// (each leaves the marker 0x01), comments blanked, neighbouring quoted texts joined, escapes
// resolved, the text cut into line records and every tag parsed, then the file's envelope and
// the written form of its built-in tags checked. Errors show one "QTML Error!!" box. Main thread
// only, during GUI start-up.

#include "RGUI/Lexer/LQtmlTag.h"

#include <string>
#include <vector>

// The records of one loaded file: its first and last tag-store index, both -1 on failure.
struct QtmlFileRun
{
    U32 first = QtmlNone;
    U32 last = QtmlNone;
    BIT Failed() const { return first == QtmlNone && last == QtmlNone; }
};

// Shows a markup error in its box.
void ShowQtmlError(const std::string& text);

namespace CRavenGuiLexer1
{
// Steps 1 to 4 edit the text and the list in place and never fail; 5 and 6 return true on
// failure, when their box has been shown.
BIT ExtractQuotedTexts(std::string& text, QtmlQuotedTexts& quoted);
BIT StripComments(std::string& text, QtmlQuotedTexts& quoted);
BIT JoinQuotedTexts(std::string& text, QtmlQuotedTexts& quoted);
BIT UnescapeQuotedTexts(QtmlQuotedTexts& quoted);
BIT SplitLines(const std::string& text, std::vector<LQtmlLine>& lines, U32 file);
// Writes the run before its checks, whatever their outcome.
BIT BuildTags(const QtmlQuotedTexts& quoted, const std::vector<LQtmlLine>& lines, U32 file, QtmlFileRun& run);

// All six steps over one file's text; true on failure.
BIT RunPass1(std::string text, U32 file, QtmlFileRun& run);

// Loads every include of one file, depth first, into the pending include list; true on failure.
BIT IncludeFiles(const std::string& base, const QtmlFileRun& run, U32 depth);
} // namespace CRavenGuiLexer1
