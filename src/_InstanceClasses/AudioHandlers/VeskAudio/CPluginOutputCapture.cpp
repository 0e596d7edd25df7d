/*
 * Collects the PCM a plug-in writes as floats in a ring and keeps the clock the plug-in asks
 * about. Open sets the format that Write and the written time depend on; Write appends behind the
 * held samples and Read takes the oldest, both under lock_. Output time follows the tick count and
 * not the samples read, while written time follows the byte counter. Both start from timeOffset_,
 * which Open, Pause and Flush set anew.
 */
#include "_InstanceClasses/AudioHandlers/VeskAudio/CPluginOutputCapture.h"

#include "Platform/PlatClock.h"

#include <algorithm>
#include <new>

U32 QapTickCount() { return U32(PlatClock::Now() / (PlatClock::Frequency / 1000)); }

CPluginOutputCapture::CPluginOutputCapture() = default;

// With a result of 0, Write refuses the block and CanWrite reports no room.
U32 CPluginOutputCapture::BytesPerSample_() const
{
    const S32 bits = bitsPerSample_.load();
    return bits == 8 || bits == 16 || bits == 24 || bits == 32 ? U32(bits / 8) : 0;
}

INT CPluginOutputCapture::Open(INT sampleRate, INT channels, INT bitsPerSample, INT, INT)
{
    // The two buffer lengths go unused because the ring has a fixed size.
    startTick_ = QapTickCount();
    writtenBytes_ = 0;
    open_ = 1;
    timeOffset_ = 0;
    sampleRate_ = sampleRate;
    channels_ = channels;
    bitsPerSample_ = bitsPerSample;
    return 1;
}

void CPluginOutputCapture::Close()
{
    std::lock_guard<std::mutex> hold(lock_);
    readIndex_ = 0;
    count_ = 0;
    // Nothing held is left to read: the ring goes until the next write.
    std::vector<F32>().swap(ring_);
}

INT CPluginOutputCapture::Write(const U08* pcm, INT length)
{
    std::lock_guard<std::mutex> hold(lock_);
    const U32 b = BytesPerSample_();
    // A width other than 8, 16, 24 or 32 bits, or a negative length, is refused.
    if (b == 0 || length < 0 || (length > 0 && pcm == nullptr))
        return 1;
    const U32 n = U32(length) / b;
    // A block is taken whole or not at all. count_ never exceeds RingSamples, so the subtraction
    // cannot wrap.
    if (RingSamples - count_ < n)
        return 1;
    if (n > 0 && ring_.empty()) {
        // Out of memory here is a full ring to the plug-in: it calls from a thread of its own.
        try {
            ring_.assign(RingSamples, 0.0f);
        } catch (const std::bad_alloc&) {
            return 1;
        }
    }
    // At 16 bits the divisor is 32767, so the highest sample becomes 1.0 and the lowest falls
    // slightly below -1.0.
    const F64 divisor = F64((S64(1) << (8 * b - 1)) - 1);
    for (U32 k = 0; k < n; ++k) {
        const U08* at = pcm + U64(k) * b;
        U32 v = 0;
        for (U32 i = 0; i < b; ++i)
            v |= U32(at[i]) << (8 * i);
        // Moving the sample's top bit to bit 31 and back extends its sign: the 24-bit bytes FF FF
        // FF become FFFFFF00, then -1.
        const U32 shift = 32 - 8 * b;
        const S32 sample = S32(v << shift) >> shift;
        ring_[(U64(readIndex_) + count_ + k) % RingSamples] = F32(F64(sample) / divisor);
    }
    count_ += n;
    writtenBytes_ += length;
    return 0;
}

INT CPluginOutputCapture::CanWrite()
{
    std::lock_guard<std::mutex> hold(lock_);
    // An empty ring at 16 bits has room for 65536 * 2 = 131072 bytes.
    return INT((RingSamples - count_) * BytesPerSample_());
}

INT CPluginOutputCapture::Pause(INT pause)
{
    const S32 old = paused_.load();
    if (pause != 0 && old == 0) {
        // The time played so far moves into the offset, which freezes the output time; resuming
        // restarts the tick, so the pause is not counted. Opened at tick 1000, paused at 4000 and
        // resumed at 9000, the clock reads 3500 at 9500. The byte counter restarts because written
        // time is added to the same offset.
        timeOffset_ += S32(QapTickCount() - startTick_.load());
        writtenBytes_ = 0;
    } else if (pause == 0 && old != 0) {
        startTick_ = QapTickCount();
    }
    paused_ = pause;
    return old;
}

void CPluginOutputCapture::Flush(INT timeMs)
{
    timeOffset_ = timeMs;
    startTick_ = QapTickCount();
    writtenBytes_ = 0;
}

INT CPluginOutputCapture::GetOutputTime()
{
    if (paused_.load() != 0)
        return timeOffset_.load();
    return timeOffset_.load() + S32(QapTickCount() - startTick_.load());
}

INT CPluginOutputCapture::GetWrittenTime()
{
    const S64 written = writtenBytes_.load();
    const S64 t = S64(sampleRate_.load()) * channels_.load();
    if (t == 0)
        return INT(written);
    const U32 b = BytesPerSample_();
    if (b == 0)
        return timeOffset_.load();
    // Splitting off the remainder keeps the product with 1000 small. For 44100 Hz, 16-bit stereo,
    // t is 88200, so 441000 bytes give 5000 / 2 = 2500 ms.
    const S64 ms = ((written / t) * 1000 + ((written % t) * 1000) / t) / b;
    return INT(ms + timeOffset_.load());
}

U32 CPluginOutputCapture::Read(F32* out, U32 n)
{
    std::lock_guard<std::mutex> hold(lock_);
    // The ring has no storage until a sample is written, and count_ is 0 then, so the early return
    // comes before any access to it.
    const U32 take = n < count_ ? n : count_;
    if (take == 0)
        return 0;
    // At most two runs: up to the ring's end, then from its start.
    const U32 first = std::min(take, RingSamples - readIndex_);
    // With readIndex_ 65000 and 1000 samples to take, 536 come from here and 464 from the start.
    std::copy_n(ring_.data() + readIndex_, first, out);
    std::copy_n(ring_.data(), take - first, out + first);
    readIndex_ = (readIndex_ + take) % RingSamples;
    count_ -= take;
    return take;
}

U32 CPluginOutputCapture::GetCount()
{
    std::lock_guard<std::mutex> hold(lock_);
    return count_;
}
