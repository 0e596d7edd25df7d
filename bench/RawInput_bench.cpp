// Mouse-motion records through the raw-input source's queue: made, queued and announced, then
// peeked and read as the input manager's pump does, one record at a time. At a mouse rate of
// 8 kHz the share of one core is 8000 x the time per record; target: at most 0.1 % (125 ns per
// record). Peer: a bare queue of 40-byte records (push and pop), the least a queue can cost.
#include "Platform/PlatRawInputBackend.h"
#include "Platform/PlatWindow.h"

#include <benchmark/benchmark.h>

#include <array>
#include <deque>

namespace
{
using namespace PlatRawInput;

void MotionRecordRoundTrip(benchmark::State& state)
{
    RecordQueue queue;
    std::array<U08, MaxRecordSize> buffer{};
    S32 x = 0;
    for (auto _ : state) {
        queue.Push(MouseRecordOf(0x10000, 0, 0, ++x & 7, -1, false));
        PlatMessage message;
        PlatWindow::PeekOnly(PlatMsg::Input, message);
        U32 size = 0;
        queue.GetData(message.lParam, nullptr, size);
        benchmark::DoNotOptimize(queue.GetData(message.lParam, buffer.data(), size));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MotionRecordRoundTrip);

// The same with a burst of 64 records waiting before the pump reads them (one tick of a fast
// mouse).
void MotionRecordBurst(benchmark::State& state)
{
    RecordQueue queue;
    std::array<U08, MaxRecordSize> buffer{};
    for (auto _ : state) {
        for (S32 i = 0; i < 64; ++i)
            queue.Push(MouseRecordOf(0x10000, 0, 0, i, -i, false));
        PlatMessage message;
        while (PlatWindow::PeekOnly(PlatMsg::Input, message)) {
            U32 size = 0;
            queue.GetData(message.lParam, nullptr, size);
            benchmark::DoNotOptimize(queue.GetData(message.lParam, buffer.data(), size));
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(MotionRecordBurst);

void PeerBareQueue(benchmark::State& state)
{
    std::deque<MouseRecord> queue;
    MouseRecord record{};
    for (auto _ : state) {
        record.mouse.lastX++;
        queue.push_back(record);
        benchmark::DoNotOptimize(queue.front());
        queue.pop_front();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PeerBareQueue);
} // namespace
