#include "Main/Engine/Input/CKeyState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs a script on a key: 'd' sets raw 1, 'u' raw 0, '.' latches one tick. Returns the StateEx
// after each latch.
std::vector<S32> Script(CKeyState& k, const std::string& script)
{
    std::vector<S32> seen;
    for (char c : script) {
        if (c == 'd')
            (void)k.Set(1);
        else if (c == 'u')
            (void)k.Set(0);
        else if (c == '.') {
            k.Latch();
            seen.push_back(k.StateEx());
        }
    }
    return seen;
}

CKeyState Digital(U32* sink = nullptr)
{
    CKeyState k;
    k.Init(74, KeyKind::Digital, sink);
    return k;
}

std::string Ticks(INT n) { return std::string(size_t(n), '.'); }

// The states a, then n times b, then c.
std::vector<S32> Seq(std::vector<S32> a, INT n, S32 b, const std::vector<S32>& c)
{
    a.insert(a.end(), size_t(n), b);
    a.insert(a.end(), c.begin(), c.end());
    return a;
}
} // namespace

TEST(KeyState, EdgeSequences)
{
    struct Row
    {
        const char* what;
        std::string script;
        std::vector<S32> expected;
    };
    const Row rows[] = {
        {"tap between ticks", "du...", {1, 3, 0}},
        {"three taps between ticks", "dududu.......", {1, 3, 5, 7, 5, 7, 0}},
        {"held", "d...u..", {1, 2, 2, 3, 0}},
        {"released and pressed on the next tick", "d.u.d.", {1, 3, 5}},
        {"second press 29 ticks later is double", "du.." + Ticks(27) + "du.", Seq({1, 3}, 27, 0, {5})},
        {"second press 30 ticks later is not", "du.." + Ticks(28) + "du.", Seq({1, 3}, 28, 0, {1})},
        // The flag of a released key survives a press on the next tick whatever the hold count.
        {"flag kept through an immediate re-press", "du..d." + Ticks(40) + "u.d.", Seq({1, 3, 5}, 40, 6, {7, 5})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CKeyState k = Digital();
        EXPECT_EQ(Script(k, row.script), row.expected);
    }
}

TEST(KeyState, HoldTimeCountsFromThePressAndNeverStartsWithoutOne)
{
    CKeyState k = Digital();
    EXPECT_EQ(k.HoldTime(), CKeyState::NeverPressed);
    Script(k, "...");
    EXPECT_EQ(k.HoldTime(), CKeyState::NeverPressed);
    std::vector<S32> holds;
    (void)k.Set(1);
    for (INT i = 0; i < 4; ++i) {
        k.Latch();
        holds.push_back(k.HoldTime());
    }
    EXPECT_EQ(holds, (std::vector<S32>{0, 1, 2, 3}));
    EXPECT_EQ(k.IsDown(), 1);
    EXPECT_EQ(k.State(), CKeyState::Held);
}

TEST(KeyState, SetReportsChangesAndCountsPressesOfDigitalKeysOnly)
{
    CKeyState k = Digital();
    EXPECT_FALSE(k.Set(0));
    EXPECT_TRUE(k.Set(5));
    EXPECT_FALSE(k.Set(5));
    EXPECT_TRUE(k.Set(7)); // another non-zero value is another press
    EXPECT_EQ(k.Pending(), 2u);

    CKeyState axis;
    axis.Init(132, KeyKind::Signed, nullptr);
    EXPECT_TRUE(axis.Set(-300));
    EXPECT_EQ(axis.Pending(), 0u);
    EXPECT_EQ(axis.State(), 0); // one tick late
    axis.Latch();
    EXPECT_EQ(axis.State(), -300);
    EXPECT_EQ(axis.IsDown(), -300);
}

TEST(KeyState, ForceAndResetPerKind)
{
    // Force 2 on an idle digital key: held at once, then released, then idle.
    CKeyState k = Digital();
    EXPECT_EQ(k.Force(6), CKeyState::Held); // only the low two bits count
    EXPECT_EQ(k.State(), CKeyState::Held);
    EXPECT_EQ(k.HoldTime(), CKeyState::NeverPressed);
    EXPECT_EQ(Script(k, ".."), (std::vector<S32>{3, 0}));

    // Force keeps the double-press flag and forgets the hold.
    CKeyState d = Digital();
    Script(d, "du.du..");
    EXPECT_EQ(d.Force(2), 6);
    EXPECT_EQ(d.HoldTime(), CKeyState::NeverPressed);

    // Reset of a digital key drops its pending presses and raw value.
    CKeyState r = Digital();
    Script(r, "dudud");
    r.Reset();
    EXPECT_EQ(Script(r, ".."), (std::vector<S32>{0, 0}));
    EXPECT_EQ(r.HoldTime(), CKeyState::NeverPressed);

    struct Row
    {
        KeyKind kind;
        S32 afterReset;
        S32 afterForce;
    };
    // Axes read 0 after a reset until the next latch restores the raw value; positions ignore it.
    const Row rows[] = {{KeyKind::Signed, 0, 9}, {KeyKind::Unsigned, 0, 9}, {KeyKind::Position, 1234, 9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(INT(row.kind));
        CKeyState a;
        a.Init(130, row.kind, nullptr);
        (void)a.Set(1234);
        a.Latch();
        a.Reset();
        EXPECT_EQ(a.State(), row.afterReset);
        a.Latch();
        EXPECT_EQ(a.State(), 1234);
        EXPECT_EQ(a.Force(9), row.afterForce);
        EXPECT_EQ(a.Raw(), 1234);
    }
}

TEST(KeyState, PositionKeysReadMinusOneUntilTheirFirstLatch)
{
    CKeyState p;
    p.Init(128, KeyKind::Position, nullptr);
    EXPECT_EQ(p.State(), -1);
    EXPECT_EQ(p.IsDown(), -1);
    p.Latch();
    EXPECT_EQ(p.State(), 0);
}

TEST(KeyState, PressesWriteTheirCodeIntoTheSink)
{
    U32 sink = 0;
    CKeyState k = Digital(&sink);
    (void)k.Set(1);
    EXPECT_EQ(sink, 0u);
    k.Latch();
    EXPECT_EQ(sink, 74u);
    sink = 3;
    k.Latch(); // held: no new press
    EXPECT_EQ(sink, 3u);
}

TEST(KeyCodes, NamesAndCharacters)
{
    EXPECT_EQ(KeyName(0), "Any Key");
    EXPECT_EQ(KeyName(111), "\\ Key");
    EXPECT_EQ(KeyName(160), "Button 0");
    EXPECT_EQ(KeyName(192), "NULL");
    EXPECT_EQ(KeyName(255), "NULL");
    EXPECT_EQ(PadButtonName(29), "Triangle");
    EXPECT_EQ(PadButtonName(30), "Square");
    EXPECT_EQ(PadButtonName(31), "POWER");
    EXPECT_EQ(PadButtonName(32), "ERROR");
    EXPECT_EQ(PadButtonNames[6], "$A");
    EXPECT_EQ(PadButtonNames[31], "$POWER");

    const std::pair<char, U32> chars[] = {{'a', 74}, {'A', 74}, {'!', 65}, {'+', 103}, {'*', 72},
                                          {'~', 101}, {' ', 100}, {'0', 64}, {')', 64}, {'"', 108},
                                          {'|', 111}, {'?', 106}};
    for (auto [ch, key] : chars)
        EXPECT_EQ(CharKeyTable[U32(ch) - 32], key) << ch;
    // The numeric pad never answers a character, and every answer types that character back.
    for (U32 ch = 32; ch < 127; ++ch) {
        const U32 key = CharKeyTable[ch - 32];
        ASSERT_TRUE(key >= 64 && key <= 111) << ch;
        EXPECT_TRUE(U32(KeyCharTable[key - 64]) == ch || U32(KeyCharTable[key]) == ch) << ch;
    }

    EXPECT_EQ(KeySlotTable[0], SlotKeyboard);
    EXPECT_EQ(KeySlotTable[7], SlotMouse);
    EXPECT_EQ(KeySlotTable[127], SlotKeyboard);
    EXPECT_EQ(KeySlotTable[131], SlotMouse);
    EXPECT_EQ(KeySlotTable[132], SlotPad);
    EXPECT_EQ(KindOfKey(142), KeyKind::Signed);
    EXPECT_EQ(KindOfKey(143), KeyKind::Unsigned);
    EXPECT_EQ(KindOfKey(144), KeyKind::Digital);
}
