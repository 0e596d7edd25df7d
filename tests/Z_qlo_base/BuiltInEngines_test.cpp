// The three built-in object engines' message table, driven through the host with prepared
// messages: only bit 0 of the category counts, indexes above 14 and category 0 do nothing,
// message 4 clears the selected record and message 5 copies another block into it. The host's
// direct route for the messages of every tick against the select and message packets it replaces.
#include "Support/RecordingDispatcher.h"
#include "_InstanceClasses/CLevelObjectEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Block = std::array<U08, 8>;

Sx<BLevelObjectEngine> BuiltIn(S32 number)
{
    Sx<BLevelObjectEngine> engine(SITE_NEW BLevelObjectEngine());
    engine->InitBuiltIn(number);
    return engine;
}

void Send(BLevelObjectEngine& engine, U32 category, U32 index)
{
    CValuePacket message;
    (void)engine.SendMessage_(message.Init(category, index));
}

void SendAddress(BLevelObjectEngine& engine, U32 category, U32 index, const void* address)
{
    CValuePacket message;
    const CValuePacket result =
        engine.SendMessage_(message.Init(category, index).AppendInt64(S64(reinterpret_cast<std::uintptr_t>(address))));
    EXPECT_EQ(result.GetCategory(), 0); // the result stays as the host cleared it
    EXPECT_EQ(result.GetCount(), 0);
}

TEST(BuiltInEngines, MessageTableByCategoryBitAndIndex)
{
    RecordingDispatcher dispatcher;
    const Block filled = {1, 2, 3, 4, 5, 6, 7, 8};
    const Block other = {9, 8, 7, 6, 5, 4, 3, 2};
    struct Step
    {
        const char* label;
        U32 category;
        U32 index;
        const Block* address; // the value of the message, or none
        Block expected;       // the selected block afterwards
    };
    const Block zero = {};
    const Step steps[] = {
        {"category 0 does not create", 0, 4, nullptr, filled},
        {"category 0 does not copy", 0, 5, &other, filled},
        {"index 15 is the stub", 1, 15, nullptr, filled},
        {"index 255 is the stub", 1, 255, &other, filled},
        {"category 2 is category 0", 2, 4, nullptr, filled},
        {"message 5 copies 8 bytes", 1, 5, &other, other},
        {"category 3 is category 1: creation clears", 3, 4, nullptr, zero},
        {"message 5 in category 3", 3, 5, &filled, filled},
        {"message 4 clears a record holding bytes", 1, 4, nullptr, zero},
    };
    for (S32 number : {0, 1, 2}) {
        SCOPED_TRACE(number);
        const Sx<BLevelObjectEngine> engine = BuiltIn(number);
        ASSERT_TRUE(engine->IsBound());
        Block selected = filled;
        SendAddress(*engine, 1, 3, selected.data());
        for (const Step& step : steps) {
            SCOPED_TRACE(step.label);
            if (step.address)
                SendAddress(*engine, step.category, step.index, step.address->data());
            else
                Send(*engine, step.category, step.index);
            EXPECT_EQ(selected, step.expected);
        }
        // Messages 6 to 14 touch neither the record nor the engine function library.
        selected = filled;
        for (U32 index = 6; index <= 14; ++index)
            if (index != 7 || number != 2)
                Send(*engine, 1, index);
        EXPECT_EQ(selected, filled);
        EXPECT_TRUE(dispatcher.calls.empty());
        // Without a selected record creation changes nothing.
        SendAddress(*engine, 1, 3, nullptr);
        Send(*engine, 1, 4);
        SendAddress(*engine, 1, 5, other.data());
    }
}

TEST(BuiltInEngines, SelectionKeepsAllSixtyFourBits)
{
    // A record above 4 GiB: a 32-bit selection would write elsewhere (ASan would see it).
    const Sx<BLevelObjectEngine> engine = BuiltIn(1);
    void* slot = nullptr;
    engine->SendCreated(slot);
    ASSERT_NE(reinterpret_cast<std::uintptr_t>(slot) >> 32, 0u);
    std::memset(slot, 0x5A, 8);
    Send(*engine, 1, 4);
    EXPECT_EQ(static_cast<U08*>(slot)[7], 0);
    engine->SendDestroyed(slot);
}
// The messages of every tick as the host sent them before its direct route: message 3 with the
// block's address, then the message in a packet of its own.
void SendAsPackets(BLevelObjectEngine& engine, void* block, const CValuePacket& message)
{
    CValuePacket select;
    (void)engine.SendMessage_(select.InitInt64(1, 3, S64(reinterpret_cast<std::uintptr_t>(block))));
    (void)engine.SendMessage_(message);
}

struct TickMessage
{
    U08 number;
    F64 value;
    S64 a, d, e;
    F64 b, c;
};

void SendThroughHost(BLevelObjectEngine& engine, void* block, const TickMessage& m)
{
    switch (m.number) {
    case 7: engine.SendPass1(block); break;
    case 8: engine.SendPass2(block); break;
    case 9: engine.SendDraw(block, m.value); break;
    case 10: engine.SendCollision(block, m.a, m.b, m.c, m.d, m.e); break;
    case 11: engine.SendAdvance(block); break;
    case 12: engine.SendMessage12(block, m.value); break;
    case 13: engine.SendPass3(block); break;
    default: engine.SendMessage14(block); break;
    }
}

CValuePacket MessagePacket(const TickMessage& m)
{
    CValuePacket message;
    message.Init(1, m.number);
    if (m.number == 9 || m.number == 12)
        message.AppendFlo(m.value);
    if (m.number == 10)
        message.AppendInt64(m.a).AppendFlo(m.b).AppendFlo(m.c).AppendInt64(m.d).AppendInt64(m.e);
    return message;
}

// What a run leaves behind: the blocks after every step (each step ends with a bare message 4,
// which clears whichever record is selected) and every engine function the engine called.
struct Trace
{
    std::vector<Block> blocks;
    std::vector<std::vector<U64>> calls;
};

Trace RunTickMessages(S32 number, U32 seed, BIT throughHost)
{
    RecordingDispatcher dispatcher;
    std::mt19937 random(seed);
    // The physics engine's step goes as far as the answers let it: physics on or off, a move
    // with or without a position.
    dispatcher.Answer(10, 1, [](const CValuePacket&, CValuePacket& r) { r.SetResultObjectId(7); });
    dispatcher.Answer(10, 11, [&random](const CValuePacket&, CValuePacket& r) { r.SetResultInt(random() % 3 ? 0x10 : 0); });
    dispatcher.Answer(10, 13, [&random](const CValuePacket&, CValuePacket& r) { r.SetResultFlo(F64(random() % 1000) / 8); });
    dispatcher.Answer(11, 7, [](const CValuePacket& a, CValuePacket& r) { r.SetResultFlo(a.GetFlo(0) + a.GetFlo(1)); });
    dispatcher.Answer(11, 1, [&random](const CValuePacket& a, CValuePacket& r) {
        if (random() % 4)
            r.SetResultFloArray({0.0, 0.0, a.GetFlo(0) - 1, a.GetFlo(1) + 1});
    });
    const Sx<BLevelObjectEngine> engine = BuiltIn(number);
    std::vector<Block> blocks(6);
    for (Block& b : blocks)
        for (U08& byte : b)
            byte = U08(random());
    constexpr U08 numbers[] = {7, 8, 9, 10, 11, 12, 13, 14};
    Trace trace;
    for (U32 step = 0; step < 400; ++step) {
        const U32 pick = U32(random() % (blocks.size() + 1));
        void* block = pick < blocks.size() ? blocks[pick].data() : nullptr;
        const TickMessage m{numbers[random() % std::size(numbers)], F64(random()) / 7, S64(random()),
                            S64(random()) << 20,   S64(random()), F64(random()) / 3, -F64(random())};
        if (throughHost)
            SendThroughHost(*engine, block, m);
        else
            SendAsPackets(*engine, block, MessagePacket(m));
        Send(*engine, 1, 4);
        trace.blocks.insert(trace.blocks.end(), blocks.begin(), blocks.end());
        // Refill what the probe cleared, the same in both runs.
        for (Block& b : blocks)
            if (b == Block{})
                b.fill(U08(step));
    }
    for (const RecordingDispatcher::Call& call : dispatcher.calls) {
        std::vector<U64> words = {call.category, call.index, call.arguments.GetCount()};
        for (U32 i = 0; i < call.arguments.GetCount(); ++i) {
            words.push_back(U64(call.arguments.GetInt(i)));
            words.push_back(std::bit_cast<U64>(call.arguments.GetFlo(i)));
        }
        trace.calls.push_back(std::move(words));
    }
    return trace;
}

TEST(BuiltInEngines, TheTickMessagesHaveTheEffectOfTheirPackets)
{
    for (S32 number : {0, 1, 2}) {
        for (U32 seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(testing::Message() << "engine " << number << ", seed " << seed);
            const Trace packets = RunTickMessages(number, seed, false);
            const Trace host = RunTickMessages(number, seed, true);
            EXPECT_EQ(host.blocks, packets.blocks);
            EXPECT_EQ(host.calls, packets.calls);
            if (number == 2) {
                EXPECT_FALSE(packets.calls.empty());
            }
        }
    }
}
} // namespace
