// Object queries of a running level over its awake objects: the neighbour search, the area and
// radius queries with their filters and stamps, names, and an object added from a payload.
#include "ObjectEngineTest.h"

#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <array>
#include <limits>
#include <random>

using namespace objectengines;

namespace
{
class LevelQueries : public ObjectEngineTest
{
protected:
    void SetUp() override
    {
        ObjectEngineTest::SetUp();
        level = Sx<BLevel>(SITE_NEW BLevel());
        ASSERT_TRUE(level->Enter());
    }
    void TearDown() override
    {
        level = {};
        currentObject = {};
        ObjectEngineTest::TearDown();
    }

    Sx<BLevelObject> Make(F64 x, F64 y, const std::string& name)
    {
        const Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetX(x), o->SetY(y);
        o->SetName(name);
        o->SetEnabled(true); // awake objects sort by their keys
        return o;
    }
    // Four awake objects, ids 0 to 3; the last has an engine in its second slot.
    void AddFour()
    {
        level->AddObject(Sx<ILevelLayer>(Make(10, 10, "a").Get()));
        level->AddObject(Sx<ILevelLayer>(Make(20, 10, "b").Get()));
        level->AddObject(Sx<ILevelLayer>(Make(30, 40, "a").Get()));
        const Sx<BLevelObject> d = Make(20, 5, "c");
        engine = Plugin(1);
        d->SetSecondEngine(engine);
        level->AddObject(Sx<ILevelLayer>(d.Get()));
    }

    Sx<BLevel> level;
    Sx<BLevelObjectEngine> engine;
};

using Ids = std::vector<U32>;

TEST_F(LevelQueries, NothingAwakeFindsNothing)
{
    EXPECT_EQ(level->FindObject(-1, 0, 0, 0), -1);
    EXPECT_TRUE(level->FindObjectsInArea(-1, -1e9, -1e9, 1e9, 1e9, -1, "").empty());
    EXPECT_TRUE(level->FindObjectsInRadius(-1, 0, 0, 1e9, -1, "", 0).empty());
    EXPECT_TRUE(level->FindActiveObjectsByName("Object").empty());
}

TEST_F(LevelQueries, NearestNeighbourInEitherOrder)
{
    AddFour();
    EXPECT_EQ(level->GetLayerCount(), 4u);
    // Candidates (30, 40) and (20, 5) by x, (30, 40) and (20, 10) by y.
    EXPECT_EQ(level->FindObject(-1, 21, 11, 0), 1);
    // From object 2's own position: the object itself counts as far away.
    EXPECT_EQ(level->FindObject(2, 0, 0, 0), 1);
    for (const S32 id : {-5, 4, 99})
        EXPECT_EQ(level->FindObject(id, 0, 0, 0), -1) << id;

    // Alone, an object finds itself from its own position.
    level = Sx<BLevel>(SITE_NEW BLevel());
    ASSERT_TRUE(level->Enter());
    level->AddObject(Sx<ILevelLayer>(Make(7, 7, "x").Get()));
    EXPECT_EQ(level->FindObject(0, 0, 0, 0), 0);
    EXPECT_EQ(level->FindObject(-1, 1e300, -1e300, 0), 0);
}

TEST_F(LevelQueries, AreaAndRadiusQueries)
{
    AddFour();
    const S32 qgeid = S32(engine->GetEngineId());
    ASSERT_NE(QGEID(qgeid), NoQGEID);
    struct Case
    {
        const char* what;
        BIT radius;
        F64 a, b, c, d; // L T R B, or X Y radius
        S32 qgeid;
        std::string name;
        Ids ids;
    };
    for (const Case& c : std::vector<Case>{
             {"bounds included, ascending y", false, 10, 10, 20, 40, -1, "", {0, 1}},
             {"inverted rectangle", false, 20, 10, 10, 40, -1, "", {}},
             {"everything", false, -1e9, -1e9, 1e9, 1e9, -1, "", {3, 0, 1, 2}},
             {"name filter", false, -1e9, -1e9, 1e9, 1e9, -1, "a", {0, 2}},
             {"name filter exact", false, -1e9, -1e9, 1e9, 1e9, -1, "a ", {}},
             {"engine filter", false, -1e9, -1e9, 1e9, 1e9, qgeid, "", {3}},
             {"engine filter, no match", false, -1e9, -1e9, 1e9, 1e9, qgeid + 1, "", {}},
             {"engine and name", false, -1e9, -1e9, 1e9, 1e9, qgeid, "a", {}},
             {"distance equal to the radius", true, 20, 10, 10, 0, -1, "", {3, 0}},
             {"radius 0", true, 20, 10, 0, 0, -1, "", {}},
             {"negative radius", true, 20, 10, -5, 0, -1, "", {}},
             {"the same point only from far", true, 20, 10, 134217727.0, 0, -1, "", {3, 0, 1, 2}},
             {"radius with name", true, 20, 10, 10, 0, -1, "c", {3}},
         }) {
        const U64 stamp = level->queryStamp;
        const auto run = [&] {
            return c.radius ? level->FindObjectsInRadius(-1, c.a, c.b, c.c, c.qgeid, c.name, 0)
                            : level->FindObjectsInArea(-1, c.a, c.b, c.c, c.d, c.qgeid, c.name);
        };
        EXPECT_EQ(run(), c.ids) << c.what;
        // A second query sees only its own marks.
        EXPECT_EQ(run(), c.ids) << c.what;
        EXPECT_EQ(level->queryStamp, stamp + 2) << c.what;
    }
    EXPECT_EQ(level->FindActiveObjectsByName("a"), (Ids{0, 2}));
    EXPECT_EQ(level->FindActiveObjectsByName("c"), (Ids{3}));
}

TEST_F(LevelQueries, AnObjectFromAPayloadIsFoundAtOnce)
{
    AddFour();
    // The payload's startup state is where it stood at entry; it has moved since.
    const Sx<BLevelObject> payload = Make(60, 60, "p");
    payload->SetFirstEngine(engine);
    payload->SetDirtPile(Sx<DirtPile>(SITE_NEW DirtPile()));
    payload->SaveStartState();
    payload->SetX(500);

    // What object_create_payload does: clone, restore, clear the changed flag, add. A script
    // of object 1 makes it, and object 1 stays current although the copy's block was made.
    auto* caller = dynamic_cast<BLevelObject*>(level->GetLayer(1).Get());
    ASSERT_NE(caller, nullptr);
    caller->MakeCurrent();
    const U32 mark = pluginLog.count;
    const Sx<ILevelLayer> clone = payload->Clone();
    clone->RestoreStartState(0);
    clone->ClearChanged();
    level->AddObject(clone);
    ASSERT_GT(pluginLog.count, mark); // message 4 to the copy's block
    EXPECT_EQ(currentObject.Get(), caller);
    EXPECT_EQ(currentObjectId, 1);
    EXPECT_EQ(clone->GetOrderKey(), 4);
    EXPECT_EQ(level->GetLayer(4).Get(), clone.Get());
    EXPECT_EQ(clone->GetX(), 60.0);
    EXPECT_EQ(level->FindObjectsInArea(-1, 55, 55, 65, 65, -1, ""), (Ids{4}));
    EXPECT_EQ(level->FindObject(-1, 61, 61, 0), 4);
    EXPECT_EQ(level->ActiveById().back().Get(), clone.Get());
    // The clone keeps a block of its own.
    auto* copy = dynamic_cast<BLevelObject*>(clone.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetEngineSlot(0).data, payload->GetEngineSlot(0).data);
    copy->OnLevelClose();
    payload->OnLevelClose();
}

// An added object joins the awake lists where appending it and sorting them again put it, on
// random levels as the activation step leaves them and after other copies: positions drawn from
// a few values (ties), objects disabled (the largest key), lists short and long (both sorts); and
// between copies, listed objects (mostly the copy made last) moved, disabled or enabled by each
// of their writers, so that the lists no longer stand in the order of their keys.
TEST_F(LevelQueries, AddedObjectsTakeThePlacesASortOfTheListsGives)
{
    std::mt19937 random(107);
    const auto draw = [&random](U32 n) { return U32(random() % n); };
    const auto pointers = [](const LayerList& list) {
        std::vector<const ILevelLayer*> p;
        for (const Sx<ILevelLayer>& layer : list)
            p.push_back(layer.Get());
        return p;
    };
    const auto randomObject = [&] {
        const Sx<BLevelObject> o = Make(F64(draw(9)) * 16 - 40, F64(draw(7)) * 16 - 40, "o");
        o->SetEnabled(draw(5) != 0);
        return o;
    };
    for (const U32 count : {0u, 1u, 7u, 60u, 300u, 4200u}) {
        SCOPED_TRACE(count);
        level = Sx<BLevel>(SITE_NEW BLevel());
        ASSERT_TRUE(level->Enter());
        for (U32 i = 0; i < count; ++i)
            level->AddObject(Sx<ILevelLayer>(randomObject().Get()));
        level->UpdateActivation();
        LayerRadixSorter sorter;
        sorter.PassCount = level->radixSorter.PassCount;
        Sx<BLevelObject> previous;
        ASSERT_GT(sorter.PassCount, 0u);
        for (U32 copy = 0; copy < 40; ++copy) {
            if (draw(10) == 0)
                level->UpdateActivation();
            const LayerList& listed = level->activeByX;
            // Mostly the copy made last (a script placing each copy it makes), else any.
            for (U32 n = draw(2) == 0 ? 1 + draw(3) : 0; n > 0 && !listed.empty(); --n) {
                BLevelObject& o = previous && draw(3) != 0 ? *previous
                                                           : static_cast<BLevelObject&>(*listed[draw(U32(listed.size()))]);
                const F64 to = F64(draw(9)) * 16 - 40;
                switch (draw(6)) {
                case 0: o.SetX(to); break;
                case 1: o.SetY(to); break;
                case 2: o.SetFlo(to, draw(2) == 0 ? BLevelObject::XIndex : BLevelObject::YIndex); break;
                case 3: o.SetEnabled(draw(2) == 0); break;
                case 4:
                    o.SetInt(S64(o.GetPropertyWord() ^ BLevelObject::EnabledBit), BLevelObject::PropertyIndex);
                    break;
                default: o.SetPropertyWord(o.GetPropertyWord() ^ BLevelObject::EnabledBit); break;
                }
            }
            const Sx<BLevelObject> made = randomObject();
            const Sx<ILevelLayer> added(made.Get());
            previous = made;
            std::array<LayerList, 3> sorted{level->activeByX, level->activeByY, level->ActiveById()};
            added->SetOrderKey(S32(level->GetLayerCount()));
            for (U32 key = 0; key < 3; ++key) {
                sorted[key].push_back(added);
                sorter.Sort(sorted[key], key);
            }
            level->AddObject(added);
            EXPECT_EQ(pointers(level->activeByX), pointers(sorted[0])) << copy;
            EXPECT_EQ(pointers(level->activeByY), pointers(sorted[1])) << copy;
            EXPECT_EQ(pointers(level->ActiveById()), pointers(sorted[2])) << copy;
        }
    }
}
} // namespace
