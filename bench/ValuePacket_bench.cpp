// Eight values through a value packet, as an engine-function call carries its arguments:
// Init, four AppendInt64 and four AppendFlo, then GetInt and GetFlo at every position. Its peer
// fills and reads a plain struct of the same eight values; the ratio is reported (no target:
// the packet's checks and offset table against bare stores).
#include "Main/Types/CValuePacket.h"

#include <benchmark/benchmark.h>

namespace {

void PacketEightValues(benchmark::State& state)
{
    CValuePacket packet;
    S64 i = 0;
    for (auto _ : state) {
        packet.Init(3, 7);
        for (int k = 0; k < 4; ++k)
            packet.AppendInt64(i + k);
        for (int k = 0; k < 4; ++k)
            packet.AppendFlo(static_cast<F64>(i + k) * 0.5);
        benchmark::ClobberMemory();
        S64 ints = 0;
        F64 floats = 0.0;
        for (U64 k = 0; k < 4; ++k)
            ints += packet.GetInt(k);
        for (U64 k = 4; k < 8; ++k)
            floats += packet.GetFlo(k);
        benchmark::DoNotOptimize(ints);
        benchmark::DoNotOptimize(floats);
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(PacketEightValues);

struct PlainArguments
{
    unsigned char category;
    unsigned char index;
    S64 ints[4];
    F64 floats[4];
};

void PlainStructPeer(benchmark::State& state)
{
    PlainArguments plain;
    S64 i = 0;
    for (auto _ : state) {
        plain.category = 3;
        plain.index = 7;
        for (int k = 0; k < 4; ++k)
            plain.ints[k] = i + k;
        for (int k = 0; k < 4; ++k)
            plain.floats[k] = static_cast<F64>(i + k) * 0.5;
        benchmark::DoNotOptimize(&plain);
        benchmark::ClobberMemory();
        S64 ints = 0;
        F64 floats = 0.0;
        for (int k = 0; k < 4; ++k)
            ints += plain.ints[k];
        for (int k = 0; k < 4; ++k)
            floats += plain.floats[k];
        benchmark::DoNotOptimize(ints);
        benchmark::DoNotOptimize(floats);
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(PlainStructPeer);

} // namespace
