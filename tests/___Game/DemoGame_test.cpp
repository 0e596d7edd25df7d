// The demo game run headless by the game runtime, with the library's own engine functions, the
// built-in engines and audio on a test sink: chosen from the games list, the player falls and
// walks to the coin, which plays the blip, sets the level's flags, counts in the saved game
// variable and takes the game to level 2, whose entry script saves both files. Two runs in fresh
// folders give the same frames and the same sound.
#include "___Game/CGameEngine.h"
#include "___Game/DemoHeadless.h"

#include "ContainerWriter/PngWriter.h"
#include "Fwk/Config/CConfigManager.h"
#include "Main/Engine/Audio/CAudio.h"
#include "Main/Engine/Audio/CAudioLocal.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/UList.h"
#include "Support/TestWaveSink.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"
#include "demogame/DemoGame.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Support/AllegroTest.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr U32 Ticks = 240;
// A frame of level 1 with the camera away from the level's origin, the player walking.
constexpr U32 ProbeTick = 60;

// The request stream of one frame, hashed without the bitmaps' addresses.
U64 FrameHash()
{
    U64 h = 0xcbf29ce484222325u;
    const auto mix = [&](U64 v) { h = (h ^ v) * 0x100000001b3u; };
    for (U32 i = 0; i < CRender::RequestCount(); ++i) {
        const RenderRequest& r = CRender::Requests()[i];
        for (U64 v : {U64(r.kind), U64(r.bitmap != nullptr), U64(r.colour), U64(r.op), U64(U32(r.x1)), U64(U32(r.y1)),
                      U64(U32(r.x2)), U64(U32(r.y2))})
            mix(v);
    }
    return h;
}

class DemoGame : public fixtures::CatalogueTest
{
protected:
    struct Run
    {
        std::vector<U64> frames;        // after every tenth tick
        S32 levelChange = -1;           // the tick that made level 2 current
        std::size_t coinFrame = 0;      // the frames the sink held at the end of that tick
        std::string globalFile, slotFile;
        std::vector<F64> playerX;
        // Level 1 composed at ProbeTick, 1:1 into a game-sized buffer, with the camera and the
        // player's position of that tick.
        std::vector<U32> picture;
        F64 cameraX = 0, cameraY = 0, probeX = 0, probeY = 0;
        std::vector<std::int16_t> played;
        U32 rate = 0;
    };

    void SetUp() override
    {
        CatalogueTest::SetUp();
        CAudio::Exit();
        CMain::Settings().Clear();
        InitEngineFunctionTable();
        BuildEngineFunctionRegistry();
    }
    void TearDown() override
    {
        CGameEngine::SetGameSettings(nullptr);
        CatalogueTest::TearDown();
    }

    // One run from a fresh program folder: write the demo, list it, choose its row, tick.
    Run Play(const fixtures::ScratchFolder& program)
    {
        Run run;
        demorun::Headless game;
        const U32 reports = Reports();
        game.Start(program.Text());
        const std::shared_ptr<TestWaveState>& sink = game.sink;

        // One row, the demo's, with its icon.
        const Sx<UList> list = CGameEngine::GamesList();
        EXPECT_EQ(list->CountEntries(), 1u);
        if (list->CountEntries() == 1) {
            Sx<UList> row = list->GetEntry(0);
            EXPECT_EQ(row->GetCells(), std::vector<std::string>{demogame::Title});
            EXPECT_EQ(row->GetImages().size(), 1u);
            game.Choose();
        }
        EXPECT_TRUE(CGameEngine::IsRunning());
        EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, demogame::Lucid(demogame::File::Level1));
        const S32 w = game.settings->gameWidth, h = game.settings->gameHeight;
        EXPECT_EQ(w, demogame::ScreenW);
        EXPECT_EQ(h, demogame::ScreenH);

        for (U32 tick = 1; tick <= Ticks; ++tick) {
            game.Tick();
            const Sx<BLevel> level = CGameEngine::CurrentLevel();
            if (run.levelChange < 0 && CGameEngine::CurrentLevelRef().lucid == demogame::Lucid(demogame::File::Level2))
            {
                // The blip started in this tick: the next mix puts it after what the sink holds
                // and what the mixer holds mixed ahead of it.
                run.levelChange = S32(tick);
                const CAudio::Local::State& audio = CAudio::Local::S();
                run.coinFrame = sink->played.size() / 2 + (audio.master->GetCount() + audio.musicBus->GetCount()) / 2;
            }
            if (run.levelChange < 0 && level)
                if (auto* player = dynamic_cast<BLevelObject*>(level->GetLayer(demogame::PlayerId).Get()))
                    run.playerX.push_back(player->GetX());
            if (tick % 10 == 0) {
                demorun::Headless::Draw();
                run.frames.push_back(FrameHash());
                if (tick == ProbeTick && level) {
                    // The game view filling the buffer unscaled.
                    const BitmapPtr picture = demorun::Headless::Compose({w, h, 0, 0, w, h, w, h, 0});
                    for (S32 y = 0; y < h; ++y)
                        for (S32 x = 0; x < w; ++x)
                            run.picture.push_back(Pixel32(picture.get(), x, y) | 0xFF000000u);
                    run.cameraX = level->cameraX, run.cameraY = level->cameraY;
                    if (auto* player = dynamic_cast<BLevelObject*>(level->GetLayer(demogame::PlayerId).Get()))
                        run.probeX = player->GetX(), run.probeY = player->GetY();
                }
            }
        }
        // The save files are named by the game first chosen in the process (in a fresh one by the
        // all-zero LUCID, which the program test sees).
        run.globalFile = CGameEngine::GlobalSaveFile();
        run.slotFile = CGameEngine::SlotSaveFile(0);
        // The demo's files load without a report.
        EXPECT_EQ(Reports(), reports);
        sink->CompleteAll();
        run.played = sink->played;
        run.rate = sink->openedRate;
        game.Stop();
        return run;
    }
};

TEST_F(DemoGame, TheCoinTakesThePlayerToLevel2WhichSavesAndEveryRunIsTheSame)
{
    const fixtures::ScratchFolder first;
    const Run run = Play(first);

    // The player walked right until it reached the coin, which asked for level 2.
    ASSERT_GT(run.levelChange, 0) << "level 2 never came";
    ASSERT_GE(run.playerX.size(), 2u);
    EXPECT_GT(run.playerX.back(), run.playerX.front() + 100);

    // Both save files, written by level 2's entry.
    ASSERT_EQ(run.globalFile.rfind(first.Text(), 0), 0u) << run.globalFile;
    demorun::ExpectSaves(run.globalFile, run.slotFile);

    // The melody sounded from the start; the blip began within a tick of the coin.
    demorun::ExpectSound(run.played, run.rate, run.coinFrame);

    // Level 1 drawn where the camera looks: the player's body a few pixels above its feet, the
    // grass just below them, the floor's top edge at its level height, and the sky (not the
    // white base backing) above the player's head.
    ASSERT_EQ(run.picture.size(), std::size_t(demogame::ScreenW * demogame::ScreenH));
    EXPECT_GT(std::abs(run.cameraX), 16.0);
    EXPECT_GT(std::abs(run.cameraY), 16.0);
    const auto at = [&](F64 levelX, F64 levelY) {
        const S32 x = S32(std::floor(levelX - run.cameraX + 0.5)), y = S32(std::floor(levelY - run.cameraY + 0.5));
        if (x < 0 || y < 0 || x >= demogame::ScreenW || y >= demogame::ScreenH)
            return 0u;
        return run.picture[std::size_t(y * demogame::ScreenW + x)];
    };
    EXPECT_NEAR(run.probeY, demogame::FloorY, 0.5) << "the player stands on the floor";
    EXPECT_EQ(at(run.probeX, run.probeY - 6), demogame::PlayerColour);
    EXPECT_EQ(at(std::floor(run.probeX / demogame::Cell) * demogame::Cell + 1, demogame::FloorY + 2),
              demogame::GrassColour);
    EXPECT_NE(at(run.probeX + 20, demogame::FloorY - 1), demogame::GrassColour);
    const U32 sky = at(run.probeX, run.probeY - 40);
    EXPECT_EQ(sky >> 16 & 0xFF, (sky >> 8 & 0xFF) - 50) << std::hex << sky;
    EXPECT_EQ(sky & 0xFF, 220u) << std::hex << sky;

    // A second run from fresh files: the same frames, level change and sound.
    const fixtures::ScratchFolder second;
    const Run again = Play(second);
    EXPECT_EQ(again.frames, run.frames);
    EXPECT_EQ(again.levelChange, run.levelChange);
    EXPECT_EQ(again.played, run.played);
}
} // namespace
