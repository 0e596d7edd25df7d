/*
 * Checks what the static CInput queries answer for good arguments, for arguments out of range and
 * while input is switched off. The fixture starts with one keyboard, linked to player 0, whose A
 * key was pressed on the latest tick. Most checks are table rows that RunRows works through in
 * order, switching input on or off around the query. No row updates the manager, so the key stays
 * freshly pressed, but the text queries do empty their buffers.
 */
#include "ManagerFixture.h"

#include "Fwk/StringUtils.h"

#include <gtest/gtest.h>

#include <functional>

using namespace InputTest;

namespace
{
class Queries : public Manager
{
protected:
    void SetUp() override
    {
        Manager::SetUp();
        kb = AddDevice(1, "\\\\?\\HID#VID_0001&PID_0001#3&1&0000#{linux}", {}, "Test Keyboard", "Maker");
        // The mapping has to be in place before the update below, because that tick makes the
        // button text from the keys pressed on it. The setter takes player, button, key, while the
        // queries take the button first and the player last.
        CInput::SetButtonKey(0, 6, 74);
        // The A key pressed on this tick, typing "a"; player 0's keyboard by automatic linking.
        Key(kb, 'A', true);
        CInput::Update();
    }
    U32 kb = 0;
};

// The query is a function and not a finished value, because it has to run after RunRows has set
// the enabled state for its row.
struct Row
{
    const char* what;
    BIT enabled;
    std::function<std::string()> query;
    std::string expected;
};

// Turns a numeric query into one that answers in text, so that numbers and names can share one
// table. The callable is captured by value, as the result outlives this call.
template <class F>
std::function<std::string()> N(F f)
{
    return [f] { return std::to_string(f()); };
}

void RunRows(const std::vector<Row>& rows)
{
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CInput::SetEnabled(r.enabled);
        const std::string got = r.query();
        // Input is switched on again before the comparison, so a gated row cannot affect the next
        // one or the code after the table.
        CInput::SetEnabled(true);
        EXPECT_EQ(got, r.expected);
    }
}

constexpr BIT On = true, Off = false;
const std::string Max = "2147483647";
} // namespace

TEST_F(Queries, KeysButtonsAndTheirNeutralValues)
{
    // The neutral answer depends on the query: 0 for values and states, the largest S32 for times,
    // 255 for key and button codes. Two cases differ: ButtonKey gives 0 for player 9 but 255 for a
    // bad button, and PositionX gives 0 for player 9 but -1 where no position was latched. KeyAxis
    // leads from a direction key to its axis, here 147 to 133.
    RunRows({
        {"Key", On, N([] { return CInput::Key(74, 0); }), "1"},
        {"Key gated", Off, N([] { return CInput::Key(74, 0); }), "0"},
        {"Key of player 9", On, N([] { return CInput::Key(74, 9); }), "0"},
        {"Key above 191", On, N([] { return CInput::Key(192, 0); }), "0"},
        {"Key with no pad linked", On, N([] { return CInput::Key(160, 0); }), "0"},
        {"KeyState", On, N([] { return CInput::KeyState(74, 0); }), "1"},
        {"KeyState gated", Off, N([] { return CInput::KeyState(74, 0); }), "0"},
        {"KeyStateEx", On, N([] { return CInput::KeyStateEx(74, 0); }), "1"},
        {"KeyTime", On, N([] { return CInput::KeyTime(74, 0); }), "0"},
        {"KeyTime gated", Off, N([] { return CInput::KeyTime(74, 0); }), Max},
        {"KeyTime of player 9", On, N([] { return CInput::KeyTime(74, 9); }), Max},
        {"KeyTime above 191", On, N([] { return CInput::KeyTime(192, 0); }), Max},
        {"Button", On, N([] { return CInput::Button(6, 0); }), "1"},
        {"Button gated", Off, N([] { return CInput::Button(6, 0); }), "0"},
        {"Button unmapped", On, N([] { return CInput::Button(5, 0); }), "0"},
        {"Button above 31", On, N([] { return CInput::Button(32, 0); }), "0"},
        {"ButtonState", On, N([] { return CInput::ButtonState(6, 0); }), "1"},
        {"ButtonStateEx of player 9", On, N([] { return CInput::ButtonStateEx(6, 9); }), "0"},
        {"ButtonTime", On, N([] { return CInput::ButtonTime(6, 0); }), "0"},
        {"ButtonTime gated", Off, N([] { return CInput::ButtonTime(6, 0); }), Max},
        {"ButtonTime unmapped", On, N([] { return CInput::ButtonTime(5, 0); }), Max},
        {"AnyKey", On, N([] { return CInput::AnyKey(0); }), "74"},
        {"AnyKey gated", Off, N([] { return CInput::AnyKey(0); }), "255"},
        {"AnyKey of player 9", On, N([] { return CInput::AnyKey(9); }), "255"},
        {"AnyKey of a player without devices", On, N([] { return CInput::AnyKey(1); }), "255"},
        {"AnyButton", On, N([] { return CInput::AnyButton(0); }), "6"},
        {"AnyButton gated", Off, N([] { return CInput::AnyButton(0); }), "255"},
        {"ButtonKey, not gated", Off, N([] { return CInput::ButtonKey(6, 0); }), "74"},
        {"ButtonKey of player 9", On, N([] { return CInput::ButtonKey(6, 9); }), "0"},
        {"ButtonKey above 31", On, N([] { return CInput::ButtonKey(32, 0); }), "255"},
        {"ButtonKey unmapped", On, N([] { return CInput::ButtonKey(5, 0); }), "255"},
        {"KeyAxis 147", On, N([] { return CInput::KeyAxis(147); }), "133"},
        {"KeyAxis 143", On, N([] { return CInput::KeyAxis(143); }), "255"},
        {"ButtonAxis of a key", On, N([] { return CInput::ButtonAxis(6, 0); }), "255"},
        {"ButtonAxis of player 9", On, N([] { return CInput::ButtonAxis(6, 9); }), "255"},
        {"PositionX never latched, not gated", Off, N([] { return CInput::PositionX(0); }), "-1"},
        {"PositionX of player 9", On, N([] { return CInput::PositionX(9); }), "0"},
    });
    S32 x = 7, y = 7;
    // A false result does not mean that the outputs are untouched: player 0 has no position yet
    // and writes -1 to both, while player 9 does not exist and leaves the 7 in place.
    EXPECT_FALSE(CInput::Position(&x, &y, 0));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    x = y = 7;
    EXPECT_FALSE(CInput::Position(&x, &y, 9));
    EXPECT_EQ(x, 7);
}

TEST_F(Queries, NamesAndCharacters)
{
    // CharFromKey takes more than key codes: adding 64 to a code asks for the shifted character,
    // so 74 is "a" and 74 + 64 = 138 is "A", just as 64 is "0" and 128 is ")". Codes 63 and 192
    // fall outside and give an empty text, which differs from the single NUL character of 127.
    RunRows({
        {"KeyName", Off, [] { return CInput::KeyName(74); }, "A Key"},
        {"KeyName above 191", On, [] { return CInput::KeyName(192); }, "NULL"},
        {"ButtonName", Off, [] { return CInput::ButtonName(6); }, "A"},
        {"ButtonName above 31", On, [] { return CInput::ButtonName(32); }, "ERROR"},
        {"KeyFromChar A", On, N([] { return CInput::KeyFromChar(65); }), "74"},
        {"KeyFromChar a", Off, N([] { return CInput::KeyFromChar(97); }), "74"},
        {"KeyFromChar 31", On, N([] { return CInput::KeyFromChar(31); }), "255"},
        {"KeyFromChar 128", On, N([] { return CInput::KeyFromChar(128); }), "255"},
        {"CharFromKey 74", On, [] { return CInput::CharFromKey(74); }, "a"},
        {"CharFromKey 138", On, [] { return CInput::CharFromKey(138); }, "A"},
        {"CharFromKey 64", On, [] { return CInput::CharFromKey(64); }, "0"},
        {"CharFromKey 128", On, [] { return CInput::CharFromKey(128); }, ")"},
        {"CharFromKey 127 is one NUL", On, [] { return CInput::CharFromKey(127); }, std::string(1, '\0')},
        {"CharFromKey 63", On, [] { return CInput::CharFromKey(63); }, ""},
        {"CharFromKey 192", On, [] { return CInput::CharFromKey(192); }, ""},
        {"SysKeyName F11", Off, [] { return CInput::SysKeyName(1); }, "F11 Key"},
        {"SysKeyName unassigned", On, [] { return CInput::SysKeyName(0); }, "NULL"},
        {"SysKeyName 8", On, [] { return CInput::SysKeyName(8); }, "NULL"},
        {"LinkedDeviceName, not gated", Off, [] { return CInput::LinkedDeviceName(0, 1); },
         IntToHexText(kb, 8) + ": Test Keyboard"},
        {"LinkedDeviceName of an empty slot", On, [] { return CInput::LinkedDeviceName(0, 2); }, "NULL"},
        {"LinkedDeviceName of player 9", On, [] { return CInput::LinkedDeviceName(9, 0); }, ""},
    });
}

TEST_F(Queries, TextQueriesEmptyTheirBufferOnceAndOnlyWhenEnabled)
{
    // The row order matters. The gated rows come first, and the later "a" and "$A" show that they
    // took nothing. Reading one KeyText buffer leaves the other full. Player 4 exists but has no
    // keyboard and gives an empty text, where player 9 gives "ERROR".
    RunRows({
        {"KeyText gated leaves the buffer", Off, [] { return CInput::KeyText(false, 0); }, ""},
        {"ButtonText gated leaves the buffer", Off, [] { return CInput::ButtonText(0); }, ""},
        {"KeyText of player 9", On, [] { return CInput::KeyText(false, 9); }, "ERROR"},
        {"ButtonText of player 9", On, [] { return CInput::ButtonText(9); }, "ERROR"},
        {"KeyText", On, [] { return CInput::KeyText(false, 0); }, "a"},
        {"KeyText again", On, [] { return CInput::KeyText(false, 0); }, ""},
        {"KeyText of the other buffer", On, [] { return CInput::KeyText(true, 0); }, "a"},
        {"ButtonText", On, [] { return CInput::ButtonText(0); }, "$A"},
        {"ButtonText again", On, [] { return CInput::ButtonText(0); }, ""},
        {"KeyText with no keyboard", On, [] { return CInput::KeyText(false, 4); }, ""},
    });
}

TEST_F(Queries, SystemKeysNeedExactlyTheirModifiers)
{
    CInput::SetSysKey(2, 26, 4); // F11 with Alt
    CInput::SetSysKey(3, 26, 0); // F11 alone
    Key(kb, 0x7A, true);         // F11
    CInput::Update();
    EXPECT_EQ(CInput::SysKey(2), 0);
    EXPECT_EQ(CInput::SysKey(3), 1);
    EXPECT_EQ(CInput::SysKeyState(3), CKeyState::Pressed);
    Key(kb, 0x12, true); // Alt
    CInput::Update();
    // Alt arrives one tick after F11, and the combination counts from then on. Its state follows
    // F11, which is already held, so it never reads as pressed.
    EXPECT_EQ(CInput::SysKey(2), 1);
    EXPECT_EQ(CInput::SysKey(3), 1); // no modifier bits: fires with Alt held too
    EXPECT_EQ(CInput::SysKeyState(2), CKeyState::Held);
    CInput::SetEnabled(false);
    EXPECT_EQ(CInput::SysKey(3), 0);
    EXPECT_EQ(CInput::SysKeyState(3), 0);
    CInput::SetEnabled(true);
    EXPECT_EQ(CInput::SysKey(8), 0);
    EXPECT_EQ(CInput::SysKey(0), 0); // unassigned

    // Setting one key's bits leaves the others'; clearing a key keeps its bits.
    const U64 before = CInput::SysKeyModifiers();
    CInput::SetSysKey(7, 14, 3);
    // The modifiers of all system keys share one word with three bits per key, so key 7 starts at
    // bit 7 * 3 = 21.
    EXPECT_EQ(CInput::SysKeyModifiers(), before | (U64(3) << 21));
    CInput::ClearSysKey(7);
    EXPECT_EQ(CInput::SysKeyCode(7), 255u);
    EXPECT_EQ(CInput::SysKeyModifiers(), before | (U64(3) << 21));
    CInput::SetSysKey(9, 14, 3);
    CInput::ClearSysKey(9);
    CInput::SetSysKeyModifiers(0);
    EXPECT_EQ(CInput::SysKeyModifiers(), 0u);
}

TEST_F(Queries, SettersIgnoreWhatIsOutOfRange)
{
    CInput::SetButtonKey(9, 0, 74);
    CInput::ClearButtonKey(9, 0);
    CInput::UnlinkDevice(9, 1);
    CInput::SetButtonKey(0, 32, 74);
    CInput::SetButtonKey(0, 0, 192);
    // Neither call above may leave a mark: button 32 and key 192 both lie one past their last
    // valid value.
    EXPECT_EQ(CInput::ButtonKey(0, 0), 255u);
    CInput::SetButtonKey(1, 0, 100);
    CInput::ClearButtonKey(1, 0);
    EXPECT_EQ(CInput::ButtonKey(0, 1), 255u);
    CInput::UnlinkDevice(0, 1);
    EXPECT_EQ(CInput::LinkedDeviceName(0, 1), "NULL");
    // The A key is still down on the device, but without the link the player no longer sees it.
    EXPECT_EQ(CInput::Key(74, 0), 0);
}
