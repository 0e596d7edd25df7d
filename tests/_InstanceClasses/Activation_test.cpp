// The activation step against its earlier form (OldUpdateActivation.h), on two copies of the same
// randomised level, its first walk going in short runs on several threads: thousands of objects,
// some locked, grouped, on screen coordinates or deleted, the camera wandering and jumping,
// objects pushed, switched off and on by hand and added at run time between the steps. After
// every step both copies must hold the same awake lists in the same order, the same wait list and
// the same state in every object.
#include "OldUpdateActivation.h"

#include "Fwk/WalkPool.h"
#include "Support/AllegroTest.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CLevelPhysMap.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr F64 Side = 2500.0;

struct World
{
    Sx<BLevel> level{SITE_NEW BLevel()};
    std::vector<Sx<BLevelObject>> objects;
    std::mt19937_64 random;

    // Also quiet steps (the camera only), and objects moved between groups by hand.
    BIT regroup = false;
    // Also steps that only give awake objects new ids or groups.
    BIT renumber = false;

    explicit World(U64 seed, BIT withRegroup = false, BIT withRenumber = false)
        : random(seed), regroup(withRegroup), renumber(withRenumber)
    {
    }
    U64 Draw(U64 n) { return n ? random() % n : 0; }
    F64 Uniform(F64 lo, F64 hi) { return lo + (hi - lo) * F64(random() >> 11) / F64(U64(1) << 53); }

    Sx<BLevelObject> Make(S32 id)
    {
        const Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetOrderKey(id);
        // Whole and half pixels: some objects share a coordinate.
        o->SetX(F64(Draw(U64(Side) * 2)) / 2), o->SetY(F64(Draw(U64(Side) * 2)) / 2);
        o->SetAlwaysEnabled(Draw(10) == 0);
        o->SetEnabled(Draw(3) == 0);
        if (Draw(7) == 0)
            (void)o->SetGroup(S32(1 + Draw(15)));
        if (Draw(20) == 0)
            o->SetPropertyWord(o->GetPropertyWord() | BLevelObject::ScreenCoordinatesBit);
        objects.push_back(o);
        return o;
    }

    void Enter(U32 count)
    {
        for (U32 i = 0; i < count; ++i) {
            if (i % 700 == 5) {
                const Sx<BLevelPhysMap> map(SITE_NEW BLevelPhysMap());
                map->SetOrderKey(S32(i));
                level->AddLayer(Sx<ILevelLayer>(map.Get()));
                continue;
            }
            level->AddLayer(Sx<ILevelLayer>(Make(S32(i)).Get()));
        }
        ASSERT_TRUE(level->Enter());
        level->cameraX = Side / 2, level->cameraY = Side / 2;
    }

    // What the tick and the scripts do between two steps.
    void Stir()
    {
        BLevel& l = *level;
        if (renumber) {
            l.cameraX += Uniform(-3, 3), l.cameraY += Uniform(-3, 3);
            ++l.frameCounter;
            const LayerList& awake = l.ActiveById();
            if (awake.empty() || Draw(3) == 0)
                return;
            BLevelObject& o = static_cast<BLevelObject&>(*awake[Draw(awake.size())]);
            if (Draw(2) == 0) {
                o.SetOrderKey(S32(Draw(5000)) - 1);
                return;
            }
            // Now and then out of the view too, where its group decides whether it sleeps.
            (void)o.SetGroup(Draw(2) == 0 ? S32(1 + Draw(15)) : 0);
            if (Draw(2) == 0)
                o.SetX(o.GetX() + (Draw(2) == 0 ? 600 : -600));
            return;
        }
        if (regroup && Draw(3) == 0) {
            l.cameraX += Uniform(-4, 4), l.cameraY += Uniform(-4, 4);
            ++l.frameCounter;
            return;
        }
        if (regroup)
            for (U64 n = Draw(4); n > 0; --n)
                (void)objects[Draw(objects.size())]->SetGroup(Draw(2) == 0 ? 0 : S32(1 + Draw(15)));
        const U64 how = Draw(20);
        if (how == 0) {
            l.cameraX = Uniform(-300, Side), l.cameraY = Uniform(-300, Side);
        } else {
            l.cameraX += Uniform(-40, 40), l.cameraY += Uniform(-40, 40);
        }
        if (Draw(30) == 0)
            for (S32& m : l.activationMargin)
                m = S32(Draw(200)) - 100;
        if (Draw(30) == 0)
            for (S32& m : l.deactivationMargin)
                m = S32(Draw(300)) - 150;
        // Mostly a tick apart; now and then the same counter again.
        l.frameCounter += Draw(6) != 0;
        for (U64 n = Draw(60); n > 0; --n) {
            // Half of them awake ones, which the step then finds changed.
            const LayerList& awake = l.ActiveById();
            BLevelObject& o = Draw(2) == 0 && !awake.empty() ? static_cast<BLevelObject&>(*awake[Draw(awake.size())])
                                                             : *objects[Draw(objects.size())];
            switch (Draw(10)) {
            case 0:
            case 1:
            case 2:
                o.SetX(o.GetX() + Uniform(-6, 6)), o.SetY(o.GetY() + Uniform(-6, 6));
                break;
            case 3:
                o.SetX(Uniform(0, Side));
                break;
            case 4: // object_disable or object_enable, with or without the lock
                o.SetEnabled(Draw(2) == 0);
                o.SetAlwaysEnabled(Draw(3) == 0);
                break;
            case 5:
                o.SetPropertyWord(o.GetPropertyWord() | BLevelObject::DeletedBit);
                break;
            case 6:
                o.SetPropertyWord(o.GetPropertyWord() ^ BLevelObject::ScreenCoordinatesBit);
                break;
            default: {
                const U32 value = U32(random());
                o.SetEvent(value, U32(Draw(8)));
                break;
            }
            }
        }
        const std::size_t words = Draw(4);
        l.flagBits.assign(words, U32(random()));
        if (Draw(15) == 0) {
            const Sx<BLevelObject> o = Make(-1);
            o->SetEnabled(true);
            l.AddObject(Sx<ILevelLayer>(o.Get()));
        }
    }
};

std::vector<S32> Ids(const LayerList& list)
{
    std::vector<S32> ids;
    for (const Sx<ILevelLayer>& layer : list)
        ids.push_back(layer ? layer->GetOrderKey() : -2);
    return ids;
}

// Everything the step reads or writes, of the level and of every object.
std::string State(const World& w)
{
    const BLevel& l = *w.level;
    std::string s;
    const auto add = [&s](U64 v) { s.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (const LayerList* list : {&l.activeByX, &l.activeByY, &l.ActiveById(), &l.respawnWaitList}) {
        add(list->size());
        for (const S32 id : Ids(*list))
            add(U64(U32(id)));
    }
    for (const U32 bits : l.flagBits)
        add(bits);
    for (const Sx<BLevelObject>& o : w.objects) {
        add(o->GetPropertyWord());
        add(std::bit_cast<U64>(o->GetX())), add(std::bit_cast<U64>(o->GetY()));
        add(o->GetActivationMark());
        add(o->IsChanged());
        for (U32 e = 0; e < BLevelObject::EventCount; ++e)
            add(o->GetEvent(e));
    }
    return s;
}

class ActivationAgainstEarlierForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        SetLevelGameSettings(nullptr);
        // The step's first walk goes in short runs on several threads.
        WalkPool::SetWorkersForTests(3);
        WalkPool::SetRunLimitForTests(53);
    }
    void TearDown() override
    {
        WalkPool::SetRunLimitForTests(0);
        WalkPool::SetWorkersForTests(-1);
        currentObject = {};
    }
};

// Each step compares the awake lists, the wait list and every object's state after both forms;
// seen(awakeBefore, waitingBefore) follows each step.
template <class Seen>
void Compare(World& reference, World& trimmed, U32 steps, Seen&& seen)
{
    for (U32 step = 0; step < steps; ++step) {
        reference.Stir();
        trimmed.Stir();
        const std::size_t awakeBefore = reference.level->ActiveById().size();
        const std::size_t waitingBefore = reference.level->respawnWaitList.size();
        oldactivation::UpdateActivation(*reference.level);
        trimmed.level->UpdateActivation();
        ASSERT_EQ(Ids(reference.level->ActiveById()), Ids(trimmed.level->ActiveById())) << "step " << step;
        ASSERT_EQ(Ids(reference.level->activeByX), Ids(trimmed.level->activeByX)) << "step " << step;
        ASSERT_EQ(Ids(reference.level->activeByY), Ids(trimmed.level->activeByY)) << "step " << step;
        ASSERT_EQ(Ids(reference.level->respawnWaitList), Ids(trimmed.level->respawnWaitList)) << "step " << step;
        ASSERT_EQ(State(reference), State(trimmed)) << "step " << step;
        seen(awakeBefore, waitingBefore);
    }
}

TEST_F(ActivationAgainstEarlierForm, EveryStepMatchesOnARandomisedLevel)
{
    constexpr U32 Objects = 4000, Steps = 400;
    World reference(31), trimmed(31);
    reference.Enter(Objects);
    trimmed.Enter(Objects);
    ASSERT_EQ(State(reference), State(trimmed));

    U64 woke = 0, slept = 0, parked = 0, twice = 0;
    Compare(reference, trimmed, Steps, [&](std::size_t awakeBefore, std::size_t waitingBefore) {
        const LayerList& awake = reference.level->ActiveById();
        woke += awake.size() > awakeBefore ? awake.size() - awakeBefore : 0;
        slept += awakeBefore > awake.size() ? awakeBefore - awake.size() : 0;
        parked += reference.level->respawnWaitList.size() > waitingBefore;
        for (std::size_t i = 1; i < awake.size(); ++i)
            twice += awake[i].Get() == awake[i - 1].Get();
    });
    if (HasFatalFailure())
        return;
    // The run went through what the step does: objects woke and fell asleep in numbers, were
    // parked, and an object woken again while still listed stood in the list twice.
    EXPECT_GT(woke, 1000u);
    EXPECT_GT(slept, 1000u);
    EXPECT_GT(parked, 100u);
    EXPECT_GT(twice, 0u);
}

// Many steps start from the order the last one left, which the step then reads from its records:
// with quiet steps between busy ones, and objects whose own group no longer matches the group
// list they sleep with, every step must still match.
TEST_F(ActivationAgainstEarlierForm, StepsFromTheKeptOrderMatch)
{
    for (const U64 seed : {7u, 8u, 9u}) {
        World reference(seed, true), trimmed(seed, true);
        reference.Enter(3000);
        trimmed.Enter(3000);
        constexpr U32 Steps = 300;
        Compare(reference, trimmed, Steps, [](std::size_t, std::size_t) {});
        if (HasFatalFailure())
            return;
        // Objects switched off and woken again while listed stand in the lists twice, and those
        // steps read the lists as before.
        EXPECT_GT(trimmed.level->keptOrderSteps, Steps / 4) << "seed " << seed;
    }
}
// Steps between which the camera moved a little and at most one awake object got a new id or
// group: most start from the ids and groups the last step noted, which must not answer for the
// changed one.
TEST_F(ActivationAgainstEarlierForm, StepsAfterANewIdOrGroupMatch)
{
    for (const U64 seed : {11u, 12u}) {
        World reference(seed, true, true), trimmed(seed, true, true);
        reference.Enter(3000);
        trimmed.Enter(3000);
        constexpr U32 Steps = 300;
        Compare(reference, trimmed, Steps, [](std::size_t, std::size_t) {});
        if (HasFatalFailure())
            return;
        EXPECT_GT(trimmed.level->keptIdSteps, Steps / 10) << "seed " << seed;
    }
}

// The id list written between steps while the x and y lists stay as the last step left them: two
// entries swapped, one standing twice, one another (asleep) object. The check of the kept order
// meets the changed entry part way through it, and the step must end as the walks without the
// kept order do.
TEST_F(ActivationAgainstEarlierForm, AnIdListWrittenBetweenStepsMatches)
{
    U32 written = 0;
    for (U64 seed = 0; seed < 18; ++seed) {
        World reference(100 + seed, true, true), trimmed(100 + seed, true, true);
        reference.Enter(1500);
        trimmed.Enter(1500);
        U64 keptBefore = 0;
        BIT done = false;
        for (U32 step = 0; step < 30; ++step) {
            // Once, after a step that kept its order, which the next one then checks.
            const BIT keptLast = trimmed.level->keptOrderSteps > keptBefore;
            const BIT write = keptLast && !done && step >= 4 && reference.level->ActiveById().size() > 10;
            keptBefore = trimmed.level->keptOrderSteps;
            for (World* w : {&reference, &trimmed}) {
                if (!write) {
                    w->Stir();
                    continue;
                }
                LayerList& list = w->level->ChangeActiveById();
                // Far enough in that the walk has taken many entries before it.
                const std::size_t at = list.size() / 2 + w->Draw(list.size() / 2);
                const std::size_t other = w->Draw(at);
                if (seed % 3 == 0) {
                    std::swap(list[at], list[other]);
                } else if (seed % 3 == 1) {
                    list[at] = list[other];
                } else {
                    for (const Sx<BLevelObject>& o : w->objects)
                        if (!o->IsEnabled()) {
                            list[at] = Sx<ILevelLayer>(o.Get());
                            break;
                        }
                }
            }
            done = done || write;
            written += write;
            oldactivation::UpdateActivation(*reference.level);
            trimmed.level->UpdateActivation();
            ASSERT_EQ(Ids(reference.level->ActiveById()), Ids(trimmed.level->ActiveById())) << "seed " << seed << " step " << step;
            ASSERT_EQ(Ids(reference.level->activeByX), Ids(trimmed.level->activeByX)) << "seed " << seed << " step " << step;
            ASSERT_EQ(Ids(reference.level->activeByY), Ids(trimmed.level->activeByY)) << "seed " << seed << " step " << step;
            ASSERT_EQ(Ids(reference.level->respawnWaitList), Ids(trimmed.level->respawnWaitList)) << "seed " << seed;
            ASSERT_EQ(State(reference), State(trimmed)) << "seed " << seed << " step " << step;
            // A written list is never taken for the kept order.
            if (write) {
                EXPECT_EQ(trimmed.level->keptOrderSteps, keptBefore) << "seed " << seed;
            }
        }
    }
    EXPECT_GE(written, 15u);
}

// An object switched off while awake and woken again stands in the lists twice; when it then
// falls asleep, restoring its start state at its first place wakes it again at its second. A
// kept order with such an entry would answer for both places at once.
TEST_F(ActivationAgainstEarlierForm, AnObjectListedTwiceMatches)
{
    World reference(1), trimmed(1);
    for (World* w : {&reference, &trimmed}) {
        for (S32 id = 0; id < 3; ++id) {
            const Sx<BLevelObject> o(SITE_NEW BLevelObject());
            o->SetOrderKey(id);
            o->SetX(100 + 10 * id), o->SetY(100);
            o->SetAlwaysEnabled(true), o->SetEnabled(true);
            w->objects.push_back(o);
            w->level->AddLayer(Sx<ILevelLayer>(o.Get()));
        }
        ASSERT_TRUE(w->level->Enter());
    }
    const auto step = [&](auto&& change) {
        for (World* w : {&reference, &trimmed}) {
            change(*w);
            ++w->level->frameCounter;
        }
        oldactivation::UpdateActivation(*reference.level);
        trimmed.level->UpdateActivation();
        ASSERT_EQ(State(reference), State(trimmed));
    };
    step([](World&) {});
    step([](World& w) {
        BLevelObject& o = *w.objects[1];
        o.SetAlwaysEnabled(false), o.SetEnabled(false);
    });
    ASSERT_EQ(trimmed.level->ActiveById().size(), 4u);
    step([](World& w) { w.objects[1]->SetX(5000); });
    EXPECT_EQ(trimmed.level->ActiveById().size(), 3u);
    step([](World&) {});
}

// Pass 1 of a large level whose objects only move, in runs on the workers against the walk in
// order: paths of several shapes, orbits of their own and around other objects (before and after
// them in id order, or themselves), and objects that stand; after every tick each object is
// where it was moved to with the same path state and clock.
TEST_F(ActivationAgainstEarlierForm, PassOneInRunsMovesAsInOrder)
{
    constexpr S32 Objects = 3000;
    const auto build = [&] {
        World w(47);
        BLevel& level = *w.level;
        for (const std::vector<std::array<F64, 3>>& points :
             {std::vector<std::array<F64, 3>>{{0, 0, 0}, {48, 0, 0}, {48, 48, 0}, {0, 48, 0}, {0, 0, 0}},
              {{0, 0, 0}, {20, 0, 0}, {20, 20, 4}, {40, 20, 6}, {40, 60, 0}},
              {{0, 0, 0}, {12, 9, 1}},
              {}}) {
            BLevelPath& path = level.AddPath();
            for (const auto& [x, y, kind] : points)
                path.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(U32(kind), x, y)));
        }
        for (S32 id = 0; id < Objects; ++id) {
            const Sx<BLevelObject> o(SITE_NEW BLevelObject());
            o->SetOrderKey(id);
            o->SetX(w.Uniform(0, Side)), o->SetY(w.Uniform(0, Side));
            o->SetAlwaysEnabled(true), o->SetEnabled(true);
            const U64 kind = w.Draw(10);
            o->SetInt(kind < 6 ? S64(w.Draw(5)) : -1, BLevelObject::PathIndexIndex);
            o->orbitTarget = kind == 6 ? -2 : kind == 7 ? S32(id + S32(w.Draw(41)) - 20) : -1;
            o->pathSpeed = w.Uniform(-3, 60);
            o->SetAnimationSpeed(w.Uniform(0, 2));
            w.objects.push_back(o);
            level.AddLayer(Sx<ILevelLayer>(o.Get()));
        }
        EXPECT_TRUE(level.Enter());
        return w;
    };
    World inOrder = build(), inRuns = build();
    const std::size_t usual = BLevel::movesInRunsFrom;
    const auto state = [](const World& w) {
        std::vector<F64> s;
        for (const Sx<BLevelObject>& o : w.objects)
            s.insert(s.end(), {o->GetX(), o->GetY(), o->GetFlo(BLevelObject::AnimTimeIndex), o->pathProgress,
                               o->pathSpeed, F64(o->pathNode), F64(o->pathPassedNode)});
        return s;
    };
    for (U32 tick = 0; tick < 30; ++tick) {
        BLevel::movesInRunsFrom = ~std::size_t{0};
        inOrder.level->Update();
        BLevel::movesInRunsFrom = 8;
        inRuns.level->Update();
        BLevel::movesInRunsFrom = usual;
        const std::vector<F64> want = state(inOrder), got = state(inRuns);
        ASSERT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(F64)), 0) << "tick " << tick;
        ASSERT_EQ(currentObjectId, Objects - 1);
    }
    for (World* w : {&inOrder, &inRuns})
        w->level->Exit();
}
} // namespace
