#pragma once
// Writes game-file containers with CFileIO's own writes, as the engine's writers would (the
// engine itself refuses to save game files). Fixtures for the readers, the catalogue and the
// fuzzers are made here.

#include "Fwk/LUCID.h"
#include "Fwk/SStampRecord.h"
#include "Main/Types/QTypes.h"

#include <array>
#include <string>
#include <vector>

// One chunk: its id, its payload, and the items of the sub-list it heads (written after its
// payload and closed by an end marker). A chunk with children must say so through `headsList`,
// so that a chunk heading an empty sub-list can be written too.
struct SChunkSpec
{
    U32 id = 0;
    std::vector<U08> payload;
    std::vector<SChunkSpec> children;
    BIT headsList = false;
};

struct SContainerSpec
{
    U32 type = 0;
    LUCID id{};
    SStampRecord stamps{};   // a saved time of 0 becomes now when the header is written,
    BIT keepStamps = false;  // unless the stamps are to be written exactly as given
    std::string texts[4] = {"NULL", "NULL", "NULL", "NULL"};
    std::vector<U32> smallIcon;   // 16 x 16 pixels, or empty for none
    std::vector<U32> largeIcon;   // 32 x 32 pixels, or empty for none
    std::vector<SChunkSpec> chunks;
};

struct SBundleEntrySpec
{
    SContainerSpec body;
    BIT removed = false;
};

// The body alone: information block, chunk stream, length table, digest of the body.
std::vector<U08> WriteContainerBody(const SContainerSpec& spec);
// Header and body. The header's saved time is the current time, as the engine's writers set it.
std::vector<U08> WriteContainerFile(const SContainerSpec& spec);
// Header with the entry count, the entry table, then the bodies of the entries not removed
// (a removed entry keeps the size field of its former body).
std::vector<U08> WriteBundle(const LUCID& id, const SStampRecord& stamps,
                             const std::vector<SBundleEntrySpec>& entries);
