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
