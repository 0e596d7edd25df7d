#pragma once
// Writes music (qms) and sound-effect (qss) group files through CFileIO's own chunk writes. Their
// chunk lists are lists of lists without heading chunks, so the builder writes the id stream
// itself: the group list, then one list per track holding one list per dynamic.

#include "Fwk/LUCID.h"
#include "Fwk/SStampRecord.h"
#include "Main/Types/QTypes.h"

#include <string>
#include <utility>
#include <vector>

namespace audiogroup
{
using Bytes = std::vector<U08>;

constexpr U32 MusicType = 5;
constexpr U32 SfxType = 6;

// One item of a group's chunk stream: a chunk, or with id 0 the end of a list.
struct GroupItem
{
    U32 id = 0;
    Bytes payload;
};

struct DynamicSpec
{
    std::string name = "layer";
    U32 flags = 0;   // bit 0: the data is a data file named by `data`, not the file `file`
    U32 format = 0;
    U32 loopStart = 0;
    U32 loopEnd = 0;
    U32 crossfade = 0;
    LUCID data{};
    std::string file = "a.wav";
    std::string extension;
    std::vector<std::pair<LUCID, std::string>> parts;
    BIT hasChunk = true;   // false: a dynamic list holding only an unknown chunk
};

struct TrackSpec
{
    BIT hasHeader = true;   // false: a track list holding only an unknown chunk
    std::string name = "track";
    std::string author = "author";
    U32 flags = 0;
    std::vector<DynamicSpec> dynamics;
};

struct GroupSpec
{
    U32 type = MusicType;
    BIT hasHeader = true;
    U32 word = 0;
    std::vector<TrackSpec> tracks;
};

void AppendText(Bytes& out, const std::string& text);
void AppendLucid(Bytes& out, const LUCID& id);
void AppendU32(Bytes& out, U32 v);

Bytes DynamicPayload(const DynamicSpec& d, BIT music);
// The id stream of a group: group list, then (with a group header) the track sequence.
std::vector<GroupItem> GroupItems(const GroupSpec& g);
// The group file of the items under the LUCID, its header stamped with the given record.
Bytes WriteGroupFile(U32 type, const LUCID& id, const std::vector<GroupItem>& items, const SStampRecord& stamps);
} // namespace audiogroup
