// The demo game run headless by the game runtime, with the library's own engine functions, the
// built-in engines, audio on a test sink and the input manager over a scripted keyboard and pad:
// chosen from the games list, it is played through both levels. The keyboard walks the player
// left and right and jumps it, the pad linked to input player 1 walks and jumps it too; each
// coin plays the blip, sets the level's flags and counts in the saved game variable; level 1's
// goal takes the game to level 2, whose entry script saves both files, and level 2's goal shows
// the finished message and then level 1 again. Through the program's first 512 x 512 window both
// levels show at twice the game's size, and tesseract reads the keys and the count from those
// pictures. Two runs in fresh folders give the same frames and the same sound.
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
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/CInputDevice.h"
#include "Main/Engine/Input/CInputPlayer.h"
#include "Main/Engine/Input/InputFixture.h"
#include "Platform/PlatHidParser.h"
#include "Platform/PlatWindow.h"
#include "Support/HidDescriptors.h"
#include "Support/ScreenshotPng.h"
#include "Support/TempFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string_view>

namespace
{
// Ticks granted at most for the whole play.
constexpr U32 TickLimit = 3000;

// The input manager over a scripted keyboard (linked to player 0 by its first key) and a pad
// (linked to player 1, as the input configuration dialog links one), for the length of a run.
class ScriptedKeys
{
public:
    ScriptedKeys()
    {
        setenv("XDG_CONFIG_HOME", home_.Path().c_str(), 1);
        PlatRawInput::SetSource(&source_);
        EXPECT_EQ(CInput::Init(1), 0);
        keyboard_ = AddDevice(1, "\\\\?\\HID#VID_0001&PID_0001#3&1&0000#{linux}", {});
        pad_ = AddDevice(2, "\\\\?\\HID#VID_1234&PID_0001#7&1&0000#{linux}",
                         PlatHidParser::MakeBlob(HidDescriptors::Pad8, sizeof HidDescriptors::Pad8));
        Pad(128, false);
        CInput::Update();
        if (CInputDevice* pad = CInput::FindDevice_(pad_))
            CInput::Player(1)->LinkDevice(pad, 2);
        EXPECT_NE(CInput::Player(1)->LinkedDevice(2), nullptr);
    }
    ~ScriptedKeys()
    {
        CInput::Exit();
        PlatRawInput::SetSource(nullptr);
        PlatMessage m;
        while (PlatWindow::Peek(m)) {
        }
        unsetenv("XDG_CONFIG_HOME");
    }
    // Holds what the plan asks for on the keyboard (`pad` false) or the pad; everything else is
    // let go.
    void Hold(U32 hold, BIT pad)
    {
        const U32 keys = pad ? 0 : hold, stick = pad ? hold : 0;
        // The left arrow, D for right and Space for the jump.
        const struct { U32 bit; U16 vk; BIT e0; } rows[] = {
            {demorun::HoldLeft, 0x25, true}, {demorun::HoldRight, 'D', false}, {demorun::HoldJump, 0x20, false}};
        for (const auto& row : rows)
            if ((keys & row.bit) != (held_ & row.bit))
                (void)source_.PushRecord(InputTest::KeyRecord(keyboard_, row.vk, (keys & row.bit) != 0, row.e0));
        held_ = keys;
        if (stick != stick_) {
            const U08 x = stick & demorun::HoldLeft ? 0 : stick & demorun::HoldRight ? 255 : 128;
            Pad(x, (stick & demorun::HoldJump) != 0);
            stick_ = stick;
        }
    }

private:
    U32 AddDevice(U32 type, const std::string& name, std::vector<U08> preparsed)
    {
        PlatRawInput::ScriptedSource::Device d;
        d.type = type;
        d.name = name;
        d.preparsed = std::move(preparsed);
        return source_.AddDevice(std::move(d));
    }
    // The pad's report: the stick's x, the other axes and the hat at rest, the first button.
    void Pad(U08 x, BIT button) { (void)source_.PushRecord(InputTest::HidRecord(pad_, {0, x, 128, 128, 128, 8, U08(button), 0})); }

    TempFolder home_{"quilm-config"};
    PlatRawInput::ScriptedSource source_;
    U32 keyboard_ = 0, pad_ = 0, held_ = 0, stick_ = 0;
};

// The program's first main window, 512 x 512, and the game view inside it.
constexpr S32 WindowSize = 512;
constexpr demorun::Viewport FirstWindow{demogame::ScreenW, demogame::ScreenH, 4, 44, 504, 448, WindowSize, WindowSize, 0};

// A screen-sized picture composed through the first window's view, with the picture's rectangle.
struct Shot
{
    std::vector<U32> pixels;
    ClipRect view{};
    U32 At(S32 x, S32 y) const { return pixels[std::size_t(y * WindowSize + x)]; }
};
Shot ShootFirstWindow()
{
    demorun::Headless::Draw();
    const BitmapPtr back = demorun::Headless::Compose(FirstWindow);
    Shot shot;
    shot.view = CRender::CurrentMode()->GetViewRect();
    for (S32 y = 0; y < WindowSize; ++y)
        for (S32 x = 0; x < WindowSize; ++x)
            shot.pixels.push_back(Pixel32(back.get(), x, y) & 0xFFFFFFu);
    return shot;
}

// What tesseract reads in a part of a shot (game pixels from (x, y), w x h, as the picture shows
// them): the part made black ink on white, the white text (and nothing else of the demo's
// colours) being ink, enlarged three times with a margin, as an image in the PGM format.
std::string Read(const Shot& shot, S32 x, S32 y, S32 w, S32 h, const char* mode, const std::string& file)
{
    const S32 scale = (shot.view[2] - shot.view[0]) / demogame::ScreenW, grow = 3, margin = 12;
    const S32 pw = w * scale * grow + 2 * margin, ph = h * scale * grow + 2 * margin;
    std::ofstream out(file + ".pgm", std::ios::binary);
    out << "P5\n" << pw << " " << ph << "\n255\n";
    for (S32 py = 0; py < ph; ++py)
        for (S32 px = 0; px < pw; ++px) {
            const S32 sx = (px - margin) / grow, sy = (py - margin) / grow;
            BIT ink = false;
            if (px >= margin && py >= margin && sx < w * scale && sy < h * scale)
                ink = (shot.At(shot.view[0] + x * scale + sx, shot.view[1] + y * scale + sy) & 0xF8F8F8u) == 0xF8F8F8u;
            out.put(char(ink ? 0 : 255));
        }
    out.close();
    const std::string command = "tesseract " + file + ".pgm " + file + " --psm " + mode + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return "(tesseract failed)";
    std::stringstream text;
    text << std::ifstream(file + ".txt").rdbuf();
    return text.str();
}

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
        std::size_t coinFrame = 0;      // the frames the sink held at the end of the first coin's tick
        std::string globalFile, slotFile;
        demorun::Plan plan;
        S64 coinsAtLevel2 = -1;
        BIT finishedSeen = false;
        // Level 1 composed as the jump for the second coin begins, 1:1 into a game-sized buffer,
        // with the camera and the player's position of that tick.
        std::vector<U32> picture;
        F64 cameraX = 0, cameraY = 0, probeX = 0, probeY = 0;
        std::vector<std::int16_t> played;
        U32 rate = 0;
        // Through the first window: level 1 with the keys shown, and level 2 on the way to its
        // goal, past the coin in the air.
        Shot level1, level2;
        // Level 2 as its goal shows the finished message, and where the message begins on the
        // game screen.
        Shot finished;
        S32 finishedX = 0, finishedY = 0;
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

        ScriptedKeys input;
        S64 coins = 0;
        for (U32 tick = 1; tick <= TickLimit && !run.plan.Done(); ++tick) {
            const U32 step = run.plan.step;
            const U32 hold = run.plan.Next(demorun::Look());
            // The keyboard in level 1 up to the second coin, the pad from there to level 2's
            // second coin, the keyboard again to the goal.
            input.Hold(hold, run.plan.step >= 4 && run.plan.step <= 6);
            CInput::Update();
            game.Tick();
            const Sx<BLevel> level = CGameEngine::CurrentLevel();
            const demorun::Seen seen = demorun::Look();
            if (coins == 0 && seen.coins == 1) {
                // The blip started in this tick: the next mix puts it after what the sink holds
                // and what the mixer holds mixed ahead of it.
                const CAudio::Local::State& audio = CAudio::Local::S();
                run.coinFrame = sink->played.size() / 2 + (audio.master->GetCount() + audio.musicBus->GetCount()) / 2;
            }
            coins = seen.coins;
            if (run.levelChange < 0 && seen.level == demogame::Lucid(demogame::File::Level2)) {
                run.levelChange = S32(tick);
                run.coinsAtLevel2 = seen.coins;
            }
            run.finishedSeen = run.finishedSeen || seen.finished;
            if (tick % 10 == 0) {
                demorun::Headless::Draw();
                run.frames.push_back(FrameHash());
            }
            if (tick == 30)
                run.level1 = ShootFirstWindow();
            if (step == 6 && run.plan.step == 7)
                run.level2 = ShootFirstWindow();
            if (step == 7 && run.plan.step == 8 && level) {
                run.finished = ShootFirstWindow();
                // The message's offset from the player, as the goal's script shows it.
                const S32 length = S32(std::string_view(demogame::FinishedText).size());
                run.finishedX = S32(std::trunc(-length * demogame::Advance / 2 + seen.x - level->cameraX));
                run.finishedY = S32(std::trunc(demogame::FinishedY + seen.y - level->cameraY));
            }
            if (step == 2 && run.plan.step == 3 && level && run.picture.empty()) {
                demorun::Headless::Draw();
                // The game view filling the buffer unscaled.
                const BitmapPtr picture = demorun::Headless::Compose({w, h, 0, 0, w, h, w, h, 0});
                for (S32 y = 0; y < h; ++y)
                    for (S32 x = 0; x < w; ++x)
                        run.picture.push_back(Pixel32(picture.get(), x, y) | 0xFF000000u);
                run.cameraX = level->cameraX, run.cameraY = level->cameraY;
                run.probeX = seen.x, run.probeY = seen.y;
            }
        }
        EXPECT_TRUE(run.plan.Done()) << "waited for " << run.plan.Waiting();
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

TEST_F(DemoGame, PlayedWithKeyboardAndPadThroughBothLevelsWhichSaveAndEveryRunIsTheSame)
{
    const fixtures::ScratchFolder first;
    const Run run = Play(first);

    // Left of the start for the first coin, a jump well above the floor for the second, level 2
    // after the goal with level 1's three coins counted; level 2's goal showed the message.
    EXPECT_LT(run.plan.leftmostX, demogame::CoinX[0] + 12);
    EXPECT_LT(run.plan.lowestY, demogame::FloorY - 20);
    ASSERT_GT(run.levelChange, 0) << "level 2 never came";
    EXPECT_EQ(run.coinsAtLevel2, 3);
    EXPECT_TRUE(run.finishedSeen);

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

    // Through the program's first window the picture is twice the game's size, most of the window.
    for (const Shot* shot : {&run.level1, &run.level2}) {
        ASSERT_FALSE(shot->pixels.empty());
        const S32 pw = shot->view[2] - shot->view[0], ph = shot->view[3] - shot->view[1];
        EXPECT_EQ(pw, 2 * demogame::ScreenW);
        EXPECT_EQ(ph, 2 * demogame::ScreenH);
        EXPECT_GE(pw * 4, WindowSize * 3);
        EXPECT_GE(ph * 10, WindowSize * 4);
    }
    const std::string artifacts = QUILM_DEMO_ARTIFACTS;
    SaveScreenshotPng(run.level1.pixels, WindowSize, WindowSize, (artifacts + "/demo-headless-level1.png").c_str(),
                      "Level 1 through the first main window");
    SaveScreenshotPng(run.level2.pixels, WindowSize, WindowSize, (artifacts + "/demo-headless-level2.png").c_str(),
                      "Level 2 through the first main window");
    ASSERT_FALSE(run.finished.pixels.empty());
    SaveScreenshotPng(run.finished.pixels, WindowSize, WindowSize,
                      (artifacts + "/demo-headless-finished.png").c_str(), "Level 2's goal reached");
    // Level 2's ground is sand, not level 1's grass.
    const auto shows = [](const Shot& shot, U32 colour) {
        return std::find(shot.pixels.begin(), shot.pixels.end(), colour & 0xFFFFFFu) != shot.pixels.end();
    };
    EXPECT_TRUE(shows(run.level2, demogame::SandColour));
    EXPECT_FALSE(shows(run.level2, demogame::GrassColour));
    EXPECT_TRUE(shows(run.level1, demogame::GrassColour));
    EXPECT_FALSE(shows(run.level1, demogame::SandColour));

    // Text recognition reads the keys and the count as the picture shows them.
    if (std::system("tesseract --version >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "tesseract (Debian tesseract-ocr) is needed to read the demo's texts";
    } else {
        const fixtures::ScratchFolder ocr;
        using demogame::Advance, demogame::LineHeight;
        const std::string keys = Read(run.level1, demogame::HintX - 2, demogame::HintY - 2, 20 * Advance + 4,
                                      2 * LineHeight + 2, "6", ocr.Path("keys"));
        for (const char* word : {"ARROWS", "OR", "D", "WALK", "SPACE", "UP", "JUMP"})
            EXPECT_NE(keys.find(word), std::string::npos) << word << " in: " << keys;
        const std::string count = Read(run.level2, demogame::CountX - 2, demogame::CountY - 2, 3 * Advance,
                                       LineHeight + 2, "7", ocr.Path("count"));
        EXPECT_EQ(count.substr(0, count.find_first_of("\n")), "4") << count;
        const std::string finished =
            Read(run.finished, run.finishedX - 2, run.finishedY - 2,
                 S32(std::string_view(demogame::FinishedText).size()) * Advance + 4, LineHeight + 2, "7", ocr.Path("finished"));
        EXPECT_NE(finished.find(demogame::FinishedText), std::string::npos) << finished;
    }

    // A second run from fresh files: the same frames, level change and sound.
    const fixtures::ScratchFolder second;
    const Run again = Play(second);
    EXPECT_EQ(again.frames, run.frames);
    EXPECT_EQ(again.levelChange, run.levelChange);
    EXPECT_EQ(again.played, run.played);
}

// Started three times in one process, each game after one that took level 1's coins and saved
// them on entering level 2: every start shows 0 coins and level 1's key hint, its coins all back.
TEST_F(DemoGame, EveryNewGameInOneProcessStartsAtNoCoinsWithTheKeyHint)
{
    const fixtures::ScratchFolder program;
    demorun::Headless game;
    game.Start(program.Text());
    ScriptedKeys input;
    const auto hint = [] {
        const Sx<BLevel> level = CGameEngine::CurrentLevel();
        auto* counter = level ? dynamic_cast<BLevelObject*>(level->GetLayer(demogame::CounterId).Get()) : nullptr;
        std::vector<std::string> texts;
        if (counter)
            for (const ObjectMessage& m : counter->Messages())
                texts.push_back(m.text);
        return std::find(texts.begin(), texts.end(), demogame::KeysText[0]) != texts.end() &&
               std::find(texts.begin(), texts.end(), demogame::KeysText[1]) != texts.end();
    };
    for (U32 start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        game.Choose();
        ASSERT_TRUE(CGameEngine::IsRunning());
        ASSERT_EQ(CGameEngine::CurrentLevelRef().lucid, demogame::Lucid(demogame::File::Level1));
        for (U32 tick = 0; tick < 3; ++tick) {
            input.Hold(demorun::HoldNone, false);
            CInput::Update();
            game.Tick();
        }
        EXPECT_EQ(demorun::Look().coins, 0);
        EXPECT_TRUE(hint()) << "no key hint";
        const Sx<BLevel> level = CGameEngine::CurrentLevel();
        for (const U32 id : demogame::CoinIds) {
            auto* coin = dynamic_cast<BLevelObject*>(level->GetLayer(id).Get());
            ASSERT_NE(coin, nullptr);
            EXPECT_NE(coin->GetInt(BLevelObject::PropertyIndex) & S64(BLevelObject::VisibleBit), 0) << "coin " << id << " hidden";
        }
        // Played on to level 2, whose entry saves the game with level 1's coins; then it ends.
        demorun::Plan plan;
        for (U32 tick = 0; tick < TickLimit && plan.step < 5; ++tick) {
            input.Hold(plan.Next(demorun::Look()), plan.step >= 4);
            CInput::Update();
            game.Tick();
        }
        ASSERT_GE(plan.step, 5u) << "waited for " << plan.Waiting();
        EXPECT_EQ(demorun::Look().coins, 3);
        input.Hold(demorun::HoldNone, false);
        CGameEngine::StopGame();
    }
    game.Stop();
}

// The player walks onto the slope of level 1 and stops there, at points along it, then stands
// still: its feet stay on the slope (never more than half a pixel below it) and it never drops
// through to the floor beneath.
TEST_F(DemoGame, StandingStillOnTheSlopeKeepsThePlayerOnIt)
{
    const fixtures::ScratchFolder program;
    demorun::Headless game;
    game.Start(program.Text());
    ScriptedKeys input;
    // The slope rises 45 degrees to the right over column 30, from the floor to the raised floor.
    constexpr F64 SlopeLeft = 30 * demogame::Cell, SlopeRight = SlopeLeft + demogame::Cell;
    const auto surface = [&](F64 x) { return demogame::FloorY - (std::clamp(x, SlopeLeft, SlopeRight) - SlopeLeft); };
    for (const F64 stopAt : {SlopeLeft + 0.5, SlopeLeft + 2.25, SlopeLeft + 4.0, SlopeLeft + 6.6, SlopeLeft + 8.0,
                             SlopeLeft + 9.3, SlopeLeft + 11.75, SlopeLeft + 13.0}) {
        SCOPED_TRACE(::testing::Message() << "stopped from x " << stopAt);
        game.Choose();
        U32 still = 0;
        F64 deepest = -1e9, deepestX = 0;
        for (U32 tick = 0; tick < TickLimit && still < 150; ++tick) {
            const demorun::Seen seen = demorun::Look();
            if (seen.level != demogame::Lucid(demogame::File::Level1))
                break;
            const BIT stopped = still > 0 || seen.x >= stopAt;
            input.Hold(stopped ? demorun::HoldNone : demorun::HoldRight, false);
            CInput::Update();
            game.Tick();
            if (!stopped)
                continue;
            ++still;
            const demorun::Seen now = demorun::Look();
            if (now.x > SlopeLeft && now.x < SlopeRight && now.y - surface(now.x) > deepest)
                deepest = now.y - surface(now.x), deepestX = now.x;
            ASSERT_LE(now.y, demogame::FloorY + 0.5) << "the player dropped through to " << now.y << " at x " << now.x;
        }
        EXPECT_EQ(still, 150u) << "the player never reached the slope";
        EXPECT_LE(deepest, 0.5) << "the player sank " << deepest << " below the slope at x " << deepestX;
        input.Hold(demorun::HoldNone, false);
        CGameEngine::StopGame();
    }
    game.Stop();
}

// Past the slope, the player walks right in stops and starts (a period of each length from the
// table) through the goal to the brick wall, and stands there until level 2 comes: its feet never
// go below the raised floor, also where the wall stops them on its line.
TEST_F(DemoGame, StopsAndStartsAtTheWallsFootKeepThePlayerOnTheFloor)
{
    const fixtures::ScratchFolder program;
    demorun::Headless game;
    game.Start(program.Text());
    ScriptedKeys input;
    constexpr F64 RaisedFloorY = demogame::FloorY - demogame::Cell;
    for (const U32 period : {2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE("period " + std::to_string(period));
        game.Choose();
        F64 lowest = 0, lowestX = 0;
        BIT walled = false;
        for (U32 tick = 0; tick < TickLimit; ++tick) {
            const demorun::Seen seen = demorun::Look();
            if (seen.level != demogame::Lucid(demogame::File::Level1))
                break;
            const BIT past = seen.x > 33 * demogame::Cell;
            input.Hold(!past || (tick / period) % 3 != 0 ? demorun::HoldRight : demorun::HoldNone, false);
            CInput::Update();
            game.Tick();
            const demorun::Seen now = demorun::Look();
            if (past && now.level == seen.level && now.y > lowest)
                lowest = now.y, lowestX = now.x;
            walled = walled || now.x >= 37 * demogame::Cell - 1;
        }
        EXPECT_TRUE(walled) << "the player never reached the wall";
        EXPECT_LE(lowest, RaisedFloorY + 0.5) << "the player sank to " << lowest << " at x " << lowestX;
        input.Hold(demorun::HoldNone, false);
        CGameEngine::StopGame();
    }
    game.Stop();
}
} // namespace
