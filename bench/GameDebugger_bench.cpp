// The debugger's refresh of 200 watch rows, once per logic tick, with the pointer on no row: each
// row resolved anew (game, global and level variables by halving search, objects by id and by a
// scan for the name), formatted and shown.
// - `Refresh/changing:1`: every value changes between ticks, so every row writes its cell and its
//   tag (the worst case); `changing:0`: the values stand still and only the resolving and the
//   formatting are paid.
// Peer: the tick's budget for the debugger, 1 % of a 1/60 s tick (166.7 us); target: ratio <= 1.
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer1.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"
#include "RGUI/UList.h"
#include "_DataClasses/DGameSettings.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelObject.h"
#include "__ProgramClasses/HGameDebugger.h"
#include "___Game/CGameEngine.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr U32 Rows = 200;
constexpr U32 Objects = 300;

VariableDeclaration Variable(const std::string& name, U32 type)
{
    VariableDeclaration v;
    v.name = name;
    v.type = type;
    return v;
}

struct World
{
    DGameSettings settings;
    Sx<BLevel> level;
};

World& Prepared()
{
    static World world;
    static BIT made = [] {
        (void)install_allegro(SYSTEM_NONE, &errno, nullptr);
        set_color_depth(32);
        RegisterQtmlTagClasses();
        const std::string markup = "<qtml>\n<win=$gamedebug dw=400 dh=400>\n<tree=list x=0 y=0 w=200 h=200>\n</tree>\n"
                                   "<edit=a x=0 y=300 w=100 h=20 />\n<edit=b x=100 y=300 w=100 h=20 />\n</win>\n</qtml>\n";
        QtmlFileRun run;
        (void)CRavenGuiLexer1::RunPass1(markup, AddQtmlFileName("RavenGUI\\bench.qtml"), run);
        (void)RunQtmlPass2(run);

        World& made = world;
        for (U32 i = 0; i < 64; ++i) {
            made.settings.globalVariables.push_back(Variable("g" + std::to_string(1000 + i), i % 3));
            made.settings.variables.push_back(Variable("v" + std::to_string(1000 + i), i % 3));
        }
        made.level = Sx<BLevel>(new BLevel());
        for (U32 i = 0; i < 64; ++i)
            made.level->variables.push_back(Variable("l" + std::to_string(1000 + i), 0));
        made.level->AddLayer(Sx<ILevelLayer>(new BLevelBaseBacking()));
        for (U32 i = 0; i < Objects; ++i) {
            made.level->AddLayer(Sx<ILevelLayer>(new BLevelObject()));
            made.level->GetLayer(made.level->GetLayerCount() - 1)->SetName("obj" + std::to_string(i));
        }
        return true;
    }();
    (void)made;
    static BIT opened = [] {
        CGameEngine::SetGameSettings(&world.settings);
        currentLevel = world.level;
        HGameDebugger::Setup();
        HGameDebugger::Open();
        IQtmlTag* a = CRavenGUI::FindTag("gamedebug.a").Get();
        IQtmlTag* b = CRavenGUI::FindTag("gamedebug.b").Get();
        // Every fifth row of each kind: level, game and global variables, an object by id and an
        // object found by name near the end of the level.
        for (U32 r = 0; r < Rows; ++r) {
            HGameDebugger::AddWatch();
            const Sx<UList> row = HGameDebugger::WatchList()->GetEntry(r);
            const U32 k = r % 64;
            const std::string text = r % 5 == 0   ? "level.num.l" + std::to_string(1000 + k)
                                     : r % 5 == 1 ? "game.flo.v" + std::to_string(1000 + (k / 3) * 3 + 1)
                                     : r % 5 == 2 ? "global.num.g" + std::to_string(1000 + (k / 3) * 3)
                                     : r % 5 == 3 ? std::to_string(1 + r) + ".flo.x"
                                                  : "obj" + std::to_string(Objects - 1 - k) + ".num.12";
            row->GetCells()[0] = text;
            row->cellTags = {a, b};
        }
        return true;
    }();
    (void)opened;
    return world;
}

void Refresh(benchmark::State& state)
{
    World& world = Prepared();
    const BIT changing = state.range(0) != 0;
    for (auto _ : state) {
        if (changing) {
            for (VariableDeclaration& v : world.level->variables)
                ++v.integerValue;
            for (VariableDeclaration& v : world.settings.variables)
                v.floatValue += 0.5;
            for (VariableDeclaration& v : world.settings.globalVariables)
                ++v.integerValue;
            for (U32 id = 1; id <= Objects; ++id) {
                BLevelObject& o = static_cast<BLevelObject&>(*world.level->GetLayer(id));
                o.SetX(o.GetX() + 1.0);
                o.SetInt(o.GetInt(12) + 1, 12);
            }
        }
        HGameDebugger::RefreshWatches();
        benchmark::DoNotOptimize(HGameDebugger::WatchList()->GetEntry(0)->GetCells()[1]);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    state.counters["ratio_to_budget"] =
        benchmark::Counter(F64(state.iterations()) * 166.7e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Refresh)->ArgName("changing")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
