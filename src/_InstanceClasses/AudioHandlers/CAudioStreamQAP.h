#pragma once
// The streamer of codec 4, the formats only an audio plug-in decodes: opens a plug-in stream on
// the file's path and reads the slot's capture ring in blocks into the buffer. A plug-in stream
// has no loop points and no end: when the plug-in stops delivering, the file starts again.
// Main thread only; owned through Sx by its CAudioFile.

#include "_InstanceClasses/AudioHandlers/IAudioStreamer.h"
#include "_InstanceClasses/AudioHandlers/libqap.h"

#include <vector>

class CAudioStreamQAP final : public IAudioStreamer
{
public:
    // Ticks in a row a ring may stay empty after data before the stream counts as ended.
    static constexpr U32 EndAfterEmptyTicks = 3;

    CAudioStreamQAP() = default;
    // Closes the stream: no plug-in thread writes once its streamer is gone.
    ~CAudioStreamQAP() override;

    INT Load(checked_string name, CFileIO* file, Sx<CAudioBuffer> buffer, U32 loopStart, U32 loopEnd, U32 crossfade,
             BIT wholeFile, BIT playOnce) override;
    INT UnLoad() override;
    INT Buff(F64 seconds) override;
    void Transfer(Sx<CAudioBuffer> target) override;
    void TransferCursor(Sx<CAudioBuffer>, CAudioCursor*, F64) override {}
    void Convert(U32) override {}
    U32 GetRate() override { return rate_; }
    BIT IsWholeFile() override { return wholeFile_; }
    void Reset() override;
    BIT IsFinished() override { return false; }

    U32 GetSlot() const { return stream_.slot % 16; }

private:
    void Open_(const std::string& name);
    // 0 samples appended; 1 nothing to read now (the stream may have started again).
    INT ReadBlock_();

    qap_stream stream_;
    std::vector<F32> scratch_;
    U32 rate_ = 48000;
    BIT loaded_ = false;
    BIT wholeFile_ = false;
    Sx<CAudioBuffer> buffer_;
    BIT sawData_ = false;   // the plug-in has delivered since it (re)started
    U32 emptyTicks_ = 0;
};
