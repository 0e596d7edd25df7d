#pragma once
// A wave device for tests: scripted results, completion on demand, and every queued sample
// kept. The test keeps the shared state; the output owns the device.

#include "Main/Engine/Audio/CAudioOutput.h"
#include "Platform/PlatWaveOut.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct TestWaveState
{
    std::function<U32(U32 rate)> query = [](U32) { return PlatWave::Ok; };
    U32 openResult = PlatWave::Ok;
    U32 failPrepares = 0; // the next this many prepares fail
    U32 failWrites = 0;   // the next this many writes fail
    BIT autoComplete = false;
    U32 openedRate = 0;
    std::vector<U32> queried;
    std::vector<std::int16_t> played;    // samples of every queued buffer, in order
    std::deque<PlatWaveHeader*> pending;
    U32 writes = 0;
    U32 resets = 0;
    BIT closed = false;
    PlatWaveDoneCallback done = nullptr;
    void* context = nullptr;

    // Completes the oldest n queued buffers.
    void Complete(U32 n = 1)
    {
        for (; n > 0 && !pending.empty(); --n) {
            PlatWaveHeader* h = pending.front();
            pending.pop_front();
            h->flags.store((h->flags.load() & ~PlatWave::Queued) | PlatWave::Done);
            done(context);
        }
    }
    void CompleteAll() { Complete(U32(pending.size())); }
};

class TestWaveSink final : public PlatWaveDevice
{
public:
    explicit TestWaveSink(std::shared_ptr<TestWaveState> state) : s_(std::move(state)) {}
    U32 Query(U32 rate) override
    {
        s_->queried.push_back(rate);
        return s_->query(rate);
    }
    U32 Open(U32 rate, PlatWaveDoneCallback done, void* context) override
    {
        if (s_->openResult != PlatWave::Ok)
            return s_->openResult;
        s_->openedRate = rate;
        s_->done = done;
        s_->context = context;
        return PlatWave::Ok;
    }
    U32 Prepare(PlatWaveHeader& h) override
    {
        if (s_->failPrepares > 0) {
            --s_->failPrepares;
            return PlatWave::NoMemory;
        }
        h.flags.store(PlatWave::Prepared);
        return PlatWave::Ok;
    }
    U32 Unprepare(PlatWaveHeader& h) override
    {
        if (h.flags.load() & PlatWave::Queued)
            return PlatWave::StillPlaying;
        h.flags.fetch_and(~PlatWave::Prepared);
        return PlatWave::Ok;
    }
    U32 Write(PlatWaveHeader& h) override
    {
        if (s_->failWrites > 0) {
            --s_->failWrites;
            return PlatWave::NoMemory;
        }
        ++s_->writes;
        const std::int16_t* samples = reinterpret_cast<const std::int16_t*>(h.data);
        s_->played.insert(s_->played.end(), samples, samples + h.length / 2);
        h.flags.store(PlatWave::Prepared | PlatWave::Queued);
        s_->pending.push_back(&h);
        if (s_->autoComplete)
            s_->CompleteAll();
        return PlatWave::Ok;
    }
    void Reset() override
    {
        ++s_->resets;
        s_->CompleteAll();
    }
    void Close() override
    {
        Reset();
        s_->closed = true;
    }

private:
    std::shared_ptr<TestWaveState> s_;
};

// Hands a fresh sink to the next CAudioOutput::Init and returns its state.
inline std::shared_ptr<TestWaveState> UseTestWaveSink()
{
    auto state = std::make_shared<TestWaveState>();
    CAudioOutput::UseDevice_(std::make_unique<TestWaveSink>(state));
    return state;
}
