// The demo game in the program's own main loop on the X server, in a temporary program folder
// (settings, games, saves and the log), audio recorded by ALSA's file plugin. The games list shows
// the demo's row with its icon; frame-by-frame mode is on before a double-click starts the game,
// and the test grants single steps one by one: the game view of the composed back buffer after
// step N equals the same game run headless to step N and composed through the same viewport.
// Then the test plays it with XTest keys, each step waiting for what the running game shows (the
// player's place, the coins counted, the level and the levels entered): Left, Right and Space in
// level 1 (a coin to the left, one in the air taken with a jump, the goal), D, A and Up in level 2
// (its coins and its goal's finished message, then level 1 again). Level 2 has saved both files;
// the recording holds the melody and the blip at the first coin. The close box stops the game and
// brings the list back, and a close request ends the program in order. Skipped without a display.
#include "../../__ProgramClasses/GuiDialogHandlers/FrameScript.h"
#include "Fwk/CErrorLog.h"
#include "Fwk/Hash/MurmurHash2A.h"
#include "Fwk/Log.h"
#include "Main/Engine/Audio/AudioSkipLevel.h"
#include "Main/Engine/Audio/CAudioOutput.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/GameView.h"
#include "Platform/PlatFiles.h"
#include "Platform/PlatWindow.h"
#include "RGUI/CRavenGUI.h"
#include "Support/WavFile.h"
#include "_InstanceClasses/CLevel.h"
#include "___Game/DemoHeadless.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using DialogShot::Rect;
using DialogShot::RectOf;
using FrameScript::ClickAt;
using FrameScript::ClickUntil;
using FrameScript::Do;
using FrameScript::Settle;
using FrameScript::Wait;

void Click(const char* path) { ClickAt([path] { return RectOf(path); }); }

// The step whose picture is compared: level 1, the player falling to the floor.
constexpr U64 HashStep = 10;
// The sky of the demo's icon, its top rows; the list's image box may blend it one step darker.
constexpr U32 IconColour = demogame::IconSkyColour & 0xFFFFFF;

struct ProgramRun
{
    std::string folder;
    std::vector<std::string> cells;
    BIT iconListed = false, frameMode = false, startedHeld = false, listBack = false, stopped = false, done = false;
    // Stepping: whether a granted step is still to be taken, and the tick count at the grant.
    BIT granted = false, hashDue = false;
    U64 grantTick = 0, steps = 0;
    F64 lowestT = 2.0, highestT = -1.0;
    // The game view's rectangle of the back buffer after step HashStep, and the view it came through.
    U32 viewHash = 0;
    ClipRect viewRect{};
    demorun::Viewport viewport;
    // The main window's size then.
    S32 mainW = 0, mainH = 0;
    // Audio: the stream position the blip of the first coin goes to.
    BIT coinSeen = false;
    std::size_t coinFrame = 0;
    // The play: its plan, the keys held, and level 2 as its entry left it.
    demorun::Plan plan;
    U32 held = 0;
    BIT level2Seen = false, keysOfLevel2 = false;
    S64 coinsAtLevel2 = -1;
    std::string globalFile, slotFile;
    std::vector<std::string> saves;
    DialogShot::Shot shot, levelShot;
    std::string stuck;
};
ProgramRun Current;

BIT ShowsIcon(U32 pixel)
{
    for (S32 shift = 0; shift < 24; shift += 8) {
        const S32 want = S32(IconColour >> shift & 0xFF), got = S32(pixel >> shift & 0xFF);
        if (got > want || got < want - 1)
            return false;
    }
    return true;
}
// The top-left corner of the icon's picture in the games list, or an empty rectangle.
Rect IconRect(const DialogShot::Shot& shot)
{
    const Rect list = RectOf("main.list");
    for (S32 y = list.top; y < list.bottom; ++y)
        for (S32 x = list.left; x + 16 <= list.right; ++x) {
            S32 run = 0;
            while (run < 16 && ShowsIcon(shot.At(x + run, y)))
                ++run;
            if (run == 16)
                return {x, y, x + 64, y + 64};
        }
    return {};
}
BIT IconShown()
{
    DialogShot::Shot shot;
    shot.Take();
    return IconRect(shot).right > 0;
}

// A path of the program as the file system spells it.
std::string SystemPath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Installed as audio's frame-skip source: the first mix after the tick that counted the first
// coin puts the blip after everything mixed so far.
S32 SkipLevelProbe()
{
    ProgramRun& r = Current;
    if (!r.coinSeen && demorun::Look().coins >= 1) {
        const CAudio::Local::State& audio = CAudio::Local::S();
        r.coinFrame = std::size_t(CAudioOutput::QueuedFrames_()) + CAudioOutput::FilledSamples_() / 2 +
                      (audio.master->GetCount() + audio.musicBus->GetCount()) / 2;
        r.coinSeen = true;
    }
    return CVideo::GetEffectiveSkipLevel();
}

// The red, green and blue of a rectangle {x1, y1, x2, y2} of a 32-bit bitmap, hashed.
U32 HashRect(BITMAP* bitmap, const ClipRect& rect)
{
    std::vector<U32> pixels;
    for (S32 y = std::max(rect[1], 0); y < std::min(rect[3], bitmap->h); ++y)
        for (S32 x = std::max(rect[0], 0); x < std::min(rect[2], bitmap->w); ++x)
            pixels.push_back(reinterpret_cast<const U32*>(bitmap->line[y])[x] & 0xFFFFFF);
    return MurmurHash2A(pixels.data(), S32(pixels.size() * sizeof(U32)), 0);
}

// The game view's rectangle of the back buffer and the view it came through, as the renderer
// sets it up.
void HashGameView(ProgramRun& r)
{
    r.viewRect = CRender::CurrentMode()->GetViewRect();
    r.viewHash = HashRect(CVideo::BackBuffer(), r.viewRect);
    const SGuiWindow& main = CRavenGUI::GetWindow(0);
    r.mainW = main.right - main.left, r.mainH = main.bottom - main.top;
    const auto [x, y, w, h] = GameView::ViewFor({main.left, main.top, main.right, main.bottom}, main.maximised,
                                                CVideo::IsFullscreen() != 0,
                                                (CMain::Settings().GetValue("Video", "CoverMenu", 0) & 1) != 0);
    r.viewport = {0, 0, x, y, w, h, S32(CVideo::ScreenWidth()), S32(CVideo::ScreenHeight()),
                  S32(CMain::Settings().GetValue("Video", "ScaleMode", 0))};
    CRender::GetGameResolution(&r.viewport.gameW, &r.viewport.gameH);
}

// One frame of the stepping: a granted step is taken by the next tick of the running game; done
// once step HashStep has been composed.
BIT StepFrame(F64 t)
{
    ProgramRun& r = Current;
    r.lowestT = std::min(r.lowestT, t), r.highestT = std::max(r.highestT, t);
    if (r.hashDue) {
        // The frame of step HashStep has been composed into the back buffer.
        HashGameView(r);
        r.hashDue = false;
        return true;
    }
    if (r.granted) {
        if (CEngine::TickCount() == r.grantTick)
            return false;
        r.granted = false;
        if (++r.steps == HashStep) {
            r.hashDue = true;
            return false;
        }
    }
    Pacetrue::AllowStep();
    r.granted = true;
    r.grantTick = CEngine::TickCount();
    return false;
}

// The X keys of the plan's holds: the arrows and Space in level 1, D, A and Up in level 2.
std::vector<std::pair<U32, const char*>> KeysOf(BIT second)
{
    if (second)
        return {{demorun::HoldLeft, "a"}, {demorun::HoldRight, "d"}, {demorun::HoldJump, "Up"}};
    return {{demorun::HoldLeft, "Left"}, {demorun::HoldRight, "Right"}, {demorun::HoldJump, "space"}};
}

// Lets go of every key the play holds.
void LetGo()
{
    ProgramRun& r = Current;
    for (BIT second : {false, true})
        for (const auto& [bit, name] : KeysOf(second))
            if (r.held & bit)
                FakeInput::Key(name, false);
    r.held = 0;
}

// One frame of the play: what the game shows gives the plan's holds, which the keys follow (a
// level change lets go of the last level's keys first). Done once the plan is past `step`.
BIT PlayFrame(U32 step)
{
    ProgramRun& r = Current;
    const demorun::Seen seen = demorun::Look();
    const BIT second = seen.level == demogame::Lucid(demogame::File::Level2);
    if (!r.level2Seen && second) {
        r.level2Seen = true;
        r.coinsAtLevel2 = seen.coins;
        r.globalFile = SystemPath(CGameEngine::GlobalSaveFile());
        r.slotFile = SystemPath(CGameEngine::SlotSaveFile(0));
    }
    if (second != r.keysOfLevel2) {
        LetGo();
        r.keysOfLevel2 = second;
    }
    const U32 hold = r.plan.Next(seen);
    for (const auto& [bit, name] : KeysOf(second))
        if ((hold & bit) != (r.held & bit))
            FakeInput::Key(name, (hold & bit) != 0);
    r.held = hold;
    return r.plan.step > step;
}

F64 FrameT = 0;

void Script()
{
    ProgramRun& r = Current;
    Wait("the main window laid out", [] { return RectOf("main").right > 0; });
    Do([] {
        FakeInput::Focus(CMain::MainWindow());
        SetAudioSkipLevelSource_(SkipLevelProbe);
    });
    // One row, the demo's, with its icon on the screen.
    Wait("the demo's row with its icon on the screen", [&r] {
        const Sx<UList> list = CGameEngine::GamesList();
        if (list->CountEntries() == 0)
            return false;
        r.shot.Take();
        return IconRect(r.shot).right > 0;
    });
    Do([&r] {
        const Sx<UList> list = CGameEngine::GamesList();
        if (list->CountEntries() == 1)
            r.cells = list->GetEntry(0)->GetCells();
        r.iconListed = list->CountEntries() == 1 && IconRect(r.shot).right > 0;
        // Frame by frame before the game starts.
        Pacetrue::SetSingleStep(1);
    });
    // A double-click on the icon, again while the game has not started.
    ClickUntil("the game started by a double-click on its icon", [&r] { return IconRect(r.shot); }, 2,
               [] { return CGameEngine::IsRunning(); });
    Do([&r] {
        r.frameMode = Pacetrue::SingleStep() == 1;
        // Nothing stepped yet: the level stands at its first frame.
        r.startedHeld = CGameEngine::CurrentLevel() && CGameEngine::CurrentLevel()->frameCounter == 0;
    });
    Wait("the game stepped to step " + std::to_string(HashStep), [] { return StepFrame(FrameT); });
    Do([] { Pacetrue::SetSingleStep(0); });
    // The play, one step of the plan after the other, each named by what it waits for.
    for (U32 step = 0; !demorun::Plan{step}.Done(); ++step)
        Wait(demorun::Plan{step}.Waiting(), [step] {
            if (step == 7 && Current.levelShot.Empty())
                Current.levelShot.Take(); // level 2 on the way to its goal
            return PlayFrame(step);
        });
    Do([] {
        LetGo();
        for (const fs::directory_entry& e : fs::directory_iterator(Current.folder + "/Saves"))
            Current.saves.push_back(e.path().filename().string());
        std::sort(Current.saves.begin(), Current.saves.end());
    });

    // The close box stops the game; the list comes back.
    Click("main.caption.close");
    Wait("the game stopped by the close box", [] { return !CGameEngine::IsRunning(); });
    Do([&r] { r.stopped = true; });
    Wait("the games list's icon back", IconShown);
    Do([&r] {
        r.listBack = true;
        r.done = true;
        // A close request with no game running ends the program.
        PlatWindow::Post(PlatMsg::Close);
    });
}

void Frame(F64 t)
{
    ProgramRun& r = Current;
    FrameT = t;
    FrameScript::RunFrame();
    if (r.stuck.empty() && !FrameScript::Stuck().empty()) {
        r.stuck = FrameScript::Stuck() + " after " + std::to_string(r.steps) +
                  " game steps; game " + (CGameEngine::IsRunning() ? "running" : "stopped");
    }
}

// The headless run of the same game: the picture after step HashStep composed through the
// program's view.
struct HeadlessRun
{
    U32 viewHash = 0, previousHash = 0;
    ClipRect viewRect{};
};

HeadlessRun RunHeadless(const demorun::Viewport& viewport)
{
    HeadlessRun run;
    // The program shut the graphics library down; the bitmap-only one starts here (the demo tool
    // wrote the program's files, so nothing in this process started it before).
    EnsureAllegro();
    CErrorLog::SetModes(false, 0);
    CGameDataMaster::Exit();
    CFileInfoManager::Clear();
    CMain::Settings().Clear();
    InitEngineFunctionTable();
    BuildEngineFunctionRegistry();
    const fixtures::ScratchFolder program;
    demorun::Headless game;
    game.Start(program.Text());
    game.Choose();
    for (U64 step = 1; step <= HashStep; ++step) {
        game.Tick();
        if (step + 1 == HashStep || step == HashStep) {
            demorun::Headless::Draw();
            const BitmapPtr back = demorun::Headless::Compose(viewport);
            run.viewRect = CRender::CurrentMode()->GetViewRect();
            (step == HashStep ? run.viewHash : run.previousHash) = HashRect(back.get(), run.viewRect);
        }
    }
    game.Stop();
    return run;
}

class DemoInProgram : public FrameScript::ProgramLoopTest
{
};

TEST_F(DemoInProgram, ListedSteppedLikeTheHeadlessRunSavedHeardThenStoppedAndEnded)
{
    Current = {};
    Current.folder = folder;
    const std::string tool = std::string(QUILM_DEMOGAME_PATH) + " " + Current.folder + " > /dev/null";
    ASSERT_EQ(std::system(tool.c_str()), 0);
    const std::string wav = Current.folder + "/audio.wav";

    // The program folder is the temporary one; its log takes the error stream until the end.
    const fs::path workingFolder = fs::current_path();
    const int errorStream = ::dup(STDERR_FILENO);
    PlatSetModuleFilePath_(Current.folder + "/QUILM");
    OpenLog();
    Script();
    const INT started = FrameScript::RunProgram(Frame, "[Audio]\nDevice=file:'" + wav + "',wav\n");
    if (started == 0)
        FrameScript::Finish();
    SetAudioSkipLevelSource_(nullptr);
    ::dup2(errorStream, STDERR_FILENO);
    ::close(errorStream);
    std::stringstream log;
    log << std::ifstream(Current.folder + "/QUILM.log").rdbuf();
    PlatSetModuleFilePath_("");
    fs::current_path(workingFolder);
    if (started == CMain::OtherInstanceRunning) {
        GTEST_SKIP() << "another instance of the program is running";
    }
    ASSERT_EQ(started, 0) << log.str();
    const wavfile::SRead recorded = wavfile::Read(wav);

    const ProgramRun& r = Current;
    EXPECT_TRUE(r.done) << r.stuck;
    EXPECT_EQ(r.cells, std::vector<std::string>{demogame::Title});
    EXPECT_TRUE(r.iconListed);
    EXPECT_TRUE(r.frameMode);
    EXPECT_TRUE(r.startedHeld);
    EXPECT_EQ(r.lowestT, 1.0);
    EXPECT_EQ(r.highestT, 1.0);

    // Played: left of the start for the first coin, a jump well above the floor for the second,
    // level 2 with level 1's three coins, its goal's message, then level 1 again.
    EXPECT_TRUE(r.plan.Done()) << r.stuck;
    EXPECT_LT(r.plan.leftmostX, demogame::CoinX[0] + 12);
    EXPECT_LT(r.plan.lowestY, demogame::FloorY - 20);
    EXPECT_EQ(r.coinsAtLevel2, 3);
    // Both save files beside the program.
    ASSERT_TRUE(r.level2Seen) << r.stuck;
    EXPECT_EQ(r.saves, (std::vector<std::string>{fs::path(r.globalFile).filename().string(),
                                                 fs::path(r.slotFile).filename().string()}));
    EXPECT_EQ(r.globalFile.rfind(r.folder + "/Saves/", 0), 0u) << r.globalFile;
    demorun::ExpectSaves(r.globalFile, r.slotFile);

    // The recording: the melody from the start and the blip at the first coin.
    EXPECT_EQ(recorded.header.channels, 2u);
    EXPECT_TRUE(r.coinSeen);
    demorun::ExpectSound(recorded.samples, recorded.header.rate, r.coinFrame);

    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(r.listBack);
    const std::string lines = log.str();
    for (const char* line : {"CEngine::RunLoop() END\n", "CMain::Exit()\n", "CMain::Exit() COMPLETED\n"})
        EXPECT_NE(lines.find(line), std::string::npos) << line << lines;
    ASSERT_FALSE(r.levelShot.Empty());
    r.levelShot.Save(QUILM_DEMO_IN_PROGRAM_SCREENSHOT, "the demo's level 2 in the program's own loop");

    // With fresh settings the picture is an integer multiple of the game, at least twice its size,
    // and fills most of the main window.
    const S32 pw = r.viewRect[2] - r.viewRect[0], ph = r.viewRect[3] - r.viewRect[1];
    const S32 scale = pw / demogame::ScreenW;
    EXPECT_GE(scale, 2) << pw << " x " << ph;
    EXPECT_EQ(pw, scale * demogame::ScreenW);
    EXPECT_EQ(ph, scale * demogame::ScreenH);
    EXPECT_GE(pw * 4, r.mainW * 3) << pw << " of " << r.mainW;
    EXPECT_GE(ph * 10, r.mainH * 4) << ph << " of " << r.mainH;

    // The same game headless, to the same step, composed through the same view.
    const HeadlessRun headless = RunHeadless(r.viewport);
    EXPECT_EQ(headless.viewRect, r.viewRect);
    EXPECT_GT(r.viewRect[2] - r.viewRect[0], 0);
    EXPECT_EQ(headless.viewHash, r.viewHash);
    // The pictures of neighbouring steps differ: the comparison tells one step from the next.
    EXPECT_NE(headless.previousHash, headless.viewHash);
}
} // namespace
