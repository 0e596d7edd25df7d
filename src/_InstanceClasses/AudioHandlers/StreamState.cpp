/*
 * Carries out the steps of a stream that need no decoder, all on one SStreamState. The arguments
 * are clamped first because LoadStream sizes crossfadeSamples from the result; then the buffer is
 * set up, and decoded blocks move position towards loopEnd. Conversion and transfer act on what
 * the buffer already holds.
 */
#include "_InstanceClasses/AudioHandlers/StreamState.h"

#include "Fwk/Log.h"
#include "_InstanceClasses/Audio/CAudioCursor.h"

#include <algorithm>

void ReportStreamLoadFailure(const SStreamTexts& texts, const checked_string& name, const std::string& message)
{
    ReportError(texts.load, "There was a problem loading the file \"" + LogQuoted(name.str()) + "\": " + message);
}

void TakeStreamArguments(SStreamState& s, U32 loopStart, U32 loopEnd, U32 crossfade, BIT wholeFile, BIT playOnce)
{
    s.loopStart = loopStart;
    s.position = 0;
    s.crossfade = crossfade;
    s.loopEnd = loopEnd;
    if (s.loopStart > s.loopEnd || s.loopEnd == 0)
        s.loopEnd = StreamNoLoopEnd;
    // With loopStart 1000, loopEnd 1500 and crossfade 2000, this gives 1000 and the next clamp
    // 500. A loopEnd of 0 has been replaced by now, so the unsigned difference below does not
    // wrap.
    if (s.loopStart < s.crossfade)
        s.crossfade = s.loopStart;
    if (s.loopEnd - s.loopStart < s.crossfade)
        s.crossfade = s.loopEnd - s.loopStart;
    s.wholeFile = wholeFile;
    s.playOnce = playOnce;
    s.endOfData = 0;
    s.atLoopEnd = 0;
    s.finished = false;
}

U32 AppendBlock(SStreamState& s, U32 frames, BIT mono)
{
    // A block that crosses the loop end is cut there: at position 8192 with loopEnd 10000, room is
    // 1808 of 4096 frames.
    const S32 room = S32(s.loopEnd - s.position);
    const S32 taken =
        mono ? s.buffer->PushMono(s.scratch.data(), frames, room, s.crossfadeSamples, S32(s.position), S32(s.loopStart),
                                  S32(s.loopEnd), S32(s.crossfade))
             : s.buffer->Push(s.scratch.data(), frames * 2, room, s.crossfadeSamples, S32(s.position), S32(s.loopStart),
                              S32(s.loopEnd), S32(s.crossfade));
    // A result of 0 or less leaves the position where it was.
    const U32 m = taken > 0 ? U32(taken) : 0;
    s.position += m;
    s.atLoopEnd = s.position >= s.loopEnd;
    return m;
}

// For 100000 frames without a loop end, 65536 + 200000 = 265536 floats are declared.
void DeclareLength(SStreamState& s, S64 frames)
{
    // The samples land behind the silence the buffer was set up with.
    if (s.wholeFile && frames > 0)
        s.buffer->DeclareWhole(StreamBufferFloats + 2 * std::min<U64>(U64(frames), s.loopEnd));
}

void SetUpStreamBuffer(SStreamState& s)
{
    s.scratch.assign(StreamStepFloats, 0.0f);
    s.buffer->Setup(s.rate, StreamBufferFloats, s.wholeFile);
}

namespace
{
// A loop point at the new rate; one that does not fit a signed 32-bit number becomes 2^31.
U32 ScaledFrame(U32 frame, U32 to, U32 from)
{
    // Working in F64 keeps the product from wrapping at 32 bits. From 44100 to 48000, frame 44100
    // becomes 48000, and StreamNoLoopEnd grows past the limit and becomes 2^31.
    const F64 scaled = F64(frame) * F64(to) / F64(from);
    return scaled >= 0.0 && scaled < 2147483648.0 ? U32(scaled) : 2147483648u;
}
} // namespace

void ConvertStream(SStreamState& s, U32 rate)
{
    // The old rate must be read before Convert, since the loop points are scaled by the ratio of
    // the two.
    const U32 old = s.buffer->GetRate();
    // A conversion the converter refuses (a ratio beyond 256) leaves sound and loop as they were.
    if (old == 0 || s.buffer->Convert(rate))
        return;
    s.loopStart = ScaledFrame(s.loopStart, rate, old);
    s.loopEnd = ScaledFrame(s.loopEnd, rate, old);
}

void TransferStream(SStreamState& s, const Sx<CAudioBuffer>& target) { s.buffer->Transfer(target, -1.0); }

void TransferStreamCursor(SStreamState& s, const Sx<CAudioBuffer>& target, CAudioCursor* cursor, F64 seconds)
{
    s.buffer->TransferCursor(target, Sx<CAudioCursor>(cursor), seconds);
}
