#pragma once
// Wave output: a device that plays queued buffers of 16-bit stereo PCM in order and reports
// each finished buffer through a callback on its own thread. The owner keeps the headers and
// their data alive while the device is open. Backends: ALSA, and a null sink paced in real time
// that stands in when the named device does not exist. Tests pass devices of their own.

#include "Main/Types/QTypes.h"

#include <atomic>
#include <memory>
#include <string>

// Result codes of the device calls.
namespace PlatWave
{
constexpr U32 Ok = 0;
constexpr U32 BadFormat = 1;    // the device refuses the format
constexpr U32 BadDevice = 2;    // no such device
constexpr U32 Allocated = 3;    // the device is busy
constexpr U32 Synchronous = 4;  // the device cannot play asynchronously
constexpr U32 NoMemory = 5;
constexpr U32 NoDriver = 6;
constexpr U32 StillPlaying = 33;
constexpr U32 Unprepared = 34;
// Other failures carry this bit and the system's error number.
constexpr U32 SystemError = 0x80000000u;

// Header flags.
constexpr U32 Done = 0x01;      // played (or dropped); set by the device
constexpr U32 Prepared = 0x02;  // set by Prepare, cleared by Unprepare
constexpr U32 Queued = 0x10;    // between Write and completion
} // namespace PlatWave

// One buffer of interleaved 16-bit stereo samples.
struct PlatWaveHeader
{
    U08* data = nullptr;
    U32 length = 0;            // bytes to play
    U64 user = 0;              // the owner's word; devices never touch it
    std::atomic<U32> flags{0}; // PlatWave flags; the device thread sets Done
};

// Runs on the device's thread (or in Reset on the caller's); it must only count.
using PlatWaveDoneCallback = void (*)(void* context);

class PlatWaveDevice
{
public:
    virtual ~PlatWaveDevice() = default;
    // Whether 16-bit stereo at the rate can be played, without opening the device for it.
    virtual U32 Query(U32 rate) = 0;
    virtual U32 Open(U32 rate, PlatWaveDoneCallback done, void* context) = 0;
    virtual U32 Prepare(PlatWaveHeader& header) = 0;
    virtual U32 Unprepare(PlatWaveHeader& header) = 0;
    // Queues a prepared header; it completes once played.
    virtual U32 Write(PlatWaveHeader& header) = 0;
    // Drops everything queued: every queued header is completed before this returns.
    virtual void Reset() = 0;
    // Resets, stops the device's thread and closes the device.
    virtual void Close() = 0;
};

// The device of that name from the first available row of the backend table (PlatWaveOut.cpp):
// the ALSA device; when no such device exists, the null sink, with one log line.
std::unique_ptr<PlatWaveDevice> PlatWaveOutCreate(const std::string& deviceName);
