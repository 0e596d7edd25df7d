/*
 * Moves float samples from the master bus into a ring of 16-bit device buffers. Init picks a rate,
 * allocates the buffers and opens the device; each Feed then chooses how many buffers should be
 * queued and lets Write fill and submit them, and Close drains the queue and frees everything.
 * Write lowers FreeCount for a buffer it queues and the device's callback raises it again, so
 * BufferCount minus FreeCount is the number in flight. That counter is atomic because the two
 * sides run on different threads.
 */
#include "Main/Engine/Audio/CAudioOutput.h"

#include "Fwk/CanThrow.h"
#include "Fwk/Log.h"
#include "Main/Engine/Audio/AudioSkipLevel.h"
#include "Main/Engine/CMain.h"
#include "Platform/PlatClock.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"

#include <samplerate.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <vector>

namespace CAudioOutput
{
namespace
{
constexpr const char* InitWhere = "static BIT CAudioOutput::Init()";
// Tried in this order, from high to low, so the highest accepted rate wins.
constexpr U32 Rates[10] = {48000, 47250, 44100, 33075, 32000, 22050, 16000, 11025, 8000, 6000};
// How long Close waits for queued buffers: more than the deepest queue takes to play.
constexpr U32 CloseWaitMs = 1000;

std::unique_ptr<PlatWaveDevice> Device;
std::unique_ptr<PlatWaveDevice> NextDevice;
BIT Open = false;
U32 Rate = 0;
U32 FramesPerBuffer = 0;
U32 BytesPerBuffer = 0;
// Counts single 16-bit values, two to a frame.
U32 SamplesPerBuffer = 0;
// The headers and, behind them in one block, their data areas.
std::unique_ptr<PlatWaveHeader[]> Headers;
std::vector<U08> DataBlock;
// The buffer being filled. Between calls to Write its header's `user` field holds the number of
// samples already in it.
U32 RingIndex = 0;
// Written by the device's thread on every completion.
std::atomic<S32> FreeCount{0};
// Buffers Write tries to keep in flight, from 4 to 32; Feed sets it anew on each call.
S32 QueueDepth = 4;
U64 QueuedFrames = 0;
std::string Error;

// Device thread: one buffer finished.
void WaveOutDone(void* context) { static_cast<std::atomic<S32>*>(context)->fetch_add(1); }

std::string FormatErrorText(U32 code)
{
    switch (code) {
    case PlatWave::BadFormat:
    case PlatWave::BadDevice: return "Could not find an audio output format!";
    case PlatWave::Allocated: return "Could not find an audio output format!\nSound channel(s) are already allocated?";
    case PlatWave::Synchronous: return "The audio device is syncronous and cannot be used.";
    case PlatWave::NoMemory: return "Out of memory while trying to find an audio output format!";
    case PlatWave::NoDriver: return "Could not find an audio device.";
    default: {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", code);
        return std::string("Unknown error 0x") + hex + " finding an audio output format!";
    }
    }
}

void FreeBuffers()
{
    Headers.reset();
    DataBlock.clear();
    DataBlock.shrink_to_fit();
}

// Keeps the text for GetError and drops buffers and device, so a later Init starts afresh. The
// result is true, which is Init's failure value.
BIT Fail(const std::string& text)
{
    Error = text;
    FreeBuffers();
    Device.reset();
    return ReportError(InitWhere, true, text);
}
} // namespace

U32 QueryFormat(const WaveFormat& format, S32)
{
    if (!Device)
        return PlatWave::BadDevice;
    // Only the rate goes on to the device, so the rest of the format is checked here: 2 channels
    // of 2 bytes make a block of 4.
    if (format.formatTag != 1 || format.channels != 2 || format.bitsPerSample != 16 || format.blockAlign != 4)
        return PlatWave::BadFormat;
    return Device->Query(format.samplesPerSec);
}

BIT AllocBuffers(U32 bytes, U32 count)
{
    try {
        std::unique_ptr<PlatWaveHeader[]> headers(new PlatWaveHeader[count]);
        // The product is widened to 64 bits so that it cannot wrap. Both allocations go into
        // locals first, so running out of memory leaves the current buffers untouched.
        std::vector<U08> block(U64(bytes) * count, 0);
        for (U32 i = 0; i < count; ++i) {
            headers[i].data = block.data() + U64(i) * bytes;
            headers[i].length = bytes;
            headers[i].user = 0;
        }
        Headers = std::move(headers);
        // Moving the vector keeps its storage, so the data pointers already written into the
        // headers stay valid.
        DataBlock = std::move(block);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

BIT Init()
{
    // A device that is already open counts as success.
    if (Open)
        return false;
    Error.clear();
    if (NextDevice)
        Device = std::move(NextDevice);
    else
        Device = PlatWaveOutCreate(CMain::Settings().GetString("Audio", "Device", "default"));
    U32 code = PlatWave::BadDevice;
    U32 rate = 0;
    for (U32 r : Rates) {
        WaveFormat format;
        format.samplesPerSec = r;
        format.avgBytesPerSec = r * 4;
        code = QueryFormat(format, -1);
        if (code == PlatWave::Ok) {
            rate = r;
            break;
        }
    }
    // `code` belongs to the last rate tried, so when all are refused the message describes the
    // answer for 6000.
    if (!rate)
        return Fail(FormatErrorText(code));
    Rate = rate;
    // One sixtieth of a second, rounded up to whole frames: 48000 gives 800 frames, 3200 bytes and
    // 1600 samples, while 11025 gives 184 frames instead of 183.75.
    FramesPerBuffer = (rate + 59) / 60;
    BytesPerBuffer = FramesPerBuffer * 4;
    SamplesPerBuffer = BytesPerBuffer / 2;
    if (!AllocBuffers(BytesPerBuffer, BufferCount))
        return Fail("Unable to open audio device.");
    // The counters are set before Open hands FreeCount to the device, whose thread may change it
    // from then on.
    FreeCount.store(BufferCount);
    QueueDepth = 4;
    RingIndex = 0;
    QueuedFrames = 0;
    if (Device->Open(rate, WaveOutDone, &FreeCount) != PlatWave::Ok)
        return Fail("Unable to open audio device.");
    Open = true;
    return false;
}

U32 GetRate() { return Rate; }
BIT IsOpen() { return Open; }
std::string GetError() { return Error; }

U32 ReadRing(const F32* ring, U32 size, U32& position, U32& available, std::int16_t* target, U32 maximum)
{
    const U32 n = std::min({available, maximum, size});
    if (n == 0 || !ring)
        return 0;
    position %= size;
    // The read takes at most two pieces. With size 100, position 90 and n = 30, 10 samples come
    // from the end and 20 from the start, and position becomes 20.
    const U32 first = std::min(n, size - position);
    src_float_to_short_array(ring + position, target, int(first));
    if (first < n)
        src_float_to_short_array(ring, target + first, int(n - first));
    position = U32((U64(position) + n) % size);
    available -= n;
    return n;
}

BIT Write(const F32* ring, U32 size, U32& position, U32& available)
{
    if (!Open)
        return false;
    // Without a ring `available` drops to 0, so nothing is read through the null pointer.
    if (!ring)
        size = 0;
    available = std::min(available, size);
    while (S32(BufferCount) - FreeCount.load() < QueueDepth) {
        PlatWaveHeader& header = Headers[RingIndex];
        // A buffer that comes round again still carries the preparation of its last use, which is
        // undone before it is refilled.
        if (header.flags.load() & PlatWave::Prepared)
            Device->Unprepare(header);
        const U32 filled = U32(header.user);
        std::int16_t* target = reinterpret_cast<std::int16_t*>(header.data) + filled;
        const U32 r = SamplesPerBuffer - filled;
        // Too few samples to complete the buffer: they are stored, their count is kept, and the
        // next call goes on from there. With 1600 per buffer and 1000 available, the next call
        // needs 600. A partly filled buffer is not queued.
        if (r > available) {
            header.user = filled + ReadRing(ring, size, position, available, target, available);
            return false;
        }
        ReadRing(ring, size, position, available, target, r);
        header.length = BytesPerBuffer;
        header.user = 0;
        BIT queued = false;
        if (Device->Prepare(header) != PlatWave::Ok)
            LogLine("waveOutPrepareHeader failed");
        else if (Device->Write(header) != PlatWave::Ok)
            LogLine("waveOutWrite failed");
        else
            queued = true;
        // A buffer the device refused never comes back: it stays counted free.
        if (queued) {
            // The callback may already have added to the count; the sum is right again before the
            // loop tests it.
            FreeCount.fetch_sub(1);
            QueuedFrames += FramesPerBuffer;
        }
        // The ring moves on after a refusal too, because the samples of that buffer have already
        // been consumed.
        RingIndex = (RingIndex + 1) % BufferCount;
    }
    return true;
}

BIT Feed(const Sx<CAudioBuffer>& master)
{
    const S32 s = AudioSkipLevel();
    // Level 0 gives 4 buffers, level 3 gives 16, and 7 or more gives 32, the whole ring. A
    // negative level gives 4.
    QueueDepth = s < 0 ? 4 : s > 7 ? 32 : 4 * (s + 1);
    if (!master) {
        U32 position = 0, available = 0;
        return Write(nullptr, 0, position, available);
    }
    U32 position = master->GetStart(), available = master->GetCount();
    const U32 before = available;
    const BIT full = Write(master->Data(), master->GetStorageSize(), position, available);
    // Write advanced only local copies, so the difference is what the master has to give up.
    master->Consume(before - available);
    return full;
}

void Close()
{
    if (!Open)
        return;
    // Counts steps of 10 ms up to the limit, so a device that stops completing buffers cannot
    // block the exit.
    for (U32 waited = 0; FreeCount.load() < S32(BufferCount) && waited < CloseWaitMs; waited += 10)
        PlatClock::SleepMs(10);
    // Whatever has not come back by now is dropped; the device completes it before returning.
    Device->Reset();
    // Buffers are unprepared after the reset and before the device closes; their memory goes last,
    // when the device no longer uses it.
    for (U32 i = 0; i < BufferCount; ++i)
        if (Headers[i].flags.load() & PlatWave::Prepared)
            Device->Unprepare(Headers[i]);
    Device->Close();
    Device.reset();
    FreeBuffers();
    Open = false;
    Rate = 0;
}

void UseDevice_(std::unique_ptr<PlatWaveDevice> device) { NextDevice = std::move(device); }
S32 FreeCount_() { return FreeCount.load(); }
S32 QueueDepth_() { return QueueDepth; }
U32 RingIndex_() { return RingIndex; }
U32 FramesPerBuffer_() { return FramesPerBuffer; }
// Headers is null while the device is closed, hence the test.
U32 FilledSamples_() { return Open ? U32(Headers[RingIndex].user) : 0; }
U64 QueuedFrames_() { return QueuedFrames; }
} // namespace CAudioOutput
