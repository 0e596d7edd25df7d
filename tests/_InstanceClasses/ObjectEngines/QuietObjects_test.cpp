// Objects whose engines all leave a message without effect: which messages count as quiet, a
// randomised level ticked and drawn against the walks and fan-outs of before (OldPasses.h) and
// the drawing that asks every object in full, with engines changed between ticks and inside pass
// 1, and the hold pass 1 keeps for a script.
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
#include "_InstanceClasses/TestLayer.h"

#include <algorithm>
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
    };

    // A level of objects with 0 to 3 random engines in random slots, most always awake, the rest
    // strewn in and out of view, and a few other layers among their ids.
    void Build(Twin& twin, U64 seed, BIT padded)
    {
        std::mt19937_64 random(seed);
        twin.level = Sx<BLevel>(SITE_NEW BLevel());
        twin.level->cameraSmoothing = 0.0;
        constexpr U32 Count = 300;
        for (U32 id = 0; id < Count; ++id) {
            if (random() % 40 == 0) {
                const Sx<TestLayer> layer(SITE_NEW TestLayer(LayerTypeTileMap));
                // Its drawing moves the request clip now and then: what follows is culled to it.
                layer->onDraw = [this] {
                    if (running->changes() % 2 == 0)
                        RandomClip();
                };
                layer->SetOrderKey(S32(id));
                twin.level->AddLayer(Sx<ILevelLayer>(layer.Get()));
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
        twin = Twin{};
    }

    // Mostly built-in engines; the plug-in in about one slot in twelve.
    static U32 Choice(std::mt19937_64& random)
    {
        const U32 r = U32(random() % 12);
        return r == 0 ? 4 : 1 + r % 3;
    }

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
        for (const Sx<BLevelObject>& o : running->objects)
            trace.push_back(std::to_string(o->GetX()) + "," + std::to_string(o->GetY()) + "," +
                            std::to_string(o->GetFlo(85)) + "," + std::to_string(o->GetFlo(86)) + "," +
                            std::to_string(o->GetFlo(BLevelObject::PrevXIndex)) + "," +
                            std::to_string(o->GetFlo(BLevelObject::PrevYIndex)) + "," +
                            std::to_string(o->GetFlo(BLevelObject::PrevAnimTimeIndex)));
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
        trace.clear();
        pluginLog.count = 0;
        for (U32 n = U32(twin.changes() % 3); n-- > 0;)
            Change(twin);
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
    std::vector<std::string> trace;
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
        Build(fresh, seed, false);
        Build(old, seed, true);
        // Both kinds of object are there to walk over.
        U32 quiet = 0;
        for (const Sx<BLevelObject>& o : fresh.objects)
            quiet += (o->GetQuietMessages() >> EnginePass2) & 1;
        EXPECT_GT(quiet, 100u);
        EXPECT_LT(quiet, 290u);
        for (U32 tick = 0; tick < 40; ++tick) {
            const U64 changes = seed * 1000 + tick;
            const std::vector<std::string> expected = Tick(old, true, changes);
            const std::vector<std::string> got = Tick(fresh, false, changes);
            const auto [g, e] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
            ASSERT_TRUE(g == got.end() && e == expected.end())
                << "tick " << tick << ", line " << (g - got.begin()) << ": " << (g != got.end() ? *g : "(end)")
                << " against " << (e != expected.end() ? *e : "(end)");
        }
        for (Twin* twin : {&fresh, &old})
            Drop(*twin);
    }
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
