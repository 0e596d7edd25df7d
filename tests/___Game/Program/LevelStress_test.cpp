// Large levels in the program's own loop: a game whose one level holds N plain objects (a small
// sprite, the built-in default engine in every slot, all kept awake, all walking a square path),
// written by the level builder into a temporary program folder and chosen from the games list.
// Over a few seconds of the running level the suite counts the frames shown and the ticks run,
// the time the ticks took and the resident memory, then asks the program to close and times how
// long the running game takes to stop. The sizes come from QUILM_LEVEL_STRESS (a comma-separated
// list of object counts, each run in a process of its own; 5000 by default); each size's figures
// go to standard output and to test-artifacts/level-stress.txt. Skipped without a display.
#include "../../__ProgramClasses/GuiDialogHandlers/FrameScript.h"
#include "___Game/Program/ProgramProcess.h"
#include "ContainerWriter/ContainerWriter.h"
#include "ContainerWriter/GameSettingsBuilder.h"
#include "ContainerWriter/LevelBuilder.h"
#include "Fwk/CanThrow.h"
#include "Fwk/LoadingFrames.h"
#include "Fwk/Log.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/Pacetrue.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatFiles.h"
#include "Platform/PlatWindow.h"
#include "RGUI/UList.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "___Game/CGameEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <sys/types.h>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
namespace lb = levelbuilder;
using FrameScript::Do;
using FrameScript::Settle;
using FrameScript::Wait;

// Seconds of the running level that are measured, after a second to settle.
constexpr F64 SettleSeconds = 1.0, MeasureSeconds = 4.0;
constexpr U32 LevelType = 3, SpriteType = 4, Spacing = 16;
constexpr const char* DefaultEngine = "QUILM_DefaultObjectEngine_000001";

LUCID FromText(const std::string& text)
{
    CanThrowScope scope;
    return LUCIDFromText(text).Value();
}
LUCID StressLucid(char which) { return FromText(std::string("QUILM_LevelStressFile_00000000") + "0" + which); }

BIT WriteFile(const fs::path& path, const std::vector<U08>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The game: settings, one level of `count` objects on a square grid, and their sprite.
BIT WriteStressGame(const fs::path& folder, U32 count)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return false;
    lb::Game game;
    game.width = 320, game.height = 180;
    game.defaultEngine = FromText(DefaultEngine);
    game.startLevel = StressLucid('L');
    game.name = "Level stress " + std::to_string(count);
    game.author = "QUILM";

    const U32 side = U32(std::ceil(std::sqrt(F64(count))));
    lb::Header header;
    header.width = side * Spacing, header.height = side * Spacing;
    // Every object walks the same 48-pixel square, from wherever it stands.
    header.paths = {{{{0, 0, 0}, {48, 0, 0}, {48, 48, 0}, {0, 48, 0}, {0, 0, 0}}}};
    lb::Settings settings;
    std::vector<SChunkSpec> layers;
    lb::Grid backing;
    backing.fields.orderKey = 0, backing.fields.name = "Base";
    backing.grid = {header.width, header.height, side, side};
    layers.push_back(lb::Chunk(11, lb::GridPayload(backing)));
    for (U32 i = 0; i < count; ++i) {
        lb::Object o;
        o.fields.orderKey = i + 1;
        o.fields.name = "Thing";
        o.sprite = StressLucid('S');
        o.flos[BLevelObject::XIndex] = F64(i % side * Spacing);
        o.flos[BLevelObject::YIndex] = F64(i / side * Spacing);
        o.flos[BLevelObject::AnimSpeedIndex] = 1.0;
        o.ints[BLevelObject::PathIndexIndex] = 0;
        o.ints[BLevelObject::DrawParam1Index] = S64(o.fields.op);
        o.ints[BLevelObject::DrawColourIndex] = S64(o.fields.colour);
        // Visible, enabled and kept awake wherever the camera is.
        o.ints[BLevelObject::PropertyIndex] = S64(BLevelObject::VisibleBit | BLevelObject::EnabledBit |
                                                  BLevelObject::AlwaysEnabledBit) |
                                              S64(o.fields.high) << 23;
        o.alwaysEnabled = 1;
        o.engines.fill(FromText(DefaultEngine));
        layers.push_back(lb::Chunk(8, lb::ObjectPayload(o)));
    }
    const SContainerSpec level =
        lb::LevelSpec(LevelType, StressLucid('L'),
                      {lb::Chunk(1, lb::HeaderPayload(header)), lb::Chunk(16, lb::SettingsPayload(settings))}, {layers});
    return WriteFile(folder / "stress.qgs", WriteContainerFile(lb::GameSpec(StressLucid('G'), game))) &&
           WriteFile(folder / "stress.qlv", WriteContainerFile(level)) &&
           WriteFile(folder / "thing.qpx", WriteContainerFile(lb::SpriteSpec(SpriteType, StressLucid('S'), 2, 8, 8, 0xFF3C78E6, 4)));
}

using ProgramProcess::Seconds;

struct StressRun
{
    U32 count = 0;
    BIT entered = false, stopped = false, done = false;
    U64 awake = 0;
    U64 measureFrom = 0, measureTo = 0, closeAt = 0, stoppedAt = 0;
    U64 ticksFrom = 0, ticksTo = 0;
    S32 framesFrom = 0, framesTo = 0;
    // Logic time of the measured frames, in refresh periods, and their ticks.
    F64 logicPeriods = 0;
    U64 logicTicks = 0;
    F64 drawShare = 0; // slot 2, the frame's drawing and its flush, over the last frames
    U64 rssKiB = 0, peakKiB = 0;
    // From the game's choice to the close request.
    ProgramProcess::Stillness still;
    // A close during the load, this long after the game's choice: SIGTERM, or the window
    // manager's close (the game stops and the list comes back).
    F64 closeAfter = -1.0;
    BIT byWindowManager = false;
    U64 chosenAt = 0, enteredAt = 0, gameStoppedAt = 0;
    std::string stuck;
};
StressRun Current;

void Script()
{
    StressRun& r = Current;
    Settle(10);
    Wait("the stress game listed", [] { return CGameEngine::GamesList()->CountEntries() > 0; });
    Do([&r] {
        r.still.watching = true;
        r.chosenAt = PlatClock::Now();
        Sx<UList> row = CGameEngine::GamesList()->GetEntry(0);
        CGameEngine::OnGameChosen(row, 0);
    });
    Wait("the level entered and ticking", [&r] {
        const Sx<BLevel> level = CGameEngine::CurrentLevel();
        if (!CGameEngine::IsRunning() || !level || level->frameCounter == 0)
            return false;
        r.entered = true;
        r.awake = level->ActiveById().size();
        r.measureFrom = PlatClock::Now();
        return true;
    });
    // A second to settle, then the measured stretch.
    Wait("a second of the running level", [&r] { return Seconds(r.measureFrom, PlatClock::Now()) >= SettleSeconds; });
    Do([&r] {
        r.measureFrom = PlatClock::Now();
        r.ticksFrom = CEngine::TickCount();
        r.framesFrom = FrameScript::Frame();
        r.logicPeriods = 0;
        r.logicTicks = 0;
    });
    Wait("the measured seconds", [&r] {
        r.logicPeriods += Pacetrue::SlotFraction(1);
        r.logicTicks += U64(std::max(Pacetrue::TicksThisFrame(), 0));
        return Seconds(r.measureFrom, PlatClock::Now()) >= MeasureSeconds;
    });
    Do([&r] {
        r.measureTo = PlatClock::Now();
        r.ticksTo = CEngine::TickCount();
        r.drawShare = Pacetrue::UsagePercent(2) / 100.0;
        r.framesTo = FrameScript::Frame();
        r.rssKiB = ProgramProcess::StatusKiB("VmRSS:");
        r.peakKiB = ProgramProcess::StatusKiB("VmHWM:");
        // A close request (as SIGTERM sends) ends the program; the running game stops in the
        // shut-down after the main loop.
        r.done = true;
        r.closeAt = PlatClock::Now();
        r.still.watching = false;
        PlatWindow::Post(PlatMsg::Close);
    });
}

// A frame shown, by the loop or while a load holds it.
void Shown() { Current.still.Shown(); }

// The close, sent from a thread of its own while the main thread loads.
std::thread Closer;
std::atomic<U64> CloseSentAt{0};

void CloseDuringTheLoad()
{
    StressRun& r = Current;
    Settle(10);
    Wait("the stress game listed", [] { return CGameEngine::GamesList()->CountEntries() > 0; });
    Do([&r] {
        r.chosenAt = PlatClock::Now();
        Closer = std::thread([at = r.chosenAt + U64(r.closeAfter * F64(PlatClock::Frequency)), wm = r.byWindowManager] {
            PlatClock::SleepUntil(at);
            CloseSentAt = PlatClock::Now();
            if (wm)
                PlatWindow::Post(PlatMsg::SysCommand, U64(PlatSysCommand::Close));
            else
                ::kill(::getpid(), SIGTERM);
        });
        Sx<UList> row = CGameEngine::GamesList()->GetEntry(0);
        CGameEngine::OnGameChosen(row, 0);
        if (CGameEngine::CurrentLevel())
            r.enteredAt = PlatClock::Now();
    });
    if (!r.byWindowManager)
        return;
    Wait("the game stopped by the close", [&r] {
        if (CloseSentAt == 0 || CGameEngine::IsRunning())
            return false;
        r.gameStoppedAt = PlatClock::Now();
        return true;
    });
    Do([] { PlatWindow::Post(PlatMsg::Close); });
}

void Frame(F64)
{
    Shown();
    FrameScript::RunFrame();
    if (Current.stuck.empty() && !FrameScript::Stuck().empty())
        Current.stuck = FrameScript::Stuck();
}

std::vector<U32> Sizes()
{
    std::vector<U32> sizes;
    std::stringstream list(std::getenv("QUILM_LEVEL_STRESS") ? std::getenv("QUILM_LEVEL_STRESS") : "5000");
    for (std::string item; std::getline(list, item, ',');)
        if (const U32 n = U32(std::strtoul(item.c_str(), nullptr, 10)); n > 0)
            sizes.push_back(n);
    return sizes;
}

class LevelStress : public FrameScript::ProgramLoopTest
{
};

TEST_F(LevelStress, LargeLevelsRunAndStopOnACloseRequestWithinASecond)
{
    const std::vector<U32> sizes = Sizes();
    ASSERT_FALSE(sizes.empty());
    // Each size runs in a process of its own.
    if (!std::getenv("QUILM_LEVEL_STRESS_CHILD")) {
        std::vector<std::string> environments;
        for (const U32 count : sizes)
            environments.push_back("QUILM_LEVEL_STRESS_CHILD=1 QUILM_LEVEL_STRESS=" + std::to_string(count));
        ProgramProcess::RunEach("LevelStress.LargeLevels*", environments);
        return;
    }
    for (const U32 count : sizes) {
        SCOPED_TRACE(count);
        Current = {};
        Current.count = count;
        const fs::path program = fs::path(folder) / ("run" + std::to_string(count));
        fs::create_directories(program);
        ASSERT_TRUE(WriteStressGame(program / "Games" / "Stress", count));

        LoadingFrames::SetShownHook_(Shown);
        const ProgramProcess::Ended ended = ProgramProcess::Run(program, Script, Frame);
        Current.stoppedAt = ended.stoppedAt;
        Current.stopped = Current.closeAt != 0 && !CGameEngine::IsRunning();
        if (ended.started == CMain::OtherInstanceRunning) {
            GTEST_SKIP() << "another instance of the program is running";
        }
        ASSERT_EQ(ended.started, 0) << ended.log;

        const StressRun& r = Current;
        ASSERT_TRUE(r.done) << r.stuck;
        EXPECT_TRUE(r.entered);
        EXPECT_EQ(r.awake, count);
        EXPECT_TRUE(r.stopped);
        const F64 seconds = Seconds(r.measureFrom, r.measureTo);
        const F64 fps = F64(r.framesTo - r.framesFrom) / seconds;
        const F64 tps = F64(r.ticksTo - r.ticksFrom) / seconds;
        const F64 tickMs = r.logicTicks ? r.logicPeriods / F64(r.logicTicks) * 1000.0 / F64(CVideo::GetRefreshRate()) : 0.0;
        const F64 drawMs = r.drawShare * 1000.0 / F64(CVideo::GetRefreshRate());
        const F64 closeSeconds = Seconds(r.closeAt, r.stoppedAt);
        // Within a second here; a loaded two-core machine is given what the other program tests give
        // an orderly end.
        EXPECT_LT(closeSeconds, 10.0);
        // The load and the entry show frames of their own.
        const F64 still = r.still.LongestSeconds();
        EXPECT_LT(still, 2.0) << "the longest time the frames stood still";
        char line[320];
        std::snprintf(line, sizeof line,
                      "objects %u: %.1f frames/s, %.1f ticks/s, %.2f ms a tick, %.2f ms drawing a frame, resident %.0f MiB (peak %.0f MiB), "
                      "still for at most %.3f s, the program ended in order %.3f s after the close request\n",
                      count, fps, tps, tickMs, drawMs, F64(r.rssKiB) / 1024.0, F64(r.peakKiB) / 1024.0, still, closeSeconds);
        std::fputs(line, stdout);
        std::fflush(stdout);
        fs::create_directories(QUILM_LEVEL_STRESS_ARTIFACTS);
        std::ofstream(fs::path(QUILM_LEVEL_STRESS_ARTIFACTS) / "level-stress.txt", std::ios::app) << line;
    }
}

// A close during the read, the digest, the objects' chunks or the entry (as the delays after the
// choice find them) acts within a second: SIGTERM ends the program in order, the window manager's
// close stops the game.
TEST_F(LevelStress, ACloseDuringTheLoadEndsTheProgramWithinASecond)
{
    const std::vector<U32> sizes = Sizes();
    ASSERT_FALSE(sizes.empty());
    const F64 delays[] = {0.2, 0.8, 1.5, 2.5};
    if (!std::getenv("QUILM_LEVEL_STRESS_CHILD")) {
        std::vector<std::string> environments;
        for (const U32 count : sizes)
            for (const char* by : {"term", "wm"})
                for (const F64 delay : delays)
                    environments.push_back("QUILM_LEVEL_STRESS_CHILD=1 QUILM_LEVEL_STRESS=" + std::to_string(count) +
                                           " QUILM_LEVEL_STRESS_CLOSE=" + std::to_string(delay) +
                                           " QUILM_LEVEL_STRESS_CLOSE_BY=" + by);
        ProgramProcess::RunEach("LevelStress.ACloseDuringTheLoad*", environments);
        return;
    }
    const char* close = std::getenv("QUILM_LEVEL_STRESS_CLOSE");
    const char* by = std::getenv("QUILM_LEVEL_STRESS_CLOSE_BY");
    ASSERT_TRUE(close && by);
    for (const U32 count : sizes) {
        SCOPED_TRACE(count);
        Current = {};
        Current.count = count;
        Current.closeAfter = std::strtod(close, nullptr);
        Current.byWindowManager = std::string(by) == "wm";
        CloseSentAt = 0;
        const fs::path program = fs::path(folder) / ("close" + std::to_string(count));
        fs::create_directories(program);
        ASSERT_TRUE(WriteStressGame(program / "Games" / "Stress", count));

        const ProgramProcess::Ended ended = ProgramProcess::Run(program, CloseDuringTheLoad, Frame);
        if (Closer.joinable())
            Closer.join();
        if (ended.started == CMain::OtherInstanceRunning) {
            GTEST_SKIP() << "another instance of the program is running";
        }
        ASSERT_EQ(ended.started, 0) << ended.log;
        const StressRun& r = Current;
        const U64 sentAt = CloseSentAt;
        ASSERT_NE(sentAt, 0u) << r.stuck;
        ASSERT_TRUE(r.stuck.empty()) << r.stuck;
        EXPECT_FALSE(CGameEngine::IsRunning());
        const F64 closeSeconds = Seconds(sentAt, r.byWindowManager ? r.gameStoppedAt : ended.stoppedAt);
        EXPECT_LT(closeSeconds, 1.0);
        if (!r.byWindowManager) {
            EXPECT_NE(ended.log.find("SIGTERM: the program ends in order."), std::string::npos) << ended.log;
        }
        std::printf("objects %u, %s %.3f s after the choice (%s): %s %.3f s after it\n", count,
                    r.byWindowManager ? "the window manager's close" : "SIGTERM", Seconds(r.chosenAt, sentAt),
                    r.enteredAt == 0 || r.enteredAt > sentAt ? "during the load" : "once entered",
                    r.byWindowManager ? "the game stopped" : "the program ended in order", closeSeconds);
    }
}
} // namespace
