// The level's collision stage against the walk over every pair it replaces, on two copies of the
// same randomised level (the stage reading its entries in short runs on several threads):
// thousands of objects with boxes of every size moving, sleeping and waking, made and taken away
// between ticks, half of them with an engine that acts on its collision messages (moving objects,
// switching their collisions and animations, taking entries out of the awake list and putting new
// ones in). Tick by tick, the pairs that pass the test of the swept boxes and the messages must
// come out the same, in the same order.
#include "ObjectEngineTest.h"

#include "Fwk/LoadingFrames.h"

#include "Fwk/WalkPool.h"
#include "Support/CollisionReference.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CollisionStage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace objectengines;

namespace
{
struct Event
{
    char kind; // p a pair passing the swept-box test, m a message
    S64 a, b;
    U64 x = 0, y = 0;
    BIT operator==(const Event&) const = default;
};

std::string Describe(const Event& e)
{
    return std::string(1, e.kind) + " " + std::to_string(e.a) + " " + std::to_string(e.b) + " " +
           std::to_string(std::bit_cast<F64>(e.x)) + " " + std::to_string(std::bit_cast<F64>(e.y));
}

// One copy of the level. Both copies are driven by generators seeded alike, so they stay equal
// for as long as their stages behave alike.
struct World
{
    Sx<BLevel> level{SITE_NEW BLevel()};
    std::vector<Sx<BLevelObject>> objects;  // every object made, by id
    std::vector<Sx<ILevelLayer>> sleeping; // taken out of the awake list, to wake later
    std::vector<Event> log;
    // Instead of the log, when set: the events' count and a running hash of them.
    BIT hashOnly = false;
    U64 count = 0, hash = 14695981039346656037u;
    std::mt19937_64 random;
    U64 listChanges = 0;
    // Every other stage runs here, told which entries are objects (as the tick's first pass tells
    // the level's stage), some entries left out and some named wrong.
    CollisionStage noted;
    U64 stages = 0;

    explicit World(U64 seed) : random(seed) {}
    ~World()
    {
        for (const Sx<BLevelObject>& o : objects)
            o->OnLevelClose();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
};

World* active = nullptr;
std::vector<Sx<DAnimation>> animations;
Sx<BLevelObjectEngine> collideEngine;

U64 Draw(U64 n) { return n ? active->random() % n : 0; }
F64 Uniform(F64 lo, F64 hi) { return lo + (hi - lo) * F64(active->random() >> 11) / F64(U64(1) << 53); }

void AddFrames(DAnimation& animation, std::initializer_list<FrameBox> boxes)
{
    for (const FrameBox& box : boxes) {
        const Sx<DGraphic> frame(SITE_NEW DGraphic());
        frame->SetBox(box, 0);
        frame->SetBoxCount(1);
        frame->SetDuration(1.0);
        animation.PushFrame(frame);
        animation.AddFrame(frame);
    }
}

Sx<DAnimation> Animation(std::initializer_list<FrameBox> boxes)
{
    const Sx<DAnimation> animation(SITE_NEW DAnimation());
    AddFrames(*animation, boxes);
    return animation;
}

// Boxes of every size and shape: points, slivers, squares, corners given either way round, one
// far bigger than the rest, one with a NaN corner, one whose second frame lies far away; and an
// animation with no frame.
void MakeAnimations()
{
    const F64 nan = std::numeric_limits<F64>::quiet_NaN();
    animations = {
        Animation({{0, 0, 0, 0, 0}}),
        Animation({{0, 0, 0, 1, 1}}),
        Animation({{0, 0, 0, 16, 16}}),
        Animation({{0, 16, 16, 0, 0}}),
        Animation({{0, -8, -8, 8, 8}}),
        Animation({{0, 0, 0, 120, 3}}),
        Animation({{0, 0, 0, 3, 120}}),
        Animation({{0, -600, -600, 600, 600}}),
        Animation({{0, 0, 0, 16, 16}, {0, 400, 400, 416, 416}}),
        Animation({{0, 0, nan, 16, 16}}),
        Sx<DAnimation>(SITE_NEW DAnimation()),
    };
}

// Set for a level like a game's: objects on a grid of whole pixels, most of them showing one
// animation at one of a few times, so that neighbours in the list share their frame box.
BIT gridLevel = false;

void SetAnimation(BLevelObject& o)
{
    // Mostly ordinary boxes, the odd ones now and then, the huge one rarely.
    const U64 k = Draw(400);
    o.SetAnimation(k < 200 ? animations[2] : k < 380 ? animations[k % 7] : k < 395 ? animations[8 + k % 3] : k == 395 ? animations[7] : Sx<DAnimation>());
    if (gridLevel && k < 330)
        o.SetAnimation(animations[k < 300 ? 8 : 2]);
    o.SetFlo(gridLevel ? 0.5 * F64(Draw(5)) : Uniform(0.0, 2.0), BLevelObject::PrevAnimTimeIndex);
}

// Standing still at (x, y): the previous position is the same.
void StandAt(BLevelObject& o, F64 x, F64 y)
{
    o.SetFlo(x, BLevelObject::PrevXIndex), o.SetFlo(y, BLevelObject::PrevYIndex);
    o.SetX(x), o.SetY(y);
}

// A grid object: the animation at its start, standing still at (x, y), last in the awake list.
void AddStanding(World& w, const Sx<BLevelObject>& o, const Sx<DAnimation>& animation, F64 x, F64 y)
{
    o->SetAnimation(animation);
    o->SetFlo(0.0, BLevelObject::PrevAnimTimeIndex);
    StandAt(*o, x, y);
    w.level->ChangeActiveById().push_back(Sx<ILevelLayer>(o.Get()));
}

void Place(BLevelObject& o, F64 side)
{
    const F64 x = gridLevel ? 12.0 * F64(Draw(U64(side) / 12)) : Uniform(0, side);
    const F64 y = gridLevel ? 12.0 * F64(Draw(U64(side) / 12)) : Uniform(0, side);
    StandAt(o, x, y);
}

Sx<BLevelObject> Make(World& w, F64 side)
{
    const Sx<BLevelObject> o(SITE_NEW BLevelObject());
    o->SetOrderKey(S32(w.objects.size()));
    if (Draw(3) == 0) {
        o->SetFirstEngine(collideEngine);
        o->SetDirtPile(Sx<DirtPile>(SITE_NEW DirtPile()));
    }
    SetAnimation(*o);
    Place(*o, side);
    o->SetCollisionsEnabled(Draw(10) != 0);
    w.objects.push_back(o);
    w.level->AddLayer(Sx<ILevelLayer>(o.Get()));
    return o;
}

// Set where the engines leave the awake list alone, so that the entries they change pile up.
BIT keepList = false;

BLevelObject& AnyObject() { return *active->objects[Draw(active->objects.size())]; }

// What an engine acting on a message may do to the level, now and then.
void React()
{
    const LayerList& list = active->level->ActiveById();
    switch (Draw(40)) {
    case 0:
    case 1:
    case 2: { // pushes an object a little, or far
        BLevelObject& o = AnyObject();
        const F64 reach = Draw(8) == 0 ? 500.0 : 6.0;
        o.SetX(o.GetX() + Uniform(-reach, reach));
        o.SetY(o.GetY() + Uniform(-reach, reach));
        break;
    }
    case 3:
        AnyObject().SetCollisionsEnabled(Draw(2) == 0);
        break;
    case 4:
        SetAnimation(AnyObject());
        break;
    case 5: // the list loses an entry
        if (!keepList && !list.empty()) {
            const U64 at = Draw(list.size());
            active->sleeping.push_back(list[at]);
            LayerList& edit = active->level->ChangeActiveById();
            edit.erase(edit.begin() + S64(at));
            ++active->listChanges;
        }
        break;
    case 6: // and gains one
        if (!keepList && !active->sleeping.empty()) {
            const U64 from = Draw(active->sleeping.size());
            LayerList& edit = active->level->ChangeActiveById();
            edit.insert(edit.begin() + S64(Draw(edit.size() + 1)), active->sleeping[from]);
            active->sleeping.erase(active->sleeping.begin() + S64(from));
            ++active->listChanges;
        }
        break;
    default:
        break;
    }
}

void Record(const Event& e)
{
    World& w = *active;
    if (!w.hashOnly) {
        w.log.push_back(e);
        return;
    }
    ++w.count;
    for (const U64 v : {U64(U08(e.kind)), U64(e.a), U64(e.b), e.x, e.y})
        w.hash = (w.hash ^ v) * 1099511628211u;
}

// Set to act on every message in place of React.
void (*reaction)() = nullptr;

void Dispatch(const CValuePacket* message, CValuePacket*)
{
    if (!active || message->GetCategory() != EngineMessageCategory || message->GetIndex() != EngineCollision)
        return;
    Record({'m', currentObjectId, message->GetInt(0), std::bit_cast<U64>(message->GetFlo(1)),
            std::bit_cast<U64>(message->GetFlo(2))});
    reaction ? reaction() : React();
}

void ObservePair(const BLevelObject& a, const BLevelObject& b)
{
    Record({'p', a.GetOrderKey(), b.GetOrderKey()});
}

// Between ticks: every awake object's position becomes its previous one and most move; some fall
// asleep, some wake, some are made and some go for good.
void Advance(World& w, F64 side)
{
    active = &w;
    const LayerList& list = w.level->ActiveById();
    for (const Sx<ILevelLayer>& layer : list) {
        BLevelObject& o = static_cast<BLevelObject&>(*layer);
        o.SavePrevious();
        const U64 how = Draw(10);
        if (how < 6) {
            o.SetX(o.GetX() + Uniform(-4, 4));
            o.SetY(o.GetY() + Uniform(-4, 4));
        } else if (how == 6) {
            o.SetX(o.GetX() + Uniform(-200, 200));
        } else if (how == 7 && Draw(20) == 0) {
            SetAnimation(o);
        }
    }
    for (U64 n = Draw(list.size() / 20 + 1); n > 0 && !list.empty(); --n) {
        const U64 at = Draw(list.size());
        w.sleeping.push_back(list[at]);
        LayerList& edit = w.level->ChangeActiveById();
        edit.erase(edit.begin() + S64(at));
    }
    for (U64 n = Draw(w.sleeping.size() / 4 + 1); n > 0 && !w.sleeping.empty(); --n) {
        const U64 from = Draw(w.sleeping.size());
        LayerList& edit = w.level->ChangeActiveById();
        edit.insert(edit.begin() + S64(Draw(edit.size() + 1)), w.sleeping[from]);
        w.sleeping.erase(w.sleeping.begin() + S64(from));
    }
    for (U64 n = Draw(40); n > 0; --n)
        w.level->ChangeActiveById().push_back(Sx<ILevelLayer>(Make(w, side).Get()));
    for (U64 n = Draw(20); n > 0 && !list.empty(); --n) {
        LayerList& edit = w.level->ChangeActiveById();
        edit.erase(edit.begin() + S64(Draw(edit.size())));
    }
    active = nullptr;
}

// One collision stage on each copy: the walk over every pair on the reference, the level's stage
// on the other, each recording into its own log.
void RunBothStages(World& reference, World& stage)
{
    active = &reference;
    collisionreference::RunStage(reference.level->ActiveById(), ObservePair);
    active = &stage;
    CollisionStage::pairObserver = &ObservePair;
    if (stage.stages++ % 2 == 0) {
        stage.level->RunCollisionStage();
    } else {
        const LayerList& list = stage.level->ActiveById();
        std::vector<const ILevelLayer*> objects(list.size());
        for (std::size_t k = 0; k < list.size(); ++k)
            objects[k] = k % 5 == 0 ? nullptr : list[k % 11 == 0 ? (k + 1) % list.size() : k].Get();
        stage.noted.Run(list, &objects);
    }
    CollisionStage::pairObserver = nullptr;
    active = nullptr;
}

class CollisionStageTest : public ObjectEngineTest
{
protected:
    void SetUp() override
    {
        ObjectEngineTest::SetUp();
        collideEngine = Plugin(3, PluginImage_collide());
        ASSERT_TRUE(collideEngine && collideEngine->IsBound());
        BLevelObjectEngine::SetEngineFunctionDispatcher(&Dispatch);
        MakeAnimations();
        // The stage reads its entries in short runs on several threads.
        WalkPool::SetWorkersForTests(3);
        WalkPool::SetRunLimitForTests(61);
    }
    void TearDown() override
    {
        gridLevel = false;
        keepList = false;
        reaction = nullptr;
        CollisionStage::pairObserver = nullptr;
        active = nullptr;
        animations.clear();
        collideEngine = {};
        currentObject = {};
        dispatcher.Install();
        WalkPool::SetRunLimitForTests(0);
        WalkPool::SetWorkersForTests(-1);
        ObjectEngineTest::TearDown();
    }
};

// Fills both worlds with the same objects, moves them a first tick's worth, then runs the walk and
// the stage side by side for `ticks` ticks, comparing their events tick by tick.
struct TickByTick
{
    U64 pairs = 0, messages = 0;
    // Ticks with fewer than four messages per awake object: the stage kept to the sweep's pairs.
    U64 quietTicks = 0;
};

TickByTick CompareTickByTick(World& reference, World& stage, U32 objects, U32 ticks, F64 side)
{
    TickByTick run;
    for (World* w : {&reference, &stage}) {
        active = w;
        for (U32 i = 0; i < objects; ++i)
            w->level->ChangeActiveById().push_back(Sx<ILevelLayer>(Make(*w, side).Get()));
        active = nullptr;
        Advance(*w, side);
    }
    for (U32 tick = 0; tick < ticks; ++tick) {
        RunBothStages(reference, stage);
        EXPECT_EQ(reference.log.size(), stage.log.size()) << "tick " << tick;
        for (std::size_t i = 0; i < std::min(reference.log.size(), stage.log.size()); ++i)
            if (reference.log[i] != stage.log[i]) {
                ADD_FAILURE() << "tick " << tick << " event " << i << ": " << Describe(reference.log[i]) << " / "
                              << Describe(stage.log[i]);
                return run;
            }
        U64 tickMessages = 0;
        for (const Event& e : reference.log)
            (e.kind == 'p' ? run.pairs : tickMessages) += 1;
        run.messages += tickMessages;
        run.quietTicks += tickMessages < 4 * reference.level->ActiveById().size();
        reference.log.clear();
        stage.log.clear();
        Advance(reference, side);
        Advance(stage, side);
    }
    return run;
}

TEST_F(CollisionStageTest, PairsAndMessagesMatchTheWalkOverEveryPairTickByTick)
{
    World reference(99), stage(99);
    const TickByTick run = CompareTickByTick(reference, stage, 2500, 8, 1800.0);
    // The run exercised what it is meant to: many pairs and messages, ticks in which the stage kept
    // to the sweep's pairs all through, and messages that changed the list under the stage.
    EXPECT_GT(run.pairs, 20000u);
    EXPECT_GT(run.messages, 5000u);
    EXPECT_GT(run.quietTicks, 2u);
    EXPECT_GT(stage.listChanges, 50u);
    EXPECT_EQ(reference.listChanges, stage.listChanges);
}

// The same on a level like a game's: whole-pixel grid places that many boxes share, most objects
// showing one animation at one of a few times (its second frame far away), so that the frame boxes
// taken for one entry serve the next and the sweep meets long runs of equal starts.
TEST_F(CollisionStageTest, GridLevelsWithSharedFramesMatchTheWalkTickByTick)
{
    gridLevel = true;
    World reference(7), stage(7);
    const TickByTick run = CompareTickByTick(reference, stage, 3000, 6, 1200.0);
    gridLevel = false;
    EXPECT_GT(run.pairs, 20000u);
    EXPECT_GT(run.messages, 5000u);
}

// A crowd in which every box meets every other: too many pairs to keep, and so many messages that
// the stage ends up reading each entry as it reaches it; the same results.
TEST_F(CollisionStageTest, ACrowdOfOverlappingBoxesGivesTheSameMessages)
{
    World reference(5), stage(5);
    for (World* w : {&reference, &stage}) {
        w->hashOnly = true;
        active = w;
        for (U32 i = 0; i < 2100; ++i) {
            const Sx<BLevelObject> o = Make(*w, 10.0);
            o->SetAnimation(animations[7]);
            o->SetCollisionsEnabled(true);
            o->SetX(o->GetX() + Uniform(-3, 3));
            w->level->ChangeActiveById().push_back(Sx<ILevelLayer>(o.Get()));
        }
    }
    RunBothStages(reference, stage);
    EXPECT_GT(reference.count, 1000000u);
    EXPECT_EQ(reference.count, stage.count);
    EXPECT_EQ(reference.hash, stage.hash);
}

// The crowd's stage pulses the loading frames as it goes: with a close requested it ends within a
// few thousand pairs, where the walk over every pair gives every message.
TEST_F(CollisionStageTest, ACrowdsStageEndsOnACloseRequest)
{
    World reference(5), stage(5);
    for (World* w : {&reference, &stage}) {
        w->hashOnly = true;
        active = w;
        for (U32 i = 0; i < 1000; ++i) {
            const Sx<BLevelObject> o = Make(*w, 10.0);
            o->SetAnimation(animations[7]);
            o->SetCollisionsEnabled(true);
            o->SetX(o->GetX() + Uniform(-3, 3));
            w->level->ChangeActiveById().push_back(Sx<ILevelLayer>(o.Get()));
        }
    }
    // The engines hear and leave the level alone: the walk then tests every pair.
    reaction = [] {};
    LoadingFrames::SetCloseQuery([] { return true; });
    {
        const LoadingFrames::Scope scope;
        RunBothStages(reference, stage);
    }
    LoadingFrames::SetCloseQuery(nullptr);
    EXPECT_GT(reference.count, 900000u);
    EXPECT_GT(stage.count, 0u);
    EXPECT_LT(stage.count, 3 * CollisionStage::PulsePairs);
}

// A loop of copies leaves a crowd on one point, standing or moving together: pairs of boxes that
// both move as most do (standing still among them) are not tested, since nothing can come of
// them, so the stage over 3000 of them passes over its nine million pairs, while the few that move
// otherwise through the crowd are told of every box they meet, in the walk's order.
TEST_F(CollisionStageTest, ACrowdOnOnePointIsPassedOverButForTheFewMovingThroughIt)
{
    for (const F64 together : {0.0, 2.5}) {
        SCOPED_TRACE(together);
        World reference(11), stage(11);
        for (World* w : {&reference, &stage}) {
            w->hashOnly = true;
            active = w;
            for (U32 i = 0; i < 3000; ++i) {
                const Sx<BLevelObject> o = Make(*w, 0.0);
                o->SetAnimation(animations[7]);
                o->SetCollisionsEnabled(true);
                StandAt(*o, 40.0, 40.0);
                // The movers hear of every box they meet; the crowd hears nothing, so that few
                // messages keep the stage to the sweep's pairs.
                if (i % 1000 == 7) {
                    o->SetFirstEngine(collideEngine);
                    o->SetX(o->GetX() + Uniform(-3, 3)), o->SetY(o->GetY() + Uniform(-3, 3));
                } else {
                    o->OnLevelClose(); // its engine's block freed before the engine goes
                    o->SetFirstEngine({});
                    o->SetX(o->GetX() + together);
                }
                w->level->ChangeActiveById().push_back(Sx<ILevelLayer>(o.Get()));
            }
        }
        reaction = [] {};
        static U64 pulses;
        pulses = 0;
        LoadingFrames::SetCloseQuery([] { return ++pulses, false; });
        {
            const LoadingFrames::Scope scope;
            RunBothStages(reference, stage);
        }
        LoadingFrames::SetCloseQuery(nullptr);
        EXPECT_GT(reference.count, 20000u);
        EXPECT_EQ(reference.count, stage.count);
        EXPECT_EQ(reference.hash, stage.hash);
        // Three movers meet the 3000 both ways: about 18,000 tests, not the crowd's 9 million.
        EXPECT_LT(pulses, 100u);
    }
}

// A box with NaN in it, before and after the tick, meets by the comparisons as written: a pair is
// skipped only where the larger minimum is greater than the smaller maximum, and no comparison
// with NaN is. Both objects of the pair are told, by the stage as by the walk.
TEST_F(CollisionStageTest, ABoxWithNanAndTheBoxItMeetsAreBothTold)
{
    World reference(3), stage(3);
    for (World* w : {&reference, &stage}) {
        active = w;
        for (U32 i = 0; i < 2; ++i) {
            const Sx<BLevelObject> o(SITE_NEW BLevelObject());
            o->SetOrderKey(S32(i));
            o->SetFirstEngine(collideEngine);
            o->SetDirtPile(Sx<DirtPile>(SITE_NEW DirtPile()));
            o->SetAnimation(animations[i == 0 ? 9 : 2]);
            o->SetFlo(0.0, BLevelObject::PrevAnimTimeIndex);
            o->SetFlo(10.0, BLevelObject::PrevXIndex), o->SetFlo(10.0, BLevelObject::PrevYIndex);
            o->SetX(10.0 + 3.0 * i), o->SetY(10.0);
            o->SetCollisionsEnabled(true);
            w->objects.push_back(o);
            w->level->AddLayer(Sx<ILevelLayer>(o.Get()));
            w->level->ChangeActiveById().push_back(Sx<ILevelLayer>(o.Get()));
        }
    }
    RunBothStages(reference, stage);
    std::set<S64> told;
    for (const Event& e : stage.log)
        if (e.kind == 'm')
            told.insert(e.a);
    EXPECT_EQ(told, (std::set<S64>{0, 1})); // by their order keys
    ASSERT_EQ(reference.log.size(), stage.log.size());
    for (std::size_t i = 0; i < stage.log.size(); ++i)
        EXPECT_EQ(reference.log[i], stage.log[i]) << Describe(reference.log[i]) << " / " << Describe(stage.log[i]);
}

// Storage of its own for an animation (one for each copy of the level), so that a new one can be
// made where a freed one stood, as an allocator may place it. Its handles are borrowed ones.
struct AnimationPlace
{
    alignas(DAnimation) unsigned char bytes[sizeof(DAnimation)];
};
AnimationPlace places[2];

DAnimation* MakeAt(void* place, F64 left)
{
    DAnimation* animation = new (place) DAnimation();
    AddFrames(*animation, {{0, left, 0, 16, 16}});
    return animation;
}

// At the first message the last object's animation goes, and a new one with a box reaching 100
// pixels further left is made at its address.
void RemakeLastAnimationInPlace()
{
    BLevelObject& o = *active->objects.back();
    DAnimation* animation = const_cast<DAnimation*>(o.AnimationRef().Get());
    if (animation->FrameAt(0)->GetBox(0).x1 != 0)
        return; // remade already
    o.SetAnimation({});
    animation->~DAnimation();
    o.SetAnimation(Sx<DAnimation>::Borrowed(MakeAt(animation, -100)));
}

TEST_F(CollisionStageTest, AnAnimationMadeWhereAFreedOneStoodIsSeen)
{
    reaction = &RemakeLastAnimationInPlace;
    {
        World reference(5), stage(5);
        for (World* w : {&reference, &stage}) {
            active = w;
            // Two boxes that meet, then one 14 pixels right of the first, which the new box reaches back over.
            for (U32 i = 0; i < 3; ++i) {
                const Sx<BLevelObject> o(SITE_NEW BLevelObject());
                o->SetOrderKey(S32(i));
                if (i == 0)
                    o->SetFirstEngine(collideEngine);
                o->SetCollisionsEnabled(true);
                w->objects.push_back(o);
                w->level->AddLayer(Sx<ILevelLayer>(o.Get()));
                const Sx<DAnimation> animation =
                    i < 2 ? animations[2] : Sx<DAnimation>::Borrowed(MakeAt(places[w == &stage].bytes, 0));
                AddStanding(*w, o, animation, i == 2 ? 40.0 : 10.0 + 3.0 * i, 10.0);
            }
            w->objects[0]->SetFlo(4.0, BLevelObject::PrevXIndex); // the first moves: it hears a message
            active = nullptr;
        }
        RunBothStages(reference, stage);
        EXPECT_EQ(reference.log, stage.log);
        // The first object's box meets the new one.
        EXPECT_TRUE(std::count(reference.log.begin(), reference.log.end(), Event{'p', 0, 2}));
    }
    for (AnimationPlace& place : places)
        std::launder(reinterpret_cast<DAnimation*>(place.bytes))->~DAnimation();
}

// A level like the program's large ones: objects made row by row on a grid, walking the same
// square path in step, one in eight the other way round (a fraction of a pixel at a time, far from the origin, where the sweep's
// rounded keys cannot tell neighbours apart), some boxes touching their neighbours and some planted
// on top of others; now and then part of the list is shuffled, so the stage meets both a list in
// order along an axis and one that is not.
TEST_F(CollisionStageTest, AGridWalkingInStepMatchesTheWalkTickByTick)
{
    World reference(11), stage(11);
    constexpr U32 Columns = 50, Rows = 30;
    for (World* w : {&reference, &stage}) {
        active = w;
        for (U32 row = 0; row < Rows; ++row)
            for (U32 column = 0; column < Columns; ++column) {
                const Sx<BLevelObject> o = Make(*w, 10.0);
                // 16 x 16 boxes on a 16-pixel grid touch; 8 x 8 ones and the odd shapes do not.
                const U64 k = Draw(10);
                const Sx<DAnimation>& animation = animations[k < 5 ? 2 : k < 8 ? 4 : 1 + Draw(6)];
                AddStanding(*w, o, animation, 1.0e7 + 0.1 + 16.0 * column, -3.0e6 + 0.3 + 16.0 * row);
            }
        // Planted overlaps: some objects put on top of a neighbour, a few off by a last bit.
        const LayerList& list = w->level->ActiveById();
        for (U32 n = 0; n < 60; ++n) {
            BLevelObject& a = static_cast<BLevelObject&>(*list[Draw(list.size())]);
            const BLevelObject& b = static_cast<BLevelObject&>(*list[Draw(list.size())]);
            const F64 nudge = Draw(2) == 0 ? 0.0 : std::nextafter(16.0, 32.0) - 16.0;
            a.SetX(b.GetX() + 16.0 + nudge), a.SetY(b.GetY());
            a.SavePrevious();
        }
        active = nullptr;
    }
    U64 pairs = 0, messages = 0;
    for (U32 tick = 0; tick < 24; ++tick) {
        for (World* w : {&reference, &stage}) {
            active = w;
            const LayerList& list = w->level->ActiveById();
            // Along the square's sides in turn, 0.75 pixels a tick.
            const U32 leg = tick / 5 % 4;
            const F64 dx = leg == 0 ? 0.75 : leg == 2 ? -0.75 : 0.0, dy = leg == 1 ? 0.75 : leg == 3 ? -0.75 : 0.0;
            // One object in eight walks the other way round.
            for (const Sx<ILevelLayer>& layer : list) {
                BLevelObject& o = static_cast<BLevelObject&>(*layer);
                const F64 way = o.GetOrderKey() % 8 == 3 ? -1.0 : 1.0;
                o.SavePrevious();
                o.SetX(o.GetX() + way * dx), o.SetY(o.GetY() + way * dy);
            }
            if (tick % 9 == 4)
                for (U64 n = Draw(200); n > 0; --n) {
                    LayerList& edit = w->level->ChangeActiveById();
                    std::swap(edit[Draw(edit.size())], edit[Draw(edit.size())]);
                }
            active = nullptr;
        }
        RunBothStages(reference, stage);
        ASSERT_EQ(reference.log.size(), stage.log.size()) << "tick " << tick;
        for (std::size_t i = 0; i < reference.log.size(); ++i)
            ASSERT_EQ(reference.log[i], stage.log[i])
                << "tick " << tick << " event " << i << ": " << Describe(reference.log[i]) << " / " << Describe(stage.log[i]);
        for (const Event& e : reference.log)
            (e.kind == 'p' ? pairs : messages) += 1;
        reference.log.clear();
        stage.log.clear();
    }
    EXPECT_GT(pairs, 20000u);
    EXPECT_GT(messages, 2000u);
}

// A grid made row by row that stands in order along an axis, or does but for a few neighbours
// swapped in their row at each tick; its touching boxes of many frames alike but for one corner
// (some a zero of either sign, more than a small table holds), some entries without a box between
// them. The engines told of collisions push objects about and leave the list alone, so that the
// keys changed in the middle of the stage pile up until the sweep is done again.
TEST_F(CollisionStageTest, AGridInOrderButForAFewPlacesMatchesTheWalkTickByTick)
{
    std::vector<Sx<DAnimation>> shapes;
    for (U32 k = 0; k < 96; ++k) {
        const F64 less = F64(k / 4) / 64.0;
        const F64 zero = k % 8 < 4 ? 0.0 : -0.0;
        shapes.push_back(k % 4 == 0   ? Animation({{0, zero, 0, 16 - less, 16}})
                         : k % 4 == 1 ? Animation({{0, 0, zero, 16, 16 - less}})
                         : k % 4 == 2 ? Animation({{0, 16 - less, 16, zero, 0}})
                                      : Animation({{0, 16, 16 - less, 0, zero}}));
    }
    keepList = true;
    for (const U64 swaps : {0, 8}) {
        World reference(13), stage(13);
        constexpr U32 Columns = 40, Rows = 30;
        for (World* w : {&reference, &stage}) {
            active = w;
            for (U32 row = 0; row < Rows; ++row)
                for (U32 column = 0; column < Columns; ++column) {
                    const Sx<BLevelObject> o = Make(*w, 10.0);
                    o->SetFirstEngine(collideEngine);
                    o->SetDirtPile(Sx<DirtPile>(SITE_NEW DirtPile()));
                    const Sx<DAnimation>& animation = Draw(30) != 0 ? shapes[Draw(shapes.size())] : animations[10];
                    AddStanding(*w, o, animation, 16.0 * column, 0.5 + 16.0 * row);
                }
            active = nullptr;
        }
        U64 pairs = 0, messages = 0;
        for (U32 tick = 0; tick < 16; ++tick) {
            for (World* w : {&reference, &stage}) {
                active = w;
                LayerList& list = w->level->ChangeActiveById();
                std::stable_sort(list.begin(), list.end(), [](const Sx<ILevelLayer>& a, const Sx<ILevelLayer>& b) {
                    return a->GetOrderKey() < b->GetOrderKey();
                });
                const U32 leg = tick / 4 % 4;
                const F64 dx = leg == 0 ? 0.5 : leg == 2 ? -0.5 : 0.0, dy = leg == 1 ? 0.5 : leg == 3 ? -0.5 : 0.0;
                // One in three goes the other way along the rows, never as far as its neighbour.
                for (const Sx<ILevelLayer>& layer : list) {
                    BLevelObject& o = static_cast<BLevelObject&>(*layer);
                    o.SavePrevious();
                    o.SetX(o.GetX() + (o.GetOrderKey() % 3 == 1 ? -dx : dx)), o.SetY(o.GetY() + dy);
                }
                for (U64 n = Draw(swaps); n > 0 && list.size() > 1; --n) {
                    const U64 at = Draw(list.size() - 1);
                    std::swap(list[at], list[at + 1]);
                }
                active = nullptr;
            }
            RunBothStages(reference, stage);
            ASSERT_EQ(reference.log.size(), stage.log.size()) << swaps << " swaps, tick " << tick;
            for (std::size_t i = 0; i < reference.log.size(); ++i)
                ASSERT_EQ(reference.log[i], stage.log[i]) << swaps << " swaps, tick " << tick << " event " << i << ": "
                                                          << Describe(reference.log[i]) << " / " << Describe(stage.log[i]);
            for (const Event& e : reference.log)
                (e.kind == 'p' ? pairs : messages) += 1;
            reference.log.clear();
            stage.log.clear();
        }
        // Pairs that move against each other: in the legs along y every object moves alike.
        EXPECT_GT(pairs, 20000u);
        EXPECT_GT(messages, 10000u);
    }
}

// Boxes that touch, or miss or overlap by a last bit, where a box's corners have no exact F32
// form: the stage finds the same pairs as the walk, on either axis and either side.
TEST_F(CollisionStageTest, BoxesALastBitApartWhereF32CannotTellThemApart)
{
    const F64 base = 16777217.0 + 0.25; // past F32's whole numbers
    const F64 up = std::nextafter(base + 16.0, 1e300) - (base + 16.0);
    // The fixture is as fine as it must be: F32 cannot tell a box touching from one a bit away.
    ASSERT_EQ(F32(base + 16.0), F32(base + 16.0 + up));
    struct Case
    {
        F64 dx, dy;
    };
    const F64 d = 16.0;
    const Case cases[] = {{d, 0}, {d + up, 0}, {d - up, 0}, {0, d}, {0, d + up}, {0, d - up},
                          {-d, 0}, {-d - up, 0}, {0, -d - up}, {d, d}, {d + up, d}, {d, d + up}};
    for (const Case& c : cases) {
        World reference(1), stage(1);
        for (World* w : {&reference, &stage}) {
            active = w;
            for (U32 i = 0; i < 3; ++i) {
                const Sx<BLevelObject> o = Make(*w, 10.0);
                o->SetAnimation(animations[2]);
                o->SetCollisionsEnabled(true);
                o->SetFlo(0.0, BLevelObject::PrevAnimTimeIndex);
                const F64 x = base + (i == 1 ? c.dx : i == 2 ? 400.0 : 0.0), y = -base + (i == 1 ? c.dy : 0.0);
                StandAt(*o, x, y);
                // Two boxes standing still are not tested: the first comes from the side away
                // from the second, its edges near the second where they stood.
                if (i == 0) {
                    const F64 away = c.dx < 0 || c.dy < 0 ? 1.0 : -1.0;
                    o->SetFlo(x + away, BLevelObject::PrevXIndex), o->SetFlo(y + away, BLevelObject::PrevYIndex);
                }
                w->level->ChangeActiveById().push_back(Sx<ILevelLayer>(o.Get()));
            }
            active = nullptr;
        }
        RunBothStages(reference, stage);
        EXPECT_EQ(reference.log, stage.log) << c.dx << " " << c.dy;
        const BIT meets = !(c.dx > d || c.dy > d || c.dx < -d || c.dy < -d);
        EXPECT_EQ(std::count_if(reference.log.begin(), reference.log.end(), [](const Event& e) { return e.kind == 'p'; }),
                  meets ? 2 : 0)
            << c.dx << " " << c.dy;
    }
}
} // namespace
