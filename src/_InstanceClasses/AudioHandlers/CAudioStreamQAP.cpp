/*
 * Streams audio that a plug-in decodes, opened by file name instead of through the image. Load
 * opens the plug-in stream, and Buff pulls blocks with ReadBlock_ until the buffer holds enough or
 * nothing is waiting. Because an empty read does not by itself mean the end, ReadBlock_ counts
 * empty reads after data and restarts the stream when they persist. buffer_ outlives the plug-in
 * stream, so samples can still be transferred after UnLoad.
 */
#include "_InstanceClasses/AudioHandlers/CAudioStreamQAP.h"

#include "Fwk/Log.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"

namespace
{
constexpr const char* LoadWhere =
    "virtual INT CAudioStreamQAP::Load(checked_string, CFileIO*, Sx<CAudioBuffer>, U32, U32, U32, BIT, BIT)";
constexpr const char* UnLoadWhere = "virtual INT CAudioStreamQAP::UnLoad()";
constexpr const char* BuffWhere = "virtual INT CAudioStreamQAP::Buff(F64)";
constexpr const char* ResetWhere = "virtual void CAudioStreamQAP::Reset()";
constexpr U32 ScratchFloats = 262144;
constexpr INT BlockFrames = 1024;
} // namespace

CAudioStreamQAP::~CAudioStreamQAP() { (void)CAudioStreamQAP::UnLoad(); }

// The image, loop points, crossfade and play-once flag are ignored; only the name, the buffer and
// the whole-file flag count. Returns 0, or 1 after reporting a failure.
INT CAudioStreamQAP::Load(checked_string name, CFileIO*, Sx<CAudioBuffer> buffer, U32, U32, U32, BIT wholeFile, BIT)
{
    // An open stream is closed first: its slot goes back before another is taken.
    (void)UnLoad();
    wholeFile_ = wholeFile;
    try {
        CanThrowScope scope;
        buffer_ = buffer;
        loaded_ = true;
        Open_(name);
        return 0;
    } catch (exception& e) {
        loaded_ = false;
        ReportError(LoadWhere, "There was a problem loading the file \"" + LogQuoted(name.str()) + "\": " + e.message);
        return 1;
    }
}

void CAudioStreamQAP::Open_(const std::string& name)
{
    stream_.name = name;
    if (qap_open(stream_) != 0)
        throw exception("qap_open failure");
    // The assumed rate until a block reports its own.
    rate_ = 48000;
    scratch_.assign(ScratchFloats, 0.0f);
    buffer_->Reset(65536);
    sawData_ = false;
    emptyTicks_ = 0;
}

INT CAudioStreamQAP::ReadBlock_()
{
    // These go in as the request and come back as what was delivered. The call's result is
    // ignored: frames at 0 means nothing was waiting, and a rate of 0 leaves the current one in
    // force.
    INT frames = BlockFrames;
    INT rate = 0;
    INT channels = 2;
    (void)qap_read(stream_, scratch_.data(), frames, rate, channels);
    if (rate > 0) {
        rate_ = U32(rate);
        buffer_->SetRate(rate_);
    }
    if (frames == 0) {
        // Before a started plug-in's first block an empty ring is no end, and after data only
        // a ring empty for a few ticks is, so a slow start or a hiccup does not restart it.
        if (sawData_ && ++emptyTicks_ >= EndAfterEmptyTicks) {
            (void)qap_reset(stream_);
            sawData_ = false;
            emptyTicks_ = 0;
        }
        return 1;
    }
    sawData_ = true;
    emptyTicks_ = 0;
    std::span<F32> none;
    // Stereo is pushed as a count of floats, two per frame, so 1024 frames are 2048; other channel
    // counts go through the mono path with one float per frame.
    if (channels == 2)
        (void)buffer_->Push(scratch_.data(), U32(frames) * 2, 2147483647, none, 0, 0, 0, 0);
    else
        (void)buffer_->PushMono(scratch_.data(), U32(frames), 2147483647, none, 0, 0, 0, 0);
    return 0;
}

INT CAudioStreamQAP::Buff(F64 seconds)
{
    // Told apart from 0 for success and 1 for a reported failure. A whole-file stream also ends up
    // here once it has closed itself.
    if (!loaded_)
        return 3;
    try {
        CanThrowScope scope;
        if (!wholeFile_) {
            // Stops at the first empty read, so one call adds at most one empty tick to the count.
            while (seconds > buffer_->GetSeconds() && ReadBlock_() == 0) {
            }
        } else if (buffer_->GetCount() == 0) {
            // Reads until nothing is waiting, then gives the plug-in stream back; the samples stay
            // in buffer_. A buffer that already holds samples is left alone.
            while (ReadBlock_() == 0) {
            }
            (void)UnLoad();
        }
        return 0;
    } catch (exception& e) {
        ReportError(BuffWhere, "There was a problem reading the file: " + e.message);
        return 1;
    }
}

INT CAudioStreamQAP::UnLoad()
{
    if (!loaded_)
        return 0;
    try {
        CanThrowScope scope;
        (void)qap_close(stream_);
        // Cleared only after the close has gone through, so if it throws the stream still counts
        // as loaded and can be unloaded again.
        loaded_ = false;
        return 0;
    } catch (exception& e) {
        ReportError(UnLoadWhere, "There was a problem unloading the file: " + e.message);
        return 1;
    }
}

void CAudioStreamQAP::Transfer(Sx<CAudioBuffer> target)
{
    // Tests the buffer and not loaded_, because a whole-file stream is already closed when its
    // samples are fetched.
    if (buffer_)
        buffer_->Transfer(target, -1.0);
}

void CAudioStreamQAP::Reset()
{
    if (wholeFile_ || !loaded_)
        return;
    try {
        CanThrowScope scope;
        (void)qap_reset(stream_);
        // The restarted plug-in gets the same patience before its first block as a fresh one.
        // Samples already buffered are kept.
        sawData_ = false;
        emptyTicks_ = 0;
    } catch (exception& e) {
        ReportError(ResetWhere, "There was a problem resetting the file: " + e.message);
    }
}
