// The real program in a temporary program folder, driven by the pointer through XTest as a user
// drives it: tools dragged to the sides of a dock area, the built-in GUI's menus, games list,
// tooltip and close box, the File menu's Exit, and a game's message box answered by a click.
#include "BuiltInArchive.h"
#include "Fwk/CFileIO.h"
#include "Fwk/Log.h"
#include "Main/Engine/Input/CInput.h"
#include "Platform/PlatRawInput.h"
#include "GuiShowcase.h"
#include "ScriptGame.h"
#include "ContainerWriter/GameSettingsBuilder.h"
#include "ContainerWriter/LevelBuilder.h"
#include "Support/ScreenCapture.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "_FileTypeClasses/FileTypes/CQlvHandler.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"
#include "__ProgramClasses/GuiDialogHandlers/ColorPicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// After the test framework: the X headers define macros it must not see.
#include "ProgramHarness.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

// The main window's top-left corner on the screen (512 x 512, centred on 800 x 600).
constexpr int OX = showcase::Left, OY = showcase::Top;

class ProgramInput : public ProgramOnScreenTest
{
protected:
    void StartFocused() { StartFocusedOn(display); }
    // A SIGTERM ends the program in order, a running game with it.
    int Stop()
    {
        kill(pid, SIGTERM);
        return Wait();
    }

    // Positions are the main window's; MoveOnScreen's the screen's.
    void Move(int x, int y) { MoveOnScreen(OX + x, OY + y); }
    void MoveOnScreen(int x, int y)
    {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(80ms);
        NewFrames();
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(80ms);
        NewFrames();
    }
    // The program samples the pointer once a tick, and a press and its release read in the same
    // tick are no drag: after each event's pause, two frames drawn (none come after an event that
    // ends the program).
    void NewFrames() const { (void)programtest::NewFrames(display, OX, OY, showcase::Width, showcase::Height); }
    // Frames drawn, each with at least one logic tick: a wait that must outlast a number of ticks
    // (the double-press time) however slowly a loaded machine runs them.
    void Frames(int frames) const
    {
        const bool drawn = programtest::NewFrames(display, OX, OY, showcase::Width, showcase::Height, frames, 20);
        EXPECT_TRUE(drawn) << "the main window did not draw " << frames << " frames in 20 s";
    }
    // Waits until the window's rectangle [l, r) x [t, b) stays the same while the window draws 10
    // frames (a scroll has come to its end), at most 20 s.
    void Settled(int l, int t, int r, int b) const
    {
        EXPECT_TRUE(programtest::Settled(display, OX, OY, showcase::Width, showcase::Height, OX + l, OY + t, r - l, b - t))
            << "the rectangle " << l << ", " << t << " to " << r << ", " << b << " did not settle in 20 s";
    }
    void Click(int x, int y)
    {
        Move(x, y);
        Button(true);
        Button(false);
    }
    void Key(unsigned long keysym, bool down)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(80ms);
        NewFrames();
    }
    // A press at the first point, the pointer carried to the second in steps, a release there.
    void Drag(int x1, int y1, int x2, int y2, int steps = 8)
    {
        Move(x1, y1);
        Button(true);
        for (int k = 1; k <= steps; ++k)
            Move(x1 + (x2 - x1) * k / steps, y1 + (y2 - y1) * k / steps);
        Button(false);
    }
    // The main window's pixels as 0x00RRGGBB rows.
    std::vector<std::uint32_t> Window() const
    {
        return CaptureWindow(DefaultRootWindow(display), OX, OY, showcase::Width, showcase::Height);
    }
    static void Keep(const std::vector<std::uint32_t>& rgb, int w, int h, const char* name)
    {
        showcase::SavePng(rgb, w, h, (fs::path(QUILM_GUI_SCREENSHOT).parent_path() / name).string());
    }
    // Compares the main window with the reference (-1: not compared) until they match or a few
    // looks have passed (the program draws at its own pace), keeps the last look and reports the
    // first wrong pixels.
    void CompareWindow(const std::vector<std::int64_t>& expected, const char* name) const
    {
        std::vector<std::uint32_t> shown;
        int wrong = 0;
        for (int look = 0; look < 30; ++look, std::this_thread::sleep_for(100ms)) {
            shown = Window();
            ASSERT_EQ(shown.size(), expected.size());
            wrong = 0;
            for (std::size_t i = 0; i < shown.size(); ++i)
                wrong += expected[i] >= 0 && std::int64_t(shown[i]) != expected[i];
            if (wrong == 0)
                break;
        }
        Keep(shown, showcase::Width, showcase::Height, name);
        EXPECT_EQ(wrong, 0) << name;
        for (std::size_t i = 0, told = 0; i < shown.size() && told < 5; ++i)
            if (expected[i] >= 0 && std::int64_t(shown[i]) != expected[i]) {
                ADD_FAILURE() << i % showcase::Width << ", " << i / showcase::Width << ": " << std::hex << shown[i];
                ++told;
            }
    }
    // Keeps the reference, grey where it does not compare.
    static void KeepReference(const std::vector<std::int64_t>& reference, const char* name)
    {
        std::vector<std::uint32_t> composed(reference.size(), 0x808080);
        for (std::size_t i = 0; i < reference.size(); ++i)
            if (reference[i] >= 0)
                composed[i] = std::uint32_t(reference[i]);
        Keep(composed, showcase::Width, showcase::Height, name);
    }
    // Games "GameA", "GameB", ... as .qgs files in the program folder.
    void WriteGames(int count) const
    {
        namespace lb = levelbuilder;
        for (int k = 0; k < count; ++k) {
            lb::Game game;
            game.name = std::string("Game") + char('A' + k);
            const std::vector<U08> bytes = fixtures::GameFile(lb::GameSpec(fixtures::Lucid(U08(80 + k)), game));
            std::ofstream(folder / (game.name + ".qgs"), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
    }
    // Keeps the screen's top-left 800 x 600, where the program's windows are.
    void KeepTopLeft(const std::vector<std::uint32_t>& screen, const char* name) const
    {
        const int w = std::min(sw, 800), h = std::min(sh, 600);
        std::vector<std::uint32_t> part;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                part.push_back(screen[std::size_t(y) * std::size_t(sw) + std::size_t(x)]);
        Keep(part, w, h, name);
    }

    // A game "Ask" of one level whose objects (one unless told) run the script, after as many
    // grid layers as told; its row shows the icon colour.
    void WriteScriptGame(const std::string& source, std::uint32_t iconColour, int objects = 1, int grids = 0) const;
    // The first run of 16 pixels of about the colour on the screen once it shows (or once it is
    // gone), or (-1, -1) after 20 s.
    std::pair<int, int> WaitForRun(std::uint32_t colour, bool shown, std::chrono::seconds within = 20s) const;
    // A double-click on the game's row, found by its icon's colour, starts it.
    void StartGameOf(std::uint32_t iconColour);

    // Keeps the screen's rectangle of a dialog window.
    void KeepRect(const std::vector<std::uint32_t>& screen, int x, int y, int w, int h, const char* name) const
    {
        std::vector<std::uint32_t> part;
        for (int row = y; row < y + h; ++row)
            for (int col = x; col < x + w; ++col)
                part.push_back(screen[std::size_t(row) * std::size_t(sw) + std::size_t(col)]);
        Keep(part, w, h, name);
    }
};

// A dock area filling the main window (its tag on line 13) with two undocked tools and a view.
const char* const AreaMarkup =
    "<qtml>\n<lang=English>\n<write=app.title text=\"T\"/>\n</lang>\n<theme=Carbon>\n"
    "<color=tool.green bg=0xFF00AA00 fg=0xFF00FF00/>\n<color=tool.blue bg=0xFF0000AA fg=0xFF0000FF/>\n"
    "<color=fill.green bg=0xFF207020/>\n<color=fill.blue bg=0xFF202070/>\n<color=fill.view bg=0xFF606060/>\n"
    "</theme>\n<win=$main dw=512 dh=512>\n<area=work x=0 y=0 w=512 h=512>\n"
    "<tool=left color=tool.green>\n<rectfill l=0 r=0 t=0 b=0 color=fill.green/>\n</tool>\n"
    "<tool=top color=tool.blue>\n<rectfill l=0 r=0 t=0 b=0 color=fill.blue/>\n</tool>\n"
    "<rectfill=view l=0 r=0 t=0 b=0 color=fill.view/>\n</area>\n</win>\n</qtml>\n";

// The area's settings line: its key, then the list as 8 hexadecimal digits an element.
std::string AreaRecord(const std::vector<unsigned>& list)
{
    char key[17];
    std::snprintf(key, sizeof key, "%08X%08X", Murmur2A(std::string("rgui2.qtml", 11), 0xBEAB00DA), 13u);
    std::string text = std::string("\\[ToolAreas\\]\\r?\\n") + key + " *= *";
    for (const unsigned element : list) {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08X", element);
        text += digits;
    }
    return text + "\\r?\\n";
}

// What the window shows with the first tool docked `left` pixels on the left and the second
// `top` pixels on the top: the bands' fills, the content inside the 3-pixel frame, the
// splitters' middle lines in the tools' colours and the free sides' white lines; -1 where the
// test does not look (the bands' edges, the frame's outer lines and the frame counter's strip).
std::vector<std::int64_t> DockedReference(int left, int top)
{
    constexpr int W = showcase::Width, H = showcase::Height;
    std::vector<std::int64_t> reference(std::size_t(W) * H, -1);
    const auto fill = [&](int x1, int y1, int x2, int y2, std::int64_t rgb) {
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                reference[std::size_t(y) * W + std::size_t(x)] = rgb;
    };
    fill(2, 8, left - 2, H - 24, 0x207020);
    fill(left + 2, 2, W - 8, top - 2, 0x202070);
    fill(left + 5, top + 5, W - 5, H - 24, 0x606060);
    fill(left + 1, top + 4, left + 2, H - 24, 0x00AA00);
    fill(left + 4, top + 1, W - 4, top + 2, 0x0000AA);
    fill(W - 2, top + 4, W - 1, H - 24, 0xFFFFFF);
    fill(left + 4, H - 2, W - 8, H - 1, 0xFFFFFF);
    return reference;
}

// Two drags of the pointer dock the tools: the left strip pulled 100 pixels in docks the first
// (the press in the upper half of the strip picks it), the top strip pulled 60 down the other.
// The window then shows the bands as the test composes them, the settings keep the docking, and
// the program started again shows it from there. A drag of the left splitter beyond the far edge
// stops at 0 and undocks the tool, and the top band takes the whole width.
TEST_F(ProgramInput, DragsDockTheToolsAndTheDockingOutlivesARestart)
{
    fs::create_directories(folder / "RavenGUI");
    std::ofstream(folder / "RavenGUI/rgui2.qtml") << AreaMarkup;
    const std::vector<std::int64_t> reference = DockedReference(100, 60);
    const auto compare = [&](const char* name) { CompareWindow(reference, name); };
    KeepReference(reference, "input-tool-areas-reference.png");

    StartFocused();
    Drag(1, 128, 101, 128);
    Drag(300, 1, 300, 61);
    compare("input-tool-areas-dragged.png");
    ASSERT_EQ(Stop(), 0) << Log();
    EXPECT_TRUE(std::regex_search(Settings(), std::regex(AreaRecord({0, 0, 0, 100, 0, 1, 1, 60, 1})))) << Settings();

    fs::remove(folder / "QUILM.log");
    StartFocused();
    compare("input-tool-areas-restarted.png");
    Drag(101, 300, -40, 300);
    std::this_thread::sleep_for(300ms);
    const std::vector<std::uint32_t> shown = Window();
    Keep(shown, showcase::Width, showcase::Height, "input-tool-areas-undocked.png");
    ASSERT_EQ(shown.size(), reference.size());
    const auto at = [&](int x, int y) { return shown[std::size_t(y) * showcase::Width + std::size_t(x)]; };
    EXPECT_EQ(at(50, 30), 0x202070u) << std::hex << at(50, 30);
    EXPECT_EQ(at(50, 300), 0x606060u) << std::hex << at(50, 300);
    ASSERT_EQ(Stop(), 0) << Log();
    // The drag stored the size it stopped at; the next pass undocked the tool.
    EXPECT_TRUE(std::regex_search(Settings(), std::regex(AreaRecord({0, 0, 0, 0, 0, 1, 1, 60, 1})))) << Settings();
}

// The File menu's Exit item ends the program in order, with status 0.
TEST_F(ProgramInput, FileExitEndsTheProgram)
{
    StartFocused();
    Click(22, 33);
    Click(30, 56);
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << Log();
    EXPECT_EQ(WEXITSTATUS(status), 0) << Log();
    const std::string log = Log();
    for (const char* line : {"CEngine::RunLoop() END\n", "CMain::Exit() COMPLETED\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_TRUE(log.ends_with("EXITING\nEXIT SUCCESSFUL\n")) << log;
}

// Whether every channel of the pixel is within 4 of the colour's (a resampled picture's).
bool Near(std::uint32_t p, std::uint32_t colour)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int(p >> shift & 0xFF) - int(colour >> shift & 0xFF)) > 4)
            return false;
    return true;
}

// The screen position of the first run of 16 pixels of about the colour, or (-1, -1).
std::pair<int, int> FindRun(const std::vector<std::uint32_t>& shown, int sw, std::uint32_t colour)
{
    return FindPixelRun(shown, sw, [colour](std::uint32_t p) { return Near(p, colour); });
}

void ProgramInput::WriteScriptGame(const std::string& source, std::uint32_t iconColour, int objects, int grids) const
{
    programtest::WriteScriptGame(folder, source, iconColour, objects, grids);
}

std::pair<int, int> ProgramInput::WaitForRun(std::uint32_t colour, bool shown, std::chrono::seconds within) const
{
    std::pair<int, int> at{-1, -1};
    for (auto until = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(50ms))
        if (at = FindRun(CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh), sw, colour); (at.first >= 0) == shown)
            break;
    return at;
}

void ProgramInput::StartGameOf(std::uint32_t iconColour)
{
    const std::pair<int, int> row = WaitForRun(iconColour, true);
    ASSERT_GE(row.first, 0) << Log();
    MoveOnScreen(row.first + 32, row.second + 20);
    Button(true), Button(false), Button(true), Button(false);
}

// A game whose level holds one object with a script: it asks with gui_show_message_ex (buttons
// 2: Cancel, No, Yes; icon 3) and, when the answer is 3, says so with a second box of one
// button. A double-click on the game's row starts it; the box opens centred with its caption,
// its three buttons where the markup puts them and its icon's frame 3; a pointer click on "Yes"
// closes it, and only the answer 3 opens the second box, whose "OK" closes it for good.
TEST_F(ProgramInput, AGamesMessageBoxIsAnsweredByAClickOnYes)
{
    constexpr std::uint32_t IconColour = 0x30C0E0, IconFrame3 = 0xE0B020; // the warning triangle's body
    WriteScriptGame("(program_if (program_are_equal (gui_show_message_ex \"Question\" \"Shall we go on?\" 2 3) 3) "
                    "(gui_show_message \"Answered\" \"Yes it was.\"))",
                    IconColour);
    StartFocused();
    const auto waitFor = [&](std::uint32_t colour, bool shown) { return WaitForRun(colour, shown); };
    StartGameOf(IconColour);

    // The box: 280 x 140, centred on the screen; the icon 8 pixels inside its content, found by
    // the first run of its body's colour, which lies where the archive's frame 3 has it.
    const builtin::Picture icons = builtin::ArchiveImage("RavenGUI\\img\\dialogicons.png");
    ASSERT_EQ(icons.h, 8 * 48);
    std::vector<std::uint32_t> frame3;
    for (int y = 3 * 48; y < 4 * 48; ++y)
        for (int x = 0; x < 48; ++x)
            frame3.push_back((icons.At(x, y) >> 24) == 0xFF ? icons.At(x, y) & 0xFFFFFF : 0);
    const std::pair<int, int> run = FindRun(frame3, 48, IconFrame3);
    ASSERT_GE(run.first, 0);
    const std::pair<int, int> found = waitFor(IconFrame3, true);
    ASSERT_GE(found.first, 0) << Log();
    const std::pair<int, int> icon{found.first - run.first, found.second - run.second};
    std::this_thread::sleep_for(300ms);
    const std::vector<std::uint32_t> screen = CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh);
    KeepTopLeft(screen, "input-message-box.png");
    const int bx = icon.first - 12, by = icon.second - 32;
    EXPECT_EQ(bx, (sw - 280) / 2);
    EXPECT_EQ(by, (sh - 140) / 2);
    const auto at = [&](int x, int y) { return screen[std::size_t(y) * std::size_t(sw) + std::size_t(x)] & 0xFFFFFF; };
    // Any pixel of the rectangle whose every channel passes: the glyphs of a text.
    const auto any = [&](int l, int t, int r, int b, auto test) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                if (const std::uint32_t p = at(x, y); test(p >> 16 & 0xFF) && test(p >> 8 & 0xFF) && test(p & 0xFF))
                    return true;
        return false;
    };
    EXPECT_TRUE(Near(at(bx + 12 + 14, by + 32 + 38), IconFrame3)) << std::hex << at(bx + 12 + 14, by + 32 + 38);
    EXPECT_TRUE(any(bx + 10, by + 3, bx + 250, by + 21, [](std::uint32_t c) { return c > 0xC8; })) << "no title";
    // Three buttons of 80 x 20, 8 apart, 8 pixels above the bottom frame, btn1 right-most: each
    // with its dark edge and a light label.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        const int right = bx + 276 - 8 - 88 * k, left = right - 80, bottom = by + 136 - 8, top = bottom - 20;
        EXPECT_EQ(at(left, (top + bottom) / 2), 0x151515u) << std::hex << at(left, (top + bottom) / 2);
        EXPECT_NE(at(left - 1, (top + bottom) / 2), 0x151515u);
        EXPECT_TRUE(any(left, top, right, bottom, [](std::uint32_t c) { return c > 0xE0; })) << "no label";
    }

    // "Yes" (btn3, left-most) answers 3: the box closes and the second box, of one button,
    // opens in its place.
    MoveOnScreen(bx + 52, by + 118);
    Button(true), Button(false);
    EXPECT_LT(waitFor(IconFrame3, false).first, 0) << "the box stayed open";
    bool second = false;
    std::vector<std::uint32_t> after;
    for (auto until = std::chrono::steady_clock::now() + 10s; !second && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(50ms)) {
        after = CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh);
        const std::uint32_t p = after[std::size_t(by + 118) * std::size_t(sw) + std::size_t(bx + 188)] & 0xFFFFFF;
        second = p == 0x151515u;
    }
    KeepTopLeft(after, "input-message-box-answered.png");
    EXPECT_TRUE(second) << "no second box";
    const auto afterAt = [&](int x, int y) { return after[std::size_t(y) * std::size_t(sw) + std::size_t(x)] & 0xFFFFFF; };
    EXPECT_NE(afterAt(bx + 12, by + 118), 0x151515u) << "btn3 still shown";
    MoveOnScreen(bx + 228, by + 118);
    Button(true), Button(false);
    std::this_thread::sleep_for(500ms);
    const std::vector<std::uint32_t> closed = CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh);
    EXPECT_NE(closed[std::size_t(by + 118) * std::size_t(sw) + std::size_t(bx + 188)] & 0xFFFFFF, 0x151515u)
        << "the second box stayed open";
    EXPECT_EQ(Stop(), 0) << Log();
}

// The built-in GUI with three games: the main window centred at 512 x 512 in its shape, the frame
// cells and caption drawn from the archive's images, the caption text, the menu strip, one row per
// game with its icon, 66 pixels apart; clicks open File (Exit) and Config (Input, Audio, Video);
// resting on the minimise button shows its tooltip, not at once; the close box ends the program.
TEST_F(ProgramInput, TheBuiltInGuiShowsItsWindowMenusGamesAndTooltip)
{
    namespace lb = levelbuilder;
    const std::uint32_t icons[] = {0xE01070, 0x10D0A0, 0x7040F0};
    const char* const names[] = {"Alpha", "Beta", "Gamma"};
    for (int k = 0; k < 3; ++k) {
        lb::Game game;
        game.hasIcon = true, game.iconColour = 0xFF000000 | icons[k], game.name = names[k];
        const std::vector<U08> bytes = fixtures::GameFile(lb::GameSpec(fixtures::Lucid(U08(70 + k)), game));
        std::ofstream(folder / (std::string(names[k]) + ".qgs"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const builtin::Picture topLeft = builtin::ArchiveImage("RavenGUI\\img\\win_topleft.png");
    const builtin::Picture top = builtin::ArchiveImage("RavenGUI\\img\\win_top.png");
    ASSERT_EQ(topLeft.h, 24);
    ASSERT_EQ(top.h, 24);

    StartFocused();
    const auto screen = [&] { return CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh); };
    std::pair<int, int> rows[3];
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(50ms)) {
        const std::vector<std::uint32_t> shown = screen();
        for (int k = 0; k < 3; ++k)
            rows[k] = FindRun(shown, sw, icons[k]);
        if (rows[0].first >= 0 && rows[1].first >= 0 && rows[2].first >= 0)
            break;
    }
    std::this_thread::sleep_for(300ms);
    std::vector<std::uint32_t> shown = screen();
    KeepTopLeft(shown, "input-built-in-gui.png");
    const auto at = [&](int x, int y) { return shown[std::size_t(y) * std::size_t(sw) + std::size_t(x)] & 0xFFFFFF; };
    const auto win = [&](int x, int y) { return at(OX + x, OY + y); };
    const auto any = [&](int l, int t, int r, int b, auto test) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                if (test(win(x, y)))
                    return true;
        return false;
    };
    // A label: the glyphs' edges give the rectangle more than two colours.
    const auto label = [&](int l, int t, int r, int b) {
        std::set<std::uint32_t> colours;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                colours.insert(win(x, y));
        return colours.size() > 2;
    };
    // The shape: the desktop in the cut corners and around the window, the window inside.
    const std::uint32_t desktop = at(0, 0);
    EXPECT_EQ(at(OX, OY), desktop);
    EXPECT_EQ(at(OX + 511, OY), desktop);
    EXPECT_EQ(at(OX - 1, OY + 256), desktop);
    EXPECT_EQ(at(OX + 512, OY + 256), desktop);
    EXPECT_EQ(at(OX + 256, OY + 512), desktop);
    EXPECT_NE(win(256, 0), desktop);
    EXPECT_NE(win(0, 256), desktop);
    // The top-left cell is its image, blended by its alpha, where the image is not transparent;
    // the caption row beside the title is the top image stretched from its first column.
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < topLeft.w && x < 4; ++x) {
            const std::uint32_t p = topLeft.At(x, y);
            if ((p >> 24) == 0xFF && (p & 0xFFFFFF) != 0xFF00FF && win(x, y) != desktop) {
                EXPECT_TRUE(Near(win(x, y), p & 0xFFFFFF)) << x << ", " << y;
            }
        }
        EXPECT_EQ(win(300, y), top.At(0, y) & 0xFFFFFF) << y;
    }
    // The title in the caption's light text; the menu strip's colour beside its entries, their
    // labels light.
    const auto light = [](std::uint32_t p) { return (p >> 16 & 0xFF) > 0xC8 && (p >> 8 & 0xFF) > 0xC8 && (p & 0xFF) > 0xC8; };
    EXPECT_TRUE(any(24, 2, 220, 22, light)) << "no title";
    EXPECT_EQ(win(300, 34), 0x333333u) << std::hex << win(300, 34);
    EXPECT_TRUE(label(8, 26, 40, 42)) << "no File label";
    EXPECT_TRUE(label(48, 26, 92, 42)) << "no Config label";
    EXPECT_TRUE(label(96, 26, 128, 42)) << "no Test label";
    EXPECT_FALSE(label(140, 26, 240, 42)) << "a fourth label";
    // One row a game, rows of 66 pixels and a one-pixel gap, each with its 64 x 64 icon.
    std::vector<int> tops;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(names[k]);
        ASSERT_GE(rows[k].first, 0);
        EXPECT_EQ(rows[k].first, rows[0].first);
        tops.push_back(rows[k].second);
        EXPECT_TRUE(Near(at(rows[k].first + 63, rows[k].second + 63), icons[k]));
        EXPECT_FALSE(Near(at(rows[k].first + 64, rows[k].second + 30), icons[k]));
        EXPECT_FALSE(Near(at(rows[k].first + 30, rows[k].second + 64), icons[k]));
    }
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(tops[1] - tops[0], 67);
    EXPECT_EQ(tops[2] - tops[1], 67);

    // File: one entry, Exit, with its icon and label; Config: Input, Audio and Video, 20 apart;
    // each menu just high enough for its entries inside its frame's edge.
    Click(22, 33);
    std::this_thread::sleep_for(300ms);
    shown = screen();
    KeepTopLeft(shown, "input-built-in-gui-file.png");
    EXPECT_TRUE(label(26, 48, 80, 64)) << "no Exit";
    EXPECT_EQ(win(100, 44 + 23), 0x151515u) << std::hex << win(100, 44 + 23);
    EXPECT_EQ(win(4, 55), 0x151515u) << std::hex << win(4, 55);
    // With a menu open, resting on the next entry of the strip opens its menu instead.
    Move(70, 33);
    std::this_thread::sleep_for(300ms);
    shown = screen();
    KeepTopLeft(shown, "input-built-in-gui-config.png");
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(label(66, 48 + 20 * k, 120, 64 + 20 * k)) << "no entry " << k;
    EXPECT_EQ(win(100, 44 + 63), 0x151515u) << std::hex << win(100, 44 + 63);
    EXPECT_EQ(win(44, 80), 0x151515u) << std::hex << win(44, 80);
    // Nothing of the closed File menu is left beside the Config menu.
    EXPECT_NE(win(4, 55), 0x151515u) << "the File menu left its pixels";
    // A click on the open strip closes the menus.
    Click(70, 33);
    std::this_thread::sleep_for(300ms);

    // The tooltip of the minimise button: not within 30 ticks (it waits 44), and then on its pale
    // note beside the pointer.
    constexpr std::uint32_t Note = 0xF0E8B8;
    Move(454, 12);
    std::this_thread::sleep_for(420ms);
    EXPECT_LT(FindRun(screen(), sw, Note).first, 0) << "the tooltip showed at once";
    std::pair<int, int> note{-1, -1};
    for (auto until = std::chrono::steady_clock::now() + 10s; note.first < 0 && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(50ms))
        note = FindRun(screen(), sw, Note);
    shown = screen();
    KeepTopLeft(shown, "input-built-in-gui-tooltip.png");
    ASSERT_GE(note.first, 0) << "no tooltip";
    EXPECT_GE(note.first, OX + 454 + 16 - 4);
    EXPECT_GE(note.second, OY + 12 + 16 - 4);
    // Its text, dark on the note.
    bool text = false;
    for (int y = note.second + 2; y < note.second + 16 && !text; ++y)
        for (int x = note.first + 2; x < note.first + 40 && !text; ++x)
            text = (at(x, y) >> 16 & 0xFF) < 0x40;
    EXPECT_TRUE(text) << "no text on the tooltip";

    // The close box ends the program in order.
    Click(496, 12);
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << Log();
    EXPECT_EQ(WEXITSTATUS(status), 0) << Log();
    EXPECT_TRUE(Log().ends_with("EXITING\nEXIT SUCCESSFUL\n")) << Log();
}

// The dock area again, its content a tree that the program fills with its games list (the tree is
// "main.list": the area has no name) beside its scroll bar: rows of 20 pixels and a one-pixel gap.
const char* const AreaListMarkup =
    "<qtml>\n<lang=English>\n<write=app.title text=\"T\"/>\n</lang>\n<theme=Carbon>\n"
    "<color=tool.green bg=0xFF00AA00 fg=0xFF00FF00/>\n<color=tool.blue bg=0xFF0000AA fg=0xFF0000FF/>\n"
    "<color=fill.green bg=0xFF207020/>\n<color=fill.blue bg=0xFF202070/>\n<color=fill.view bg=0xFF606060/>\n"
    "<color=row bg=0xFF405060,0xFF405060,0xFF506070,0xFF506070,0xFF8090A0,0xFF8090A0,0xFF90A0B0,0xFF90A0B0/>\n"
    "<color=bar.bg bg=0xFF404848/>\n<color=bar.fg bg=0xFFC0B0A0/>\n"
    "</theme>\n<win=$main dw=512 dh=512>\n<area x=0 y=0 w=512 h=512>\n"
    "<tool=left color=tool.green>\n<rectfill l=0 r=0 t=0 b=0 color=fill.green/>\n</tool>\n"
    "<tool=top color=tool.blue>\n<rectfill l=0 r=0 t=0 b=0 color=fill.blue/>\n</tool>\n"
    "<rectfill=view l=0 r=0 t=0 b=0 color=fill.view/>\n"
    "<tree=list l=0 r=-16 t=0 b=0 bgcolor=fill.view indent=0>\n<item=$game l=0 r=0 y=0 h=20>\n"
    "<rectfill l=0 r=0 t=0 b=0 color=row/>\n</item>\n</tree>\n"
    "<div=scroll l=0 t=0 r=0 b=0>\n<bar=ys mode=y bg=bar.bg fg=bar.fg r=0 w=16 t=0 b=0/>\n</div>\n"
    "</area>\n</win>\n</qtml>\n";

// The bands of DockedReference(100, 60) around the list from 103 to 493: its rows from `top` to
// `bottom` and its bar not compared, a black marker line across the rows at `marker` if given.
std::vector<std::int64_t> ListReference(int top, int bottom, int marker)
{
    constexpr int L = 103, R = 493;
    std::vector<std::int64_t> reference = DockedReference(100, 60);
    const auto fill = [&](int x1, int y1, int x2, int y2, std::int64_t rgb) {
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                reference[std::size_t(y) * showcase::Width + std::size_t(x)] = rgb;
    };
    fill(L, top, R, bottom, -1);
    fill(R, 63, R + 16, 509, -1);
    if (marker >= 0)
        fill(L, marker, R, marker + 1, 0x000000);
    return reference;
}

// Both tools docked by drags, the list beside them showing the games. A row selected and copied
// (Ctrl+C): while the copy waits for its place, the insertion marker follows the pointer and shows
// as a black line along the boundary of the rows under it. The window shows the bands and the
// marker as the test composes them; started again, the program docks the tools from its settings.
TEST_F(ProgramInput, TheListInTheAreaShowsItsInsertionMarker)
{
    WriteGames(3);
    fs::create_directories(folder / "RavenGUI");
    std::ofstream(folder / "RavenGUI/rgui2.qtml") << AreaListMarkup;
    StartFocused();
    Drag(1, 128, 101, 128);
    Drag(300, 1, 300, 61);

    // The tree fills the content from (103, 63) but for its bar; its rows, 21 pixels apart, begin
    // a pixel below its top.
    constexpr int T = 64, Pitch = 21;
    Click(200, T + 10);
    Key(XK_Control_L, true);
    Key(XK_c, true);
    Key(XK_c, false);
    Key(XK_Control_L, false);
    // In the lower half of the second row: the marker goes below it.
    Move(200, T + Pitch + 15);
    std::this_thread::sleep_for(300ms);

    // The rows (the first selected, the second under the pointer) and the bar are not compared;
    // the content below them and the marker are.
    const std::vector<std::int64_t> reference = ListReference(T, T + 3 * Pitch, T + Pitch + 20);
    const std::vector<std::int64_t> docked = ListReference(T, T + 3 * Pitch, -1);
    CompareWindow(reference, "input-list-marker.png");
    KeepReference(reference, "input-list-marker-reference.png");
    ASSERT_EQ(Stop(), 0) << Log();

    fs::remove(folder / "QUILM.log");
    StartFocused();
    CompareWindow(docked, "input-list-marker-restarted.png");
    EXPECT_EQ(Stop(), 0) << Log();
}

// The list of the test above, its bottom 9 pixels up and 24 games long, so that its 21st row
// shows only its upper 16 pixels. A press there, held while the pointer goes past the list's
// edge onto the row's hidden part, drags the row: the list scrolls to its end, and the pointer,
// back inside the row's first place but clear of where the row went, puts the black marker
// above the last row. The window shows it as the test composes it; the release away from that
// place drops nothing.
TEST_F(ProgramInput, TheListShowsItsInsertionMarkerDuringADrag)
{
    constexpr int Games = 24;
    WriteGames(Games);
    std::string markup = AreaListMarkup;
    const std::string full = "t=0 b=0 bgcolor";
    markup.replace(markup.find(full), full.size(), "t=0 b=-9 bgcolor");
    fs::create_directories(folder / "RavenGUI");
    std::ofstream(folder / "RavenGUI/rgui2.qtml") << markup;
    StartFocused();
    Drag(1, 128, 101, 128);
    Drag(300, 1, 300, 61);

    // The tree spans 63 to 500; row k begins at T + k * Pitch before any scroll, so the 21st
    // (k = 20) lies from 484 to 504, 16 pixels of it shown. At the end of the scroll (24 rows
    // of 21 pixels over 437: 67 pixels) the last row lies from 480 to 500.
    constexpr int L = 103, T = 64, R = 493, Pitch = 21, Bottom = 500;
    constexpr int Cut = T + 20 * Pitch;
    static_assert(Cut < Bottom && Bottom < Cut + 20);
    Click(200, T + 10); // the first row selected
    // The next press more than the double-press time (30 ticks) later: one, not a double press.
    Frames(40);
    Move(200, Cut + 6);
    Button(true);
    Move(200, Cut + 12); // held inside the row's shown part: no drag, no marker
    Frames(10);
    {
        const std::vector<std::uint32_t> held = Window();
        ASSERT_EQ(held.size(), std::size_t(showcase::Width) * showcase::Height);
        int black = 0;
        for (int y = T - 1; y < Bottom; ++y)
            for (int x = L; x < R; ++x)
                black += held[std::size_t(y) * showcase::Width + std::size_t(x)] == 0;
        EXPECT_EQ(black, 0);
    }
    Move(200, Bottom + 3); // past the edge, on the row's hidden part: the tree scrolls to its end
    Settled(L, T - 1, R, Bottom);
    // In the upper half of the last row, inside the press's place: the marker goes above it.
    constexpr int LastTop = T + (Games - 1) * Pitch - (Games * Pitch - (Bottom - (T - 1)));
    static_assert(LastTop == 480);
    Move(200, LastTop + 6);
    std::this_thread::sleep_for(300ms);

    // The rows (scrolled, so from the tree's top) and the bar are not compared; the marker is.
    const std::vector<std::int64_t> reference = ListReference(T - 1, Bottom, LastTop - 1);
    CompareWindow(reference, "input-list-drag-marker.png");
    KeepReference(reference, "input-list-drag-marker-reference.png");
    Move(250, 200); // outside the press's place: no longer a drag
    Button(false);
    EXPECT_EQ(Stop(), 0) << Log();
}
// Config → Input in the real program: the window opens; clicks pick P2, its keyboard box (a
// yellow prompt) and its "A" box; XTest keys link the XTEST keyboard (its name in green) and assign
// the key (its name in light blue); OK; the device map the program saves at exit holds both.
TEST_F(ProgramInput, TheInputConfigurationLinksAKeyboardAndAssignsAKey)
{
    StartFocused();
    std::this_thread::sleep_for(500ms);
    // The window, 555 x 444, centred on the screen; its client area below the caption and inside
    // the frame.
    const int WX = (sw - 555) / 2 + 4, WY = (sh - 444) / 2 + 24;
    // Keeps the whole window.
    const auto keep = [&](const std::vector<std::uint32_t>& screen, const char* name) {
        std::vector<std::uint32_t> part;
        for (int y = WY - 24; y < WY - 24 + 444; ++y)
            for (int x = WX - 4; x < WX - 4 + 555; ++x)
                part.push_back(screen[std::size_t(y) * std::size_t(sw) + std::size_t(x)]);
        Keep(part, 555, 444, name);
    };
    const auto clickIn = [&](int x, int y) {
        MoveOnScreen(WX + x, WY + y);
        Button(true);
        Button(false);
    };
    // Pixels near the colour in a client rectangle (the texts' glyphs are drawn in it, their
    // edges blended).
    const auto count = [&](const std::vector<std::uint32_t>& screen, int l, int t, int r, int b, std::uint32_t rgb) {
        int n = 0;
        for (int y = WY + t; y < WY + b; ++y)
            for (int x = WX + l; x < WX + r; ++x)
                n += Near(screen[std::size_t(y) * std::size_t(sw) + std::size_t(x)] & 0xFFFFFF, rgb);
        return n;
    };
    const auto screen = [&] { return CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh); };
    // Waits until the rectangle shows the colour, keeping the last look.
    const auto waitFor = [&](int l, int t, int r, int b, std::uint32_t rgb, std::vector<std::uint32_t>& shown) {
        for (int look = 0; look < 40; ++look, std::this_thread::sleep_for(50ms))
            if (count(shown = screen(), l, t, r, b, rgb) > 4)
                return true;
        return false;
    };
    constexpr std::uint32_t Yellow = 0xFFD800, Green = 0x009E4E, LightBlue = 0x00B5FE;
    // The keyboard box of a player page and its "A" box (button 6), in client coordinates.
    constexpr int KbL = 88, KbT = 47, KbR = 539, KbB = 64, AL = 58, AT = 184, AR = 266, AB = 199;

    Click(70, 33);  // Config
    Click(90, 56);  // Input
    std::vector<std::uint32_t> shown;
    // It opens on the Global page, the system keys' texts in their colours.
    EXPECT_TRUE(waitFor(130, 48, 400, 224, LightBlue, shown)) << "no Global page";
    keep(shown, "input-config-global.png");
    clickIn(4 + 59 * 2 + 29, 14); // the tab "P2"
    std::this_thread::sleep_for(200ms);
    clickIn(300, 55);             // the keyboard box
    EXPECT_TRUE(waitFor(KbL, KbT, KbR, KbB, Yellow, shown)) << "no prompt";
    keep(shown, "input-config-capture.png");
    Key(XK_a, true);
    Key(XK_a, false);
    EXPECT_TRUE(waitFor(KbL, KbT, KbR, KbB, Green, shown)) << "no device name";
    clickIn(160, 191);            // the "A" box
    std::this_thread::sleep_for(200ms);
    Key(XK_a, true);
    Key(XK_a, false);
    EXPECT_TRUE(waitFor(AL, AT, AR, AB, LightBlue, shown)) << "no key name";
    keep(shown, "input-config-linked.png");
    EXPECT_GT(count(shown, KbL, KbT, KbR, KbB, Green), 4);
    EXPECT_EQ(count(shown, AL, AT, AR, AB, Yellow), 0);
    clickIn(327, 400);            // OK
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Stop(), 0) << Log();

    // The saved map, read back by the input manager of this process over a scripted source.
    const std::string map = (folder / "QUILM.xdq").string();
    ASSERT_TRUE(fs::exists(map));
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    PlatRawInput::ScriptedSource source;
    PlatRawInput::SetSource(&source);
    ASSERT_EQ(CInput::Init(1), 0);
    CFileIO image;
    {
        CanThrowScope scope;
        (void)image.Load(map);
        (void)CInput::LoadDeviceMap_(image, true);
    }
    EXPECT_EQ(CInput::KeyName(CInput::ButtonKey(6, 2)), "A Key");
    EXPECT_NE(CInput::LinkedDeviceName(2, 1), "NULL");
    EXPECT_NE(CInput::LinkedDeviceName(2, 1).find("XTEST"), std::string::npos) << CInput::LinkedDeviceName(2, 1);
    CInput::Exit();
    fs::remove(CInput::DeviceMapFileName());
    PlatRawInput::SetSource(nullptr);
    unsetenv("XDG_CONFIG_HOME");
}

// A game asks for a colour: the picker opens centred with the request's opaque red in its swatch;
// the hexadecimal box typed over with ff3366cc and Enter makes it the colour, which the swatch
// shows over both kinds of checkerboard cell and every strip follows in its first and last
// columns; OK hands it to the script, which says so with a message box only for 0xFF3366CC.
TEST_F(ProgramInput, AGamesColourPickerTakesATypedColourAndOkHandsItOver)
{
    constexpr std::uint32_t IconColour = 0xC03090, InfoIcon = 0x3D72B8; // the information icon's disc
    WriteScriptGame("(program_if (program_are_equal (gui_show_color_picker \"Colour\") 4281558732) "
                    "(gui_show_message \"Colour\" \"Got it.\"))",
                    IconColour);
    StartFocused();
    StartGameOf(IconColour);
    const std::pair<int, int> swatch = WaitForRun(0xFF0000, true);
    ASSERT_GE(swatch.first, 0) << Log();
    // The window, 333 x 188 centred, holds the swatch 8 pixels inside its content.
    const int wx = swatch.first - 12, wy = swatch.second - 32;
    EXPECT_EQ(wx, (sw - 333) / 2);
    EXPECT_EQ(wy, (sh - 188) / 2);

    MoveOnScreen(wx + 80, wy + 166);
    Button(true), Button(false);
    Key(XK_Control_L, true), Key(XK_a, true), Key(XK_a, false), Key(XK_Control_L, false);
    for (unsigned long key : {XK_f, XK_f, XK_3, XK_3, XK_6, XK_6, XK_c, XK_c})
        Key(key, true), Key(key, false);
    Key(XK_Return, true), Key(XK_Return, false);
    ASSERT_GE(WaitForRun(0x3366CC, true).first, 0) << "the swatch did not follow";
    std::this_thread::sleep_for(300ms);
    const std::vector<std::uint32_t> screen = CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh);
    KeepRect(screen, wx, wy, 333, 188, "input-colour-picker.png");
    const auto at = [&](int x, int y) { return screen[std::size_t(wy + y) * std::size_t(sw) + std::size_t(wx + x)] & 0xFFFFFF; };
    // Opaque: a dark and a light cell of the checkerboard alike, the colour laid over them by the
    // renderer's alpha blend (which may round a channel down by one).
    const auto near = [](std::uint32_t p, std::uint32_t q) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)) > 1)
                return false;
        return true;
    };
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{9, 1}, std::pair{136, 80}, std::pair{128, 80}})
        EXPECT_TRUE(near(at(12 + x, 32 + y), 0x3366CC)) << x << ", " << y << ": " << std::hex << at(12 + x, 32 + y);
    // The strips: R, G, B, H, S, V at 153 columns from x 169, alpha 310 columns from x 12, whose
    // last columns stand under the thumb at 255 (column 300 shown instead). Hue 220, saturation
    // 0.75 and value 0.8 are exact in single precision. The rows below 3 can stand under the
    // game's frame counter.
    struct Strip
    {
        int x, y, last;
        std::uint32_t first, lastColour;
    };
    const Strip strips[] = {
        {169, 32, 152, 0x0066CC, 0xFF66CC},
        {169, 48, 152, 0x3300CC, 0x33FFCC},
        {169, 64, 152, 0x336600, 0x3366FF},
        {169, 88, 152, HsvToColorWord(0, 0.75f, 0.8f), HsvToColorWord(359, 0.75f, 0.8f)},
        {169, 104, 152, 0xCCCCCC, HsvToColorWord(220, 1, 0.8f)},
        {169, 120, 152, 0x000000, HsvToColorWord(220, 0.75f, 1)},
        {12, 136, 300, 0x000000, 0x010101u * (255 * 300 / 310)},
    };
    for (const Strip& strip : strips) {
        SCOPED_TRACE(strip.y);
        for (int y : {0, 3}) {
            EXPECT_EQ(at(strip.x, strip.y + y), strip.first) << std::hex << at(strip.x, strip.y + y);
            EXPECT_EQ(at(strip.x + strip.last, strip.y + y), strip.lastColour)
                << std::hex << at(strip.x + strip.last, strip.y + y);
        }
    }

    MoveOnScreen(wx + 281, wy + 166);
    Button(true), Button(false);
    EXPECT_GE(WaitForRun(InfoIcon, true).first, 0) << "the script did not get 0xFF3366CC";
    EXPECT_LT(WaitForRun(0x3366CC, false).first, 0) << "the picker stayed open";
    EXPECT_EQ(Stop(), 0) << Log();
}

// Config, Audio: the dialog opens centred with its bars at full volume; a drag takes the music
// bar's thumb to the bottom, Apply sets the music volume to silence, and the settings file the
// program writes at exit keeps it.
TEST_F(ProgramInput, TheAudioDialogAppliesADraggedMusicBar)
{
    std::ofstream(folder / "QUILM.ini") << "[Audio]\nDevice=null\n";
    StartFocused();
    std::this_thread::sleep_for(500ms);
    Click(70, 33);
    std::this_thread::sleep_for(300ms);
    Click(90, 76);
    // The music bar's thumb, 24 x 10, at the top of its 256-pixel track; its ink line 4 rows down.
    // Apply is the right-most of the three buttons 8 pixels above the bottom frame.
    const int wx = (sw - 262) / 2, wy = (sh - 360) / 2;
    constexpr int ApplyX = 262 - 4 - 8 - 36, ButtonY = 360 - 4 - 8 - 10;
    const auto shows = [&](int x, int y, auto test) {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(50ms)) {
            const std::vector<std::uint32_t> s = CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh);
            if (test(s[std::size_t(wy + y) * std::size_t(sw) + std::size_t(wx + x)] & 0xFFFFFF))
                return true;
        }
        return false;
    };
    const auto ink = [](std::uint32_t p) { return p == 0xE0E0E0 || p == 0xFFFFFF || p == 0xC8C8C8; };
    ASSERT_TRUE(shows(131, 56 + 4, ink)) << "no music bar at full volume";
    MoveOnScreen(wx + 131, wy + 60);
    Button(true);
    for (int k = 1; k <= 8; ++k)
        MoveOnScreen(wx + 131, wy + 60 + 35 * k);
    Button(false);
    EXPECT_TRUE(shows(131, 312 - 10 + 4, ink)) << "the thumb is not at the bottom";
    std::this_thread::sleep_for(300ms);
    KeepRect(CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh), wx, wy, 262, 360, "input-audio-dialog.png");
    MoveOnScreen(wx + ApplyX, wy + ButtonY);
    Button(true), Button(false);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Stop(), 0) << Log();
    const std::string settings = Settings();
    EXPECT_TRUE(std::regex_search(settings, std::regex("VolumeMusic *= *00000000\\r?\\n"))) << settings;
    EXPECT_TRUE(std::regex_search(settings, std::regex("VolumeSfx *= *10000000\\r?\\n"))) << settings;
}

// The resident size of the process in bytes, 0 when unknown.
std::uint64_t ResidentBytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// Games that ask too much: surfaces without end, a script that never waits, a level of so many
// such scripts that their steps would take a tick for seconds, payload copies without end, and
// loops of steps that each take long (a save, a save to a slot, a settings file written, a level
// reset, a large constant). Each meets its budget (its log line), the program goes on drawing
// frames (its frame counter never stands still for 2 s, from the start of the game on), the close
// box brings the games list back within a second, and a SIGTERM while the game runs again ends the
// main loop within a second and the program in order.
TEST_F(ProgramInput, GamesThatAskTooMuchHoldNeitherTheFramesNorTheClose)
{
    constexpr std::uint32_t Icon = 0xC03070;
    const char* const endless = "(program_while (program_constant_value 1) (program_constant_value 0))";
    std::vector<DemandingGame> rows = {
        {"surfaces without end", "(program_while (program_constant_value 1) (surface_create 4096 4096))", 1,
         {"surface_create(4096, 4096): refused: the surfaces alive would take more than the 1024 MiB of their budget "
          "([Limits] SurfaceMemoryMiB)."}},
        {"a tick of 500 endless loops", endless, 500, {OutOfTime}},
    };
    for (DemandingGame& game : LoopsWithoutEnd())
        rows.push_back(std::move(game));
    // Copies standing on one point: the level grows to some hundred thousand objects, and the
    // close tears them all down.
    rows.push_back({"payload copies without end", "(program_repeat 100000000 (object_create_payload (object_get_id)))",
                    1,
                    {"object_create_payload: refused: the game's memory would pass the 1024 MiB of its budget "
                     "([Limits] GameMemoryMiB)."},
                    true});
    for (const DemandingGame& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(folder / "QUILM.log");
        programtest::WriteScriptGame(folder, row.source, Icon, row.objects, 0, row.payload, {}, row.payload);
        StartFocused();
        StartGameOf(Icon);
        // The frame counter at the left of the window's bottom strip never stands still for 2 s,
        // from the start of the game on: while the game meets its budget and for 6 s after.
        const auto counter = [&] {
            return CaptureWindow(DefaultRootWindow(display), OX + 2, OY + showcase::Height - 16, 96, 14);
        };
        std::vector<std::uint32_t> counted = counter();
        auto changed = std::chrono::steady_clock::now();
        std::chrono::duration<double> stillest{0};
        const auto look = [&] {
            const auto now = std::chrono::steady_clock::now();
            if (std::vector<std::uint32_t> shown = counter(); shown != counted) {
                counted = std::move(shown);
                changed = now;
            }
            stillest = std::max(stillest, std::chrono::duration<double>(now - changed));
        };
        std::string line;
        for (auto until = changed + 60s * SanitizerSlowdown; line.empty() && std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(50ms)) {
            look();
            const std::string log = Log();
            for (const std::string& wanted : row.lines)
                if (log.find(wanted + "\n") != std::string::npos)
                    line = wanted;
        }
        ASSERT_FALSE(line.empty()) << Log();
        RecordProperty(std::string("budget met, ") + row.name, line);
        EXPECT_LT(ResidentBytes(pid), std::uint64_t(2) << 30);
        for (auto until = std::chrono::steady_clock::now() + 6s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(50ms))
            look();
        RecordProperty(std::string("longest still, ") + row.name, std::to_string(stillest.count()));
        EXPECT_LT(stillest, 2s) << "the frame counter stood still for " << stillest.count() << " s";
        // The close box stops the game: the list comes back within a second of the click, which
        // the release completes (a press alone is no close, and ends no script pass). The wait
        // after the press (two frames) is the fixture's: only the copies' frames, of a quarter
        // million objects, are long enough to matter, so the other rows count from the press.
        MoveOnScreen(640, 56);
        const auto pressed = std::chrono::steady_clock::now();
        Button(true);
        const auto released = std::chrono::steady_clock::now();
        Button(false);
        ASSERT_GE(WaitForRun(Icon, true).first, 0) << Log();
        const auto shown = std::chrono::steady_clock::now();
        const std::chrono::duration<double> back = shown - (row.payload ? released : pressed);
        RecordProperty(std::string("list back, ") + row.name, std::to_string(back.count()));
        EXPECT_LT(back, 1s) << "the list came back after " << back.count() << " s";

        StartGameOf(Icon);
        ASSERT_LT(WaitForRun(Icon, false).first, 0) << Log();
        const auto sent = std::chrono::steady_clock::now();
        const std::chrono::duration<double> acted = SignalAndTimeTheLoopEnd(SIGTERM);
        const int status = Wait();
        const std::chrono::duration<double> ended = std::chrono::steady_clock::now() - sent;
        ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << Log();
        EXPECT_EQ(WEXITSTATUS(status), 0) << Log();
        EXPECT_LT(acted, 1s) << acted.count() << " s";
        EXPECT_LT(ended, 10s) << ended.count() << " s";
        const std::string log = Log();
        EXPECT_TRUE(log.ends_with("CMain::Exit() COMPLETED\nEXITING\nEXIT SUCCESSFUL\n")) << log;
        // One line for the budget a game, however often and by however many objects it was met
        // (the game ran twice); the surfaces' until a creation succeeds again.
        std::size_t lines = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++lines;
        EXPECT_LE(lines, std::size_t(2)) << log;
    }
    // The budgets are settings, written back with their defaults.
    const std::string settings = Settings();
    EXPECT_TRUE(std::regex_search(settings, std::regex("\\[Limits\\]\\r?\\nSurfaceMemoryMiB *= *1024\\r?\\n"
                                                       "ScriptTickMilliseconds *= *1000\\r?\\n"))) << settings;
}

// A quick click on the close box while the game's ticks are long (500 scripts that never wait):
// its press and release come in within one tick, which takes the click. The game stops once: the
// program goes on with the games list (a second quit, with no game, would close it), and the game
// starts again.
TEST_F(ProgramInput, AQuickCloseClickDuringLongTicksStopsTheGameOnly)
{
    constexpr std::uint32_t Icon = 0x30A0C0;
    WriteScriptGame("(program_while (program_constant_value 1) (program_constant_value 0))", Icon, 500);
    StartFocused();
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        StartGameOf(Icon);
        ASSERT_LT(WaitForRun(Icon, false).first, 0) << Log();
        XTestFakeMotionEvent(display, DefaultScreen(display), 640, 56, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        ASSERT_GE(WaitForRun(Icon, true).first, 0) << Log();
        Frames(4);
        ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the program ended\n" << Log();
        EXPECT_GE(WaitForRun(Icon, true).first, 0) << "the list went\n" << Log();
    }
    EXPECT_EQ(Stop(), 0) << Log();
}

// A game that sets its screen to 16384 x 240 and goes full screen: the program shows its sky at a
// fifth, 48 rows high, cropped to the screen, from the picture's first column to the screen's right
// edge, far beyond the 819 columns that game column 4096 makes.
TEST_F(ProgramInput, AGameWiderThan4096PixelsIsShownBeyondIt)
{
    constexpr std::uint32_t Icon = 0x60C030, Sky = 0x2040C0;
    WriteScriptGame("(program_sequential (video_set_game_resolution 16384 240) (video_set_mode 1))", Icon);
    StartFocused();
    StartGameOf(Icon);
    // The sky's run on the screen, once the picture fills the screen's width; the reduction's
    // rounded weights take a few steps off its colour.
    const auto sky = [](std::uint32_t p) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(p >> shift & 0xFF) - int(Sky >> shift & 0xFF)) > 24)
                return false;
        return true;
    };
    std::vector<std::uint32_t> shown;
    std::pair<int, int> at{-1, -1};
    int first = -1, end = -1;
    for (auto until = std::chrono::steady_clock::now() + 20s;
         end - first < sw - 8 && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms)) {
        at = FindPixelRun(shown = Shown(), sw, sky);
        if (at.first < 0)
            continue;
        const auto row = shown.begin() + std::ptrdiff_t(at.second + 8) * sw;
        first = int(std::find_if(row, row + sw, sky) - row);
        end = int(std::find_if_not(row + first, row + sw, sky) - row);
    }
    Keep(shown, sw, sh, "wide-game-full-screen.png");
    ASSERT_GE(at.first, 0) << "no sky on the screen\n" << Log();
    EXPECT_LE(first, 4) << "the picture starts at column " << first;
    EXPECT_GE(end, sw - 4) << "the sky ends at column " << end << " of " << sw << "\n" << Log();
    // Its rows: a fifth of 240.
    int rows = 0;
    while (at.second + rows < sh && sky(shown[std::size_t(at.second + rows) * std::size_t(sw) + std::size_t(sw - 8)]))
        ++rows;
    EXPECT_NEAR(rows, 48, 1);
    EXPECT_EQ(Stop(), 0) << Log();
}

// A game that toggles the video mode at every tick, windowed and full screen in turn, and moves
// its figure 4 pixels a run. Each mode set blanks the page for a while and starts the frame
// counter again, so the screen, looked at as often as it can be read, shows the frames: it never
// stands still for 2 s. The main window, which fills the screen from the first full screen on, is
// drawn again on the new pages (its caption shows). A SIGTERM ends the main loop within a second
// and the program in order.
TEST_F(ProgramInput, AVideoModeToggledAtEveryTickHoldsNeitherTheFramesNorTheSignal)
{
    constexpr std::uint32_t Icon = 0x3070C0;
    programtest::WriteScriptGame(
        folder,
        "(program_repeat 0 (program_sequential"
        " (program_set_variable_flo 1 (program_modulus_flo (program_add_flo (program_get_variable_flo 1) 4.0) 200.0))"
        " (object_set_position (object_get_id) (program_get_variable_flo 1) 40.0)"
        " (video_set_mode 1) (program_wait 2) (video_set_mode 0)))",
        Icon, 1, 0, true);
    StartFocused();
    StartGameOf(Icon);
    ASSERT_LT(WaitForRun(Icon, false).first, 0) << Log();
    std::vector<std::uint32_t> shown = Shown();
    auto changed = std::chrono::steady_clock::now();
    std::chrono::duration<double> stillest{0};
    // The caption's middle, right of the title.
    const auto captionShows = [&](const std::vector<std::uint32_t>& screen) {
        for (int x = sw / 2; x < sw / 2 + 100; ++x)
            if ((screen[std::size_t(8) * std::size_t(sw) + std::size_t(x)] & 0xFFFFFF) == 0)
                return false;
        return true;
    };
    bool captioned = false;
    for (auto until = changed + 8s; std::chrono::steady_clock::now() < until;) {
        const auto now = std::chrono::steady_clock::now();
        if (std::vector<std::uint32_t> next = Shown(); next != shown) {
            shown = std::move(next);
            changed = now;
            if (!captioned && captionShows(shown)) {
                captioned = true;
                Keep(shown, sw, sh, "held-video-toggle.png");
            }
        }
        stillest = std::max(stillest, std::chrono::duration<double>(now - changed));
    }
    RecordProperty("longest still", std::to_string(stillest.count()));
    EXPECT_LT(stillest, 2s) << "the screen stood still for " << stillest.count() << " s\n" << Log();
    EXPECT_TRUE(captioned) << "the main window was not drawn on the new pages";

    const std::chrono::duration<double> acted = SignalAndTimeTheLoopEnd(SIGTERM);
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << Log();
    EXPECT_EQ(WEXITSTATUS(status), 0) << Log();
    EXPECT_LT(acted, 1s) << acted.count() << " s";
    EXPECT_TRUE(Log().ends_with("CMain::Exit() COMPLETED\nEXITING\nEXIT SUCCESSFUL\n")) << Log();
}

// Games that hold the program without taking memory: a level of 100,000 layers, one at the bound
// of its planes, the video mode set at every tick, and a loop of failing calls. The frame counter never stands still for 2 s
// from the start of the game on, the close box brings the list back, a SIGTERM ends the main
// loop within a second, and the log stays under its limit with each failure written once and
// counted.
TEST_F(ProgramInput, GamesThatHoldNeitherTheFramesNorTheLog)
{
    constexpr std::uint32_t Icon = 0x30C070;
    struct Row
    {
        const char* name;
        const char* source;
        int objects, grids;
        const char* repeated; // a failure that must be counted in the log, or null
        const char* keep;     // the screenshot's name
    };
    const std::vector<Row> rows = {
        {"as many planes as a level may hold", "(program_constant_value 0)", 1, int(MaxLevelPlanes) - 1, nullptr,
         "held-planes-at-bound.png"},
        {"100,000 layers", "(program_constant_value 0)", 1, 100000, nullptr, "held-layers.png"},
        {"the video mode at every tick",
         "(program_repeat (program_constant_value 0) (video_set_mode (program_constant_value 0)))", 1, 0, nullptr,
         "held-video-mode.png"},
        {"a loop of failing calls",
         "(program_while (program_constant_value 1) (program_sequential (audio_music_play 0x4D 0x0)"
         " (resources_load_engine_id L:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB 0x3)))",
         1, 0, " (repeated ", "held-log.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(folder / "QUILM.log");
        // The error log writes its texts and their counts only while its log switch is on.
        if (row.repeated)
            std::ofstream(folder / "QUILM.ini") << "[Log]\nQuilmErrors=1\n";
        WriteScriptGame(row.source, Icon, row.objects, row.grids);
        StartFocused();
        const auto counter = [&] {
            return CaptureWindow(DefaultRootWindow(display), OX + 2, OY + showcase::Height - 16, 96, 14);
        };
        StartGameOf(Icon);
        // The longest time the counter stood still over the first 8 s of the game.
        std::vector<std::uint32_t> counted = counter();
        auto changed = std::chrono::steady_clock::now();
        std::chrono::duration<double> longest{0};
        for (auto until = changed + 8s; std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms)) {
            const std::vector<std::uint32_t> now = counter();
            const auto at = std::chrono::steady_clock::now();
            if (now != counted) {
                counted = now;
                changed = at;
            }
            longest = std::max<std::chrono::duration<double>>(longest, at - changed);
        }
        RecordProperty(std::string("longest still, ") + row.name, std::to_string(longest.count()));
        KeepTopLeft(Shown(), row.keep);
        EXPECT_LT(longest, 2s) << longest.count() << " s\n" << Log();
        // The close box stops the game: the list comes back. A game that sets the video mode at
        // every tick has its screen torn down and made anew each time, and a click in between can
        // be lost: as a person would, the test clicks again.
        int clicks = 0;
        std::pair<int, int> listed{-1, -1};
        while (listed.first < 0 && clicks < 4) {
            MoveOnScreen(640, 56);
            Button(true), Button(false);
            ++clicks;
            listed = WaitForRun(Icon, true, 5s);
        }
        RecordProperty(std::string("close clicks, ") + row.name, std::to_string(clicks));
        ASSERT_GE(listed.first, 0) << Log();
        if (std::string(row.name) != "the video mode at every tick") {
            EXPECT_EQ(clicks, 1) << "a close click was lost";
        }

        StartGameOf(Icon);
        ASSERT_LT(WaitForRun(Icon, false).first, 0) << Log();
        const std::chrono::duration<double> acted = SignalAndTimeTheLoopEnd(SIGTERM);
        const int status = Wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_LT(acted, 1s) << acted.count() << " s";
        const std::string log = Log();
        EXPECT_LT(log.size(), LogSizeLimit);
        EXPECT_TRUE(log.ends_with("CMain::Exit() COMPLETED\nEXITING\nEXIT SUCCESSFUL\n")) << log.substr(log.size() - std::min<std::size_t>(log.size(), 2000));
        if (row.repeated) {
            EXPECT_NE(log.find(row.repeated), std::string::npos) << log.substr(0, 4000);
        }
    }
}
} // namespace
