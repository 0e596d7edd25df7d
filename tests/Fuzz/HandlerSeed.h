#pragma once
// The first byte of an input of the handler fuzz target, which the fixtures' seeds write too: the
// type id in the low seven bits, and bit 7 for a whole body (information block and chunks) rather
// than only the chunks behind a valid information block.

#include "Main/Types/QTypes.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

constexpr U08 HandlerSeedTypeMask = 0x7F;
constexpr U08 HandlerSeedWholeBody = 0x80;
// Every type id must be reachable from the first byte: a type past the mask would go unfuzzed.
static_assert(FileTypeCount <= U32(HandlerSeedTypeMask) + 1, "the first byte no longer reaches every file type");
