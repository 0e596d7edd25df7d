#pragma once
// The queue every wave-out backend shares: headers wait in order for one writer thread, which
// plays each through the backend, marks it done and calls back. Backends supply the device.

#include "Platform/PlatWaveOut.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class PlatWaveQueue : public PlatWaveDevice
{
public:
    ~PlatWaveQueue() override;
    U32 Open(U32 rate, PlatWaveDoneCallback done, void* context) final;
    U32 Prepare(PlatWaveHeader& header) final;
    U32 Unprepare(PlatWaveHeader& header) final;
    U32 Write(PlatWaveHeader& header) final;
    void Reset() final;
    void Close() final;

protected:
    virtual U32 OpenDevice_(U32 rate) = 0;
    // Writer thread: plays the bytes, returning when the device has taken them.
    virtual void Play_(const U08* data, U32 bytes) = 0;
    // Main thread, writer idle: forgets what the device still holds.
    virtual void Drop_() = 0;
    // Main thread, writer stopped.
    virtual void CloseDevice_() = 0;
    U32 rate_ = 0;

private:
    void Run_();
    void Complete_(PlatWaveHeader& header);

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<PlatWaveHeader*> queue_;
    BIT busy_ = false;
    BIT stop_ = false;
    BIT open_ = false;
    PlatWaveDoneCallback done_ = nullptr;
    void* context_ = nullptr;
    std::thread writer_;
};
