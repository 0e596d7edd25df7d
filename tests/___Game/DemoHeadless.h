#pragma once
// The demo game run headless by the game runtime, as the program runs it: the demo written into
// a program folder, its files catalogued, the built-in engines made, the games list filled and
// its one row chosen; then the test ticks it, audio on a test sink, and composes its frames into
// memory back buffers.

#include "Fwk/Config/CConfigManager.h"
#include "Main/Engine/Audio/CAudio.h"
#include "Main/Engine/Audio/CAudioLocal.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/UList.h"
#include "Support/AllegroTest.h"
#include "Support/TestWaveSink.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "___Game/CGameEngine.h"
#include "demogame/DemoGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>
#include <string>
#include <tuple>

namespace demorun
{
// The power of one frequency in the left channel of frames [from, from + n) (Goertzel).
inline F64 Power(const std::vector<std::int16_t>& stereo, std::size_t from, std::size_t n, F64 hz, F64 rate)
{
    const F64 k = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    F64 s1 = 0, s2 = 0;
    for (std::size_t i = from; i < from + n && 2 * i < stereo.size(); ++i) {
        const F64 s = stereo[2 * i] / 32768.0 + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / F64(n * n);
}

// Both save files as level 2's entry writes them: the start counted in the global variable, the
// coins of level 1 in the game variable, and level 1's section with its flags and the coins as
// phantoms.
inline void ExpectSaves(const std::string& globalFile, const std::string& slotFile,
                        S64 phantoms = S64(1) << demogame::CoinIds[0] | S64(1) << demogame::CoinIds[1] |
                                       S64(1) << demogame::CoinIds[2])
{
    CConfigManager global, slot;
    (void)global.Load(globalFile);
    (void)slot.Load(slotFile);
    EXPECT_EQ(global.GetS64("GLOBAL", demogame::StartsVariable, -1, 0), 1);
    EXPECT_EQ(slot.GetS64("SLOT", demogame::CoinsVariable, -1, 0), std::popcount(U64(phantoms)));
    const std::string level1 = LUCIDToText(demogame::Lucid(demogame::File::Level1));
    EXPECT_EQ(slot.GetS64(level1, "FLAGS!", -1, 0), demogame::CoinLevelFlags);
    EXPECT_EQ(slot.GetS64(level1, "PHANTOM", -1, 0), phantoms);
}

// What the demo shows a player: the level, how many levels were entered, the player's place, the
// coins counted and whether the finished message shows.
struct Seen
{
    BIT running = false;
    LUCID level{};
    U64 entered = 0;
    F64 x = 0, y = 0;
    S64 coins = 0;
    BIT finished = false;
};

inline BLevelObject* PlayerOf(const Sx<BLevel>& level)
{
    if (!level)
        return nullptr;
    const BIT second = CGameEngine::CurrentLevelRef().lucid == demogame::Lucid(demogame::File::Level2);
    return dynamic_cast<BLevelObject*>(level->GetLayer(second ? demogame::Player2Id : demogame::PlayerId).Get());
}

inline Seen Look()
{
    Seen seen;
    seen.running = CGameEngine::IsRunning();
    if (!seen.running)
        return seen;
    seen.level = CGameEngine::CurrentLevelRef().lucid;
    seen.entered = CGameEngine::LevelsEntered();
    if (const BLevelObject* player = PlayerOf(CGameEngine::CurrentLevel())) {
        seen.x = player->GetX(), seen.y = player->GetY();
        seen.finished = !const_cast<BLevelObject*>(player)->Messages().empty();
    }
    if (const Sx<VariableDeclaration> coins = CGameEngine::FindGameVariable(demogame::CoinsVariable))
        seen.coins = coins->integerValue;
    return seen;
}

// The keys a plan holds.
enum Hold : U32
{
    HoldNone = 0,
    HoldLeft = 1,
    HoldRight = 2,
    HoldJump = 4
};

// A play through both levels, told what the game shows each tick and answering what to hold:
// level 1's first coin to the left, its second with a jump, the goal past the third; level 2's
// coin in the air with a jump, the one on the floor, its goal; then the wait for level 1 again.
class Plan
{
public:
    U32 Next(const Seen& s)
    {
        const BIT first = s.level == demogame::Lucid(demogame::File::Level1);
        const BIT second = s.level == demogame::Lucid(demogame::File::Level2);
        for (BIT moved = true; moved;) {
            moved = false;
            const auto to = [&](BIT done) {
                if (done)
                    ++step, moved = true;
                return done;
            };
            switch (step) {
            case 0: to(s.running && first && (entered = s.entered) > 0); break;
            case 1:
                // The frame that shows the coin taken counts too: a loaded machine's frame may
                // stand for many ticks, the whole walk to the coin among them.
                leftmostX = std::min(leftmostX, s.x);
                to(s.coins >= 1);
                break;
            case 2: to(s.x >= demogame::CoinX[1] - 24); break;
            case 3:
                lowestY = std::min(lowestY, s.y);
                to(s.coins >= 2);
                break;
            case 4: to(second); break;
            case 5: to(s.x >= demogame::Level2CoinX[0] - 24); break;
            case 6: to(s.coins >= 4); break;
            case 7: to(s.finished); break;
            case 8: to(first && s.entered > entered + 1); break;
            default: break;
            }
        }
        // A jump for a coin in the air goes on towards the coin's x, so a late one comes back.
        const auto towards = [&](F64 x) { return HoldJump | (s.x < x ? HoldRight : HoldLeft); };
        switch (step) {
        case 1: return HoldLeft;
        case 3: return towards(demogame::CoinX[1]);
        case 6: return towards(demogame::Level2CoinX[0]);
        case 2: case 4: case 5: case 7: return HoldRight;
        default: return HoldNone;
        }
    }
    BIT Done() const { return step >= 9; }
    // What the current step waits for.
    const char* Waiting() const
    {
        static constexpr const char* texts[] = {"the game on level 1",
                                                "level 1's first coin, walking left",
                                                "the player right of the start, walking right",
                                                "level 1's second coin, jumping",
                                                "level 2, walking right past the third coin to the goal",
                                                "the player right of level 2's start",
                                                "level 2's coin in the air, jumping",
                                                "the finished message at level 2's goal",
                                                "level 1 again after the finished message",
                                                "nothing: the play is done"};
        return texts[std::min<U32>(step, 9)];
    }

    U32 step = 0;
    U64 entered = 0;
    F64 leftmostX = 1e9, lowestY = 1e9;
};

// The played stream (stereo, 16 bits): the melody from its start, and the blip's onset, the first
// quarter-tick window that holds its frequency, within a tick of the coin's frame. The melody
// starts at the first sound: a sink that takes samples faster than they play (a file) gets as
// much silence ahead of the first mix as the output found time to queue.
inline void ExpectSound(const std::vector<std::int16_t>& played, U32 rate, std::size_t coinFrame)
{
    ASSERT_GT(rate, 0u);
    const std::size_t perTick = rate / 60;
    std::size_t start = 0;
    while (2 * start + 1 < played.size() && played[2 * start] == 0 && played[2 * start + 1] == 0)
        ++start;
    ASSERT_LT(2 * start + 1, played.size()) << "nothing was heard";
    const std::size_t from = start + perTick * 5;
    const F64 melody = Power(played, from, perTick * 5, demogame::MelodyHz[0], rate);
    EXPECT_GT(melody, 100 * Power(played, from, perTick * 5, demogame::BlipHz, rate)) << "the first sound at frame " << start;
    std::size_t blip = 0;
    const std::size_t after = coinFrame > 2 * perTick ? coinFrame - 2 * perTick : 0;
    for (std::size_t at = after; blip == 0 && 2 * at < played.size(); at += perTick / 8)
        if (Power(played, at, perTick / 4, demogame::BlipHz, rate) > 0.005)
            blip = at;
    EXPECT_LE(std::max(blip, coinFrame) - std::min(blip, coinFrame), perTick)
        << "blip at frame " << blip << ", coin at frame " << coinFrame;
}

// The game view's set-up: the game's size, the view, the screen and the scale mode.
struct Viewport
{
    S32 gameW = 0, gameH = 0, viewX = 0, viewY = 0, viewW = 0, viewH = 0, screenW = 0, screenH = 0, scaleMode = 0;
};

class Headless
{
public:
    // Writes the demo into the folder, catalogues it and lists it; the row is left unchosen.
    void Start(const std::string& programFolder)
    {
        sink = UseTestWaveSink();
        CAudio::Init();
        CRender::Init();
        EXPECT_TRUE(demogame::WriteDemo(programFolder));
        CFileInfoManager::ScanAll(programFolder);
        for (const auto& [file, index, lucid] :
             {std::tuple{"_base.qlo", 0, "QUILM_DefaultObjectEngine_000000"},
              std::tuple{"_default.qlo", 1, "QUILM_DefaultObjectEngine_000001"},
              std::tuple{"_physics.qlo", 2, "QUILM_DefaultObjectEngine_000002"}}) {
            CanThrowScope scope;
            (void)CGameDataMaster::Make(checked_string(file), EngineType, 0, index, LUCIDFromText(lucid).Value());
        }
        settings = Sx<DGameSettings>(SITE_NEW DGameSettings());
        CGameEngine::SetGameSettings(settings.Get());
        CGameEngine::Init(programFolder);
    }
    // Chooses the list's first row, as a double-click on it does.
    void Choose()
    {
        const Sx<UList> list = CGameEngine::GamesList();
        if (list->CountEntries() > 0) {
            Sx<UList> row = list->GetEntry(0);
            CGameEngine::OnGameChosen(row, 0);
        }
    }
    // One logic tick: the device has played everything queued.
    void Tick() const
    {
        sink->CompleteAll();
        CAudio::Update();
        CGameEngine::Update();
    }
    // The frame's requests, as the program's game draw pass makes them.
    static void Draw()
    {
        CRender::BeginFrame();
        CRender::SetScreenSpace(0);
        CRender::ResetClip();
        CGameEngine::Draw(1.0);
    }
    // The frame's requests composed into a screen-sized buffer through the viewport.
    static BitmapPtr Compose(const Viewport& v)
    {
        CPhazon& mode = *CRender::CurrentMode();
        mode.SetViewport(v.gameW, v.gameH, v.viewX, v.viewY, v.viewW, v.viewH, v.screenW, v.screenH, v.scaleMode);
        mode.SetViewportActive(true);
        BitmapPtr target = MakeBitmap32(v.screenW, v.screenH);
        CRender::Flush(target.get());
        return target;
    }
    // Stops the game and everything Start began.
    void Stop()
    {
        if (sink)
            sink->CompleteAll();
        CGameEngine::Shutdown();
        EXPECT_FALSE(CGameEngine::IsRunning());
        CGameEngine::SetGameSettings(nullptr);
        CRender::Exit();
        CAudio::Exit();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        // The next runs count audio handles from 1 again.
        CAudio::Local::S().nextMusic = 1;
        CAudio::Local::S().nextSound = 1;
    }

    std::shared_ptr<TestWaveState> sink;
    Sx<DGameSettings> settings;

private:
    static constexpr U32 EngineType = 9;
};
} // namespace demorun
