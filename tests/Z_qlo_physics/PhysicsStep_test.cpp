// The physics engine's pass-1 step against a recording dispatcher that keeps one object's float
// values and answers the speed and move-to-point functions.
#include "Support/RecordingDispatcher.h"
#include "_InstanceClasses/CLevelObjectEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
constexpr S64 ObjectId = 9;

// The handlers share the flo map, so a value the engine writes through (10, 12) is what its next
// (10, 13) reads back. They capture this, so the object must stay where it was built and outlive
// the step.
struct PhysicsWorld
{
    explicit PhysicsWorld(S64 propertyWord, std::vector<F64> moveAnswer)
    {
        flo = {{85, 2.0}, {86, -1.0}, {88, 0.5}, {89, 4.0}, {120, 100.0}, {121, 50.0}};
        dispatcher.Answer(10, 1, [](const CValuePacket&, CValuePacket& r) { r.SetResultObjectId(U32(ObjectId)); });
        // Only number 102 is answered with the word under test. An engine asking for another
        // number would get 0, with bit 0x10 clear.
        dispatcher.Answer(10, 11, [propertyWord](const CValuePacket& a, CValuePacket& r) {
            EXPECT_EQ(a.GetInt(0), ObjectId);
            r.SetResultInt(a.GetInt(1) == 102 ? propertyWord : 0);
        });
        dispatcher.Answer(10, 13, [this](const CValuePacket& a, CValuePacket& r) { r.SetResultFlo(flo[a.GetInt(1)]); });
        dispatcher.Answer(10, 12, [this](const CValuePacket& a, CValuePacket&) { flo[a.GetInt(1)] = a.GetFlo(2); });
        // The new speed: speed plus a tenth of the acceleration.
        dispatcher.Answer(11, 7, [](const CValuePacket& a, CValuePacket& r) { r.SetResultFlo(a.GetFlo(0) + a.GetFlo(1) / 10); });
        dispatcher.Answer(11, 1, [this, moveAnswer](const CValuePacket& a, CValuePacket& r) {
            target = {a.GetFlo(0), a.GetFlo(1)};
            r.SetResultFloArray(moveAnswer);
        });
    }

    RecordingDispatcher dispatcher;
    std::map<S64, F64> flo;
    std::vector<F64> target;
};

// Runs one pass on a fresh engine number 2. The world must be set up first, and its call list also
// covers the creation and destruction of the slot.
void Step()
{
    const Sx<BLevelObjectEngine> engine(SITE_NEW BLevelObjectEngine());
    engine->InitBuiltIn(2);
    void* slot = nullptr;
    engine->SendCreated(slot);
    engine->SendPass1(slot);
    engine->SendDestroyed(slot);
}

TEST(PhysicsStep, RenewsTheSpeedAndMovesToWhatTheLevelAnswers)
{
    // Five distinct values show which ones are used: the position comes from indexes 2 and 3,
    // while 1.0, 2.0 and 9.0 must not turn up in it.
    PhysicsWorld world(0x10, {1.0, 2.0, 101.5, 53.25, 9.0});
    Step();
    // 2.0 + 0.5 / 10 = 2.05 and -1.0 + 4.0 / 10 = -0.6.
    EXPECT_DOUBLE_EQ(world.flo[85], 2.05);
    EXPECT_DOUBLE_EQ(world.flo[86], -0.6);
    // The move starts from the old position plus the speed written in the same step.
    ASSERT_EQ(world.target.size(), 2u);
    // 100 + 2.05 and 50 - 0.6; the old speeds would give 102 and 49.
    EXPECT_DOUBLE_EQ(world.target[0], 102.05);
    EXPECT_DOUBLE_EQ(world.target[1], 49.4);
    EXPECT_EQ(world.flo[120], 101.5);
    EXPECT_EQ(world.flo[121], 53.25);
    // The order of the calls: id, property word, then per axis speed, acceleration, new speed, write.
    std::vector<std::pair<U08, U08>> order;
    for (const RecordingDispatcher::Call& call : world.dispatcher.calls)
        order.emplace_back(call.category, call.index);
    const std::vector<std::pair<U08, U08>> expected = {
        {10, 1}, {10, 11}, {10, 13}, {10, 13}, {11, 7}, {10, 12}, {10, 13}, {10, 13}, {11, 7}, {10, 12},
        {10, 13}, {10, 13}, {10, 13}, {10, 13}, {11, 1}, {10, 12}, {10, 12}};
    EXPECT_EQ(order, expected);
    // The list above holds only function numbers, so swapped reads would pass it; argument 1 tells
    // which value was read.
    EXPECT_EQ(world.dispatcher.calls[2].arguments.GetInt(1), 85);
    EXPECT_EQ(world.dispatcher.calls[3].arguments.GetInt(1), 88);
    EXPECT_EQ(world.dispatcher.calls[10].arguments.GetInt(1), 120);
    EXPECT_EQ(world.dispatcher.calls[11].arguments.GetInt(1), 85);
}

TEST(PhysicsStep, EdgeCases)
{
    struct Case
    {
        const char* label;
        S64 propertyWord;
        std::vector<F64> moveAnswer;
        size_t calls;
        F64 x, y;
    };
    // The count shows where the step stopped: 2 after the property word, 15 after the move answer,
    // 17 with both positions written. 0xEF has every low bit but 0x10 set, so that bit alone
    // decides, and 0x30 shows that a further bit does no harm.
    const Case cases[] = {
        {"physics disabled: nothing after the property word", 0xEF, {0, 0, 1, 1}, 2, 100.0, 50.0},
        {"three values back: the position stays", 0x10, {0, 0, 7}, 15, 100.0, 50.0},
        {"no values back", 0x10, {}, 15, 100.0, 50.0},
        {"exactly four values", 0x30, {0, 0, 7, 8}, 17, 7.0, 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PhysicsWorld world(c.propertyWord, c.moveAnswer);
        Step();
        EXPECT_EQ(world.dispatcher.calls.size(), c.calls);
        EXPECT_EQ(world.flo[120], c.x);
        EXPECT_EQ(world.flo[121], c.y);
    }
}

TEST(PhysicsStep, OnlyThePhysicsEngineSteps)
{
    // Physics is switched on and four values are ready, so a step taken by one of these engines
    // would show up as calls.
    PhysicsWorld world(0x10, {0, 0, 1, 1});
    for (S32 number : {0, 1, 7}) {
        const Sx<BLevelObjectEngine> engine(SITE_NEW BLevelObjectEngine());
        engine->InitBuiltIn(number);
        void* slot = nullptr;
        engine->SendCreated(slot);
        engine->SendPass1(slot);
        engine->SendDestroyed(slot);
    }
    EXPECT_TRUE(world.dispatcher.calls.empty());
}
} // namespace
