#pragma once
// An edit box driven tick by tick: a started input manager over a scripted mouse and keyboard
// linked to player 0, a started renderer with a 128-glyph font of 5 x 10 glyphs, and one model
// whose box lies at (100, 50)-(200, 60), 20 glyphs wide. Beeps are counted.

#include "Main/Engine/Input/ManagerFixture.h"

#include "Fwk/CErrorLog.h"
#include "Main/Engine/Input/KeyCodes.h"
#include "Main/Engine/Render/CRender.h"
#include "Platform/PlatDesktop.h"
#include "RGUI/CEditText.h"
#include "Support/AllegroTest.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace EditTest
{
constexpr S32 Glyph = 5;
constexpr QtmlRect Box{100, 50, 200, 60};
constexpr QtmlRect Window{0, 0, 1000, 1000};

// Windows virtual keys of the keys the box reads.
constexpr U16 VkBack = 0x08, VkEnter = 0x0D, VkShift = 0x10, VkCtrl = 0x11, VkLeft = 0x25, VkRight = 0x27,
              VkDelete = 0x2E;
constexpr U16 Vk(char letter) { return U16(letter); } // 'A'..'Z', '0'..'9'

class Edit : public InputTest::Manager
{
protected:
    void SetUp() override
    {
        InputTest::Manager::SetUp();
        EnsureAllegro();
        CErrorLog::SetModes(false, 0);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        CRender::Init();
        CRender::SetScreenSpace(1);
        CRender::ResetClip();
        std::vector<Sx<DGraphic>> glyphs;
        for (U32 c = 0; c < 128; ++c)
            glyphs.push_back(testsprites::Frame(Glyph, 10, 0xFF000000 | c));
        font = testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)}));
        ASSERT_NE(font, NoQGEID);
        mouse = AddDevice(0, "\\\\?\\HID#VID_0002&PID_0002#3&2&0000#{linux}");
        keyboard = AddDevice(1, "\\\\?\\HID#VID_0003&PID_0003#3&3&0000#{linux}");
        // The first press of each links it to player 0.
        Click(0, 0);
        Key(keyboard, 0x70, true);
        Key(keyboard, 0x70, false);
        Tick();
        (void)CInput::KeyText(false, 0);
    }
    void TearDown() override
    {
        CRender::Exit();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        InputTest::Manager::TearDown();
    }

    // A pointer x inside the box whose hit test gives the boundary `index` (the renderer's hit
    // test starts two pixels left of the box; index 0 of a text is left of the box).
    static S32 XOf(S32 index) { return std::max(Box.left, Box.left - 2 + index * Glyph + 1); }
    // Latches the input of one tick with the cursor at (x, y).
    void Tick() { CInput::Update(); }
    void MoveTo(S32 x, S32 y)
    {
        cursorX = x, cursorY = y;
        source.SetCursor(x, y);
        Push(InputTest::MouseRecord(mouse, 0));
    }
    // A press at (x, y) in one tick, the release in the next; no model step in between.
    void Click(S32 x, S32 y)
    {
        MoveTo(x, y);
        Push(InputTest::MouseRecord(mouse, 0x1));
        Tick();
        Push(InputTest::MouseRecord(mouse, 0x2));
        Tick();
    }
    void Button(BIT down) { Push(InputTest::MouseRecord(mouse, down ? 0x1 : 0x2)); }
    void Hold(U16 vk, BIT down) { Key(keyboard, vk, down, vk == VkLeft || vk == VkRight || vk == VkDelete); }
    void Tap(U16 vk)
    {
        Hold(vk, true);
        Hold(vk, false);
    }
    // Queues the key presses that type the text (letters, digits and the punctuation of the
    // main keyboard). Shifted characters need Shift latched in an earlier tick (ShiftStep).
    void Type(const std::string& text)
    {
        for (const char ch : text) {
            U16 vk = 0;
            for (U32 half = 0; half < 2 && vk == 0; ++half)
                for (U32 c = 64; c <= 111 && vk == 0; ++c)
                    if (KeyCharTable[half * 64 + c - 64] == ch)
                        vk = VkOfKey(c);
            ASSERT_NE(vk, 0) << ch;
            Tap(vk);
        }
    }
    static U16 VkOfKey(U32 code)
    {
        if (code < 74)
            return U16(0x30 + code - 64);
        if (code < 100)
            return U16(0x41 + code - 74);
        constexpr U16 rest[12] = {0x20, 0xC0, 0xBD, 0xBB, 0xBC, 0xBE, 0xBF, 0xBA, 0xDE, 0xDB, 0xDD, 0xDC};
        return rest[code - 100];
    }

    // One tick of the box: the input latched, then the model's input step.
    S32 Step()
    {
        Tick();
        return model.HandleInput(text, font, Box.left, Box.top, Box.right, Box.bottom, Window, mayInput, mode, align,
                                 limit1, limit2);
    }
    // Clicks into the box at the character boundary `index` and lets the model take the focus.
    void Focus(S32 index = 0)
    {
        Settle();
        MoveTo(XOf(index), Box.top + 2);
        Button(true);
        (void)Step();
        Button(false);
        (void)Step();
    }
    // Ticks enough for the next press not to count as a double press.
    void Settle()
    {
        for (int i = 0; i < 31; ++i)
            Tick();
    }
    // Types the text in one tick.
    S32 TypeStep(const std::string& typed)
    {
        Type(typed);
        return Step();
    }
    // Types characters of the shifted half in one tick, Shift going down a tick before.
    S32 ShiftedTypeStep(const std::string& typed)
    {
        Hold(VkShift, true);
        (void)Step();
        Type(typed);
        const S32 r = Step();
        Hold(VkShift, false);
        (void)Step();
        return r;
    }
    // Ctrl goes down in one tick, the key in the next (typing nothing), both up in the third.
    void Shortcut(U16 vk)
    {
        Hold(VkCtrl, true);
        (void)Step();
        Hold(vk, true);
        (void)Step();
        Hold(vk, false);
        Hold(VkCtrl, false);
        (void)Step();
    }
    // Shift held over one press of Left or Right.
    void ShiftArrow(U16 vk)
    {
        Hold(VkShift, true);
        Hold(vk, true);
        (void)Step();
        Hold(vk, false);
        Hold(VkShift, false);
        (void)Step();
    }
    // A plain press of a key, released in the next tick.
    S32 Press(U16 vk)
    {
        Hold(vk, true);
        const S32 r = Step();
        Hold(vk, false);
        (void)Step();
        return r;
    }
    static U32 Bells() { return PlatBellCount(); }

    CEditText model;
    std::string text;
    QGEID font = NoQGEID;
    BIT mayInput = true;
    S32 mode = CEditText::ModeString;
    S32 align = 0;
    S32 limit1 = 0;
    S32 limit2 = 0;
    S32 cursorX = 0;
    S32 cursorY = 0;
    U32 mouse = 0;
    U32 keyboard = 0;
};
} // namespace EditTest
