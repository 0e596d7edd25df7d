// An edit box end to end: the program starts in the test process with markup of the test beside
// it, on the test command's X server, with a scripted mouse and keyboard as its raw input. A
// click into the box and then Shift+Left three times show the focused box first with its caret,
// then with a selection; the pictures are read back from the X server, checked by pixels against
// the markup's colours and the shape of the glyphs, and kept. Skipped without a display.
#include "Fwk/FilePaths.h"
#include "Fwk/PngStoredWriter.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CMain.h"
#include "Platform/PlatRawInput.h"
#include "Platform/PlatWindow.h"
#include "RGUI/CEditText.h"
#include "RGUI/CRavenGUI.h"
#include "Support/ScreenCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;

constexpr U32 FieldBack = 0x102030, Ink = 0xF0C000;
constexpr U32 SelectionBack = CEditText::SelectionColour & 0xFFFFFF, SelectedInk = CEditText::SelectedGlyphColour & 0xFFFFFF;
// The box in the window, and the glyphs of the text it starts with.
constexpr S32 BoxX = 40, BoxY = 60, BoxW = 300, BoxH = 14;
constexpr S32 Glyphs = 8;
constexpr S32 FrameLimit = 400;

const std::string Markup = "<qtml>\n<lang=English>\n</lang>\n<theme=Carbon>\n"
                           "<font=N12 lucid=7uh3JO_hI98GJnJmVU9y-PHpvgtpwieX default/>\n"
                           "<color=back bg=0xFF203040 fg=0xFF203040/>\n"
                           "<color=field bg=0xFF102030 fg=0xFFF0C000/>\n"
                           "</theme>\n<win=$main dw=512 dh=512>\n"
                           "<rectfill l=0 r=0 t=0 b=0 color=back/>\n"
                           "<edit=box x=40 y=60 w=300 h=14 font=N12 color=field text=\"HHHHHHHH\"/>\n"
                           "</win>\n</qtml>\n";

// A picture of the box: 0xRRGGBB, row after row.
struct Picture
{
    std::vector<std::uint32_t> pixels;
    U32 At(S32 x, S32 y) const { return pixels[std::size_t(y) * BoxW + std::size_t(x)]; }
};

// What the frames do: link the devices, click behind the text, wait for the caret, select
// three glyphs with Shift+Left, read the box back.
struct Script
{
    PlatRawInput::ScriptedSource source;
    U32 mouse = 0;
    U32 keyboard = 0;
    S32 originX = 0;
    S32 originY = 0;
    S32 frames = 0;
    S32 caretFrame = -1;
    Picture caret;
    Picture selection;
    BIT closing = false;
};
Script* Current = nullptr;

void Key(U16 vk, BIT down, BIT e0 = false) { (void)Current->source.PushKey(Current->keyboard, vk, 0x1E, e0, down); }
void Button(U16 flags) { (void)Current->source.PushMouse(Current->mouse, flags, 0, 0, 0); }
Picture Capture()
{
    return {CaptureWindow(CMain::MainWindow(), Current->originX + BoxX, Current->originY + BoxY, BoxW, BoxH)};
}

// Whether a pixel is a blend of the ink over the background, channel by channel; the background
// itself is not.
BIT Blend(U32 pixel, U32 back, U32 ink)
{
    if (pixel == back)
        return false;
    for (const U32 shift : {0u, 8u, 16u}) {
        const S32 p = S32(pixel >> shift & 0xFF), b = S32(back >> shift & 0xFF), i = S32(ink >> shift & 0xFF);
        if (p < std::min(b, i) || p > std::max(b, i))
            return false;
    }
    return true;
}

// The advance with which the glyph masks (all but the background) repeat from the second glyph
// to the second last (glyph cells overlap their neighbours: the first has none on its left, the
// last is overlapped by the blanks drawn after the text); 0 when they do not.
S32 Advance(const Picture& p)
{
    if (p.pixels.size() != std::size_t(BoxW) * BoxH)
        return 0;
    for (S32 advance = 2; advance < BoxW / Glyphs; ++advance) {
        BIT same = true;
        S32 inked = 0;
        for (S32 y = 0; y < BoxH && same; ++y)
            for (S32 x = advance; x < advance * (Glyphs - 2) && same; ++x) {
                same = (p.At(x, y) != FieldBack) == (p.At(x + advance, y) != FieldBack);
                inked += p.At(x, y) != FieldBack;
            }
        if (same && inked > 0)
            return advance;
    }
    return 0;
}

// A column near the end of the text holding a run of at least 6 pixels of a caret colour.
BIT CaretShown(const Picture& p, S32 advance)
{
    for (S32 x = Glyphs * advance - 2; x <= Glyphs * advance; ++x)
        for (const U32 colour : {0x000000u, 0xFFFFFFu}) {
            S32 run = 0;
            for (S32 y = 0; y < BoxH; ++y)
                if ((run = p.At(x, y) == colour ? run + 1 : 0) >= 6)
                    return true;
        }
    return false;
}

void DrawFrame(F64)
{
    Script& s = *Current;
    const S32 f = ++s.frames;
    if (s.closing)
        return;
    // The first press and key link the mouse and the keyboard to player 0.
    if (f == 4) {
        s.source.SetCursor(s.originX + 5, s.originY + 500);
        Button(PlatRawInput::MouseLeftDown);
    } else if (f == 6) {
        Button(PlatRawInput::MouseLeftUp);
        Key(0x70, true);
    } else if (f == 8) {
        Key(0x70, false);
    } else if (f == 60) {
        // Away from any double press: behind the text, in the box.
        s.source.SetCursor(s.originX + BoxX + BoxW - 20, s.originY + BoxY + 5);
        Button(PlatRawInput::MouseLeftDown);
    } else if (f == 62) {
        Button(PlatRawInput::MouseLeftUp);
    } else if (f > 64 && s.caretFrame < 0) {
        s.caret = Capture();
        if (const S32 advance = Advance(s.caret); advance > 0 && CaretShown(s.caret, advance))
            s.caretFrame = f;
    } else if (s.caretFrame > 0) {
        const S32 k = f - s.caretFrame;
        if (k == 1)
            Key(0x10, true);
        else if (k >= 3 && k <= 13 && k % 4 == 3)
            Key(0x25, true, true);
        else if (k >= 5 && k <= 15 && k % 4 == 1)
            Key(0x25, false, true);
        else if (k == 17)
            Key(0x10, false);
        else if (k >= 24) {
            // Taken once the screen shows the selection: its ground in the selected cells.
            s.selection = Capture();
            const S32 advance = Advance(s.caret);
            BIT shown = false;
            for (S32 y = 0; y + 1 < BoxH && !shown; ++y)
                for (S32 x = 5 * advance + advance / 2; x < 7 * advance && !shown; ++x)
                    shown = s.selection.At(x, y) == SelectionBack;
            if (shown) {
                s.closing = true;
                PlatWindow::Post(PlatMsg::Close);
            }
        }
    }
    if (f >= FrameLimit && !s.closing) {
        s.closing = true;
        PlatWindow::Post(PlatMsg::Close);
    }
}

void Keep(const Picture& caret, const Picture& selection)
{
    std::vector<U32> both;
    for (const Picture* p : {&caret, &selection})
        for (const std::uint32_t pixel : p->pixels)
            both.push_back(pixel | 0xFF000000u);
    if (both.size() != 2 * std::size_t(BoxW) * BoxH)
        return;
    const std::vector<U08> png = EncodeStoredPNG(both.data(), BoxW, 2 * BoxH, BoxW);
    fs::create_directories(fs::path(QUILM_EDIT_SCREENSHOT).parent_path());
    std::ofstream(QUILM_EDIT_SCREENSHOT, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

TEST(EditBoxScreen, AFocusedBoxShowsItsCaretThenASelection)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    const fs::path folder = GetModuleFolder();
    const fs::path settings = folder / (GetFileTitle(GetModuleFilePath()) + ".ini");
    std::ofstream(settings) << "[Video]\nMode=0\nScaleMode=0\nCoverMenu=0\n[$Windows]\n00000000=0000000002000200M\n";
    fs::create_directories(folder / "RavenGUI");
    std::ofstream(folder / "RavenGUI" / "rgui2.qtml") << Markup;
    const auto tidy = [&] {
        fs::remove(settings);
        fs::remove_all(folder / "RavenGUI");
    };

    Script script;
    Current = &script;
    PlatRawInput::ScriptedSource::Device mouse;
    mouse.type = PlatRawInput::TypeMouse;
    mouse.name = "\\\\?\\HID#VID_0002&PID_0002#3&2&0000#{linux}";
    script.mouse = script.source.AddDevice(mouse);
    PlatRawInput::ScriptedSource::Device keyboard;
    keyboard.type = PlatRawInput::TypeKeyboard;
    keyboard.name = "\\\\?\\HID#VID_0003&PID_0003#3&3&0000#{linux}";
    script.keyboard = script.source.AddDevice(keyboard);
    PlatRawInput::SetSource(&script.source);

    const INT started = CMain::Init({GetModuleFilePath()});
    if (started == CMain::OtherInstanceRunning) {
        PlatRawInput::SetSource(nullptr);
        tidy();
        GTEST_SKIP() << "another instance of the program is running";
    }
    ASSERT_EQ(started, 0);
    const SGuiWindow& window = CRavenGUI::GetWindow(0);
    script.originX = window.left;
    script.originY = window.top;
    CEngine::SetFrameDrawHook_(DrawFrame);
    CEngine::RunLoop();
    CEngine::SetFrameDrawHook_(nullptr);
    CMain::Exit(0);
    PlatRawInput::SetSource(nullptr);
    Current = nullptr;
    tidy();

    Keep(script.caret, script.selection);
    ASSERT_GT(script.caretFrame, 0) << "no caret after " << script.frames << " frames";
    const S32 advance = Advance(script.caret);
    ASSERT_GT(advance, 0);
    // The glyph cells hold the field's background and blends of its ink over it; the caret
    // stands behind the last glyph.
    for (S32 y = 0; y + 1 < BoxH; ++y)
        for (S32 x = 0; x < Glyphs * advance - 2; ++x)
            ASSERT_TRUE(script.caret.At(x, y) == FieldBack || Blend(script.caret.At(x, y), FieldBack, Ink))
                << x << ", " << y << std::hex << " " << script.caret.At(x, y);
    // The blanks drawn after the text fill their cells with the field's background.
    EXPECT_EQ(script.caret.At(Glyphs * advance + 4, 2), FieldBack);

    // The first glyphs as they were; the selected ones (but the last, which the blanks after it
    // overlap, and the left half of the first, which overlaps the glyph before it) with the same
    // shape in the selection's colours; no caret.
    ASSERT_EQ(script.selection.pixels.size(), std::size_t(BoxW) * BoxH);
    S32 selectedInk = 0;
    for (S32 y = 0; y + 1 < BoxH; ++y) {
        for (S32 x = 0; x < 4 * advance; ++x)
            ASSERT_EQ(script.selection.At(x, y), script.caret.At(x, y)) << x << ", " << y;
        for (S32 x = 5 * advance + advance / 2; x < 7 * advance; ++x) {
            const U32 shown = script.selection.At(x, y);
            if (script.caret.At(x, y) != FieldBack) {
                ASSERT_TRUE(Blend(shown, SelectionBack, SelectedInk)) << x << ", " << y << std::hex << " " << shown;
                ++selectedInk;
            } else {
                ASSERT_EQ(shown, SelectionBack) << x << ", " << y << std::hex << " " << shown;
            }
        }
    }
    EXPECT_GT(selectedInk, 0);
    EXPECT_FALSE(CaretShown(script.selection, advance));
}
} // namespace
