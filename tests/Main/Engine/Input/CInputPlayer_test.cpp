/*
 * Checks a CInputPlayer against a mouse, a keyboard and a pad that the fixture owns and the tests
 * link to it by slot. The player reads keys through the linked device, and keeps the button maps,
 * the button text and the pointer itself. A test sets raw values, lets the devices latch and then
 * steps the player, all through Tick. What the player answers therefore depends on both the links
 * and the last latch.
 */
#include "Main/Engine/Input/CInputPlayer.h"
#include "Main/Engine/Input/CInputDevice.h"

#include "Fwk/CFileIO.h"
#include "InputFixture.h"

#include <gtest/gtest.h>

using namespace InputTest;

namespace
{
class Player : public ScriptedInput
{
protected:
    CInputDevice mouse{0x10, 0x10, 0, "mouse"};
    CInputDevice keyboard{0x11, 0x11, 1, "keyboard"};
    CInputDevice pad{0x12, 0x12, 2, "pad"};

    // One tick: the raw values are set, every device latches, then the player's step.
    void Tick(CInputPlayer& p, std::initializer_list<std::pair<U32, S32>> raw = {})
    {
        for (auto [code, value] : raw)
            (void)Device(code).KeyState(code).Set(value);
        // Latching comes before the player's step, since button text and pointer are made from
        // this tick's latched states. Raw values stay until they are set again, so a Tick without
        // values turns a pressed key into a held one.
        for (CInputDevice* d : {&mouse, &keyboard, &pad})
            d->Update();
        p.UpdateButtonText();
        p.UpdatePointer();
    }
    CInputDevice& Device(U32 code)
    {
        CInputDevice* all[] = {&mouse, &keyboard, &pad};
        // The table gives the slot that owns a code and the array is in slot order, so 74 lands on
        // the keyboard and 160 on the pad.
        return *all[KeySlotTable[code]];
    }
};
} // namespace

TEST_F(Player, NewPlayerAnswersNeutrally)
{
    CInputPlayer p(3);
    S32 x = 0, y = 0;
    p.GetPosition(&x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(p.Key(74), 0);
    EXPECT_EQ(p.KeyTime(74), CKeyState::NeverPressed);
    EXPECT_EQ(p.AnyKey(), NoKey);
    EXPECT_EQ(p.AnyButton(), NoButton);
    EXPECT_EQ(p.ButtonKey(0), NoKey);
    EXPECT_EQ(p.ButtonKey(32), NoKey);
    EXPECT_EQ(p.Button(40), 0);
    EXPECT_EQ(p.KeyText(false), "");
    EXPECT_EQ(CInputPlayer::ButtonName(31), "POWER");
    EXPECT_EQ(CInputPlayer::ButtonName(32), "ERROR");
}

TEST_F(Player, KeysAreReadOnlyThroughTheDeviceInTheirSlot)
{
    CInputPlayer p(1), other(2);
    p.LinkDevice(&keyboard, SlotKeyboard);
    other.LinkDevice(&pad, SlotPad);
    Tick(p, {{160, 1}, {74, 1}});
    EXPECT_EQ(other.Key(160), 1);
    EXPECT_EQ(p.Key(160), 0); // no pad linked here, whatever the other player's pad does
    EXPECT_EQ(p.KeyState(74), CKeyState::Pressed);
    EXPECT_EQ(p.KeyTime(74), 0);
    // Forcing a state is not a press: the key reads as held, but its time goes from 0 to
    // NeverPressed.
    p.ForceKeyState(74, 2);
    EXPECT_EQ(p.KeyState(74), CKeyState::Held);
    EXPECT_EQ(p.KeyTime(74), CKeyState::NeverPressed);
    EXPECT_EQ(p.Key(192), 0);
}

TEST_F(Player, ButtonMapsKeepStaleEntries)
{
    CInputPlayer p(1);
    p.SetButtonKey(0, 74);
    p.SetButtonKey(1, 74);
    EXPECT_EQ(p.KeyButton(74), 1u);
    EXPECT_EQ(p.ButtonKey(0), 74u);
    // Two maps are kept, button to key and key to button, and they can disagree. Button 0 still
    // names key 74 although the key now names button 1, so clearing button 0 also wipes the key's
    // entry. Button 1 is left pointing at a key that names no button.
    p.ClearButton(0);
    EXPECT_EQ(p.KeyButton(74), NoButton);
    EXPECT_EQ(p.ButtonKey(1), 74u);
    p.ClearButton(5); // no key: only its own entry
    EXPECT_EQ(p.ButtonKey(5), NoKey);
    p.SetButtonKey(32, 1);
    p.SetButtonKey(2, 192);
    EXPECT_EQ(p.ButtonKey(2), NoKey);
}

TEST_F(Player, ButtonTextNamesOneButtonPerPressedTick)
{
    CInputPlayer p(0);
    p.LinkDevice(&keyboard, SlotKeyboard);
    p.SetButtonKey(6, 74);  // A key: "$A"
    p.SetButtonKey(7, 75);  // B key: "$B"
    Tick(p, {{74, 1}});
    Tick(p);
    Tick(p);
    EXPECT_EQ(p.ButtonText(), "$A");
    EXPECT_EQ(p.ButtonText(), "");
    EXPECT_EQ(p.AnyKey(), NoKey); // held, not pressed this tick
    // Two mapped keys pressed in one tick: the lower key code wins.
    Tick(p, {{74, 0}, {75, 0}});
    // Key 75 is set first, yet 74 wins, so the order in which the values arrive does not matter.
    Tick(p, {{75, 1}, {74, 1}});
    EXPECT_EQ(p.AnyKey(), 74u);
    EXPECT_EQ(p.AnyButton(), 6u);
    EXPECT_EQ(p.ButtonText(), "$A");
    EXPECT_EQ(p.ButtonState(7), CKeyState::Pressed);
    EXPECT_EQ(p.ButtonTime(7), 0);
}

TEST_F(Player, PointerMovesOnlyOnClicks)
{
    CInputPlayer p(0);
    p.LinkDevice(&mouse, SlotMouse);
    Tick(p, {{128, 300}, {129, 200}});
    S32 x = 0, y = 0;
    p.GetPosition(&x, &y);
    EXPECT_EQ(x, -1);
    Tick(p, {{1, 1}});
    p.GetPosition(&x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    Tick(p, {{128, 10}, {129, 20}}); // held, moved
    p.GetPosition(&x, &y);
    EXPECT_EQ(x, 300);
    // The release of key 1 does nothing here; the press of key 2 copies the position set on the
    // tick before.
    Tick(p, {{1, 0}, {2, 1}});
    p.GetPosition(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

TEST_F(Player, ResetEmptiesTextAndLinkedDevicesButKeepsThePointer)
{
    CInputPlayer p(0);
    p.LinkDevice(&keyboard, SlotKeyboard);
    p.SetButtonKey(0, 74);
    p.SetPosition(4, 5);
    // Sent as a record rather than set directly, so that the key has both a raw value and typed
    // text for the reset to remove.
    const std::vector<U08> r = KeyRecord(0x11, 'A', true);
    (void)keyboard.ParseInput(r.data(), U32(r.size()));
    Tick(p);
    p.ResetStates();
    EXPECT_EQ(p.ButtonText(), "");
    EXPECT_EQ(p.KeyText(false), "");
    EXPECT_EQ(p.KeyState(74), 0);
    Tick(p);
    EXPECT_EQ(p.KeyState(74), 0); // the raw value went too
    S32 x = 0, y = 0;
    p.GetPosition(&x, &y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 5);
}

TEST_F(Player, LinksAreLogged)
{
    CInputPlayer p(8);
    SetInputLog(true);
    ::testing::internal::CaptureStderr();
    p.UnlinkDevice(SlotPad); // empty: nothing
    p.LinkDevice(&pad, SlotPad);
    p.UnlinkDevice(SlotPad);
    const std::string log = ::testing::internal::GetCapturedStderr();
    SetInputLog(false);
    EXPECT_EQ(log, "    LINK DEVICE $00000012 to Player #8\n  UNLINK DEVICE $00000012 from Player #8\n");
    EXPECT_EQ(p.LinkedDevice(SlotPad), nullptr);
}

TEST_F(Player, MapsAreWrittenAsBytesAndReadBackAsStored)
{
    CInputPlayer p(1), q(2);
    p.SetButtonKey(0, 191);
    p.SetButtonKey(31, 6);
    CFileIO file;
    p.WriteMaps(file);
    // One byte for each entry: 32 keys by button, then 192 buttons by key. Button 0 on key 191
    // thus gives 191 at offset 0 and 0 at offset 32 + 191.
    ASSERT_EQ(file.Size(), 224u);
    EXPECT_EQ(file.GetBuffer()[0], 191);
    EXPECT_EQ(file.GetBuffer()[32 + 191], 0);
    EXPECT_EQ(file.GetBuffer()[32 + 6], 31);
    {
        CanThrowScope scope;
        (void)q.ReadMaps(file);
    }
    for (U32 b = 0; b < 32; ++b)
        EXPECT_EQ(q.ButtonKey(b), p.ButtonKey(b));
    for (U32 k = 0; k < 192; ++k)
        EXPECT_EQ(q.KeyButton(k), p.KeyButton(k));

    // A cut image: the entries before the end are replaced, the rest stay.
    file.GetBuffer().resize(10);
    // The earlier read left the position at the old end, so it must go back to the start. Ten
    // bytes fill buttons 0 to 9 and the next read throws, which leaves button 20 with its key 100.
    file.SetReadPos(0);
    CInputPlayer r(3);
    r.SetButtonKey(20, 100);
    try {
        CanThrowScope scope;
        (void)r.ReadMaps(file);
        FAIL();
    } catch (const exception& e) {
        EXPECT_EQ(e.message, "Trying to read past end of file!!");
    }
    EXPECT_EQ(r.ButtonKey(0), 191u);
    EXPECT_EQ(r.ButtonKey(20), 100u);
}
