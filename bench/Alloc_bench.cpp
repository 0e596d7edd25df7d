// The counted allocator against its peer, glibc's malloc and free, for blocks of 16 to 256
// bytes: NewDelete (new[] and delete[] through the allocator) against MallocFree of the same
// size. Target: NewDelete at most 1.5 times MallocFree's time, uncontended. The rows with 2 and
// 4 threads record what the shared block list costs when every thread allocates at once (no
// target: malloc keeps a cache per thread). The Sx rows beside std::shared_ptr are recorded
// without a target here.
#include "Libs/Nvwa/debug_new.h"
#include "RGUI/Sx/Sx.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
struct Payload
{
    long value[4];
};

void NewDelete(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        char* p = new char[size];
        benchmark::DoNotOptimize(p);
        delete[] p;
    }
}
BENCHMARK(NewDelete)->RangeMultiplier(2)->Range(16, 256);

void MallocFree(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(MallocFree)->RangeMultiplier(2)->Range(16, 256);
BENCHMARK(NewDelete)->Arg(64)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(MallocFree)->Arg(64)->Threads(2)->Threads(4)->UseRealTime();

void SxCopyDrop(benchmark::State& state)
{
    Sx<Payload> held(SITE_NEW Payload{});
    for (auto _ : state) {
        Sx<Payload> copy = held;
        benchmark::DoNotOptimize(copy.Get());
    }
}
BENCHMARK(SxCopyDrop);

void SharedPtrCopyDrop(benchmark::State& state)
{
    auto held = std::make_shared<Payload>();
    for (auto _ : state) {
        std::shared_ptr<Payload> copy = held;
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(SharedPtrCopyDrop);

void SxWrapRawPointer(benchmark::State& state)
{
    Sx<Payload> held(SITE_NEW Payload{});
    Payload* raw = held.Get();
    for (auto _ : state) {
        Sx<Payload> again(raw);
        benchmark::DoNotOptimize(again.Get());
    }
}
BENCHMARK(SxWrapRawPointer);
} // namespace
