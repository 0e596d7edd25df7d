// libFuzzer target over the music and sound-effect group readers. The first byte picks the
// reader; the rest is a chunk stream with its length table, which the harness seals into a
// valid container body (information block before it, digest after it), so every input reaches
// the chunk walk. Every input must end in a group or the reader's own failure.

#include "Fwk/CErrorLog.h"
#include "Fwk/CFileIO.h"
#include "Fwk/Container.h"
#include "_FileTypeClasses/FileTypes/AudioGroupReader.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
CFileIO SealedBody(const U08* data, std::size_t size)
{
    CFileIO io;
    CanThrowScope scope;
    for (U32 i = 0; i < 4; ++i)
        io.WriteFixedString("NULL", InfoTextWidths[i]);
    (void)io.WriteRawBitmap(nullptr, InfoSmallIcon, InfoSmallIcon);
    (void)io.WriteRawBitmap(nullptr, InfoLargeIcon, InfoLargeIcon);
    io.AppendMemory(data, U32(size));
    io.FinishChunks();
    // As a reader opens a body: the length table is read from the image's end.
    io.ResetChunks();
    return io;
}

// A stream of chunks (id 0: the end of a list) with its length table, as a seed.
std::vector<U08> Stream(U08 kind, const std::vector<std::pair<U32, std::vector<U08>>>& items)
{
    CFileIO io;
    for (const auto& [id, payload] : items) {
        if (id == 0) {
            io.EndChunkList();
            continue;
        }
        io.BeginChunk(id);
        io.AppendBytes(payload);
    }
    io.FinishChunks();
    std::vector<U08> bytes = io.GetBuffer();
    bytes.resize(bytes.size() - 32);
    bytes.insert(bytes.begin(), kind);
    return bytes;
}

std::vector<U08> Dynamic(BIT music, U32 flags)
{
    std::vector<U08> out;
    if (music)
        out.insert(out.end(), {'d', 0});
    for (U32 v : {flags, 0u, 10u, 0u, 5u})
        out.insert(out.end(), {U08(v >> 24), U08(v >> 16), U08(v >> 8), U08(v)});
    if (flags & 1)
        out.resize(out.size() + 24, 7);
    else
        out.insert(out.end(), {'a', '.', 'w', 'a', 'v', 0});
    if (music && (flags & 8)) {
        out.insert(out.end(), {'e', 0, 0, 0, 0, 1});
        out.resize(out.size() + 24, 9);
        out.insert(out.end(), {'p', 0});
    }
    return out;
}

void WriteSeeds(const std::filesystem::path& corpus)
{
    const std::vector<U08> word = {0, 0, 0, 1};
    const std::vector<U08> header = {'t', 0, 'a', 0, 0, 0, 0, 2};
    for (U08 kind = 0; kind < 2; ++kind) {
        const BIT music = kind == 0;
        const std::vector<std::vector<U08>> seeds = {
            Stream(kind, {{1, word}, {}, {2, header}, {}, {3, Dynamic(music, 0)}, {}, {3, Dynamic(music, 9)}, {}, {}, {}}),
            Stream(kind, {{1, word}, {}, {9, {1}}, {}, {2, header}, {}, {3, Dynamic(music, 1)}, {}, {}, {}}),
            Stream(kind, {{5, {1, 2}}, {}, {2, header}, {}}),
        };
        for (std::size_t i = 0; i < seeds.size(); ++i)
            std::ofstream(corpus / ("seed" + std::to_string(kind) + std::to_string(i)), std::ios::binary)
                .write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
    }
}
} // namespace

// Fills an empty corpus folder (the last argument) with well-formed streams of both kinds.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // A damaged file's report goes neither to the log nor to a message box (which, without a
    // display, is printed): one for nearly every run would be most of the run's work.
    CErrorLog::SetModes(false, 0);
    const std::filesystem::path corpus = (*argv)[*argc - 1];
    if (std::filesystem::is_directory(corpus) && std::filesystem::is_empty(corpus))
        WriteSeeds(corpus);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const U08* data, std::size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    CFileIO io = SealedBody(data + 1, size - 1);
    DAudioGroup group;
    try {
        CanThrowScope scope;
        (void)io.CheckSHA256(0);
        io.SetReadPos(InfoBlockSize);
        (void)ReadAudioGroup(io, group, "folder/", data[0] & 1 ? AudioGroupKind::Sfx : AudioGroupKind::Music);
    } catch (exception&) {
        // The reader's own failure: the handler reports it; here it ends the input.
    }
    for (U32 t = 0; t < group.GetTrackCount(); ++t)
        for (U32 d = 0; d < group.GetTrack(t)->GetDynamicCount(); ++d)
            (void)group.GetTrack(t)->GetDynamic(d)->GetFile()->GetFileName();
    for (U32 index : group.GetPlaylist())
        if (index >= group.GetTrackCount())
            __builtin_trap();
    return 0;
}
