#pragma once
// What the four decoder streamers share: their state and the steps they run alike (loading,
// appending a decoded block with its loop and crossfade, the buffering loop, the conversion of
// a whole file). Each streamer holds one SStreamState and its own decoder beside it.

#include "Fwk/CFileIO.h"
#include "Fwk/CanThrow.h"
#include "Fwk/LoadingFrames.h"
#include "Main/Types/QTypes.h"
#include "Platform/PlatWindow.h"
#include "RGUI/Sx/Sx.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"

#include <vector>

class CAudioCursor;

// The most floats the decode scratch grows to, frames of one decode step and the floats of a
// step's interleaved stereo frames.
constexpr U32 StreamScratchFloats = 131072;
constexpr U32 StreamStepFrames = 4096;
constexpr U32 StreamStepFloats = 2 * StreamStepFrames;
constexpr U32 StreamBufferFloats = 65536;
constexpr U32 StreamNoLoopEnd = 2147483647;

struct SStreamState
{
    std::vector<float> scratch;
    CFileIO* file = nullptr;
    U32 channels = 0;
    U32 bitsPerSample = 0;
    U32 rate = 0;
    BIT loaded = false;
    U32 loopStart = 0;
    U32 loopEnd = 0;
    U32 crossfade = 0;
    U32 position = 0;       // the next source frame to append
    BIT wholeFile = false;
    U32 endOfData = 0;
    U32 atLoopEnd = 0;
    BIT playOnce = false;
    BIT finished = false;
    Sx<CAudioBuffer> buffer;
    std::vector<float> crossfadeSamples;
    U32 stepFrames = StreamStepFrames;   // the most frames one decode step may deliver
};

// Signature texts of the reports, one set per streamer class.
struct SStreamTexts
{
    const char* load;
    const char* unload;
    const char* buff;
};

void ReportStreamLoadFailure(const SStreamTexts& texts, const checked_string& name, const std::string& message);

// Load's shared steps: takes the arguments, clamps the loop and the crossfade, marks the
// streamer loaded and runs `open()`, which throws `exception` with its format's message. On
// failure `release()` frees what open acquired, the streamer is unloaded and the failure
// reported. 0 or 1.
template <class Open, class Release>
INT LoadStream(SStreamState& s, const SStreamTexts& texts, const checked_string& name, CFileIO* file,
               const Sx<CAudioBuffer>& buffer, U32 loopStart, U32 loopEnd, U32 crossfade, BIT wholeFile,
               BIT playOnce, Open&& open, Release&& release);

// A whole file's length as its decoder reads it from the file's header (0 or less: unknown),
// up to the loop end: the buffer takes its room from the budget before anything is decoded.
void DeclareLength(SStreamState& s, S64 frames);

// Appends up to `frames` decoded frames of scratch (interleaved stereo, or one float per frame
// when `mono`), up to the loop end and blending into the loop start; moves the position and
// sets atLoopEnd. Returns the frames taken.
U32 AppendBlock(SStreamState& s, U32 frames, BIT mono);

// sample / (2^(bits - 1) - 1), the float nearest the quotient: up to 24 bits sample and scale
// are exact in single precision, so one float division rounds correctly.
inline F32 PcmToFloat(S32 sample, U32 bits)
{
    const S64 scale = (S64(1) << (bits - 1)) - 1;
    return bits <= 24 ? F32(sample) / F32(scale) : F32(F64(sample) / F64(scale));
}

// Appends `frames` decoded frames of scratch (interleaved stereo, or one float per frame when
// `mono`) up to the loop end, blending into the loop start; then ends the step: at the end of
// the data (`frames` 0) or at the loop end the stream is rewound by `rewind()` (end of data
// only) and positioned at the loop start by `seek(frame)`, and the result is 1; otherwise 0.
template <class Rewind, class Seek>
INT FinishStep(SStreamState& s, U32 frames, BIT mono, Rewind&& rewind, Seek&& seek);

// Buff's shared loop over `step()` (one decode step, 0 or 1; throws `exception`); `unload()`
// closes a whole file's decoder once decoded. A stream that goes back to its loop start twice
// in a row without appending anything, or that appends nothing for many steps, ends the call,
// so Buff always returns. A whole file's decoding stops (result 2) when the buffer's storage is
// refused by the game's memory budget or a close request waits.
template <class Step, class Unload>
INT BuffStream(SStreamState& s, const SStreamTexts& texts, F64 seconds, Step&& step, Unload&& unload);

// UnLoad's shared frame around `close()`.
template <class Close>
INT UnLoadStream(SStreamState& s, const SStreamTexts& texts, Close&& close);

// The loop points follow the rate; then the whole stored sound is converted.
void ConvertStream(SStreamState& s, U32 rate);
void TransferStream(SStreamState& s, const Sx<CAudioBuffer>& target);
void TransferStreamCursor(SStreamState& s, const Sx<CAudioBuffer>& target, CAudioCursor* cursor, F64 seconds);

// Sizes the scratch for one step and sets the buffer up for the source rate (a whole file keeps
// everything).
void SetUpStreamBuffer(SStreamState& s);

// The scratch with room for `floats`, grown with zeros and never shrunk. A step appends only
// floats it has just written, so the scratch need hold no more than the largest step: a full
// 131072-float scratch on every load would cost its zeroing for nothing.
inline float* StreamScratch(SStreamState& s, std::size_t floats)
{
    if (s.scratch.size() < floats)
        s.scratch.resize(floats, 0.0f);
    return s.scratch.data();
}

// Steps 1 to 5 of Load and the clamps of the loop: a loop end of 0 or below the loop start means
// none, and the crossfade fits both before the loop start and inside the loop.
void TakeStreamArguments(SStreamState& s, U32 loopStart, U32 loopEnd, U32 crossfade, BIT wholeFile, BIT playOnce);

template <class Open, class Release>
INT LoadStream(SStreamState& s, const SStreamTexts& texts, const checked_string& name, CFileIO* file,
               const Sx<CAudioBuffer>& buffer, U32 loopStart, U32 loopEnd, U32 crossfade, BIT wholeFile,
               BIT playOnce, Open&& open, Release&& release)
{
    TakeStreamArguments(s, loopStart, loopEnd, crossfade, wholeFile, playOnce);
    try {
        CanThrowScope scope;
        s.file = file;
        s.buffer = buffer;
        s.crossfadeSamples.resize(std::size_t(s.crossfade) * 2, 0.0f);
        s.loaded = true;
        open();
        return 0;
    } catch (exception& e) {
        release();
        s.loaded = false;
        ReportStreamLoadFailure(texts, name, e.message);
        return 1;
    }
}

template <class Rewind, class Seek>
INT FinishStep(SStreamState& s, U32 frames, BIT mono, Rewind&& rewind, Seek&& seek)
{
    s.endOfData = frames == 0;
    if (!s.endOfData) {
        AppendBlock(s, frames, mono);
        // Frames a full ring could not take are lost; the stream goes on where it was.
        if (!s.atLoopEnd)
            return 0;
    }
    if (s.playOnce && !s.wholeFile)
        s.finished = true;
    if (s.endOfData)
        rewind();
    if (s.endOfData || s.atLoopEnd) {
        seek(s.loopStart);
        s.position = s.loopStart;
        return 1;
    }
    return 0;
}

// Steps in a row that may append nothing before Buff gives up on a decoder that neither
// delivers frames nor reports the end of its data.
constexpr U32 StreamMaxIdleSteps = 4096;

template <class Step, class Unload>
INT BuffStream(SStreamState& s, const SStreamTexts& texts, F64 seconds, Step&& step, Unload&& unload)
{
    if (!s.loaded)
        return 3;
    try {
        CanThrowScope scope;
        U32 idle = 0;
        U32 emptyReturns = 0;
        // One step; false when the stream has stopped making progress.
        const auto progress = [&](INT& result) {
            const U32 before = s.buffer->GetCount();
            result = step();
            if (s.buffer->GetCount() != before) {
                idle = 0;
                emptyReturns = 0;
                return true;
            }
            if (result == 1 && ++emptyReturns >= 2)
                return false;
            return ++idle < StreamMaxIdleSteps;
        };
        INT result = 0;
        if (s.wholeFile) {
            if (s.buffer->GetCount() == 0) {
                BIT stopped = false;
                while (progress(result) && result != 1) {
                    // A whole sound decoded during a load keeps its frames coming.
                    (void)LoadingFrames::Pulse();
                    if (s.buffer->IsRefused() || PlatWindow::CloseRequested()) {
                        stopped = true;
                        break;
                    }
                }
                unload();
                if (stopped)
                    return 2;
            }
        } else {
            // A step is decoded only while the ring has room for all of it (an empty ring takes
            // what it can of a block larger than itself).
            const auto room = [&] {
                return s.buffer->GetCount() == 0 ||
                       U64(s.buffer->GetCount()) + 2 * U64(s.stepFrames) <= s.buffer->GetStorageSize();
            };
            while (seconds > s.buffer->GetSeconds() && room() && progress(result) && !s.finished) {
            }
        }
        return 0;
    } catch (exception& e) {
        ReportError(texts.buff, "There was a problem reading the file: " + e.message);
        return 1;
    }
}

template <class Close>
INT UnLoadStream(SStreamState& s, const SStreamTexts& texts, Close&& close)
{
    if (!s.loaded)
        return 0;
    try {
        CanThrowScope scope;
        close();
        s.loaded = false;
        return 0;
    } catch (exception& e) {
        ReportError(texts.unload, "There was a problem unloading the file: " + e.message);
        return 1;
    }
}
