// Fuzzes the edit box: seven bytes pick the mode, the two limits, the alignment, the length of
// the starting text, the length of the pasted text that goes onto the clipboard and the length
// cap; the two texts follow; the rest is a key script, one operation per byte, run through the input manager and the model's input step
// tick by tick, with the character filter called directly between ticks with limits taken from
// the script. The sanitizers catch any read or write outside the text.
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Render/CRender.h"
#include "Platform/PlatClipboard.h"
#include "Platform/PlatRawInput.h"
#include "RGUI/CEditText.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
PlatRawInput::ScriptedSource Source;
U32 Mouse = 0;
U32 Keyboard = 0;
QGEID Font = NoQGEID;

constexpr QtmlRect Box{100, 50, 200, 60};
constexpr QtmlRect Window{0, 0, 400, 400};

// The keys the box reads, as virtual keys with their extended flag, then some that type. A
// script byte picks one modulo the count (so Backspace is also 24).
struct KeyEntry
{
    U16 vk;
    BIT e0;
};
constexpr KeyEntry Keys[] = {
    {0x08, false}, {0x0D, false}, {0x10, false}, {0x11, false}, {0x12, false}, {0x09, false}, {0x25, true},
    {0x27, true},  {0x2E, true},  {0x41, false}, {0x43, false}, {0x56, false}, {0x58, false}, {0x59, false},
    {0x5A, false}, {0x30, false}, {0x31, false}, {0x39, false}, {0x46, false}, {0xBE, false}, {0xBD, false},
    {0xBB, false}, {0x34, false}, {0x20, false},
};
constexpr std::size_t KeyCount = sizeof Keys / sizeof Keys[0];

void Key(const KeyEntry& key, BIT down)
{
    (void)Source.PushRecord(PlatRawInput::MakeKeyRecord(Keyboard, key.vk, 0x1E, key.e0, down));
}
void Button(U16 flags) { (void)Source.PushRecord(PlatRawInput::MakeMouseRecord(Mouse, flags, 0, 0, 0, false)); }
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    CGameDataMaster::Init();
    // The font's bitmaps go before the graphics library does.
    std::atexit([] { CGameDataMaster::Exit(); });
    CRender::Init();
    CRender::SetScreenSpace(1);
    PlatRawInput::SetSource(&Source);
    (void)CInput::Init(1);
    PlatRawInput::ScriptedSource::Device mouse;
    mouse.type = 0;
    mouse.name = "\\\\?\\HID#VID_0002&PID_0002#3&2&0000#{fuzz}";
    Mouse = Source.AddDevice(mouse);
    PlatRawInput::ScriptedSource::Device keyboard;
    keyboard.type = 1;
    keyboard.name = "\\\\?\\HID#VID_0003&PID_0003#3&3&0000#{fuzz}";
    Keyboard = Source.AddDevice(keyboard);
    // The first press of each links it to player 0.
    Button(0x1);
    Key({0x70, false}, true);
    CInput::Update();
    Button(0x2);
    Key({0x70, false}, false);
    CInput::Update();
    std::vector<Sx<DGraphic>> glyphs;
    for (U32 c = 0; c < 128; ++c)
        glyphs.push_back(testsprites::Frame(1 + S32(c % 7), 10, 0xFF000000 | c));
    Font = testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr std::size_t Head = 7;
    if (size < Head)
        return 0;
    const S32 mode = data[0] % 9;
    const S32 limit1 = S32(std::int8_t(data[1]));
    const S32 limit2 = S32(std::int8_t(data[2]));
    const S32 align = data[3] % 3;
    const std::size_t start = std::min<std::size_t>(data[4], size - Head);
    const std::size_t paste = std::min<std::size_t>(data[5], size - Head - start);
    std::string text(reinterpret_cast<const char*>(data + Head), start);
    const U08* pasted = data + Head + start;
    PlatClipboardSet({{std::string(PlatClipText), std::vector<U08>(pasted, pasted + paste)}});
    const U08* script = pasted + paste;
    const std::size_t steps = size - Head - start - paste;

    CEditText model;
    model.maxLength = 1 + data[6] * 4; // short caps reach the cut often
    const auto tick = [&] {
        CInput::Update();
        (void)model.HandleInput(text, Font, Box.left, Box.top, Box.right, Box.bottom, Window, true, mode, align,
                                limit1, limit2);
        CRender::BeginFrame();
        QtmlRect clip = Window;
        model.Draw(clip, 0xFFFFFFFF, align, false);
    };
    for (std::size_t i = 0; i < steps; ++i) {
        const U08 op = script[i];
        switch (op >> 6) {
        case 0: Key(Keys[(op & 63) % KeyCount], true); break;
        case 1: Key(Keys[(op & 63) % KeyCount], false); break;
        case 2:
            Source.SetCursor(Box.left - 8 + (op & 31) * 4, op & 32 ? Box.top + 2 : Box.bottom + 5);
            Button(0);
            break;
        default:
            if (op & 1)
                Button(op & 2 ? 0x1 : 0x2);
            if (op & 4) {
                model.ClampToText();
                (void)model.FilterText(S32(op >> 3 & 7), S32(std::int8_t(op << 2)) >> 4, S32(op & 3) - 1);
            }
            tick();
            break;
        }
    }
    tick();
    // Release everything so the next input starts from idle keys.
    for (const KeyEntry& key : Keys)
        Key(key, false);
    Button(0x2);
    tick();
    return 0;
}
