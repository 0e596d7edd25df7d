#pragma once
// The streamer of Ogg Vorbis images, decoded in place by vorbisfile through a memory source of
// the streamer's own. Main thread only; owned through Sx by its CAudioFile.

#include "_InstanceClasses/AudioHandlers/IAudioStreamer.h"
#include "_InstanceClasses/AudioHandlers/StreamState.h"

#include <memory>

struct OggVorbis_File;
struct vorbis_info;

// The decoder's view of the image: an offset into the image's bytes, so it never holds an
// address outside them (an empty image has none at all).
struct OggMemorySource
{
    CFileIO* file = nullptr;
    U64 cursor = 0;
    U64 size = 0;
};

class CAudioStreamOGG final : public IAudioStreamer
{
public:
    CAudioStreamOGG();
    ~CAudioStreamOGG() override;

    INT Load(checked_string name, CFileIO* file, Sx<CAudioBuffer> buffer, U32 loopStart, U32 loopEnd, U32 crossfade,
             BIT wholeFile, BIT playOnce) override;
    INT UnLoad() override;
    INT Buff(F64 seconds) override;
    void Transfer(Sx<CAudioBuffer> target) override;
    void TransferCursor(Sx<CAudioBuffer> target, CAudioCursor* cursor, F64 seconds) override;
    void Convert(U32 rate) override;
    U32 GetRate() override { return s_.rate; }
    BIT IsWholeFile() override { return s_.wholeFile; }
    void Reset() override;
    BIT IsFinished() override { return s_.finished; }

private:
    void Open_();
    // Clears the decoder and opens it again at the image's start; the decoder's result.
    int Reopen_();
    void Release_();
    INT Decode_();

    SStreamState s_;
    OggMemorySource source_;
    std::unique_ptr<OggVorbis_File> decoder_;
    vorbis_info* info_ = nullptr;
};
