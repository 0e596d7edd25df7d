/*
 * Fills a DAudioGroup from nested chunk lists: one for the group, then for each track its own list
 * followed by those of its dynamics. A chunk header of 0 ends a list, and ChunksRemain decides
 * whether another follows. Fields inside a chunk carry no tags, so the reads must keep exactly
 * this order. Each track, dynamic and file object is attached to its owner before its chunks are
 * read, so the group already holds what was read if a later read throws.
 */
#include "_FileTypeClasses/FileTypes/AudioGroupReader.h"

namespace
{
constexpr U32 GroupHeaderChunk = 1;
constexpr U32 TrackHeaderChunk = 2;
constexpr U32 DynamicChunk = 3;
constexpr U32 LoadedSampleRate = 48000;

void ReadDynamic(CFileIO& io, DAudioDynamic& dynamic, DAudioFile& file, const std::string& folder, AudioGroupKind kind)
{
    const BIT music = kind == AudioGroupKind::Music;
    if (music)
        dynamic.SetName(io.ReadString());
    const U32 flags = U32(io.ReadUBE(4));
    // The group kind overrides these two bits of the file: music drops the whole bit, effects drop
    // the music bit.
    file.SetFlags(music ? (flags & ~AudioFileWhole) | AudioFileMusic : (flags & ~AudioFileMusic) | AudioFileWhole);
    file.SetFormat(U32(io.ReadUBE(4)));
    file.SetSampleRate(LoadedSampleRate);
    file.SetLoopStart(U32(io.ReadUBE(4)));
    file.SetLoopEnd(U32(io.ReadUBE(4)));
    file.SetLoopCrossfade(U32(io.ReadUBE(4)));
    // Zero, or a value with the top bit set (negative if read as signed), stands for no loop end.
    // It is replaced before the loop length is computed from it.
    if (file.GetLoopEnd() == 0 || (file.GetLoopEnd() & 0x80000000u) != 0)
        file.SetLoopEnd(AudioNoLoopEnd);
    const U32 loop = file.GetLoopEnd() - file.GetLoopStart();
    // A crossfade may not outlast the loop: start 1000, end 5000 and crossfade 6000 give 4000.
    if (file.GetLoopCrossfade() > loop)
        file.SetLoopCrossfade(loop);
    // The flag decides whether a LUCID or a name comes next in the stream; the field that is not
    // read is reset.
    if (file.GetFlags() & AudioFileEmbedded) {
        file.SetDataLucid(io.ReadLUCID());
        file.SetFileName("");
    } else {
        file.SetDataLucid(LUCID{});
        file.SetFileName(folder + io.ReadString().Value());
    }
    if (music && (file.GetFlags() & AudioFileOnDisk)) {
        file.SetExtension(io.ReadString());
        const U32 parts = U32(io.ReadUBE(4));
        // Each part holds at least a LUCID and a NUL: a count the chunk cannot hold is a read
        // failure before anything is allocated for it.
        (void)io.CheckReadable(parts, sizeof(LUCID) + 1);
        for (U32 i = 0; i < parts; ++i) {
            const LUCID id = io.ReadLUCID();
            file.AddPart(DAudioPart(id, io.ReadString()));
        }
    }
}

void ReadDynamics(CFileIO& io, DAudioTrack& track, const std::string& folder, AudioGroupKind kind)
{
    while (io.ChunksRemain()) {
        Sx<DAudioDynamic> dynamic(SITE_NEW DAudioDynamic());
        track.AddDynamic(dynamic);
        Sx<DAudioFile> file(SITE_NEW DAudioFile());
        dynamic->SetFile(file);
        while (const U32 id = io.ReadChunkHeader()) {
            if (id == DynamicChunk)
                ReadDynamic(io, *dynamic, *file, folder, kind);
            else
                (void)io.SkipChunk();
        }
    }
}
} // namespace

can_throw_t ReadAudioGroup(CFileIO& io, DAudioGroup& group, const std::string& folder, AudioGroupKind kind)
{
    BIT groupHeader = false;
    while (const U32 id = io.ReadChunkHeader()) {
        if (id == GroupHeaderChunk) {
            group.SetGroupWord(U32(io.ReadUBE(4)));
            groupHeader = true;
        } else {
            (void)io.SkipChunk();
        }
    }
    // Without a group header no track is read, and the call still returns normally.
    if (!groupHeader)
        return {};
    // One flag for the whole file: once any track has had a header, every later track reads
    // its dynamics, with or without a header of its own.
    BIT trackHeader = false;
    while (io.ChunksRemain()) {
        Sx<DAudioTrack> track(SITE_NEW DAudioTrack());
        group.AddTrack(track);
        while (const U32 id = io.ReadChunkHeader()) {
            if (id == TrackHeaderChunk) {
                track->SetName(io.ReadString());
                track->SetAuthor(io.ReadString());
                track->SetFlags(U32(io.ReadUBE(4)));
                // Relies on AddTrack above: this track must already be the group's last one.
                if (kind == AudioGroupKind::Music && (track->GetFlags() & AudioTrackInPlaylist))
                    group.AddLastTrackToPlaylist();
                trackHeader = true;
            } else {
                (void)io.SkipChunk();
            }
        }
        if (trackHeader)
            ReadDynamics(io, *track, folder, kind);
    }
    return {};
}
