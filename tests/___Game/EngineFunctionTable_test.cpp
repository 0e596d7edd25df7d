// The dispatch table and the wrapper: every byte pair callable, stubs that touch nothing, results
// that replace the whole packet (the head and values only, for the scripts), the readers and
// writers each C++ type selects, and the failure handling of the object engines' dispatcher.
#include "Fwk/CErrorLog.h"
#include "Fwk/CanThrow.h"
#include "Main/Types/CValuePacket.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionRows.h"
#include "___Game/EngineFunctionTable.h"
#include "___Game/EngineFunctionWrapper.h"
#include "___Game/EngineFunctions_Math.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

BIT SameBytes(const CValuePacket& a, const CValuePacket& b)
{
    return std::memcmp(a.GetBytes(), b.GetBytes(), CValuePacket::PacketSize) == 0;
}

// A result packet whose every byte is known: a pattern, then a result of two values.
CValuePacket Patterned()
{
    CValuePacket p;
    for (U32 i = 0; i < CValuePacket::PacketSize; ++i)
        p.GetBytes()[i] = U08(i * 7 + 3);
    p.SetResultInt(7).AppendInt64(8);
    return p;
}

CValuePacket Call(U16 id, std::initializer_list<S64> ints)
{
    CValuePacket arguments;
    arguments.Init(id & 0xFF, id >> 8);
    for (S64 v : ints)
        arguments.AppendInt64(v);
    return arguments;
}

class EngineFunctionTableTest : public ::testing::Test
{
protected:
    // Draws repeat, so that the two dispatchers can be compared on the random functions.
    static U64 SameDraw() { return 0x12345678u; }
    void SetUp() override
    {
        InitEngineFunctionTable();
        BuildEngineFunctionRegistry();
        SetRandomSource(&SameDraw);
    }
    void TearDown() override { SetRandomSource(nullptr); }
};

TEST_F(EngineFunctionTableTest, SlotsWithoutFunctionTouchNothing)
{
    const U08 pairs[][2] = {{0, 0}, {7, 5}, {25, 1}, {255, 255}, {16, 6}, {16, 72}, {13, 1}, {10, 5}, {6, 7}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(testing::Message() << int(pair[0]) << "," << int(pair[1]));
        CValuePacket arguments = Call(0, {1, 2, 3});
        arguments.Init(pair[0], pair[1]).AppendInt64(1);
        CValuePacket result = Patterned();
        const CValuePacket before = result;
        RunEngineFunction(arguments, result);
        EXPECT_TRUE(SameBytes(result, before));
        CallEngineFunction(arguments.GetBytes(), result.GetBytes());
        EXPECT_TRUE(SameBytes(result, before));
        // A cleared result stays cleared: no values.
        result.Clear();
        RunEngineFunction(arguments, result);
        EXPECT_EQ(result.GetCount(), 0u);
        EXPECT_EQ(result.GetCategory(), 0u);
    }
}

TEST_F(EngineFunctionTableTest, EverySlotCallableAndEveryBoundSlotDescribed)
{
    EXPECT_NO_THROW(InitEngineFunctionTable());
    const EngineFunctionSlots& table = EngineFunctionTable();
    std::set<U32> bound;
    for (U32 category = 0; category < 256; ++category)
        for (U32 index = 0; index < 256; ++index) {
            const EngineFunctionEntry entry = table[category][index];
            ASSERT_NE(entry, nullptr);
            if (entry != &EngineFunctionStub) {
                bound.insert(index << 8 | category);
                EXPECT_NE(GetEngineFunctionDescriptor(U16(index << 8 | category)), nullptr);
            }
        }
    // Every described row is bound: none is left on the stub.
    for (const EngineFunctionDescriptor* d : GetEngineFunctionDescriptorList()) {
        SCOPED_TRACE(d->name);
        EXPECT_TRUE(bound.count(d->id));
    }
    EXPECT_EQ(bound.size(), EngineFunctionCount);
}

TEST_F(EngineFunctionTableTest, ResultReplacesTheWholePacket)
{
    // program_add of 2 and 3 into a patterned packet: the bytes of a fresh packet holding 5.
    CValuePacket expected{};
    expected.SetResultInt(5);
    CValuePacket result = Patterned();
    CValuePacket arguments = Call(0x0E10, {2, 3});
    RunEngineFunction(arguments, result);
    EXPECT_EQ(result.GetCategory(), 0xFF);
    EXPECT_EQ(result.GetIndex(), 0xFF);
    EXPECT_TRUE(SameBytes(result, expected));

    result = Patterned();
    CallEngineFunction(arguments.GetBytes(), result.GetBytes());
    EXPECT_TRUE(SameBytes(result, expected));

    // A function without result keeps the values the caller left.
    result = Patterned();
    const CValuePacket before = result;
    CValuePacket set = Call(0x2710, {9, 99});
    RunEngineFunction(set, result);
    EXPECT_TRUE(SameBytes(result, before));
    CValuePacket get = Call(0x2810, {9});
    RunEngineFunction(get, result);
    EXPECT_EQ(result.GetInt(0), 99);
}

TEST_F(EngineFunctionTableTest, OnePacketServesAsArgumentsAndResult)
{
    CValuePacket packet = Call(0x0E10, {2, 3, 4});
    RunEngineFunction(packet, packet);
    EXPECT_TRUE(packet.IsResult());
    EXPECT_EQ(packet.GetCount(), 1u);
    EXPECT_EQ(packet.GetInt(0), 9);

    CValuePacket text;
    text.Init(0x10, 0x35).AppendText("-123");
    CallEngineFunction(text.GetBytes(), text.GetBytes());
    EXPECT_EQ(text.GetInt(0), -123);
}

TEST_F(EngineFunctionTableTest, MissingArgumentsReadNeutral)
{
    CValuePacket result;
    CValuePacket subtract = Call(0x0F10, {5});
    RunEngineFunction(subtract, result);
    EXPECT_EQ(result.GetInt(0), 5);
    CValuePacket none = Call(0x3510, {});
    RunEngineFunction(none, result);
    EXPECT_EQ(result.GetInt(0), 0);
    // A damaged head (a count beyond 14) holds no readable value.
    CValuePacket damaged = Call(0x0E10, {2, 3});
    damaged.GetBytes()[CValuePacket::ValueEnd] = 200;
    RunEngineFunction(damaged, result);
    EXPECT_EQ(result.GetInt(0), 0);
    EXPECT_EQ(result.GetCount(), 1u);
}

TEST_F(EngineFunctionTableTest, AllDispatchersAgree)
{
    std::mt19937_64 draws(107);
    const std::vector<std::vector<S64>> argumentSets = {
        {}, {5}, {-7, 2}, {3, 0, 5}, {S64(std::bit_cast<U64>(2.5)), S64(std::bit_cast<U64>(-0.5)), 1},
        {INT64_MIN, -1, 63}, {0x3132333435363738, 0}};
    for (const EngineFunctionDescriptor* d : GetEngineFunctionDescriptorList())
        for (const std::vector<S64>& ints : argumentSets) {
            if (d->id == 0x0204) // video_set_mode needs a display: the display suite calls it
                continue;
            if (d->id == 0x0112) // config_open answers 0 once it holds the file: the config suite calls it
                continue;
            SCOPED_TRACE(d->name);
            CValuePacket arguments;
            arguments.Init(d->id & 0xFF, d->id >> 8);
            for (S64 v : ints)
                arguments.AppendInt64(v);
            arguments.AppendText("12");
            CValuePacket viaRun = Patterned(), viaCall = Patterned();
            RunEngineFunction(arguments, viaRun);
            CallEngineFunction(arguments.GetBytes(), viaCall.GetBytes());
            EXPECT_TRUE(SameBytes(viaRun, viaCall));
            // The scripts' dispatcher, into a packet of random bytes under a cleared head: the
            // same head and values as a whole fresh packet.
            CValuePacket viaScript;
            for (U32 i = 0; i < CValuePacket::PacketSize; ++i)
                viaScript.GetBytes()[i] = U08(draws());
            viaScript.Clear();
            const CValuePacket before = viaScript;
            RunEngineFunctionForValues(arguments, viaScript);
            if (!SameBytes(viaScript, before)) {
                EXPECT_EQ(viaScript.GetCategory(), viaRun.GetCategory());
                EXPECT_EQ(viaScript.GetIndex(), viaRun.GetIndex());
                EXPECT_TRUE(SameBytes(CValuePacket{}.AppendPacket(viaScript), CValuePacket{}.AppendPacket(viaRun)));
            } else
                EXPECT_TRUE(SameBytes(viaRun, Patterned())) << "a result only one dispatcher wrote";
        }
}

// Typed implementations for the wrapper's readers and writers.
std::string LongText(S64 n) { return std::string(std::size_t(n), 'x'); }
S32 MinusOneS32() { return -1; }
U32 MinusOneU32() { return 0xFFFFFFFFu; }
BIT True() { return true; }
U08 LowByte(U08 v) { return v; }
std::array<S64, 2> Pair(S64 a, S64 b) { return {a, b}; }
std::array<F64, 4> Four(F64 a) { return {a, a * 2, a * 3, a * 4}; }
std::vector<S64> Counting(S64 n)
{
    std::vector<S64> values;
    for (S64 i = 0; i < n; ++i)
        values.push_back(i);
    return values;
}
std::vector<U32> Ids(S64 n)
{
    std::vector<U32> ids;
    for (S64 i = 0; i < n; ++i)
        ids.push_back(U32(i) | 0x80000000u);
    return ids;
}
std::vector<S64> Tail(S64 first, const std::vector<S64>& rest)
{
    std::vector<S64> values = rest;
    values.push_back(first);
    return values;
}
LUCID SameLucid(const LUCID& id) { return id; }
std::vector<U32> EveryId(const std::vector<U32>& ids, S64) { return ids; }
S64 Throws(S64 how)
{
    if (how == 1)
        throw exception("the operation failed");
    throw std::runtime_error("out of range");
}

template <auto Impl>
CValuePacket Wrapped(const CValuePacket& arguments)
{
    CValuePacket result = Patterned();
    EngineFunctionWrapper<Impl>(arguments, result);
    return result;
}

TEST_F(EngineFunctionTableTest, WritersByReturnType)
{
    // A text of 5000 bytes comes back as its first 4030.
    CValuePacket text = Wrapped<&LongText>(Call(0, {5000}));
    EXPECT_EQ(std::string(text.GetText(0)), std::string(4030, 'x'));
    EXPECT_EQ(text.GetCount(), 1u);

    EXPECT_EQ(Wrapped<&MinusOneS32>(Call(0, {})).GetInt(0), -1);
    EXPECT_EQ(Wrapped<&MinusOneU32>(Call(0, {})).GetInt(0), 4294967295);
    EXPECT_EQ(Wrapped<&True>(Call(0, {})).GetInt(0), 1);
    EXPECT_EQ(Wrapped<&LowByte>(Call(0, {0x1FF})).GetInt(0), 0xFF);

    const CValuePacket pair = Wrapped<&Pair>(Call(0, {-4, 5}));
    EXPECT_EQ(pair.GetCount(), 2u);
    EXPECT_EQ(pair.GetInt(0), -4);
    EXPECT_EQ(pair.GetInt(1), 5);
    CValuePacket fourArgs;
    fourArgs.Init(0, 0).AppendFlo(1.5);
    const CValuePacket four = Wrapped<&Four>(fourArgs);
    ASSERT_EQ(four.GetCount(), 4u);
    EXPECT_EQ(four.GetFlo(3), 6.0);

    // Lists keep 14 values, id lists 503 ids in one value.
    EXPECT_EQ(Wrapped<&Counting>(Call(0, {20})).GetIntArray(), Counting(14));
    EXPECT_EQ(Wrapped<&Counting>(Call(0, {0})).GetCount(), 0u);
    const CValuePacket ids = Wrapped<&Ids>(Call(0, {600}));
    EXPECT_EQ(ids.GetCount(), 1u);
    EXPECT_EQ(ids.GetObjectIdArray(), Ids(503));
    EXPECT_EQ(ids.GetInt(0), S64(0x80000000u)); // zero-extended
}

TEST_F(EngineFunctionTableTest, ReadersByParameterType)
{
    // An integer list reads from its position to the last value.
    EXPECT_EQ(Wrapped<&Tail>(Call(0, {1, 2, 3})).GetIntArray(), (std::vector<S64>{2, 3, 1}));
    EXPECT_EQ(Wrapped<&Tail>(Call(0, {1})).GetIntArray(), (std::vector<S64>{1}));

    LUCID id;
    for (U08 i = 0; i < 24; ++i)
        id.bytes[i] = U08(i * 11);
    CValuePacket lucid;
    lucid.Init(0, 0).AppendLucid(id);
    CValuePacket answer = Wrapped<&SameLucid>(lucid);
    EXPECT_EQ(answer.GetText(0), LUCIDToText(id));
    // A text too short for a LUCID reads as the all-zero one.
    CValuePacket shortText;
    shortText.Init(0, 0).AppendText("ABC");
    EXPECT_EQ(std::string(Wrapped<&SameLucid>(shortText).GetText(0)), std::string(32, '0'));

    // An object id list takes every value, whatever its position.
    EXPECT_EQ(Wrapped<&EveryId>(Call(0, {4, -1, 6})).GetObjectIdArray(), (std::vector<U32>{4, 0xFFFFFFFFu, 6}));
}

TEST_F(EngineFunctionTableTest, FailuresPassTheWrapperAndStopAtTheObjectEngineDispatcher)
{
    CValuePacket arguments = Call(0x0E10, {1});
    CValuePacket result = Patterned();
    EXPECT_THROW(EngineFunctionWrapper<&Throws>(arguments, result), exception);

    const CValuePacket before = result;
    const U32 reports = CErrorLog::Count();
    CErrorLog::SetModes(false, 0);
    CallEngineFunctionEntry(&EngineFunctionWrapper<&Throws>, arguments.GetBytes(), result.GetBytes());
    EXPECT_EQ(CErrorLog::Count(), reports + 1);
    EXPECT_NE(CErrorLog::GetLast().find("Engine function 0x0E10: the operation failed"), std::string::npos);
    EXPECT_NE(CErrorLog::GetLast().find("CallEngineFunctionEntry"), std::string::npos);
    EXPECT_TRUE(SameBytes(result, before));

    CValuePacket other = Call(0x0E10, {2});
    CallEngineFunctionEntry(&EngineFunctionWrapper<&Throws>, other.GetBytes(), result.GetBytes());
    EXPECT_NE(CErrorLog::GetLast().find("out of range"), std::string::npos);
    // Null packets are no call.
    CallEngineFunction(nullptr, result.GetBytes());
    CallEngineFunction(arguments.GetBytes(), nullptr);
    EXPECT_EQ(CErrorLog::Count(), reports + 2);
    CErrorLog::SetModes(true, 1);
}

} // namespace
