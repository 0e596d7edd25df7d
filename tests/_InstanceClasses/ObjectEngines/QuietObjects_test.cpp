// Objects whose engines all leave a message without effect: which messages count as quiet, a
// randomised level ticked and drawn against the walks and fan-outs of before (OldPasses.h) and
// the drawing that asks every object in full, with engines changed between ticks and inside pass
// 1, the same with paths, orbits and scripts whose steps change the level inside the walk, passes
// 2 and 3 with the level changed inside the collision stage and inside those passes, and the hold
// pass 1 keeps for a script.
#include "ObjectEngineTest.h"
#include "OldPasses.h"

#include "ContainerWriter/ScriptAssembler.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "Support/AllegroTest.h"
#include "Support/ScriptFunctions.h"
#include "Support/TestSprites.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "Fwk/WalkPool.h"
#include "_InstanceClasses/TestLayer.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace fixtures;
using namespace objectengines;

namespace
{
constexpr U32 SlotCount = BLevelObject::EngineCount + BLevelObject::InheritedCount;
// The reference level's objects keep an unbound engine here, which no message reaches and which
// makes none of them quiet; the randomised levels leave it empty.
constexpr U32 PaddingSlot = SlotCount - 1;

// Exact, where a comparison must see every bit.
std::string Hex(F64 value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

U32 Bits(std::initializer_list<U32> numbers)
{
    U32 bits = 0;
    for (const U32 n : numbers)
        bits |= 1u << n;
    return bits;
}

class QuietObjects : public ObjectEngineTest
{
protected:
    void SetUp() override
    {
        ObjectEngineTest::SetUp();
        StartDrawing();
        // A live game view in game space: the drawing leaves out what cannot reach it.
        CPhazon& mode = *CRender::CurrentMode();
        mode.SetViewport(320, 240, 0, 0, 320, 240, 320, 240, 0);
        mode.SetViewportActive(true);
        CRender::SetScreenSpace(0);
        for (U32 k = 0; k < 4; ++k)
            animations.push_back(testsprites::Animation({testsprites::Frame(S32(8 + 12 * k), S32(30 - 6 * k), 0xFF804020, 4, S32(k)),
                                                         testsprites::Frame(6, 6, 0xFF2080FF, S32(k) - 8, 2)}));
        engines = {Sx<BLevelObjectEngine>(), MakeBuiltIn(0, 40), MakeBuiltIn(1, 41), MakeBuiltIn(2, 42), Plugin(43)};
        unbound = Sx<BLevelObjectEngine>(SITE_NEW BLevelObjectEngine());
    }
    void TearDown() override
    {
        for (Twin* twin : {&fresh, &old})
            Drop(*twin);
        currentObject = {};
        engines.clear();
        unbound = {};
        animations.clear();
        CRender::SetScreenSpace(1);
        CRender::Exit();
        ObjectEngineTest::TearDown();
    }

    struct Twin
    {
        Sx<BLevel> level;
        std::vector<Sx<BLevelObject>> objects;
        // Each slot's engine choice at entry: slots that got a block keep it, so that no block
        // is made or freed while the two levels run and every block keeps its address.
        std::vector<std::array<U32, SlotCount>> entered;
        std::map<U64, std::string> blockNames;
        std::mt19937_64 changes;
        // Objects added while the level runs, in the order they came.
        std::vector<Sx<ILevelLayer>> added;
    };

    // Sets up each object further before entry: (level, object, random numbers of its own).
    using Dress = std::function<void(BLevel&, BLevelObject&, std::mt19937_64&)>;

    // A level of objects with 0 to 3 random engines in random slots, most always awake, the rest
    // strewn in and out of view, and a few other layers among their ids (made by `layer`).
    void Build(Twin& twin, U64 seed, BIT padded, const Dress& dress = {},
               const std::function<Sx<ILevelLayer>()>& layer = {})
    {
        std::mt19937_64 random(seed), dressing(seed * 7919 + 1);
        twin.level = Sx<BLevel>(SITE_NEW BLevel());
        twin.level->cameraSmoothing = 0.0;
        constexpr U32 Count = 300;
        for (U32 id = 0; id < Count; ++id) {
            if (random() % 40 == 0) {
                Sx<ILevelLayer> other;
                if (layer) {
                    other = layer();
                } else {
                    const Sx<TestLayer> test(SITE_NEW TestLayer(LayerTypeTileMap));
                    // Its drawing moves the request clip now and then: what follows is culled to it.
                    test->onDraw = [this] {
                        if (running->changes() % 2 == 0)
                            RandomClip();
                    };
                    other = Sx<ILevelLayer>(test.Get());
                }
                other->SetOrderKey(S32(id));
                twin.level->AddLayer(other);
            }
            const Sx<BLevelObject> o(SITE_NEW BLevelObject());
            o->SetOrderKey(S32(id));
            std::array<U32, SlotCount> choice{};
            for (U32 n = U32(random() % 4); n-- > 0;)
                choice[random() % PaddingSlot] = Choice(random);
            for (U32 i = 0; i < PaddingSlot; ++i)
                SetSlot(*o, i, engines[choice[i]]);
            if (padded)
                SetSlot(*o, PaddingSlot, unbound);
            o->SetEnabled(random() % 8 != 0);
            o->SetVisible(random() % 4 != 0);
            o->SetAlwaysEnabled(random() % 5 != 0);
            o->SetX(F64(random() % 1200) - 400.0), o->SetY(F64(random() % 900) - 300.0);
            if (random() % 5 != 0)
                o->SetAnimation(animations[random() % animations.size()]);
            o->SetMirror(S32(random() % 4));
            if (dress)
                dress(*twin.level, *o, dressing);
            twin.level->AddLayer(Sx<ILevelLayer>(o.Get()));
            twin.objects.push_back(o);
            twin.entered.push_back(choice);
        }
        ASSERT_TRUE(twin.level->Enter());
        for (const Sx<BLevelObject>& o : twin.objects)
            for (U32 i = 0; i < PaddingSlot; ++i)
                if (const void* block = o->GetEngineSlot(i).data)
                    twin.blockNames[U64(reinterpret_cast<std::uintptr_t>(block))] =
                        std::to_string(o->GetOrderKey()) + ":" + std::to_string(i);
    }

    // Leaves and closes the level as the runtime does. A slot whose engine was taken away while
    // it holds a block gets back the engine that made it first, which frees the block on close.
    void Drop(Twin& twin)
    {
        if (!twin.level)
            return;
        for (const Sx<BLevelObject>& o : twin.objects)
            for (U32 i = 0; i < PaddingSlot; ++i)
                if (o->GetEngineSlot(i).data != nullptr)
                    SetSlot(*o, i, engines[twin.entered[U32(o->GetOrderKey())][i]]);
        twin.level->Exit();
        for (const Sx<BLevelObject>& o : twin.objects)
            o->OnLevelClose();
        for (const Sx<ILevelLayer>& o : twin.added)
            o->OnLevelClose();
        twin = Twin{};
    }

    // Mostly built-in engines; the plug-in in about one slot in pluginShare.
    U32 Choice(std::mt19937_64& random) const
    {
        const U32 r = U32(random() % pluginShare);
        return r == 0 ? 4 : 1 + r % 3;
    }
    U32 pluginShare = 12;

    static void SetSlot(BLevelObject& o, U32 i, const Sx<BLevelObjectEngine>& engine)
    {
        if (i == 0)
            o.SetFirstEngine(engine);
        else if (i == 1)
            o.SetSecondEngine(engine);
        else if (i == 2)
            o.SetThirdEngine(engine);
        else
            o.SetInheritedEngine(engine, i - BLevelObject::EngineCount);
    }

    // One slot of one object changed: a slot without a block to any engine or none, one with a
    // block to none or back to the engine that made it.
    void Change(Twin& twin)
    {
        BLevelObject& o = *twin.objects[twin.changes() % twin.objects.size()];
        const U32 i = U32(twin.changes() % PaddingSlot);
        const U32 choice = twin.changes() % 3 == 0 ? 0 : Choice(twin.changes);
        const U32 made = twin.entered[U32(o.GetOrderKey())][i];
        SetSlot(o, i, engines[o.GetEngineSlot(i).data == nullptr || choice == 0 ? choice : made]);
    }

    // The engine functions the engines call, over the running level's objects, each recorded
    // with the current object's id; every changeEvery-th id asked for changes an engine slot
    // (none for 0).
    void Answer()
    {
        const auto object = [this](const CValuePacket& a) -> BLevelObject* {
            const U32 id = U32(a.GetInt(0));
            return id < running->objects.size() ? running->objects[id].Get() : nullptr;
        };
        dispatcher.Answer(10, 1, [this](const CValuePacket&, CValuePacket& r) {
            trace.push_back("call 10.1 as " + std::to_string(currentObjectId));
            r.SetResultObjectId(U32(currentObjectId));
            if (changeEvery != 0 && running->changes() % changeEvery == 0)
                Change(*running);
        });
        dispatcher.Answer(10, 11, [this, object](const CValuePacket& a, CValuePacket& r) {
            trace.push_back("call 10.11 as " + std::to_string(currentObjectId));
            // Physics on for every object.
            r.SetResultInt(object(a) ? object(a)->GetInt(U32(a.GetInt(1))) | BLevelObject::PhysicsBit : 0);
        });
        dispatcher.Answer(10, 12, [this, object](const CValuePacket& a, CValuePacket&) {
            trace.push_back("call 10.12 as " + std::to_string(currentObjectId));
            if (BLevelObject* o = object(a))
                o->SetFlo(a.GetFlo(2), U32(a.GetInt(1)));
        });
        dispatcher.Answer(10, 13, [this, object](const CValuePacket& a, CValuePacket& r) {
            trace.push_back("call 10.13 as " + std::to_string(currentObjectId));
            r.SetResultFlo(object(a) ? object(a)->GetFlo(U32(a.GetInt(1))) + 0.5 : 0.0);
        });
        dispatcher.Answer(11, 7, [this](const CValuePacket& a, CValuePacket& r) {
            trace.push_back("call 11.7 as " + std::to_string(currentObjectId));
            r.SetResultFlo(a.GetFlo(0) + a.GetFlo(1));
        });
    }

    // What the plug-in was sent, blocks by object and slot, and what the tick left: the current
    // object, and every object's place, previous place and clock, speed and quiet walks' effect
    // on the values.
    void Take(const char* step)
    {
        ASSERT_LT(pluginLog.count, PluginLog::Capacity);
        for (U32 k = 0; k < pluginLog.count; ++k) {
            const PluginLogEntry& e = pluginLog.entries[k];
            std::string line = std::string(step) + " event " + std::to_string(e.event) + " " +
                               std::to_string(e.category) + "." + std::to_string(e.index);
            for (U32 w = 0; w < e.count && w < 14; ++w) {
                const auto found = running->blockNames.find(e.words[w]);
                line += " " + (e.index == 3 && found != running->blockNames.end() ? found->second : std::to_string(e.words[w]));
            }
            if (e.event == PluginCallback)
                line += " answer " + std::to_string(e.words[0]);
            trace.push_back(line);
        }
        pluginLog.count = 0;
        if (std::string(step) == "draw")
            for (U32 k = 0; k < CRender::RequestCount(); ++k) {
                const RenderRequest& r = CRender::Requests()[k];
                trace.push_back("request " + std::to_string(r.kind) + " " + std::to_string(r.x1) + "," +
                                std::to_string(r.y1) + " op " + std::to_string(r.op) + " mirror " +
                                std::to_string(r.mirror) + " bitmap " +
                                std::to_string(reinterpret_cast<std::uintptr_t>(r.bitmap)));
            }
        const BLevelObject* current = currentObject.Get();
        trace.push_back(std::string(step) + " current " + std::to_string(currentObjectId) + " " +
                        (current ? std::to_string(current->GetOrderKey()) : "none"));
        const auto place = [&](const BLevelObject& o) {
            trace.push_back(Hex(o.GetX()) + "," + Hex(o.GetY()) + "," + Hex(o.GetFlo(85)) + "," + Hex(o.GetFlo(86)) +
                            "," + Hex(o.GetFlo(BLevelObject::PrevXIndex)) + "," +
                            Hex(o.GetFlo(BLevelObject::PrevYIndex)) + "," + Hex(o.GetFlo(BLevelObject::AnimTimeIndex)) +
                            "," + Hex(o.GetFlo(BLevelObject::PrevAnimTimeIndex)) + " path " +
                            std::to_string(o.pathNode) + "," + std::to_string(o.pathPassedNode) + "," +
                            Hex(o.pathProgress) + "," + Hex(o.pathSpeed));
        };
        for (const Sx<BLevelObject>& o : running->objects)
            place(*o);
        for (const Sx<ILevelLayer>& o : running->added)
            place(*o->AsLevelObject());
        std::string order = std::string(step) + " awake";
        for (const Sx<ILevelLayer>& layer : running->level->ActiveById())
            order += " " + std::to_string(layer->GetOrderKey());
        trace.push_back(order);
    }

    void RandomClip()
    {
        std::mt19937_64& r = running->changes;
        const S32 x = S32(r() % 200), y = S32(r() % 150);
        const S32 clip[4] = {x, y, x + S32(20 + r() % 200), y + S32(20 + r() % 150)};
        CRender::SetClip(clip);
    }

    std::vector<std::string> Tick(Twin& twin, BIT isOld, U64 seed)
    {
        running = &twin;
        twin.changes.seed(seed);
        // What the other level left current is not this one's.
        currentObject = {};
        currentObjectId = -1;
        trace.clear();
        pluginLog.count = 0;
        for (U32 n = U32(twin.changes() % 3); n-- > 0 && changesBetween;)
            Change(twin);
        if (between)
            between(twin);
        if (isOld)
            oldpasses::Update(*twin.level);
        else
            twin.level->Update();
        Take("tick");
        CRender::BeginFrame();
        RandomClip();
        FrameCull::Off_(isOld);
        twin.level->Draw(0.5);
        FrameCull::Off_(false);
        CRender::ResetClip();
        Take("draw");
        return trace;
    }

    std::vector<Sx<DAnimation>> animations;
    std::vector<Sx<BLevelObjectEngine>> engines; // none, base, default, physics, the plug-in
    Sx<BLevelObjectEngine> unbound;
    Twin fresh, old;
    Twin* running = nullptr;
    U64 changeEvery = 8;
    BIT changesBetween = true;
    std::vector<std::string> trace;
    // Run on the level before each tick, after the engine changes.
    std::function<void(Twin&)> between;

    // Runs both levels, built alike from one seed, `ticks` ticks and frames; every line of what the
    // engines were sent and what the tick left must be the same.
    void Compare(U64 seed, U32 ticks, const Dress& dress = {}, const std::function<Sx<ILevelLayer>()>& layer = {})
    {
        Build(fresh, seed, false, dress, layer);
        Build(old, seed, true, dress, layer);
        quietForPass2 = 0;
        for (const Sx<BLevelObject>& o : fresh.objects)
            quietForPass2 += (o->GetQuietMessages() >> EnginePass2) & 1;
        for (U32 tick = 0; tick < ticks; ++tick) {
            const U64 changes = seed * 1000 + tick;
            const std::vector<std::string> expected = Tick(old, true, changes);
            const U64 before = BLevelObject::IdOrEngineChanges();
            const std::vector<std::string> got = Tick(fresh, false, changes);
            steadyTicks += BLevelObject::IdOrEngineChanges() == before;
            const auto [g, e] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
            ASSERT_TRUE(g == got.end() && e == expected.end())
                << "tick " << tick << ", line " << (g - got.begin()) << ": " << (g != got.end() ? *g : "(end)")
                << " against " << (e != expected.end() ? *e : "(end)");
        }
        for (Twin* twin : {&fresh, &old})
            Drop(*twin);
    }
    // Ticks of the fresh level in which no object was made, freed or changed; its objects quiet
    // for pass 2 at entry.
    U32 steadyTicks = 0;
    U32 quietForPass2 = 0;
};

TEST_F(QuietObjects, EachEngineKindsQuietMessagesAndAnObjectsAreThoseAllItsEnginesShare)
{
    const U32 kept = BLevelObjectEngine::KeptMessages;
    EXPECT_EQ(kept, Bits({7, 8, 9, 10, 11, 12, 13, 14}));
    struct Case
    {
        const char* label;
        std::vector<U32> kinds; // indices into engines, slot by slot; 5 the unbound engine
        U32 quiet;
    };
    const Case cases[] = {
        {"no engine", {}, kept},
        {"base", {1}, kept},
        {"default twice", {2, 0, 2}, kept},
        {"physics: pass 1 moves it", {3}, kept & ~Bits({7})},
        {"default and physics", {2, 3}, kept & ~Bits({7})},
        {"the plug-in", {4}, 0},
        {"default beside the plug-in", {2, 0, 0, 0, 4}, 0},
        {"an unbound engine", {5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Sx<BLevelObject> o(SITE_NEW BLevelObject());
        for (U32 i = 0; i < c.kinds.size(); ++i)
            SetSlot(*o, i, c.kinds[i] == 5 ? unbound : engines[c.kinds[i]]);
        EXPECT_EQ(o->GetQuietMessages(), c.quiet);
        // A copy keeps the same engines and so the same quiet messages; emptying the slots
        // leaves the object quiet for all.
        EXPECT_EQ(Sx<ILevelLayer>(o->Clone())->GetQuietMessages(), c.quiet);
        for (U32 i = 0; i < c.kinds.size(); ++i)
            SetSlot(*o, i, engines[0]);
        EXPECT_EQ(o->GetQuietMessages(), kept);
    }
}

TEST_F(QuietObjects, TicksAndFramesMatchTheWalksOfBeforeOnRandomisedLevels)
{
    Answer();
    // With engines changed inside the ticks, and without: then the later walks pass the quiet
    // objects by what pass 1 noted.
    for (const U64 seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        changeEvery = seed <= 2 ? 8 : 0;
        Compare(seed, 40);
        // Both kinds of object are there to walk over.
        EXPECT_GT(quietForPass2, 100u);
        EXPECT_LT(quietForPass2, 290u);
    }
}
// The moving levels' scripts call test_record once a tick; Upset answers it.
std::function<void(const CValuePacket&)> scriptCall;
void ScriptDispatch(CValuePacket& arguments, CValuePacket& result)
{
    RecordingDispatch(arguments, result);
    if (scriptCall)
        scriptCall(arguments);
}

// A layer of another kind that tells in pass 1 which object is current.
class TellingLayer : public TestLayer
{
public:
    explicit TellingLayer(std::vector<std::string>& trace) : TestLayer(LayerTypeTileMap), trace_(trace) {}
    void UpdatePass1(F64, F64) override
    {
        trace_.push_back("layer " + std::to_string(GetOrderKey()) + " sees " + std::to_string(currentObjectId));
    }

private:
    std::vector<std::string>& trace_;
};

class MovingObjects : public QuietObjects
{
protected:
    void SetUp() override
    {
        QuietObjects::SetUp();
        SetEasyScriptFunctions(&functions);
        script = AssembleScript("(program_while 1 (program_sequential (test_record 5) (program_wait 2)))", functions);
        scriptCall = [this](const CValuePacket& a) {
            trace.push_back("script " + std::to_string(a.GetInt(0)) + " as " + std::to_string(currentObjectId));
            if (upsetEvery != 0 && running->changes() % upsetEvery == 0)
                Upset(*running);
        };
        between = [this](Twin& twin) {
            if (upsetBetweenEvery != 0 && twin.changes() % upsetBetweenEvery == 0)
                Upset(twin);
        };
    }
    void TearDown() override
    {
        MoveInRuns(false);
        scriptCall = {};
        QuietObjects::TearDown();
    }

    // Pass 1 moves every stretch of three or more objects that only move in runs of one object
    // on three workers, or (false) the large levels' stretches alone.
    static void MoveInRuns(BIT on)
    {
        static const std::size_t usual = BLevel::movesInRunsFrom;
        BLevel::movesInRunsFrom = on ? 3 : usual;
        WalkPool::SetWorkersForTests(on ? 3 : -1);
        WalkPool::SetRunLimitForTests(on ? 1 : 0);
    }

    Sx<CEasyScriptRunner> Runner() const
    {
        Sx<CEasyScriptRunner> runner(SITE_NEW CEasyScriptRunner());
        EXPECT_TRUE(runner->Load(script.words, script.literals));
        return runner;
    }

    // Paths of every shape, the first ones the axis-aligned squares and slants of most levels,
    // and on each object one of them, an orbit or neither, a speed, a clock rate and in one in
    // eight a script.
    void Dress(BLevel& level, BLevelObject& o, std::mt19937_64& random) const
    {
        const auto any = [&](F64 low, F64 high) { return std::uniform_real_distribution<F64>(low, high)(random); };
        if (level.GetPathCount() == 0) {
            const auto add = [&](std::vector<std::array<F64, 3>> points) {
                BLevelPath& path = level.AddPath();
                for (const auto& [x, y, kind] : points)
                    path.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(U32(kind), x, y)));
            };
            add({{0, 0, 0}, {48, 0, 0}, {48, 48, 0}, {0, 48, 0}, {0, 0, 0}});
            add({{0, 0, 0}, {30, 17.5, 0}, {-12.25, 40, 0}, {-12.25, 40, 0}, {5, -3, 0}});
            add({{0, 0, 0}, {20, 0, 0}, {20, 20, 4}, {40, 20, 6}, {40, 60, 0}, {10, 60, 4}, {-20, 60, 5}});
            add({{0, 0, 0}, {10, 10, 0}, {10, 30, 2}});
            add({{0, 0, 0}, {-5, 15, 0}, {25, 25, 3}});
            add({{0, 0, 0}, {16, 0, 0}, {16, 24, 7}});
            add({{0, 0, 0}, {12, 9, 1}});
            add({});
            add({{7, 7, 0}});
            std::vector<std::array<F64, 3>> strewn;
            for (U32 k = U32(random() % 7); k-- > 0;)
                strewn.push_back({F64(S32(random() % 61) - 30), F64(S32(random() % 61) - 30), F64(random() % 10)});
            add(strewn);
        }
        const U32 paths = level.GetPathCount();
        const U32 r = U32(random() % 12);
        o.SetInt(r < 7 ? S64(random() % (paths + 2)) : r == 11 ? S64(1) << 40 : -1, BLevelObject::PathIndexIndex);
        o.orbitTarget = r == 7 ? -2 : r == 8 ? S32(random() % 320) : r == 9 ? S32(random() % 3) - 5 : -1;
        o.orbitRadius = any(0.0, 40.0);
        const F64 speeds[] = {1.0, 1.0, 0.5, 2.5, -1.0, 0.0, 150.0, 1e-3, any(-5.0, 5.0)};
        o.pathSpeed = speeds[random() % std::size(speeds)];
        o.SetAnimationSpeed(random() % 4 == 0 ? any(-1.0, 1.0) : 1.0);
        if (random() % 8 == 0) {
            o.ScriptWords() = script.words;
            o.ScriptData() = script.literals;
        }
    }

    // One change of the level, between ticks or inside a script's step: a script given or taken
    // away, an engine slot, another path or orbit, an object added (a copy of one without
    // engines, or one of no level) or taken out of the id list, one taken out and another put in
    // at its place by id (the length stays), or one made and freed.
    void Upset(Twin& twin)
    {
        BLevel& level = *twin.level;
        BLevelObject& o = *twin.objects[twin.changes() % twin.objects.size()];
        // The trial makes only the uncounted edit, so that no counted change hides it.
        switch (uncountedEdits ? 6 : twin.changes() % 8) {
        case 0:
            o.ScriptWords() = script.words;
            o.ScriptData() = script.literals;
            o.SetScriptRunner(o.GetScriptRunner() ? Sx<CEasyScriptRunner>() : Runner());
            break;
        case 1:
            Change(twin);
            break;
        case 2:
            o.SetInt(S64(twin.changes() % (level.GetPathCount() + 1)) - 1, BLevelObject::PathIndexIndex);
            o.pathNode = U32(twin.changes() % 4);
            o.orbitTarget = twin.changes() % 3 == 0 ? -2 : -1;
            break;
        case 3: {
            const U32 k = U32(o.GetOrderKey());
            if (k >= twin.entered.size() || twin.entered[k] != std::array<U32, SlotCount>{})
                break;
            const Sx<ILevelLayer> copy = o.Clone();
            level.AddObject(copy);
            twin.added.push_back(copy);
            break;
        }
        case 4: {
            const Sx<BLevelObject> stray(SITE_NEW BLevelObject());
            stray->SetInt(0, BLevelObject::PathIndexIndex);
            stray->orbitTarget = -2;
            stray->SetEnabled(true);
            stray->SetAlwaysEnabled(true);
            level.AddObject(Sx<ILevelLayer>(stray.Get()));
            twin.added.push_back(Sx<ILevelLayer>(stray.Get()));
            break;
        }
        case 5:
            if (!level.ActiveById().empty())
                level.ChangeActiveById().erase(level.ActiveById().begin() + std::ptrdiff_t(twin.changes() % level.ActiveById().size()));
            break;
        case 6: {
            if (level.ActiveById().empty())
                break;
            // The trial writer edits the list behind the level's back.
            LayerList& list = uncountedEdits ? const_cast<LayerList&>(level.ActiveById()) : level.ChangeActiveById();
            list.erase(list.begin() + std::ptrdiff_t(twin.changes() % list.size()));
            const Sx<ILevelLayer> in(o.AsLevelObject());
            const auto byId = [](const Sx<ILevelLayer>& a, const Sx<ILevelLayer>& b) {
                return U32(a->GetOrderKey()) < U32(b->GetOrderKey());
            };
            list.insert(std::upper_bound(list.begin(), list.end(), in, byId), in);
            break;
        }
        default:
            (void)Sx<BLevelObject>(SITE_NEW BLevelObject());
            break;
        }
    }

    const ScriptFunctionsScope scope;
    const EasyScriptFunctions functions{TestScriptDescriptors(), ScriptDispatch};
    AssembledScript script;
    // One script call in upsetEvery upsets the level, and one tick in upsetBetweenEvery before
    // it starts (never for 0).
    U64 upsetEvery = 0;
    U64 upsetBetweenEvery = 0;
    // Upset's length-keeping edits skip the list's count: what a writer that forgets it does.
    BIT uncountedEdits = false;
};

TEST_F(MovingObjects, PassOneMovesAsBeforeWithScriptsAndChangesBetweenAndInsideTheTicks)
{
    Answer();
    const auto dress = [this](BLevel& level, BLevelObject& o, std::mt19937_64& random) { Dress(level, o, random); };
    const auto layer = [this] { return Sx<ILevelLayer>(SITE_NEW TellingLayer(trace)); };
    // Seeds 1 to 3 change the level inside the walks as well; the others only between some ticks,
    // or not at all, and then most ticks pass the objects that only move by the notes of the last.
    // Each also with the stretches of objects that only move moved in runs on several threads,
    // parted by the orbits around other objects among them.
    for (const BIT runs : {false, true})
        for (const U64 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (runs ? ", in runs" : ""));
            MoveInRuns(runs);
            changeEvery = seed <= 2 ? 16 : 0;
            upsetEvery = seed <= 3 ? 12 : 0;
            upsetBetweenEvery = seed <= 3 ? 1 : seed <= 5 ? 4 : 0;
            changesBetween = seed <= 3;
            steadyTicks = 0;
            Compare(seed, 60, dress, layer);
            if (seed == 6) {
                EXPECT_GT(steadyTicks, 40u);
            }
        }
}

TEST_F(MovingObjects, LongStretchesOfObjectsThatOnlyMoveMoveInRunsAsInOrder)
{
    Answer();
    // Most objects run nothing in pass 1; one in six orbits an object a few places before or
    // after it (or itself), which a move out of order would catch at the wrong place.
    const auto dress = [this](BLevel& level, BLevelObject& o, std::mt19937_64& random) {
        Dress(level, o, random);
        if (random() % 16 != 0) {
            for (U32 i = 0; i < PaddingSlot; ++i)
                SetSlot(o, i, engines[0]);
            o.ScriptWords().clear();
            o.ScriptData().clear();
        }
        if (random() % 6 == 0) {
            o.SetInt(-1, BLevelObject::PathIndexIndex);
            o.orbitTarget = S32(level.GetLayerCount()) + S32(random() % 9) - 4;
        }
    };
    MoveInRuns(true);
    changeEvery = 0;
    changesBetween = false;
    for (const U64 seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        // Seed 11 upsets the level inside the scripts' steps too.
        upsetEvery = seed == 11 ? 6 : 0;
        upsetBetweenEvery = seed == 11 ? 3 : 0;
        Compare(seed, 40, dress);
    }
}

// The moves in runs count their position writes as the moves in order do: a join after them
// must not take the awake lists for sorted. The object joined last has its writes noted apart.
TEST_F(MovingObjects, MovesInRunsCountTheirKeyWrites)
{
    MoveInRuns(true);
    struct Case
    {
        const char* label;
        S64 path;
        S32 orbit;
        BIT counted;
    };
    const Case cases[] = {{"along a path", 0, -1, true}, {"in an orbit of its own", -1, -2, true}, {"standing", -1, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Sx<BLevel> level(SITE_NEW BLevel());
        BLevelPath& path = level->AddPath();
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {48.0, 0.0}, {48.0, 48.0}})
            path.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(0, x, y)));
        for (S32 id = 0; id < 40; ++id) {
            const Sx<BLevelObject> o(SITE_NEW BLevelObject());
            o->SetOrderKey(id);
            o->SetX(F64(id * 16));
            o->SetInt(c.path, BLevelObject::PathIndexIndex);
            o->orbitTarget = c.orbit;
            o->SetEnabled(true);
            o->SetAlwaysEnabled(true);
            level->AddLayer(Sx<ILevelLayer>(o.Get()));
        }
        ASSERT_TRUE(level->Enter());
        const Sx<BLevelObject> joined(SITE_NEW BLevelObject());
        joined->SetInt(c.path, BLevelObject::PathIndexIndex);
        joined->orbitTarget = c.orbit;
        joined->SetEnabled(true);
        joined->SetAlwaysEnabled(true);
        // A copy a script makes: of the level, whose paths it follows.
        joined->SetOwnerLevel(level.Get());
        level->AddObject(Sx<ILevelLayer>(joined.Get()));
        ASSERT_EQ(BLevelObject::JoinedLast(), joined.Get());
        (void)BLevelObject::TakeJoinedLastWritten();
        // Twice: the second tick goes by the notes of the first.
        for (U32 tick = 0; tick < 2; ++tick) {
            const U64 before = BLevelObject::KeyWrites();
            level->Update();
            EXPECT_EQ(BLevelObject::KeyWrites() != before, c.counted) << "tick " << tick;
            EXPECT_EQ(BLevelObject::TakeJoinedLastWritten(), c.counted) << "tick " << tick;
        }
        level->Exit();
    }
}

TEST_F(MovingObjects, AnEditOfTheAwakeListThatKeepsItsLengthAndGoesUncountedStopsTheWalks)
{
    // Inside the scripts' steps only, so that the level's own walks meet the stale notes; the
    // suites check the notes against the live list whenever the walks trust them.
    ASSERT_TRUE(BLevel::checkWalkNotes);
    Answer();
    const auto dress = [this](BLevel& level, BLevelObject& o, std::mt19937_64& random) { Dress(level, o, random); };
    EXPECT_DEATH(
        {
            uncountedEdits = true;
            changeEvery = 0;
            upsetEvery = 3;
            upsetBetweenEvery = 0;
            changesBetween = false;
            Compare(3, 60, dress);
        },
        "walk notes are out of date");
}

// A layer of another kind that tells in every pass which object is current, and in passes 2 and 3
// runs stir, which may change the level.
class StirringLayer : public TestLayer
{
public:
    StirringLayer(std::vector<std::string>& trace, const std::function<void()>& stir)
        : TestLayer(LayerTypeTileMap), trace_(trace), stir_(stir)
    {
    }
    void UpdatePass1(F64, F64) override { Tell(1); }
    void UpdatePass2() override
    {
        Tell(2);
        stir_();
    }
    void UpdatePass3() override
    {
        Tell(3);
        stir_();
    }

private:
    void Tell(U32 pass)
    {
        trace_.push_back("pass " + std::to_string(pass) + " layer " + std::to_string(GetOrderKey()) + " sees " +
                         std::to_string(currentObjectId));
    }
    std::vector<std::string>& trace_;
    const std::function<void()>& stir_;
};

TEST_F(MovingObjects, PassesTwoAndThreeMatchTheWalksOfBeforeWithTheListChangedInsideTheCollisionStage)
{
    // The plug-in hands its collision messages to the engine functions, which now and then change
    // the level inside the collision stage: another awake list from an activation step run with
    // the camera or an object moved, or any of Upset's changes. The other layers do the same in
    // passes 2 and 3, and tell which object each pass left current before them.
    engines[4] = Plugin(44, PluginImage_collide());
    pluginShare = 10;
    Answer();
    U64 stirEvery = 0;
    const auto stir = [&](Twin& twin) {
        if (stirEvery == 0 || twin.changes() % stirEvery != 0)
            return;
        BLevel& level = *twin.level;
        switch (twin.changes() % 4) {
        case 0:
            level.cameraX += F64(S32(twin.changes() % 301) - 150);
            level.cameraY += F64(S32(twin.changes() % 201) - 100);
            level.UpdateActivation();
            break;
        case 1: {
            BLevelObject& o = *twin.objects[twin.changes() % twin.objects.size()];
            o.SetX(o.GetX() + F64(S32(twin.changes() % 2001) - 1000));
            level.UpdateActivation();
            break;
        }
        default:
            Upset(twin);
            break;
        }
    };
    U64 collisions = 0;
    dispatcher.Answer(EngineMessageCategory, EngineCollision, [&](const CValuePacket& a, CValuePacket&) {
        ++collisions;
        trace.push_back("collision " + std::to_string(a.GetInt(0)) + " as " + std::to_string(currentObjectId));
        stir(*running);
    });
    const std::function<void()> stirInPasses = [&] { stir(*running); };
    // Crowded, and some with a collision box, so that boxes meet.
    const Sx<DGraphic> boxed = testsprites::Frame(16, 16, 0xFF40A040);
    boxed->SetBox({0, 0.0, 0.0, 16.0, 16.0}, 0);
    boxed->SetBoxCount(1);
    const Sx<DAnimation> boxedAnimation = testsprites::Animation({boxed});
    const auto dress = [&](BLevel& level, BLevelObject& o, std::mt19937_64& random) {
        Dress(level, o, random);
        o.SetX(o.GetX() * 0.5), o.SetY(o.GetY() * 0.5);
        if (random() % 16 == 0)
            o.SetAnimation(boxedAnimation);
    };
    const auto layer = [&] { return Sx<ILevelLayer>(SITE_NEW StirringLayer(trace, stirInPasses)); };
    // Seeds 1 to 3 stir inside the collision stage and passes 2 and 3, the first also between
    // ticks; the others leave the level alone, and then passes 2 and 3 go by pass 1's notes.
    for (const U64 seed : {1u, 2u, 3u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        stirEvery = seed <= 3 ? 3 * seed : 0;
        changeEvery = 0;
        upsetEvery = 0;
        upsetBetweenEvery = seed == 1 ? 3 : 0;
        changesBetween = seed == 1;
        collisions = 0;
        Compare(seed, 50, dress, layer);
        EXPECT_GT(collisions, 50u);
    }
}

TEST_F(MovingObjects, AnObjectThatAnotherLevelEntersMovesAlongThatLevelsPaths)
{
    // One object in two levels, whose paths run right and down: after the second level's entry
    // the first one's ticks move it along the second one's path, as its level is the second.
    const auto level = [](F64 dx, F64 dy) {
        Sx<BLevel> l(SITE_NEW BLevel());
        BLevelPath& path = l->AddPath();
        path.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(PathLine, 0, 0)));
        path.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(PathLine, dx, dy)));
        return l;
    };
    const Sx<BLevel> right = level(100, 0), down = level(0, 100);
    const Sx<BLevelObject> o(SITE_NEW BLevelObject());
    o->SetOrderKey(0);
    o->SetEnabled(true);
    o->SetAlwaysEnabled(true);
    o->SetInt(0, BLevelObject::PathIndexIndex);
    for (const Sx<BLevel>& l : {right, down})
        l->AddLayer(Sx<ILevelLayer>(o.Get()));
    ASSERT_TRUE(right->Enter());
    for (U32 tick = 0; tick < 3; ++tick)
        right->Update();
    EXPECT_EQ(o->GetX(), 3.0);
    EXPECT_EQ(o->GetY(), 0.0);
    ASSERT_TRUE(down->Enter());
    for (U32 tick = 0; tick < 2; ++tick)
        right->Update();
    // From where it stands, its progress going on.
    EXPECT_EQ(o->GetX(), 3.0);
    EXPECT_EQ(o->GetY(), 5.0);
    down->Exit();
    right->Exit();
}

// The count of the current object's handles while its script's step runs.
S32 countInScript = -1;
void CountingDispatch(CValuePacket& arguments, CValuePacket& result)
{
    countInScript = Sx<BLevelObject>(currentObject.Get()).Count() - 1;
    RecordingDispatch(arguments, result);
}

TEST_F(QuietObjects, PassOneHoldsAQuietObjectWhoseScriptRuns)
{
    // A script may take its object away: the walk holds it through the step, as it holds every
    // object whose engines are not all quiet.
    const ScriptFunctionsScope scope;
    const EasyScriptFunctions counting(TestScriptDescriptors(), CountingDispatch);
    SetEasyScriptFunctions(&counting);
    const AssembledScript script = AssembleScript("(test_record 1)", counting);
    Twin& twin = fresh;
    twin.level = Sx<BLevel>(SITE_NEW BLevel());
    for (const BIT scripted : {true, false}) {
        const Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetOrderKey(S32(twin.objects.size()));
        o->SetFirstEngine(engines[2]);
        o->SetEnabled(true);
        o->SetAlwaysEnabled(true);
        if (scripted) {
            o->ScriptWords() = script.words;
            o->ScriptData() = script.literals;
        }
        twin.level->AddLayer(Sx<ILevelLayer>(o.Get()));
        twin.objects.push_back(o);
    }
    ASSERT_TRUE(twin.level->Enter());
    const Sx<BLevelObject>& scripted = twin.objects[0];
    ASSERT_TRUE(scripted->GetScriptRunner());
    ASSERT_NE(scripted->GetQuietMessages() >> EnginePass1 & 1, 0u);
    const S32 between = scripted.Count();
    twin.level->Update();
    EXPECT_EQ(TestScriptRecorder().Count(TestFunctionId::Record), 1u);
    EXPECT_EQ(countInScript, between + 1);
    // Gone before the table the scripts were loaded with.
    for (const Sx<BLevelObject>& o : twin.objects)
        o->OnLevelClose();
    twin = Twin{};
}
} // namespace
