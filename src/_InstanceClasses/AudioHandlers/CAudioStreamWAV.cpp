/*
 * Feeds a CAudioBuffer with frames from the WAV reader by handing the shared stream templates the
 * few steps that belong to this format. Load opens the reader through Open_, each Buff then runs
 * Decode_ until enough audio is held, and UnLoad closes the reader. They all work on s_, and its
 * loaded flag decides whether Buff and UnLoad do anything.
 */
#include "_InstanceClasses/AudioHandlers/CAudioStreamWAV.h"

namespace
{
constexpr SStreamTexts Texts = {
    "virtual INT CAudioStreamWAV::Load(checked_string, CFileIO*, Sx<CAudioBuffer>, U32, U32, U32, BIT, BIT)",
    "virtual INT CAudioStreamWAV::UnLoad()",
    "virtual INT CAudioStreamWAV::Buff(F64)",
};
} // namespace

// Unloading a streamer that is already unloaded returns 0 at once, so this also suits one that
// never loaded.
CAudioStreamWAV::~CAudioStreamWAV() { (void)CAudioStreamWAV::UnLoad(); }

INT CAudioStreamWAV::Load(checked_string name, CFileIO* file, Sx<CAudioBuffer> buffer, U32 loopStart, U32 loopEnd,
                          U32 crossfade, BIT wholeFile, BIT playOnce)
{
    return LoadStream(
        s_, Texts, name, file, buffer, loopStart, loopEnd, crossfade, wholeFile, playOnce, [this] { Open_(); },
        [] {});
}

void CAudioStreamWAV::Open_()
{
    reader_.file = s_.file;
    if (s_.file == nullptr || wav_open(reader_) != 0)
        throw exception("wav_open failure");
    // The format must be copied before SetUpStreamBuffer, which passes s_.rate to the buffer.
    s_.channels = reader_.channels;
    s_.bitsPerSample = reader_.bitsPerSample;
    s_.rate = reader_.rate;
    SetUpStreamBuffer(s_);
}

INT CAudioStreamWAV::Decode_()
{
    S32 frames = S32(StreamStepFrames);
    if (wav_read(reader_, s_.scratch, frames) != 0)
        throw exception("wav_read failure");
    // A frame count of 0 makes FinishStep take the end of the data. A single channel leaves one
    // float per frame in scratch, hence the mono flag.
    return FinishStep(
        s_, U32(frames), s_.channels == 1,
        [this] {
            if (wav_reset(reader_) != 0)
                throw exception("wav_reset failure");
        },
        [this](U32 frame) {
            if (wav_seek(reader_, frame) != 0)
                throw exception("wav_seek failure");
        });
}

INT CAudioStreamWAV::Buff(F64 seconds)
{
    // The unload step runs only for a whole file. It clears s_.loaded, so a later Buff returns 3
    // while the buffer keeps the samples.
    return BuffStream(s_, Texts, seconds, [this] { return Decode_(); }, [this] { (void)UnLoad(); });
}

INT CAudioStreamWAV::UnLoad()
{
    return UnLoadStream(s_, Texts, [this] { (void)wav_close(reader_); });
}

void CAudioStreamWAV::Transfer(Sx<CAudioBuffer> target) { TransferStream(s_, target); }

void CAudioStreamWAV::TransferCursor(Sx<CAudioBuffer> target, CAudioCursor* cursor, F64 seconds)
{
    TransferStreamCursor(s_, target, cursor, seconds);
}

void CAudioStreamWAV::Convert(U32 rate) { ConvertStream(s_, rate); }

void CAudioStreamWAV::Reset()
{
    if (!s_.wholeFile) {
        // Rewinding the reader cannot fail; a failure would be dropped, and the position is
        // set all the same.
        s_.finished = false;
        if (s_.loaded)
            (void)wav_reset(reader_);
    }
    s_.position = 0;
}
