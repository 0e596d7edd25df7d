// The cost of one engine function call through the dispatcher: the table lookup, the argument
// reads and the result write of the wrapper.
//
// Peer: PeerProgramAddTyped, the typed implementation of program_add called through a function
// pointer with its arguments at hand, writing its result packet as the call contract asks (all
// 4096 bytes, then the result). Target: ProgramAddDispatched <= 3x the peer's time.
// Beside them, without target: the stub, a text result and an argument list of 14 values.
#include "Main/Types/CValuePacket.h"
#include "___Game/EngineFunctionTable.h"
#include "___Game/EngineFunctions_Program.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

CValuePacket Arguments(U16 id, std::initializer_list<S64> values)
{
    CValuePacket p;
    p.Init(id & 0xFF, id >> 8);
    for (S64 v : values)
        p.AppendInt64(v);
    return p;
}

void Dispatched(benchmark::State& state, CValuePacket arguments)
{
    InitEngineFunctionTable();
    CValuePacket result{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(arguments);
        RunEngineFunction(arguments, result);
        benchmark::DoNotOptimize(result);
    }
}

void ProgramAddDispatched(benchmark::State& state) { Dispatched(state, Arguments(0x0E10, {2, 3})); }

void PeerProgramAddTyped(benchmark::State& state)
{
    S64 (*volatile add)(S64, const std::vector<S64>&) = &program_add;
    const std::vector<S64> y = {3};
    S64 x = 2;
    CValuePacket result{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        const S64 sum = add(x, y);
        std::memset(result.GetBytes(), 0, CValuePacket::PacketSize);
        result.SetResultInt(sum);
        benchmark::DoNotOptimize(result);
    }
}

void StubDispatched(benchmark::State& state) { Dispatched(state, Arguments(0x0610, {2, 3})); }
void IntToTextDispatched(benchmark::State& state) { Dispatched(state, Arguments(0x3410, {-123456})); }
void ProgramAdd14Dispatched(benchmark::State& state)
{
    Dispatched(state, Arguments(0x0E10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

} // namespace

BENCHMARK(ProgramAddDispatched);
BENCHMARK(PeerProgramAddTyped);
BENCHMARK(StubDispatched);
BENCHMARK(IntToTextDispatched);
BENCHMARK(ProgramAdd14Dispatched);
