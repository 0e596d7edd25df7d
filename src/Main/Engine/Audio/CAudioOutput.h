#pragma once
// The wave output: plays the master bus as 16-bit stereo through a ring of 32 buffers of one
// tick each, at the first rate the device accepts. A static class: state at file scope, driven
// from the main thread; the device's completion callback runs on its own thread and only
// counts free buffers.

#include "Main/Types/QTypes.h"
#include "Platform/PlatWaveOut.h"
#include "RGUI/Sx/Sx.h"

#include <memory>
#include <string>

class CAudioBuffer;

namespace CAudioOutput
{
constexpr U32 BufferCount = 32;

// The wave format record: PCM, 2 channels, 16 bits.
struct WaveFormat
{
    U16 formatTag = 1;
    U16 channels = 2;
    U32 samplesPerSec = 0;
    U32 avgBytesPerSec = 0;
    U16 blockAlign = 4;
    U16 bitsPerSample = 16;
    U16 extraSize = 0;
};

// Opens the device at the first accepted rate; false on success, true on a reported failure.
BIT Init();
U32 GetRate();
BIT IsOpen();
// Sets the queue depth from the frame-skip level and writes from the master's ring; true when
// the queue is full.
BIT Feed(const Sx<CAudioBuffer>& master);
// Waits a bounded time for the queued buffers, then drops the rest and closes the device.
void Close();
std::string GetError();

// Whether the device accepts the format (device -1: the configured device); a PlatWave code.
U32 QueryFormat(const WaveFormat& format, S32 device);
// Makes `count` zeroed buffers of `bytes` bytes with their headers; false when memory runs out.
BIT AllocBuffers(U32 bytes, U32 count);
// Converts up to `maximum` of the ring's available samples to 16 bits into target.
U32 ReadRing(const F32* ring, U32 size, U32& position, U32& available, std::int16_t* target, U32 maximum);
// Fills and queues buffers until the queue depth is reached (true) or the samples run out.
BIT Write(const F32* ring, U32 size, U32& position, U32& available);

// Test seams: the device the next Init opens instead of the configured one, and the ring's state.
void UseDevice_(std::unique_ptr<PlatWaveDevice> device);
S32 FreeCount_();
S32 QueueDepth_();
U32 RingIndex_();
U32 FramesPerBuffer_();
// Samples already in the buffer at the ring index.
U32 FilledSamples_();
// Frames queued to the device since Init.
U64 QueuedFrames_();
} // namespace CAudioOutput
