#pragma once
// What the category suites share: a call through the script runner's dispatcher with arguments
// given as a list, the readings of its result, and a current level of objects and layers that a
// test lays out and that goes when the test ends.

#include "Main/Types/CValuePacket.h"
#include "Support/AllegroTest.h"
#include "___Game/EngineFunctionLevel.h"
#include "___Game/EngineFunctionTable.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>
#include <vector>

namespace EngineTest
{
using Value = std::variant<S64, F64, std::string>;

inline CValuePacket Packet(U16 id, const std::vector<Value>& values)
{
    CValuePacket p;
    p.Init(id & 0xFF, id >> 8);
    for (const Value& v : values) {
        if (const S64* i = std::get_if<S64>(&v))
            p.AppendInt64(*i);
        else if (const F64* f = std::get_if<F64>(&v))
            p.AppendFlo(*f);
        else
            p.AppendText(std::get<std::string>(v));
    }
    return p;
}

// The result packet of one call, cleared before it as the script runner clears it.
inline CValuePacket Call(U16 id, const std::vector<Value>& values = {})
{
    CValuePacket arguments = Packet(id, values);
    CValuePacket result;
    result.Clear();
    RunEngineFunction(arguments, result);
    return result;
}

inline S64 Int(U16 id, const std::vector<Value>& values = {})
{
    const CValuePacket r = Call(id, values);
    EXPECT_TRUE(r.IsResult());
    EXPECT_EQ(r.GetCount(), 1u);
    return r.GetInt(0);
}

inline F64 Flo(U16 id, const std::vector<Value>& values = {})
{
    const CValuePacket r = Call(id, values);
    EXPECT_TRUE(r.IsResult());
    EXPECT_EQ(r.GetCount(), 1u);
    return r.GetFlo(0);
}

inline std::string Text(U16 id, const std::vector<Value>& values = {})
{
    const CValuePacket r = Call(id, values);
    EXPECT_TRUE(r.IsResult());
    EXPECT_EQ(r.GetCount(), 1u);
    return r.GetText(0);
}

inline std::array<F64, 2> Point(U16 id, const std::vector<Value>& values = {})
{
    const CValuePacket r = Call(id, values);
    EXPECT_TRUE(r.IsResult());
    EXPECT_EQ(r.GetCount(), 2u);
    return {r.GetFlo(0), r.GetFlo(1)};
}

inline std::array<S64, 2> Pair(U16 id, const std::vector<Value>& values = {})
{
    const CValuePacket r = Call(id, values);
    EXPECT_TRUE(r.IsResult());
    EXPECT_EQ(r.GetCount(), 2u);
    return {r.GetInt(0), r.GetInt(1)};
}

// A call without result leaves the cleared packet as it was.
inline void Do(U16 id, const std::vector<Value>& values = {})
{
    const CValuePacket r = Call(id, values);
    EXPECT_FALSE(r.IsResult());
    EXPECT_EQ(r.GetCount(), 0u);
}

inline Sx<BLevelObject> NewObject(F64 x, F64 y)
{
    Sx<BLevelObject> o(SITE_NEW BLevelObject());
    o->SetX(x);
    o->SetY(y);
    return o;
}

// A current level for the length of a test, whose layer list the test lays out.
class Level : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro(); // layers make their previews
        level = Sx<BLevel>(SITE_NEW BLevel());
        level->MakeCurrent();
    }
    void TearDown() override
    {
        currentLevel.Release();
        level.Release();
        // The objects' farewell messages made one of them current: it goes while the graphics
        // library that frees its preview is still there.
        currentObject.Release();
    }

    // Appends an object at (x, y) whose startup copy stands there too; returns its id.
    S64 AddObject(F64 x, F64 y)
    {
        Sx<BLevelObject> o = NewObject(x, y);
        o->SaveStartState();
        layers().push_back(Sx<ILevelLayer>(o.Get()));
        return S64(layers().size() - 1);
    }
    BLevelObject& ObjectAt(S64 id) { return static_cast<BLevelObject&>(*layers()[size_t(id)]); }
    LayerList& layers() { return level->layers; }

    Sx<BLevel> level;
};
} // namespace EngineTest
