#pragma once
// Loading of the markup source files: a file is read from disk, or from the GUI archive when no
// file of that path exists, numbered in the file-name table and lexed; then its includes (the
// `<src="name"/>` tags, resolved against the GUI folder) load depth first. Splicing puts each
// included file's inner records right behind the src record that asked for it. The file-name
// table, the stores and the pending include list are program-wide; main thread only.

#include "RGUI/Lexer/CRavenGuiLexer1.h"

#include <string>
#include <vector>

// One include waiting to be spliced.
struct QtmlInclude
{
    U32 depth; // 1 for a file the root includes
    U32 src;   // tag-store index of the src record
    U32 first;
    U32 last;
};

// Includes nest at most this deep below the root file, and one load reads at most this many
// files: a file may include another twice, so 32 levels could otherwise ask for 2^32 reads.
constexpr U32 QtmlMaxIncludeDepth = 32;
constexpr U32 QtmlMaxFiles = 4096;

// Reads and lexes the file at `path` and loads its includes; depth 0 for the root file. On
// failure the run is {-1, -1} and one box has been shown.
QtmlFileRun LoadQtmlFile(const std::string& base, const std::string& path, U32 depth);

// Appends the path's file-name part to the file-name table; its index.
U32 AddQtmlFileName(const std::string& path);
// The name of a file index; empty for one that was never handed out.
std::string GetQtmlFileName(U32 file);

// Applies the pending include list, outer includes first, and empties it. Always false.
BIT SpliceQtmlIncludes();
const std::vector<QtmlInclude>& PendingQtmlIncludes();

// Empties the stores, the file-name table, the pending list and the tag trees with their path map. The program never does (its
// markup stays loaded until exit); tests and the fuzzer start each case from nothing.
void ResetQtmlMarkup();
