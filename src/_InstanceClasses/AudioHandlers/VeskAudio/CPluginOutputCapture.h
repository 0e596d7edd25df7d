#pragma once
// The capture object of one output slot: what a plug-in writes through the slot's output
// record lands here as floats in a ring that the plug-in stream layer reads on the main thread.
// Write, CanWrite, Close, Clear and the reader hold the lock; the fields the others use without
// it are atomics, since plug-ins call from threads of their own. The ring (256 KiB) is made by
// the first write that carries a sample and given back by Close, so idle slots hold none.

#include "Main/Types/QTypes.h"

#include <atomic>
#include <mutex>
#include <vector>

class CPluginOutputCapture
{
public:
    static constexpr U32 RingSamples = 65536;

    CPluginOutputCapture();
    CPluginOutputCapture(const CPluginOutputCapture&) = delete;
    CPluginOutputCapture& operator=(const CPluginOutputCapture&) = delete;

    void Config(unsigned long) {}
    void About(unsigned long) {}
    void Init() {}
    void Quit() {}
    INT Open(INT sampleRate, INT channels, INT bitsPerSample, INT bufferLengthMs, INT preBufferMs);
    void Close();
    INT Write(const U08* pcm, INT length);
    INT CanWrite();
    INT IsPlaying() { return open_.load(); }
    INT Pause(INT pause);
    void SetVolume(INT) {}
    void SetPan(INT) {}
    void Flush(INT timeMs);
    INT GetOutputTime();
    INT GetWrittenTime();
    void Clear() { Close(); }

    // The format of the last Open.
    S32 GetSampleRate() const { return sampleRate_.load(); }
    S32 GetChannels() const { return channels_.load(); }
    S32 GetBitsPerSample() const { return bitsPerSample_.load(); }

    // Up to `n` held samples, oldest first, into out; the number taken.
    U32 Read(F32* out, U32 n);
    U32 GetCount();
    // The written-bytes counter (64-bit: it passes 2 GiB within hours of CD audio).
    S64 GetWrittenBytes() const { return writtenBytes_.load(); }

private:
    // Bytes per sample of the format; 0 for a width this capture cannot read.
    U32 BytesPerSample_() const;

    std::mutex lock_;
    // Empty until a write carries a sample, then RingSamples samples until Close.
    std::vector<F32> ring_;
    U32 readIndex_ = 0;
    U32 count_ = 0;
    std::atomic<S32> sampleRate_{48000};
    std::atomic<S32> channels_{2};
    std::atomic<S32> bitsPerSample_{16};
    std::atomic<S32> open_{0};
    std::atomic<S64> writtenBytes_{0};
    std::atomic<S32> timeOffset_{0};
    std::atomic<U32> startTick_{0};
    std::atomic<S32> paused_{0};
};

// The millisecond tick count: the monotonic clock in ms, as 32 bits (it wraps after 49 days;
// differences are taken in unsigned 32-bit arithmetic).
U32 QapTickCount();
