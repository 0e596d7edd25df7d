#include "Platform/PlatWaveOutBackend.h"
#include "Platform/PlatWaveQueue.h"

#include "Platform/PlatClock.h"

namespace
{
// Plays nothing; each buffer takes its playing time on a steady grid, so the owner's queue
// drains at the pace a sound card would drain it.
class NullSink final : public PlatWaveQueue
{
public:
    ~NullSink() override { Close(); }
    U32 Query(U32 rate) override { return rate ? PlatWave::Ok : PlatWave::BadFormat; }

protected:
    U32 OpenDevice_(U32 rate) override
    {
        if (!rate)
            return PlatWave::BadFormat;
        next_ = PlatClock::Now();
        return PlatWave::Ok;
    }
    void Play_(const U08*, U32 bytes) override
    {
        const U64 now = PlatClock::Now();
        if (next_ < now)
            next_ = now;
        next_ += U64(bytes / 4) * PlatClock::Frequency / rate_;
        PlatClock::SleepUntil(next_);
    }
    void Drop_() override { next_ = PlatClock::Now(); }
    void CloseDevice_() override {}

private:
    U64 next_ = 0;
};
} // namespace

std::unique_ptr<PlatWaveDevice> PlatWaveOutNullSink() { return std::make_unique<NullSink>(); }
