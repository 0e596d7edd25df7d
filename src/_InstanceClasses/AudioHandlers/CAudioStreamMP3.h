#pragma once
// The streamer of MP3 images, decoded by libmpg123 through reader callbacks over the image's
// read cursor; whatever sample encoding the decoder delivers is turned into floats. The library
// is initialised by the audio facade before any streamer exists. Main thread only; owned
// through Sx by its CAudioFile.

#include "_InstanceClasses/AudioHandlers/IAudioStreamer.h"
#include "_InstanceClasses/AudioHandlers/StreamState.h"

#include <vector>

struct mpg123_handle_struct;

// The decoder's block of `done` bytes as floats, by its sample encoding (libmpg123's codes);
// the number of floats, 0 for an encoding without a rule.
U32 Mp3BlockToFloats(const U08* in, size_t done, int encoding, float* out);

class CAudioStreamMP3 final : public IAudioStreamer
{
public:
    CAudioStreamMP3() = default;
    ~CAudioStreamMP3() override;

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
    void Close_();
    // Rate, channels and encoding from the decoder; false when it has none.
    BIT RefreshFormat_();
    INT Read_();

    std::vector<U08> bytes_;
    SStreamState s_;
    int encoding_ = 0;
    mpg123_handle_struct* handle_ = nullptr;
    BIT failureReported_ = false;
};
