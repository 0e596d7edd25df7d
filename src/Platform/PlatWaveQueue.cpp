/*
 * Feeds prepared headers to one writer thread, which plays them in order through the backend's
 * hooks. Write appends under the lock and wakes the writer, which plays and completes each header
 * with the lock released. Reset empties the queue and waits for the buffer in play; Close does the
 * same before it stops the thread.
 */
#include "Platform/PlatWaveQueue.h"

PlatWaveQueue::~PlatWaveQueue()
{
    // Backends close in their own destructor, while their device still exists; this only
    // catches a queue whose backend never opened one.
    if (writer_.joinable()) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        writer_.join();
    }
}

U32 PlatWaveQueue::Open(U32 rate, PlatWaveDoneCallback done, void* context)
{
    if (open_)
        return PlatWave::Allocated;
    if (const U32 r = OpenDevice_(rate))
        return r;
    rate_ = rate;
    done_ = done;
    context_ = context;
    stop_ = busy_ = false;
    open_ = true;
    // Started last, because the thread reads the fields set above.
    writer_ = std::thread([this] { Run_(); });
    return PlatWave::Ok;
}

U32 PlatWaveQueue::Prepare(PlatWaveHeader& header)
{
    header.flags.store(PlatWave::Prepared);
    return PlatWave::Ok;
}

U32 PlatWaveQueue::Unprepare(PlatWaveHeader& header)
{
    if (header.flags.load() & PlatWave::Queued)
        return PlatWave::StillPlaying;
    header.flags.fetch_and(~PlatWave::Prepared);
    return PlatWave::Ok;
}

U32 PlatWaveQueue::Write(PlatWaveHeader& header)
{
    if (!(header.flags.load() & PlatWave::Prepared))
        return PlatWave::Unprepared;
    if (!open_)
        return PlatWave::BadDevice;
    // Set before the push: the writer may finish the header at once, and a later store would wipe
    // out its Done flag.
    header.flags.store(PlatWave::Prepared | PlatWave::Queued);
    {
        std::lock_guard<std::mutex> hold(lock_);
        queue_.push_back(&header);
    }
    wake_.notify_one();
    return PlatWave::Ok;
}

void PlatWaveQueue::Complete_(PlatWaveHeader& header)
{
    header.flags.store((header.flags.load() & ~PlatWave::Queued) | PlatWave::Done);
    if (done_)
        done_(context_);
}

void PlatWaveQueue::Run_()
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return stop_ || !queue_.empty(); });
        if (stop_)
            break;
        PlatWaveHeader* header = queue_.front();
        queue_.pop_front();
        busy_ = true;
        // Released while playing so that Write can still append; busy_ stands for the header that
        // has already left the queue.
        hold.unlock();
        Play_(header->data, header->length);
        Complete_(*header);
        hold.lock();
        // Cleared only after the callback, so a Reset that waits for it returns with this header
        // completed.
        busy_ = false;
        idle_.notify_all();
    }
}

void PlatWaveQueue::Reset()
{
    if (!open_)
        return;
    std::deque<PlatWaveHeader*> dropped;
    {
        std::unique_lock<std::mutex> hold(lock_);
        // Nothing queued: a drained device keeps all it was given.
        if (queue_.empty() && !busy_)
            return;
        dropped.swap(queue_);
        // The buffer being played is at most one short buffer: wait for it rather than
        // calling into the device from two threads.
        idle_.wait(hold, [this] { return !busy_; });
        Drop_();
    }
    for (PlatWaveHeader* header : dropped)
        Complete_(*header);
}

void PlatWaveQueue::Close()
{
    if (!open_)
        return;
    // The writer quits on stop_ without looking at the queue, so headers left there would never
    // complete.
    Reset();
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
    // The join comes first, so Play_ cannot be using the device while it closes.
    CloseDevice_();
    open_ = false;
}
