// The cost of reading a game variable by name through the dispatcher: the packet's text read in
// place, the binary search over the game's declared variables, the result packet written.
//
// Peer: PeerLowerBound, std::lower_bound over the same 1000 names with the same name at hand.
// Target: GameGetVariableIntDispatched <= 2x the peer's time. Beside them, without target:
// PeerLowerBoundWithResult, the same search with its result packet written as the call contract
// asks (all 4096 bytes, then the result), which every dispatched call with a result pays;
// PeerClearPacket, that clearing of the 4096 bytes alone; and level_get_flags, which builds the current level's section name and looks its key up in the
// slot store.
#include "Fwk/Config/CConfigManager.h"
#include "Main/Types/CValuePacket.h"
#include "_DataClasses/DGameSettings.h"
#include "___Game/CGameEngine.h"
#include "___Game/EngineFunctionTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int VariableCount = 1000;

std::string Name(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "var_%04d", i);
    return text;
}

// The names asked for in turn: spread over the list.
std::vector<std::string> Asked()
{
    std::vector<std::string> names;
    for (int i = 0; i < 64; ++i)
        names.push_back(Name(i * 997 % VariableCount));
    return names;
}

struct Game
{
    DGameSettings settings;
    Game()
    {
        for (int i = 0; i < VariableCount; ++i)
            settings.variables.push_back({Name(i), 0, 0, i, 0.0, ""});
        CGameEngine::SetGameSettings(&settings);
        InitEngineFunctionTable();
    }
    ~Game() { CGameEngine::SetGameSettings(nullptr); }
};

void GameGetVariableIntDispatched(benchmark::State& state)
{
    Game game;
    std::vector<CValuePacket> arguments;
    for (const std::string& name : Asked()) {
        CValuePacket p;
        p.Init(0x08, 0x1C).AppendText(name);
        arguments.push_back(p);
    }
    CValuePacket result{};
    std::size_t at = 0;
    for (auto _ : state) {
        RunEngineFunction(arguments[at], result);
        benchmark::DoNotOptimize(result);
        at = (at + 1) % arguments.size();
    }
}

// The search alone, or followed by the result packet written as a dispatched call writes it.
void LowerBound(benchmark::State& state, BIT writeResult)
{
    std::vector<std::string> names;
    for (int i = 0; i < VariableCount; ++i)
        names.push_back(Name(i));
    const std::vector<std::string> asked = Asked();
    CValuePacket result{};
    std::size_t at = 0;
    for (auto _ : state) {
        const std::string& name = asked[at];
        benchmark::DoNotOptimize(name.data());
        const auto found = std::lower_bound(names.begin(), names.end(), name);
        benchmark::DoNotOptimize(found);
        if (writeResult) {
            std::memset(result.GetBytes(), 0, CValuePacket::PacketSize);
            result.SetResultInt(found - names.begin());
            benchmark::DoNotOptimize(result);
        }
        at = (at + 1) % asked.size();
    }
}

void PeerLowerBound(benchmark::State& state) { LowerBound(state, false); }

// The result contract's part alone: a fresh 4096-byte packet.
void PeerClearPacket(benchmark::State& state)
{
    CValuePacket result{};
    for (auto _ : state) {
        std::memset(result.GetBytes(), 0, CValuePacket::PacketSize);
        benchmark::DoNotOptimize(result);
    }
}
void PeerLowerBoundWithResult(benchmark::State& state) { LowerBound(state, true); }

void LevelGetFlagsDispatched(benchmark::State& state)
{
    InitEngineFunctionTable();
    CConfigManager& slot = CGameEngine::SlotSaveStore();
    // A slot store of a game with 50 visited levels.
    for (int i = 0; i < 50; ++i)
        (void)slot.SetU64(std::string(31, 'A') + char('0' + i), "FLAGS!", U64(i), 0);
    (void)slot.SetU64(std::string(32, '0'), "FLAGS!", 5, 0);
    CValuePacket arguments;
    arguments.Init(0x09, 0x0A);
    CValuePacket result{};
    for (auto _ : state) {
        RunEngineFunction(arguments, result);
        benchmark::DoNotOptimize(result);
    }
    slot.Clear();
}

} // namespace

BENCHMARK(GameGetVariableIntDispatched);
BENCHMARK(PeerLowerBound);
BENCHMARK(PeerLowerBoundWithResult);
BENCHMARK(PeerClearPacket);
BENCHMARK(LevelGetFlagsDispatched);
