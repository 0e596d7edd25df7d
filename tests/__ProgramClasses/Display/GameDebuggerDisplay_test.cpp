// The debugger in the program's own main loop on the X server, with a generated game, worked
// through XTest as a user does: "Run Game w/Debugger" in the main window's Test menu opens the
// window "gamedebug"; its tool buttons pause the level, turn frame-by-frame on and advance it by
// exactly one step; View > Level Origin sets bit 0 of bit register 8 and the level draws its
// origin cross; File > Restart Game writes the watch file and the window is open again in every
// frame; Stop ends the game and closes it. Skipped without a display.
#include "../GuiDialogHandlers/FrameScript.h"
#include "Fwk/FilePaths.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Pacetrue.h"
#include "Platform/PlatWindow.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/UList.h"
#include "ContainerWriter/LevelBuilder.h"
#include "__ProgramClasses/HGameDebugger.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "_InstanceClasses/CLevel.h"
#include "___Game/CGameEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace
{
namespace fs = std::filesystem;
namespace lb = levelbuilder;

// The level's debug markers.
constexpr U32 MarkerColour = 0x0094FF;

using DialogShot::Rect;
using DialogShot::RectOf;

struct DebugRun
{
    S32 dragX = 0, dragY = 0;
    std::string games;
    LUCID level{};
    U64 pausedAt = 0, heldAt = 0, advanced = 0, pausedLater = 0, heldLater = 0;
    BIT sawFrameMode = false, originBit = false, crossBefore = true, crossAfter = false, magenta = true;
    BIT restarted = false, closedDuringRestart = false, watchFileWritten = false, stopped = false, done = false;
    // Levels entered before the restart: the restart enters one more.
    U64 enteredBefore = 0;
    S32 captionBefore = 0;
    DialogShot::Shot shot;
    std::string stuck;
};
DebugRun Current;

// The current level's watch file as the file system spells it.
std::string WatchFile()
{
    std::string path = HGameDebugger::LevelWatchFile();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

U64 Steps() { return CGameEngine::CurrentLevel() ? CGameEngine::CurrentLevel()->frameCounter : 0; }

using FrameScript::ClickAt;
using FrameScript::Do;
using FrameScript::Send;
using FrameScript::Ticks;
using FrameScript::Wait;

void Click(const char* path) { ClickAt([path] { return RectOf(path); }); }
// A menu of a strip, then one of its entries once the menu shows it.
void Choose(const char* menu, const char* item)
{
    Click(menu);
    Click(item);
}
BIT DebuggerShown() { return HGameDebugger::IsOpen() && DialogShot::WindowOpen("gamedebug"); }
// Whether the game view shows the origin cross and nothing else in the marker colour. The level
// origin is the view's top-left corner, so what shows are the two arms' right and lower halves:
// a row and a column of 17 game pixels from the corner, each as thick as the view's scale.
BIT ShowsCross(const DialogShot::Shot& shot)
{
    const Rect main = RectOf("main");
    const auto marker = [&](S32 x, S32 y) {
        const U32 p = shot.At(x, y);
        const U32 r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        return p != 0xFFFFFFFF && r <= 0x10 && g >= 0x84 && g <= 0xA4 && b >= 0xEF;
    };
    S32 left = main.right, top = main.bottom, right = main.left - 1, bottom = main.top - 1;
    for (S32 y = main.top; y < main.bottom; ++y)
        for (S32 x = main.left; x < main.right; ++x)
            if (marker(x, y))
                left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    if (right < left)
        return false;
    const S32 width = right - left + 1, height = bottom - top + 1;
    S32 thickness = 0;
    while (thickness < height && marker(right, top + thickness))
        ++thickness;
    if (width != height || width < 17 || thickness < 1 || thickness * 17 != width)
        return false;
    for (S32 y = top; y <= bottom; ++y)
        for (S32 x = left; x <= right; ++x)
            if (marker(x, y) != (y < top + thickness || x < left + thickness))
                return false;
    return true;
}

void Script()
{
    DebugRun& r = Current;
    // The window takes the keyboard and the first press links the mouse to player 0.
    Wait("the main window laid out", [] { return RectOf("main").right > 0; });
    Do([] { FakeInput::Focus(CMain::MainWindow()); });
    ClickAt([] {
        const Rect main = RectOf("main");
        return Rect{main.Cx(), main.Cy() + 100, main.Cx() + 1, main.Cy() + 101};
    });
    // The generated game's level becomes the working settings' start; the debug entry starts it.
    Do([&r] {
        CFileInfoManager::ScanAll(r.games);
        CEngine::GameSettings()->startLevel = r.level;
    });
    Choose("main.menu.test", "main.menu.test.debug");
    Wait("the debugger open", DebuggerShown);
    // Drag the debugger aside by its caption, 400 pixels to the right, off the top left of the
    // game's picture.
    Wait("the debugger's caption laid out", [&r] {
        const Rect caption = RectOf("gamedebug.caption.text");
        r.dragX = caption.left + 40, r.dragY = caption.Cy();
        r.captionBefore = caption.left;
        return caption.right > caption.left;
    });
    Send("the pointer's move to the caption", [&r] { return FakeInput::Move(r.dragX, r.dragY); });
    Send("the button going down on the caption", [] { return FakeInput::Button(true); });
    for (S32 step = 1; step <= 8; ++step)
        Send("the drag's move " + std::to_string(step), [&r, step] { return FakeInput::Move(r.dragX + 50 * step, r.dragY); });
    Send("the button going up after the drag", [] { return FakeInput::Button(false); });
    Wait("the debugger 400 pixels to the right", [&r] { return RectOf("gamedebug.caption.text").left == r.captionBefore + 400; });

    // Pause: the level stands still. The click is served in the tick that reads the release.
    Click("gamedebug.tool.pause");
    Ticks(1);
    Do([&r] { r.pausedAt = Steps(); });
    Ticks(20);
    Do([&r] { r.pausedLater = Steps(); });
    // Frame by frame: on, and the game holds.
    Click("gamedebug.tool.frame");
    Wait("frame-by-frame on", [] { return Pacetrue::SingleStep() == 1; });
    Do([&r] {
        r.sawFrameMode = true;
        r.heldAt = Steps();
    });
    Ticks(20);
    Do([&r] { r.heldLater = Steps(); });
    // Advance: exactly one step.
    Click("gamedebug.tool.advance");
    Wait("the advance's step", [&r] { return Steps() > r.heldLater; });
    Ticks(20);
    Do([&r] { r.advanced = Steps() - r.heldLater; });

    // The origin cross, before and after View > Level Origin.
    Do([&r] {
        DialogShot::Shot before;
        before.Take();
        r.crossBefore = ShowsCross(before);
    });
    Choose("gamedebug.menu.view", "gamedebug.menu.view.origin");
    Wait("bit 0 of bit register 8 set", [] { return CRavenGUI::GetGuiBit(8, 0) == 1; });
    Do([&r] { r.originBit = true; });
    Wait("the origin cross on the screen", [&r] {
        r.shot.Take();
        return r.crossAfter = ShowsCross(r.shot);
    });
    Do([&r] {
        // Transparent pixels drawn as they are would show magenta.
        r.magenta = r.shot.HasPixel(RectOf("gamedebug"), [](U32 red, U32 g, U32 b) { return red == 0xFF && g == 0 && b == 0xFF; });
    });

    // Restart Game: a watch row, then the restart; the window is open in every frame after it.
    // The row's watch text is set as the debugger sets a cell, its tag showing it too.
    FrameScript::ClickUntil("a watch row added by the add button", [] { return RectOf("gamedebug.add"); }, 1,
                            [] { return HGameDebugger::WatchList()->CountEntries() > 0; });
    Wait("exactly one watch row", [] { return HGameDebugger::WatchList()->CountEntries() == 1; });
    Do([&r] {
        const Sx<UList> row = HGameDebugger::WatchList()->GetEntry(0);
        row->GetCells()[0] = "level.num.score";
        row->RefreshCellTag(0);
        r.enteredBefore = CGameEngine::LevelsEntered();
        fs::remove(WatchFile());
    });
    Choose("gamedebug.menu.file", "gamedebug.menu.file.restartgame");
    Wait("the start level entered again", [&r] {
        if (!DebuggerShown())
            r.closedDuringRestart = true;
        return CGameEngine::LevelsEntered() > r.enteredBefore;
    });
    Do([&r] {
        r.restarted = DebuggerShown() && CGameEngine::IsRunning() && CGameEngine::LevelsEntered() == r.enteredBefore + 1;
        r.watchFileWritten = fs::exists(WatchFile()) &&
                             HGameDebugger::WatchList()->CountEntries() == 1 &&
                             HGameDebugger::WatchList()->GetEntry(0)->GetCells()[0] == "level.num.score";
    });

    // Stop.
    Click("gamedebug.tool.stop");
    Wait("the game stopped", [] { return !CGameEngine::IsRunning(); });
    Do([&r] {
        r.stopped = !HGameDebugger::IsOpen() && !DialogShot::WindowOpen("gamedebug");
        r.done = true;
        SetQuitFlag();
    });
}

void Frame(F64)
{
    DebugRun& r = Current;
    FrameScript::RunFrame();
    if (r.stuck.empty() && !FrameScript::Stuck().empty())
        r.stuck = FrameScript::Stuck() + "; debugger " + (HGameDebugger::IsOpen() ? "open" : "closed") + ", game " +
                  (CGameEngine::IsRunning() ? "running" : "stopped") + ", " +
                  std::to_string(HGameDebugger::WatchList() ? HGameDebugger::WatchList()->CountEntries() : 0) +
                  " watch rows, pointer at " + std::to_string(CInput::Key(128, 0)) + ", " + std::to_string(CInput::Key(129, 0));
}

class GameDebuggerDisplay : public FrameScript::ProgramLoopTest
{
};

TEST_F(GameDebuggerDisplay, RunControlViewSwitchRestartAndStopThroughTheWindow)
{
    Current = {};
    Current.games = folder + "/";
    lb::Settings s;
    VariableDeclaration score;
    score.name = "score";
    s.variables = {score};
    // A grey backing fills the game view every frame, as a game's does.
    lb::Grid backing;
    backing.fields.colour = 0xFF303030;
    const SContainerSpec spec = lb::LevelSpec(3, fixtures::Lucid(91), {lb::Chunk(1, lb::HeaderPayload({})), lb::Chunk(16, lb::SettingsPayload(s))},
                                              {{lb::Chunk(11, lb::GridPayload(backing))}});
    const fixtures::Bytes bytes = fixtures::GameFile(spec);
    std::ofstream(Current.games + "start.qlv", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Current.level = spec.id;
    Script();

    const INT started = FrameScript::RunProgram(Frame);
    if (started == CMain::OtherInstanceRunning)
        GTEST_SKIP() << "another instance of the program is running";
    ASSERT_EQ(started, 0);
    const std::string watchFile = WatchFile();
    FrameScript::Finish();
    fs::remove(watchFile);
    std::error_code ignored;
    fs::remove(fs::path(watchFile).parent_path(), ignored); // the folder, when nothing else is in it

    const DebugRun& r = Current;
    EXPECT_TRUE(r.done) << r.stuck;
    EXPECT_EQ(r.pausedLater, r.pausedAt);
    EXPECT_TRUE(r.sawFrameMode);
    EXPECT_EQ(r.heldLater, r.heldAt);
    EXPECT_EQ(r.advanced, 1u);
    EXPECT_TRUE(r.originBit);
    EXPECT_FALSE(r.crossBefore);
    EXPECT_TRUE(r.crossAfter);
    EXPECT_FALSE(r.magenta);
    EXPECT_TRUE(r.restarted);
    EXPECT_FALSE(r.closedDuringRestart);
    EXPECT_TRUE(r.watchFileWritten);
    EXPECT_TRUE(r.stopped);
    ASSERT_FALSE(r.shot.Empty());
    r.shot.Save(QUILM_DEBUGGER_SCREENSHOT, "the debugger beside its game with the origin cross");
}
} // namespace
