// The level tick: the merged walk over awake objects and other layers, the camera, the fade and
// the frame counter; the level drawing's markers and fade overlay read back from the render
// queue; the swept collision stage, its message 10 read from the test plug-in's log.
#include "ObjectEngineTest.h"

#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "Support/AllegroTest.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/TestLayer.h"

#include <bit>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace fixtures;
using namespace objectengines;

namespace
{
struct Visit
{
    char what; // s save, 1 2 3 the passes, d draw
    S32 id;
    BIT object = false;
    F64 x = 0, y = 0;
    BIT operator==(const Visit& o) const { return what == o.what && id == o.id && object == o.object; }
};

// A layer that logs every call the level's walks make on it.
class LoggingLayer : public TestLayer
{
public:
    LoggingLayer(S32 type, S32 id, std::vector<Visit>& log) : TestLayer(type, U64(U32(id))), log_(log) { SetOrderKey(id); }
    void SavePrevious() override { log_.push_back({'s', GetOrderKey(), IsObject_()}); }
    void UpdatePass1(F64 x, F64 y) override { log_.push_back({'1', GetOrderKey(), IsObject_(), x, y}); }
    void UpdatePass2() override { log_.push_back({'2', GetOrderKey(), IsObject_()}); }
    void UpdatePass3() override { log_.push_back({'3', GetOrderKey(), IsObject_()}); }
    void Draw(BITMAP* target, F64 x, F64 y, F64) override
    {
        EXPECT_EQ(target, nullptr);
        log_.push_back({'d', GetOrderKey(), IsObject_(), x, y});
    }

private:
    BIT IsObject_() const { return GetLayerType() == LayerTypeObject; }
    std::vector<Visit>& log_;
};

class LevelTick : public ObjectEngineTest
{
protected:
    void SetUp() override
    {
        ObjectEngineTest::SetUp();
        StartDrawing();
        level = Sx<BLevel>(SITE_NEW BLevel());
    }
    void TearDown() override
    {
        CRavenGUI::SetGuiBit(8, 0, 0);
        CRavenGUI::SetGuiBit(8, 1, 0);
        level = {};
        currentObject = {};
        CRender::Exit();
        ObjectEngineTest::TearDown();
    }

    // Adds a logging layer to the layer list, entered later.
    Sx<ILevelLayer> Add(S32 type, S32 id)
    {
        const Sx<ILevelLayer> layer(SITE_NEW LoggingLayer(type, id, log));
        level->AddLayer(layer);
        return layer;
    }

    std::vector<Visit> Of(char what) const
    {
        std::vector<Visit> out;
        for (const Visit& v : log)
            if (v.what == what)
                out.push_back(v);
        return out;
    }
    // Ids of the visits, objects marked by 'o'.
    static std::vector<Visit> Ids(char what, std::vector<std::pair<S32, char>> ids)
    {
        std::vector<Visit> out;
        for (const auto& [id, kind] : ids)
            out.push_back({what, id, kind == 'o'});
        return out;
    }

    std::vector<RenderRequest> Queued() const { return {CRender::Requests(), CRender::Requests() + CRender::RequestCount()}; }

    Sx<BLevel> level;
    std::vector<Visit> log;
};

TEST_F(LevelTick, PassesVisitObjectsAndLayersMergedByUnsignedId)
{
    // Objects 5, 2 and one without an id; other layers 3, 2 and one without an id.
    const Sx<ILevelLayer> o5 = Add(LayerTypeObject, 5), o2 = Add(LayerTypeObject, 2);
    const Sx<ILevelLayer> oNone = Add(LayerTypeObject, -1);
    Add(LayerTypeBackground, 2);
    Add(LayerTypeTileMap, 3);
    Add(LayerTypeBaseBacking, -1);
    ASSERT_TRUE(level->Enter());
    // The activation step sorts the awake list by id.
    level->ChangeActiveById() = {oNone, o5, o2};
    // Saving a position touches nothing but its layer: the other layers are saved in id order,
    // then the awake objects in the order of the list as it stands, at the activation step's
    // first walk, which then sorts the list by id before pass 1.
    log.clear();
    level->Update();
    EXPECT_EQ(Of('s'), Ids('s', {{2, 'l'}, {3, 'l'}, {-1, 'l'}, {-1, 'o'}, {5, 'o'}, {2, 'o'}}));
    log.clear();
    level->Update();
    EXPECT_EQ(Of('s'), Ids('s', {{2, 'l'}, {3, 'l'}, {-1, 'l'}, {2, 'o'}, {5, 'o'}, {-1, 'o'}}));

    // On equal ids the other layer goes first; -1 after everything, the other layer first.
    const std::vector<std::pair<S32, char>> order{{2, 'l'}, {2, 'o'}, {3, 'l'}, {5, 'o'}, {-1, 'l'}, {-1, 'o'}};
    for (const char what : {'1', '2', '3'})
        EXPECT_EQ(Of(what), Ids(what, order)) << what;
    ASSERT_EQ(log.size(), 4 * order.size());
    // Saving comes first and every pass runs to its end before the next.
    for (std::size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(log[i].what, "s123"[i / order.size()]);

    log.clear();
    level->Draw(0.5);
    EXPECT_EQ(Of('d'), Ids('d', order));
}

TEST_F(LevelTick, CameraTargetsByModeAndEasing)
{
    const Sx<ILevelLayer> followed = Add(LayerTypeObject, 0);
    const Sx<ILevelLayer> map = Add(LayerTypeTileMap, 1);
    followed->SetX(100), followed->SetY(50);
    map->SetX(7), map->SetY(7);
    ASSERT_TRUE(level->Enter());
    EXPECT_EQ(level->screenWidth, 256);
    EXPECT_EQ(level->screenHeight, 224);
    level->cameraSmoothing = 1.0;

    // Mode 1: the object less half the screen; with smoothing 1 the camera stands there at once.
    level->cameraMode = 1;
    level->followedObject = 0;
    level->Update();
    EXPECT_EQ(level->cameraTargetX, -28.0);
    EXPECT_EQ(level->cameraTargetY, -62.0);
    EXPECT_EQ(level->cameraX, -28.0);
    EXPECT_EQ(level->cameraY, -62.0);
    EXPECT_EQ(level->previousCameraX, 0.0);

    // Mode 1 without an object, past the list, or naming a layer that is no object: the target
    // stays and the camera keeps easing towards it.
    level->cameraSmoothing = 2.0;
    level->cameraTargetX = 10.0, level->cameraTargetY = 20.0;
    for (const S32 id : {-1, 2, 1, 0x7FFFFFFF}) {
        level->cameraX = 0.0, level->cameraY = 0.0;
        level->followedObject = id;
        level->Update();
        EXPECT_EQ(level->cameraTargetX, 10.0) << id;
        EXPECT_EQ(level->cameraTargetY, 20.0) << id;
        EXPECT_EQ(level->cameraX, 5.0) << id;
        EXPECT_EQ(level->cameraY, 10.0) << id;
    }

    // Mode 2: the point less half the screen. Other modes leave the target.
    level->cameraMode = 2;
    level->cameraOffsetX = 0, level->cameraOffsetY = 0;
    level->Update();
    EXPECT_EQ(level->cameraTargetX, -128.0);
    EXPECT_EQ(level->cameraTargetY, -112.0);
    // The differences wrap in 32 bits: the lowest point less half the screen is a high one.
    level->cameraOffsetX = std::numeric_limits<S32>::min(), level->cameraOffsetY = std::numeric_limits<S32>::min() + 112;
    level->Update();
    EXPECT_EQ(level->cameraTargetX, 2147483520.0);
    EXPECT_EQ(level->cameraTargetY, -2147483648.0);
    level->cameraMode = 7;
    level->cameraTargetX = 3.0;
    level->Update();
    EXPECT_EQ(level->cameraTargetX, 3.0);

    // Smoothing 0 keeps the camera in place.
    level->cameraSmoothing = 0.0;
    level->cameraX = 4.0, level->cameraY = 6.0;
    level->Update();
    EXPECT_EQ(level->cameraX, 4.0);
    EXPECT_EQ(level->cameraY, 6.0);

    // Pass 1 hands every layer the eased camera of this tick.
    level->cameraSmoothing = 1.0;
    level->cameraMode = 0;
    level->cameraTargetX = 40.0, level->cameraTargetY = -8.0;
    log.clear();
    level->Update();
    for (const Visit& v : Of('1')) {
        EXPECT_EQ(v.x, 40.0);
        EXPECT_EQ(v.y, -8.0);
    }
}

TEST_F(LevelTick, FadeCountsDownAndFrameCounterGrowsByOne)
{
    ASSERT_TRUE(level->Enter());
    EXPECT_EQ(level->fadeDirection, 1);
    level->Fade(30);
    EXPECT_EQ(level->fadeDirection, 0);
    EXPECT_EQ(level->fadeRemaining, 30u);
    EXPECT_EQ(level->fadeTotal, 30u);
    for (U64 i = 0; i < 30; ++i) {
        EXPECT_EQ(level->frameCounter, i);
        level->Update();
    }
    EXPECT_EQ(level->fadeRemaining, 0u);
    level->Update();
    EXPECT_EQ(level->fadeRemaining, 0u);
    EXPECT_EQ(level->frameCounter, 31u);

    level->Fade(0);
    EXPECT_EQ(level->fadeDirection, 1);
    EXPECT_EQ(level->fadeRemaining, 0u);
    EXPECT_EQ(level->fadeTotal, 0u);
    level->Update();
    EXPECT_EQ(level->fadeRemaining, 0u);
}

TEST_F(LevelTick, DrawInterpolatesTheViewAndQueuesOnlyTheLayersByDefault)
{
    Add(LayerTypeTileMap, 0);
    ASSERT_TRUE(level->Enter());
    level->previousCameraX = 10.0, level->cameraX = 20.0;
    level->previousCameraY = -4.0, level->cameraY = 4.0;
    for (const auto& [t, x, y] : {std::tuple{0.0, 10.0, -4.0}, {1.0, 20.0, 4.0}, {0.25, 12.5, -2.0}}) {
        log.clear();
        CRender::BeginFrame();
        level->Draw(t);
        ASSERT_EQ(Of('d').size(), 1u);
        EXPECT_EQ(Of('d')[0].x, x) << t;
        EXPECT_EQ(Of('d')[0].y, y) << t;
        EXPECT_EQ(CRender::RequestCount(), 0u) << t; // no marker bit, no fade
    }
}

TEST_F(LevelTick, DebuggerMarkersAtTheCameraOfTheLastTick)
{
    ASSERT_TRUE(level->Enter());
    CRavenGUI::SetGuiBit(8, 0, 1);
    level->cameraX = 10.7, level->cameraY = -3.2;
    level->previousCameraX = 500.0; // the markers ignore the view
    level->Draw(0.5);
    std::vector<RenderRequest> q = Queued();
    ASSERT_EQ(q.size(), 2u);
    for (const RenderRequest& r : q) {
        EXPECT_EQ(r.kind, CRender::KindRect);
        EXPECT_EQ(r.colour, 0xFF0094FFu);
        EXPECT_EQ(r.op, 1u);
        EXPECT_EQ(r.opFlags, 0u);
    }
    EXPECT_EQ((std::array{q[0].x1, q[0].y1, q[0].x2, q[0].y2}), (std::array{-26, 3, 5, 3}));
    EXPECT_EQ((std::array{q[1].x1, q[1].y1, q[1].x2, q[1].y2}), (std::array{-10, -12, -10, 19}));

    // The halfway line of a 512 x 512 level with the camera at the origin.
    CRavenGUI::SetGuiBit(8, 0, 0);
    CRavenGUI::SetGuiBit(8, 1, 1);
    level->cameraX = level->cameraY = 0.0;
    CRender::BeginFrame();
    level->Draw(0.0);
    q = Queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].kind, CRender::KindRect);
    EXPECT_EQ((std::array{q[0].x1, q[0].y1, q[0].x2, q[0].y2}), (std::array{256, 0, 256, 511}));

    // A camera far outside the 32-bit range reaches the queue held inside it.
    level->cameraX = 1e300, level->cameraY = -1e300;
    CRender::BeginFrame();
    level->Draw(1.0);
    q = Queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].x1, std::numeric_limits<S32>::min());
    EXPECT_EQ(q[0].y1, std::numeric_limits<S32>::max());
}

TEST_F(LevelTick, FadeOverlayAlphasThenBlackAndTheSecondFadeClears)
{
    ASSERT_TRUE(level->Enter());
    S32 w = 0, h = 0;
    CRender::GetGameResolution(&w, &h);
    const auto frame = [&] {
        CRender::BeginFrame();
        level->Draw(0.5);
        return Queued();
    };
    EXPECT_TRUE(frame().empty()); // a new level: direction 1, nothing remaining

    // The first fade darkens: alphas 64, 128, 192, then opaque black with op 2 for good.
    level->Fade(4);
    for (const U32 alpha : {64u, 128u, 192u}) {
        level->Update();
        const std::vector<RenderRequest> q = frame();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].kind, CRender::KindRectFill);
        EXPECT_EQ(q[0].colour, alpha << 24);
        EXPECT_EQ(q[0].op, 4u);
        EXPECT_EQ((std::array{q[0].x1, q[0].y1, q[0].x2, q[0].y2}), (std::array{0, 0, w - 1, h - 1}));
    }
    for (int i = 0; i < 2; ++i) {
        level->Update();
        const std::vector<RenderRequest> q = frame();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].colour, 0xFF000000u);
        EXPECT_EQ(q[0].op, 2u);
    }

    // The second fade clears: alphas 191, 127, 63, then nothing.
    level->Fade(4);
    for (const U32 alpha : {191u, 127u, 63u}) {
        level->Update();
        const std::vector<RenderRequest> q = frame();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].colour, alpha << 24);
        EXPECT_EQ(q[0].op, 4u);
    }
    level->Update();
    EXPECT_TRUE(frame().empty());
}

// The collision stage on real objects whose first engine is the test plug-in.
class ObjectCollisions : public LevelTick
{
protected:
    void SetUp() override
    {
        LevelTick::SetUp();
        engine = Plugin(1);
        ASSERT_TRUE(engine && engine->IsBound());
    }
    void TearDown() override
    {
        for (const Sx<BLevelObject>& o : objects)
            o->OnLevelClose();
        objects.clear();
        engine = {};
        LevelTick::TearDown();
    }

    // An awake object with id `id`, box 0 of its only frame as given, moved from (px, py) to (x, y).
    Sx<BLevelObject> Object(S32 id, FrameBox box, F64 px, F64 py, F64 x, F64 y, BIT animated = true)
    {
        const Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetOrderKey(id);
        o->SetFirstEngine(engine);
        o->SetDirtPile(Sx<DirtPile>(SITE_NEW DirtPile()));
        if (animated) {
            const Sx<DGraphic> frame(SITE_NEW DGraphic());
            frame->SetBox(box, 0);
            frame->SetBoxCount(1);
            const Sx<DAnimation> animation(SITE_NEW DAnimation());
            animation->PushFrame(frame);
            o->SetAnimation(animation);
        }
        o->SetFlo(px, BLevelObject::PrevXIndex), o->SetFlo(py, BLevelObject::PrevYIndex);
        o->SetX(x), o->SetY(y);
        level->ChangeActiveById().push_back(Sx<ILevelLayer>(o.Get()));
        objects.push_back(o);
        return o;
    }

    struct Hit
    {
        const void* block;
        U64 id;
        F64 x, y;
        BIT operator==(const Hit&) const = default;
    };
    // Every message 10 since the mark, with the block selected for it.
    std::vector<Hit> Hits(U32 from) const
    {
        std::vector<Hit> out;
        U64 selected = 0;
        for (U32 i = from; i < pluginLog.count; ++i) {
            const PluginLogEntry& e = pluginLog.entries[i];
            if (e.event != PluginMessage)
                continue;
            if (e.index == 3)
                selected = e.words[0];
            else if (e.index == 10) {
                EXPECT_EQ(e.words[3], 0u);
                EXPECT_EQ(e.words[4], 0u);
                out.push_back({reinterpret_cast<const void*>(selected), e.words[0], std::bit_cast<F64>(e.words[1]),
                               std::bit_cast<F64>(e.words[2])});
            }
        }
        return out;
    }
    static Hit HitOf(const Sx<BLevelObject>& o, U64 id, F64 x, F64 y) { return {o->GetEngineSlot(0).data, id, x, y}; }

    Sx<BLevelObjectEngine> engine;
    std::vector<Sx<BLevelObject>> objects;
};

constexpr FrameBox Square{0, 0.0, 0.0, 10.0, 10.0};
constexpr FrameBox Swapped{0, 10.0, 10.0, 0.0, 0.0};

TEST_F(ObjectCollisions, MovingIntoAStandingObjectReportsTheFirstTouch)
{
    for (const FrameBox& box : {Square, Swapped}) {
        level->ChangeActiveById().clear();
        const Sx<BLevelObject> a = Object(1, box, 0, 0, 15, 0);
        const Sx<BLevelObject> b = Object(2, Square, 20, 0, 20, 0);
        const U32 mark = pluginLog.count;
        level->TestObjectCollisions(a);
        level->TestObjectCollisions(b);
        // A's box first touches B's at x = 10; B is told of A where it stands.
        EXPECT_EQ(Hits(mark), (std::vector{HitOf(a, 2, 10.0, 0.0), HitOf(b, 1, 20.0, 0.0)}));
    }
}

TEST_F(ObjectCollisions, PairsThatRaiseNothing)
{
    struct Case
    {
        const char* what;
        F64 apx, apy, ax, ay, bpx, bpy, bx, by;
        BIT bEnabled = true, bAnimated = true;
    };
    for (const Case& c : {
             Case{"both standing, overlapping", 0, 0, 0, 0, 5, 5, 5, 5},
             Case{"both moving the same way", 0, 0, 3, 4, 5, 5, 8, 9},
             Case{"B disabled", 0, 0, 15, 0, 20, 0, 20, 0, false},
             Case{"B without animation", 0, 0, 15, 0, 20, 0, 20, 0, true, false},
             Case{"apart all tick", 0, 0, 5, 0, 40, 0, 40, 0},
         }) {
        level->ChangeActiveById().clear();
        const Sx<BLevelObject> a = Object(1, Square, c.apx, c.apy, c.ax, c.ay);
        const Sx<BLevelObject> b = Object(2, Square, c.bpx, c.bpy, c.bx, c.by, c.bAnimated);
        b->SetCollisionsEnabled(c.bEnabled);
        const U32 mark = pluginLog.count;
        // The tick tests only objects whose collisions are enabled.
        level->TestObjectCollisions(a);
        if (c.bEnabled)
            level->TestObjectCollisions(b);
        EXPECT_TRUE(Hits(mark).empty()) << c.what;
    }

    // An object without animation neither notifies nor is noticed.
    level->ChangeActiveById().clear();
    const Sx<BLevelObject> a = Object(1, Square, 0, 0, 15, 0, false);
    const Sx<BLevelObject> b = Object(2, Square, 20, 0, 20, 0);
    const U32 mark = pluginLog.count;
    level->TestObjectCollisions(a);
    level->TestObjectCollisions(b);
    EXPECT_TRUE(Hits(mark).empty());
}

TEST_F(ObjectCollisions, SharedEdgeCornerTieAndOneStillAxis)
{
    struct Case
    {
        const char* what;
        F64 bx, by, bdx; // B's start and its move along x
        F64 apx, apy, ax, ay;
        F64 hitX, hitY;
    };
    for (const Case& c : {
             // Moving along a shared edge crosses no edge of the contact rectangle: the boxes
             // overlap, so A is told with its current position.
             Case{"shared edge", 10, 0, 0, 0, 0, 0, 5, 0, 5},
             // Through a corner of the contact rectangle: two edges tie, one report at the corner.
             Case{"corner", 20, 20, 0, 0, 0, 15, 15, 10, 10},
             // No relative motion across: x stays A's previous x though A moved sideways with B.
             Case{"still axis", 0, 20, 5, 0, 0, 5, 15, 0, 10},
         }) {
        level->ChangeActiveById().clear();
        Object(2, Square, c.bx, c.by, c.bx + c.bdx, c.by);
        const Sx<BLevelObject> a = Object(1, Square, c.apx, c.apy, c.ax, c.ay);
        const U32 mark = pluginLog.count;
        level->TestObjectCollisions(a);
        EXPECT_EQ(Hits(mark), (std::vector{HitOf(a, 2, c.hitX, c.hitY)})) << c.what;
    }
}

TEST_F(ObjectCollisions, TheBoxIsTheFrameAtThePreviousAnimationTime)
{
    // Frame 0 holds the square, frame 1 a box far off; one tick each.
    const Sx<DAnimation> animation(SITE_NEW DAnimation());
    for (const FrameBox& box : {Square, FrameBox{0, 100.0, 100.0, 110.0, 110.0}}) {
        const Sx<DGraphic> frame(SITE_NEW DGraphic());
        frame->SetBox(box, 0);
        frame->SetBoxCount(1);
        frame->SetDuration(1.0);
        animation->PushFrame(frame);
        animation->AddFrame(frame);
    }
    for (const auto& [previous, current, hits] : {std::tuple{0.5, 1.5, 1u}, {1.5, 0.5, 0u}}) {
        level->ChangeActiveById().clear();
        const Sx<BLevelObject> a = Object(1, Square, 0, 0, 15, 0);
        a->SetAnimation(animation);
        a->SetFlo(previous, BLevelObject::PrevAnimTimeIndex);
        a->SetFlo(current, BLevelObject::AnimTimeIndex);
        Object(2, Square, 20, 0, 20, 0);
        const U32 mark = pluginLog.count;
        level->TestObjectCollisions(a);
        EXPECT_EQ(Hits(mark).size(), hits) << previous;
    }
}

TEST_F(ObjectCollisions, AnObjectWokenInATickMissesTheSaveButGetsEveryPass)
{
    const Sx<BLevelObject> far(SITE_NEW BLevelObject());
    far->SetOrderKey(0);
    far->SetFirstEngine(engine);
    far->SetX(1000), far->SetY(1000);
    level->AddLayer(Sx<ILevelLayer>(far.Get()));
    ASSERT_TRUE(level->Enter());
    ASSERT_TRUE(level->ActiveById().empty());
    far->SetFlo(-7, BLevelObject::PrevXIndex);
    // The camera comes to it: the activation step after the save wakes it.
    level->cameraX = level->cameraTargetX = 900;
    level->cameraY = level->cameraTargetY = 900;
    const U32 mark = pluginLog.count;
    level->Update();
    ASSERT_EQ(level->ActiveById().size(), 1u);
    EXPECT_EQ(far->GetFlo(BLevelObject::PrevXIndex), -7.0);
    std::vector<U32> passes;
    for (U32 i = mark; i < pluginLog.count; ++i)
        if (const U32 index = pluginLog.entries[i].index; index == 7 || index == 8 || index == 13)
            passes.push_back(index);
    EXPECT_EQ(passes, (std::vector<U32>{7, 8, 13}));
    level->Update();
    EXPECT_EQ(far->GetFlo(BLevelObject::PrevXIndex), 1000.0);
}

// A layer whose pass 1 runs the given step: it moves objects between the save and the collisions.
class StepLayer : public TestLayer
{
public:
    explicit StepLayer(std::function<void()> step) : TestLayer(LayerTypeTileMap), step_(std::move(step)) { SetOrderKey(0); }
    void UpdatePass1(F64, F64) override { step_(); }

private:
    std::function<void()> step_;
};

TEST_F(ObjectCollisions, TheTickTestsEnabledAwakeObjectsAfterPassOne)
{
    for (const BIT bEnabled : {true, false}) {
        level = Sx<BLevel>(SITE_NEW BLevel());
        Sx<BLevelObject> a;
        level->AddLayer(Sx<ILevelLayer>(SITE_NEW StepLayer([&] { a->SetX(a->GetX() + 15); })));
        ASSERT_TRUE(level->Enter());
        a = Object(1, Square, 0, 0, 0, 0);
        const Sx<BLevelObject> b = Object(2, Square, 20, 0, 20, 0);
        b->SetCollisionsEnabled(bEnabled);
        for (const Sx<BLevelObject>& o : {a, b})
            o->SetPropertyWord(o->GetPropertyWord() | BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit);

        const U32 mark = pluginLog.count;
        level->Update();
        if (bEnabled)
            EXPECT_EQ(Hits(mark), (std::vector{HitOf(a, 2, 10.0, 0.0), HitOf(b, 1, 20.0, 0.0)}));
        else
            EXPECT_TRUE(Hits(mark).empty());
        for (const Sx<BLevelObject>& o : objects)
            o->OnLevelClose();
        objects.clear();
    }
}

} // namespace
