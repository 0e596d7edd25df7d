// The input category through the dispatcher, over the input manager fed by a scripted raw-input
// source: ranges of players, keys and buttons by their low 32 bits, the typed texts, names and
// character tables, double presses and the gated rows.
#include "EngineCall.h"
#include "Main/Engine/Input/ManagerFixture.h"
#include "Main/Engine/Render/CRender.h"

using namespace EngineTest;

namespace {

// Each test starts with a single keyboard whose handle stays in kb, and with button 6 bound to key
// 74. Every helper below advances the manager itself, so a test can count ticks by its calls.
class InputFunctions : public InputTest::Manager
{
protected:
    void SetUp() override
    {
        Manager::SetUp();
        kb = AddDevice(1, "\\\\?\\HID#VID_0001&PID_0001#3&1&0000#{linux}", {}, "Test Keyboard", "Maker");
        // The button rows of the gate test rest on this binding: button 6 answers with key 74,
        // while button 5 stays unmapped and gives 255.
        CInput::SetButtonKey(0, 6, 74); // button A on the A key
    }
    // The key stays down until Release, and the call uses up one tick. Reads made right after it
    // therefore still see the tick of the press.
    void Press(U16 vk, BIT e0 = false)
    {
        Key(kb, vk, true, e0);
        CInput::Update();
    }
    void Release(U16 vk, BIT e0 = false)
    {
        Key(kb, vk, false, e0);
        CInput::Update();
    }
    void Idle(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            CInput::Update();
    }
    U32 kb = 0;
};

// The low 32 bits are zero, so as a player this reads as 0, yet as a 64-bit flag it is not zero.
constexpr S64 Two32 = S64(1) << 32;

} // namespace

TEST_F(InputFunctions, TypedTextsEmptyOnlyTheirOwnKind)
{
    for (const U16 vk : {U16('A'), U16('B')}) {
        Tap(kb, vk);
        CInput::Update();
    }
    // Enter shows up as a line break in the formatted text alone; the plain text skips it and
    // reads "abc".
    Tap(kb, 0x0D, true); // NUM ENTER
    CInput::Update();
    Tap(kb, 'C');
    CInput::Update();
    EXPECT_EQ(Text(0x0102, {S64(0), S64(0)}), "abc");
    // The read above emptied the plain text, but the formatted one still holds everything typed.
    EXPECT_EQ(Text(0x0102, {S64(0), S64(0)}), "");
    // formatting counts by all 64 bits; the player by its low 32.
    EXPECT_EQ(Text(0x0102, {Two32, Two32}), "ab\r\nc");
    // A player in range who typed nothing gives an empty text; one out of range gives ERROR.
    EXPECT_EQ(Text(0x0102, {S64(1), S64(0)}), "");
    EXPECT_EQ(Text(0x0102, {S64(1), S64(9)}), "ERROR");
    EXPECT_EQ(Text(0x0102, {S64(1), S64(-1)}), "ERROR");
    EXPECT_EQ(Text(0x0202, {S64(9)}), "ERROR");
    EXPECT_EQ(Text(0x0202, {S64(-1)}), "ERROR");
}

TEST_F(InputFunctions, NamesAndCharacterTables)
{
    struct Row
    {
        U16 id;
        S64 argument;
        std::string expected;
    };
    // The rows sit on both sides of the range ends: 191 still has a key name and 192 gives NULL,
    // 31 still has a button name and 32 gives ERROR.
    const Row texts[] = {
        {0x0302, 0, "Any Key"},  {0x0302, 74, "A Key"},  {0x0302, 127, "NUM ENTER"}, {0x0302, 191, "Button 31"},
        {0x0302, 192, "NULL"},   {0x0302, -1, "NULL"},   {0x0402, 0, "Start"},       {0x0402, 31, "POWER"},
        {0x0402, 32, "ERROR"},   {0x0402, -1, "ERROR"},  {0x1502, -1, "NULL"},       {0x1502, 8, "NULL"},
        {0x0802, 127, ""},       {0x0802, 128, ""},      {0x0802, 112, "0"},         {0x0802, 74, "a"},
        {0x0802, 63, ""},        {0x0802, 126, "."},     {0x0802, 74 + Two32, "a"},
    };
    for (const Row& r : texts) {
        SCOPED_TRACE(std::to_string(r.id) + " of " + std::to_string(r.argument));
        EXPECT_EQ(Text(r.id, {r.argument}), r.expected);
    }
    // Row holds its expectation as text, so numbers are compared as strings. 255 stands for no key
    // here: character 31 gives it, while the space, 32, gives 100.
    const Row numbers[] = {
        {0x0702, 127, "255"}, {0x0702, '~', "101"}, {0x0702, 'a', "74"}, {0x0702, 'A', "74"}, {0x0702, '!', "65"},
        {0x0702, ' ', "100"}, {0x0702, 31, "255"},  {0x0702, -1, "255"}, {0x1302, 145, "132"}, {0x1302, 155, "137"},
        {0x1302, 156, "255"}, {0x1302, 143, "255"},
    };
    for (const Row& r : numbers) {
        SCOPED_TRACE(std::to_string(r.id) + " of " + std::to_string(r.argument));
        EXPECT_EQ(std::to_string(Int(r.id, {r.argument})), r.expected);
    }
}

TEST_F(InputFunctions, KeysButtonsAndTheGate)
{
    // No update follows this press, so every row reads the same tick; that is why the key and
    // button times are 0.
    Press('A');
    struct Row
    {
        const char* what;
        BIT enabled;
        U16 id;
        std::vector<Value> arguments;
        S64 expected;
    };
    // The times give this largest S32 when the gate is closed or the key was never pressed.
    const S64 Max = 2147483647;
    const Row rows[] = {
        {"akey", true, 0x0502, {S64(0)}, 74},
        {"akey gated", false, 0x0502, {S64(0)}, 255},
        {"akey of player 9", true, 0x0502, {S64(9)}, 255},
        {"abtn", true, 0x0602, {S64(0)}, 6},
        {"abtn gated", false, 0x0602, {S64(0)}, 255},
        {"key", true, 0x0C02, {S64(74), S64(0)}, 1},
        {"key of player 2^32", true, 0x0C02, {S64(74), Two32}, 1},
        {"key gated", false, 0x0C02, {S64(74), S64(0)}, 0},
        {"key -1", true, 0x0C02, {S64(-1), S64(0)}, 0},
        {"qkey", true, 0x0D02, {S64(74), S64(0)}, 1},
        {"dqkey", true, 0x0E02, {S64(74), S64(0)}, 1},
        {"keytime", true, 0x0F02, {S64(74), S64(0)}, 0},
        {"keytime gated", false, 0x0F02, {S64(74), S64(0)}, Max},
        {"keytime of a key never pressed", true, 0x0F02, {S64(75), S64(0)}, Max},
        {"btn", true, 0x0902, {S64(6), S64(0)}, 1},
        {"btn unmapped", true, 0x0902, {S64(5), S64(0)}, 0},
        {"qbtn", true, 0x0A02, {S64(6), S64(0)}, 1},
        {"dqbtn of player -1", true, 0x0B02, {S64(6), S64(-1)}, 0},
        {"btntime", true, 0x1002, {S64(6), S64(0)}, 0},
        {"btntime gated", false, 0x1002, {S64(6), S64(0)}, Max},
        {"btnkey", true, 0x1102, {S64(6), S64(0)}, 74},
        {"btnkey gated", false, 0x1102, {S64(6), S64(0)}, 74},
        {"btnkey unmapped", true, 0x1102, {S64(5), S64(0)}, 255},
        {"btnkey of player 9", true, 0x1102, {S64(6), S64(9)}, 0},
        {"btnaxis of player 9", true, 0x1402, {S64(255), S64(9)}, 255},
        {"sys unassigned", true, 0x1602, {S64(7)}, 0},
        {"sys out of range", true, 0x1602, {S64(-1)}, 0},
        {"qsys out of range", true, 0x1702, {S64(8)}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CInput::SetEnabled(r.enabled);
        const S64 got = Int(r.id, r.arguments);
        // The gate opens again before the check, so a closed row can't leak into the next one.
        CInput::SetEnabled(true);
        EXPECT_EQ(got, r.expected);
    }
    // The typed text stays for a read after the gate opens.
    CInput::SetEnabled(false);
    EXPECT_EQ(Text(0x0102, {S64(0), S64(0)}), "");
    // Key names ignore the gate, unlike the typed text.
    EXPECT_EQ(Text(0x0302, {S64(74)}), "A Key");
    CInput::SetEnabled(true);
    EXPECT_EQ(Text(0x0102, {S64(0), S64(0)}), "a");
}

TEST_F(InputFunctions, SystemKeysNeedTheirModifiers)
{
    CInput::SetSysKey(3, 74, 2); // Ctrl + A
    EXPECT_EQ(Text(0x1502, {S64(3)}), "A Key");
    Press('A');
    EXPECT_EQ(Int(0x1602, {S64(3)}), 0);
    // A has to come up first, so that its next press happens with Ctrl already down.
    Release('A');
    Press(0x11); // Ctrl
    Press('A');
    EXPECT_EQ(Int(0x1602, {S64(3)}), 1);
    EXPECT_EQ(Int(0x1702, {S64(3)}), 1);
    // Both keys stay held, and one more tick moves the second function's result from 1 to 2.
    Idle(1);
    EXPECT_EQ(Int(0x1702, {S64(3)}), 2);
}

TEST_F(InputFunctions, DoublePressesWithin29Ticks)
{
    for (const int gap : {29, 30}) {
        SCOPED_TRACE(gap);
        Press('B');
        Release('B');
        // Release and the second Press take a tick each, so the presses lie exactly gap ticks
        // apart: for 29, 1 + 27 + 1.
        Idle(gap - 2);
        Press('B');
        EXPECT_EQ(Int(0x0E02, {S64(75), S64(0)}), gap == 29 ? 5 : 1);
        EXPECT_EQ(Int(0x0D02, {S64(75), S64(0)}), 1);
        Release('B');
        // The pause puts the next round's first press 42 ticks after this one, too late to count
        // as a double press.
        Idle(40);
    }
}

TEST_F(InputFunctions, PositionIsTheRenderersMapping)
{
    S32 expected[2] = {0, 0};
    // The mapping overwrites the origin in place, so the expectation follows the renderer's
    // current state instead of fixed numbers.
    CRender::ScreenToGame(expected);
    const auto got = Pair(0x1202, {S64(5)});
    EXPECT_EQ(got[0], expected[0]);
    EXPECT_EQ(got[1], expected[1]);
}
