// The three built-in object engines' message table, driven through the host with prepared
// messages: only bit 0 of the category counts, indexes above 14 and category 0 do nothing,
// message 4 clears the selected record and message 5 copies another block into it.
#include "Support/RecordingDispatcher.h"
#include "_InstanceClasses/CLevelObjectEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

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
} // namespace
