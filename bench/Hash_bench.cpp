// MurmurHash2A throughput, one-shot and incremental, over short names and large blocks, beside
// its peer xxHash's XXH32 (a tuned library hash of the same 32-bit class) on the same bytes.
// Target: at least half the peer's throughput. Beside them, without target: PeerMultiplyChain,
// the chain MurmurHash2A's definition makes of the words (each step one multiply and one xor on
// the last step's result), the bound of any implementation of the hash on one input.
#include "Fwk/Hash/CMurmurHash2A.h"
#include "Fwk/Hash/MurmurHash2A.h"

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <vector>

namespace {

std::vector<U08> Bytes(std::size_t size)
{
    std::vector<U08> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<U08>(i * 131 + 7);
    return bytes;
}

void OneShot(benchmark::State& state)
{
    const auto bytes = Bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash2A(bytes.data(), static_cast<S32>(bytes.size()), 0xbeab00da));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(OneShot)->Arg(8)->Arg(64)->Arg(4096)->Arg(1 << 20);

void Incremental(benchmark::State& state)
{
    const auto bytes = Bytes(1 << 20);
    const auto piece = static_cast<S32>(state.range(0));
    for (auto _ : state) {
        CMurmurHash2A h;
        h.Begin(0);
        for (S32 at = 0; at < static_cast<S32>(bytes.size()); at += piece)
            h.Add(bytes.data() + at, piece);
        benchmark::DoNotOptimize(h.End());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<S64>(bytes.size()));
}
BENCHMARK(Incremental)->Arg(7)->Arg(4096);

void PeerXxh32OneShot(benchmark::State& state)
{
    const auto bytes = Bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(XXH32(bytes.data(), bytes.size(), 0xbeab00da));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PeerXxh32OneShot)->Arg(8)->Arg(64)->Arg(4096)->Arg(1 << 20);

void PeerXxh32Incremental(benchmark::State& state)
{
    const auto bytes = Bytes(1 << 20);
    const auto piece = static_cast<std::size_t>(state.range(0));
    XXH32_state_t* h = XXH32_createState();
    for (auto _ : state) {
        XXH32_reset(h, 0);
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            XXH32_update(h, bytes.data() + at, piece);
        benchmark::DoNotOptimize(XXH32_digest(h));
    }
    XXH32_freeState(h);
    state.SetBytesProcessed(state.iterations() * static_cast<S64>(bytes.size()));
}
BENCHMARK(PeerXxh32Incremental)->Arg(7)->Arg(4096);

// h = h * m ^ w over the input's words: the serial part of MurmurHash2A, with the words' own
// mixing (independent of h, so it overlaps the chain) left out.
void PeerMultiplyChain(benchmark::State& state)
{
    const auto bytes = Bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        U32 h = 0xbeab00da;
        for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
            h = h * MurmurHash::Multiplier ^ MurmurHash::ReadBlock(bytes.data() + at);
        benchmark::DoNotOptimize(h);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PeerMultiplyChain)->Arg(4096)->Arg(1 << 20);

} // namespace
