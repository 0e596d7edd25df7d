// Hostile games in the program's own loop, each written by the project's builders into a
// temporary program folder and run in a process of its own: a game whose sound effect lasts an
// hour, a sprite of twelve decompression-bomb frames, twelve games whose icons are bombs, a level
// object that loads music in a loop, loops of settings keys and of settings files, a loop of
// payload copies at the default budget (whose level's own frame counter must keep moving too,
// ended by the close request and by a SIGTERM), and a start that finds a huge settings file the
// game wrote before. Each must keep the process's peak resident memory under 2 GiB, write its refusal to the
// log exactly as often as said, keep the frames coming (never still for 2 s) and end within a
// second of a close request (what SIGTERM posts). Skipped without a display.
#include "../../__ProgramClasses/GuiDialogHandlers/FrameScript.h"
#include "___Game/Program/ProgramProcess.h"
#include "ContainerWriter/ContainerWriter.h"
#include "ContainerWriter/GameSettingsBuilder.h"
#include "ContainerWriter/LevelBuilder.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "Fwk/CanThrow.h"
#include "Fwk/GameMemoryBudget.h"
#include "Fwk/LoadingFrames.h"
#include "Fwk/Log.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatFiles.h"
#include "Platform/PlatWindow.h"
#include "RGUI/UList.h"
#include "Support/AudioEncoders.h"
#include "Support/PngBomb.h"
#include "Support/SanitizerSlowdown.h"
#include "_DataClasses/DAudioFile.h"
#include "_FileTypeClasses/AudioGroupFixtures.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/EasyScriptFunctions.h"
#include "___Game/CGameEngine.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"
#include "___Game/EngineFunctions_Config.h"
#include "___Game/EngineFunctions_Program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
namespace lb = levelbuilder;
using FrameScript::Do;
using FrameScript::Settle;
using FrameScript::Wait;

constexpr U32 LevelType = 3, SpriteType = 4;
constexpr const char* DefaultEngine = "QUILM_DefaultObjectEngine_000001";

LUCID FromText(const std::string& text)
{
    CanThrowScope scope;
    return LUCIDFromText(text).Value();
}
std::string LucidText(char which) { return std::string("QUILM_HostileGamesFile_0000000") + "0" + which; }
LUCID HostileLucid(char which) { return FromText(LucidText(which)); }

BIT WriteFile(const fs::path& path, const std::vector<U08>& bytes)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// A game of one level holding one visible object, its sprite and, when given, the object's
// script; `edit` may change the settings before they are written. With `payload` the object's
// payload is a second object, the template.
BIT WriteGame(const fs::path& folder, char tag, const std::string& script,
              const std::function<void(lb::Game&)>& edit = {}, BIT payload = false)
{
    lb::Game game;
    game.width = 320, game.height = 180;
    game.defaultEngine = FromText(DefaultEngine);
    game.startLevel = HostileLucid('L');
    game.name = std::string("Hostile ") + tag;
    game.author = "QUILM";
    if (edit)
        edit(game);
    lb::Header header;
    lb::Settings settings;
    lb::Object o;
    o.fields.orderKey = 0;
    o.fields.name = "Thing";
    o.sprite = HostileLucid('S');
    o.ints[BLevelObject::PropertyIndex] =
        S64(BLevelObject::VisibleBit | BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit) | S64(o.fields.high) << 23;
    o.alwaysEnabled = 1;
    o.engines.fill(FromText(DefaultEngine));
    if (!script.empty()) {
        InitEngineFunctionTable();
        BuildEngineFunctionRegistry();
        const AssembledScript assembled = AssembleScript(script, *GetEasyScriptFunctions());
        o.words = assembled.words;
        o.data = assembled.literals;
    }
    std::vector<SChunkSpec> layers;
    if (payload) {
        lb::Object templ = o;
        templ.fields.orderKey = 1;
        templ.fields.name = "Template";
        templ.words.clear();
        templ.data.clear();
        templ.isPayload = 1;
        templ.ints[BLevelObject::PropertyIndex] |= S64(BLevelObject::PayloadBit);
        o.payload = 1;
        layers = {lb::Chunk(8, lb::ObjectPayload(o)), lb::Chunk(8, lb::ObjectPayload(templ))};
    } else {
        layers = {lb::Chunk(8, lb::ObjectPayload(o))};
    }
    const SContainerSpec level =
        lb::LevelSpec(LevelType, HostileLucid('L'),
                      {lb::Chunk(1, lb::HeaderPayload(header)), lb::Chunk(16, lb::SettingsPayload(settings))}, {layers});
    return WriteFile(folder / "game.qgs", WriteContainerFile(lb::GameSpec(HostileLucid(tag), game))) &&
           WriteFile(folder / "level.qlv", WriteContainerFile(level)) &&
           WriteFile(folder / "thing.qpx", WriteContainerFile(lb::SpriteSpec(SpriteType, HostileLucid('S'), 1, 8, 8, 0xFF3C78E6)));
}

// An audio group of one track of one dynamic whose data is the embedded file.
BIT WriteAudioGroup(const fs::path& folder, U32 type, char group, char data, const std::vector<U08>& encoded, U32 format)
{
    fixtures::DynamicSpec dynamic;
    dynamic.flags = AudioFileEmbedded;
    dynamic.format = format;
    dynamic.data = HostileLucid(data);
    fixtures::GroupSpec g;
    g.type = type;
    g.tracks = {fixtures::TrackSpec{}};
    g.tracks[0].dynamics = {dynamic};
    return WriteFile(folder / (std::string(1, group) + (type == fixtures::MusicType ? ".qms" : ".qss")),
                     fixtures::GroupFile(g, HostileLucid(group))) &&
           WriteFile(folder / (std::string(1, data) + ".qas"),
                     fixtures::GameFile(fixtures::Spec(10, HostileLucid(data), {fixtures::Chunk(1, fixtures::Blob(encoded))})));
}

struct Road
{
    const char* name;
    // Writes the program folder's games (and anything else a game left there).
    std::function<BIT(const fs::path& program)> write;
    // A text of the refusal's log line, and how often the log must hold it.
    std::string refusal;
    int times = 1;
    // Whether the first game is started, or the list only scanned.
    BIT start = true;
    U32 games = 1;
    // Further program settings: a small game memory budget for the loops.
    std::string settings;
    // The state the game's loop reaches at its bound, waited for before the measured second.
    std::function<BIT(const fs::path& program)> bounded = {};
    // Whether the level's own frame counter must keep moving too, the ticks not held by the loop.
    BIT ticking = false;
    // Whether the close request is a SIGTERM sent to the process, not the request it posts.
    BIT signal = false;
};

// A tone of `seconds` as a stereo 16-bit FLAC at 48000 Hz.
std::vector<U08> Tone(U32 seconds)
{
    std::vector<S32> samples(2 * 48000 * std::size_t(seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = S32((i * 7919) % 20000) - 10000;
    return audioenc::Flac(samples, 2, 16, 48000);
}

// The text of the loop's count, which NumberedLoop raises by one before each round.
std::string Counter() { return "(program_int_to_text (program_get_variable_int 1))"; }
std::string NumberedLoop(const std::string& body)
{
    return "(program_repeat 100000000 (program_sequential (program_set_variable_int 1 (program_add "
           "(program_get_variable_int 1) 1)) " +
           body + "))";
}

std::size_t FilesIn(const fs::path& folder)
{
    std::error_code error;
    std::size_t n = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++n;
    return n;
}

// A loop of payload copies, all standing on the template's place.
BIT WritePayloadLoop(const fs::path& program)
{
    return WriteGame(program / "Games" / "Payloads", 'G',
                     "(program_repeat 100000000 (object_create_payload (object_get_id)))", {}, true);
}
const char* const PayloadRefusal = "object_create_payload: refused: the game's memory would pass the 1024 MiB of its budget";
BIT BudgetNearlyFull(const fs::path&)
{
    return GameMemoryBudget::Used() >= GameMemoryBudget::Limit() - (GameMemoryBudget::Limit() >> 4);
}

const std::vector<Road>& Roads()
{
    static const std::vector<Road> roads = {
        {"HourLongSoundEffect",
         [](const fs::path& program) {
             const fs::path games = program / "Games" / "Sound";
             return WriteGame(games, 'G', "", [](lb::Game& g) { g.sound = HostileLucid('X'); }) &&
                    WriteAudioGroup(games, fixtures::SfxType, 'X', 'Y', audioenc::LongFlac(3600), AudioFormatFlac);
         },
         "A sound's decoded samples: refused: the game's memory would pass the 1024 MiB of its budget", 1, true, 1, ""},
        {"TwelveBombIcons",
         [](const fs::path& program) {
             // Each icon claims 16384 x 4096 pixels: 256 MiB once decoded.
             const std::vector<U08> bomb = pngbomb::Png(16384, 4096);
             for (char tag = 'a'; tag < 'a' + 12; ++tag) {
                 const fs::path games = program / "Games" / (std::string("Icon") + tag);
                 if (!WriteGame(games, tag, ""))
                     return false;
                 // The identity chunk with the bomb in place of the builder's picture.
                 lb::Game game;
                 game.width = 320, game.height = 180;
                 game.defaultEngine = FromText(DefaultEngine);
                 game.startLevel = HostileLucid('L');
                 game.name = std::string("Icon ") + tag;
                 SContainerSpec spec = lb::GameSpec(HostileLucid(tag), game);
                 std::vector<U08> identity = pngbomb::Blob(bomb);
                 audiogroup::AppendText(identity, "QUILM");
                 audiogroup::AppendText(identity, game.name);
                 spec.chunks.push_back(lb::Chunk(10, identity));
                 if (!WriteFile(games / "game.qgs", WriteContainerFile(spec)))
                     return false;
             }
             return true;
         },
         "The game's icon of 67108864 pixels is not shown", 12, false, 12, ""},
        {"TwelveBombFrames",
         [](const fs::path& program) {
             // The game's sprite: twelve frames, each claiming 16384 x 4096 pixels (256 MiB once
             // decoded) in a file of kilobytes.
             const fs::path games = program / "Games" / "Frames";
             const std::vector<U08> bomb = pngbomb::Blob(pngbomb::Png(16384, 4096));
             return WriteGame(games, 'G', "") &&
                    WriteFile(games / "thing.qpx",
                              WriteContainerFile(lb::EncodedSpriteSpec(SpriteType, HostileLucid('S'),
                                                                       std::vector<std::vector<U08>>(12, bomb))));
         },
         "The sprite's frames would take more than the 1024 MiB of the game's memory budget", 1, true, 1, ""},
        {"MusicLoadLoop",
         [](const fs::path& program) {
             const fs::path games = program / "Games" / "Music";
             return WriteGame(games, 'G',
                              "(program_repeat 100000000 (audio_music_load (audio_music_init L:" + LucidText('M') +
                                  ") 0))") &&
                    WriteAudioGroup(games, fixtures::MusicType, 'M', 'N', Tone(5), AudioFormatFlac);
         },
         "audio_music_load: refused: the game's memory would pass the 1024 MiB of its budget", 1, true, 1, ""},
        {"SoundPlayLoop",
         [](const fs::path& program) {
             const fs::path games = program / "Games" / "Sounds";
             return WriteGame(games, 'G',
                              "(program_repeat 100000000 (audio_sfx_play (audio_sfx_init L:" + LucidText('X') +
                                  ") 0 0 1.0 0.0 -1))") &&
                    WriteAudioGroup(games, fixtures::SfxType, 'X', 'Y', Tone(20), AudioFormatFlac);
         },
         "audio_sfx_play: refused: the game's memory would pass the 64 MiB of its budget", 1, true, 1,
         "[Limits]\nGameMemoryMiB=64\n"},
        // At the default budget; ended by the close request, and by a SIGTERM.
        {"PayloadLoop", WritePayloadLoop, PayloadRefusal, 1, true, 1, "", BudgetNearlyFull, true},
        {"PayloadLoopSigterm", WritePayloadLoop, PayloadRefusal, 1, true, 1, "", BudgetNearlyFull, true, true},
        {"MessageLoop",
         [](const fs::path& program) {
             return WriteGame(program / "Games" / "Messages", 'G',
                              "(program_repeat 100000000 (text_show_message (object_get_id) \"a hostile message\" 0 0 0))");
         },
         "text_show_message: refused: the object shows 256 messages already.", 1, true, 1, ""},
        {"HugeSettingsFileAtTheNextStart",
         [](const fs::path& program) {
             // What a game's config_set and config_save loop left behind: 52 MB of sections.
             const fs::path saves = program / "Saves";
             fs::create_directories(saves);
             std::ofstream out(saves / "grow.ini", std::ios::binary);
             for (int i = 0; i < 1700000; ++i)
                 out << "[section" << i << "]\r\nkey = " << i << "\r\n\r\n";
             return bool(out) && WriteGame(program / "Games" / "Config", 'G', "(config_open \"grow.ini\")");
         },
         "grow.ini\" is not read: it is larger than the 4194304 bytes", 1, true, 1, ""},
        {"ConfigSetLoop",
         // config_set_int by its id: its stored name ends in a blank.
         [](const fs::path& program) {
             return WriteGame(program / "Games" / "ConfigSet", 'G', NumberedLoop("(0x0512 \"s\" " + Counter() + " 1)"));
         },
         "config_set_int: refused: the scripts' settings would pass their 32768 sections and keys", 1, true, 1, "",
         // One section and its keys 1 to 32767 (as program_int_to_text writes them) fill the store.
         [](const fs::path&) {
             return config_get_int("s", program_int_to_text(S64(ScriptConfigMaxEntries) - 1), -1) != -1;
         }},
        {"ConfigFileLoop",
         [](const fs::path& program) {
             return WriteGame(program / "Games" / "ConfigFiles", 'G',
                              NumberedLoop("(config_open " + Counter() + ") (config_save)"));
         },
         "config_save: refused: the folder", 1, true, 1, "",
         [](const fs::path& program) { return FilesIn(program / "Saves") >= ScriptConfigMaxFiles; }},
    };
    return roads;
}

using ProgramProcess::Seconds;
using ProgramProcess::StatusKiB;

struct RoadRun
{
    BIT ready = false, done = false, stopped = false;
    U64 measureFrom = 0, closeAt = 0, stoppedAt = 0;
    S32 framesFrom = 0, framesTo = 0;
    U64 peakKiB = 0;
    // The layers of the level at the close request.
    std::size_t layers = 0;
    std::string stuck;
    // From the games list on to the close request; and the level's frame counter, from the level's
    // entry on, seen at each frame.
    ProgramProcess::Stillness still, ticks;
    U64 lastTick = ~U64{0};
};
RoadRun Current;
fs::path CurrentProgram;

void Script(const Road& road)
{
    RoadRun& r = Current;
    Settle(10);
    Wait("the games listed", [&road] { return U32(CGameEngine::GamesList()->CountEntries()) >= road.games; });
    Do([&r] { r.still.watching = true; });
    if (road.start) {
        Do([] {
            Sx<UList> row = CGameEngine::GamesList()->GetEntry(0);
            CGameEngine::OnGameChosen(row, 0);
        });
        Wait("the level entered and ticking", [] {
            const Sx<BLevel> level = CGameEngine::CurrentLevel();
            return CGameEngine::IsRunning() && level && level->frameCounter > 2;
        });
        Do([&r] { r.ticks.watching = true; });
    }
    if (road.bounded)
        Wait("the game's loop at its bound", [&road] { return road.bounded(CurrentProgram); });
    // A loop that fills the budget is measured once it has: the refusal is behind it.
    if (!road.settings.empty())
        Wait("the game's memory budget nearly full", [] {
            return GameMemoryBudget::Used() >= GameMemoryBudget::Limit() - (GameMemoryBudget::Limit() >> 4);
        });
    Do([&r] {
        r.ready = true;
        r.measureFrom = PlatClock::Now();
        r.framesFrom = FrameScript::Frame();
    });
    Wait("a second of frames", [&r] { return Seconds(r.measureFrom, PlatClock::Now()) >= 1.0; });
    Do([&r, &road] {
        r.framesTo = FrameScript::Frame();
        r.peakKiB = StatusKiB("VmHWM:");
        if (const Sx<BLevel> level = CGameEngine::CurrentLevel())
            r.layers = level->layers.size();
        r.done = true;
        r.closeAt = PlatClock::Now();
        r.still.watching = r.ticks.watching = false;
        if (road.signal)
            ::kill(::getpid(), SIGTERM);
        else
            PlatWindow::Post(PlatMsg::Close);
    });
}

// A frame shown, by the loop or while a load holds it.
void Shown() { Current.still.Shown(); }

void Frame(F64)
{
    Shown();
    if (const Sx<BLevel> level = CGameEngine::CurrentLevel(); level && level->frameCounter != Current.lastTick) {
        Current.lastTick = level->frameCounter;
        Current.ticks.Shown();
    }
    FrameScript::RunFrame();
    if (Current.stuck.empty() && !FrameScript::Stuck().empty())
        Current.stuck = FrameScript::Stuck();
}

class HostileGames : public FrameScript::ProgramLoopTest
{
};

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST_F(HostileGames, EachRoadIsRefusedWhileTheProgramGoesOn)
{
    // Each road runs in a process of its own.
    const char* child = std::getenv("QUILM_HOSTILE_ROAD");
    if (!child) {
        std::vector<std::string> environments;
        for (const Road& road : Roads())
            environments.push_back(std::string("QUILM_HOSTILE_ROAD=") + road.name);
        ProgramProcess::RunEach("HostileGames.*", environments);
        return;
    }
    const Road* found = nullptr;
    for (const Road& road : Roads())
        if (std::string(road.name) == child)
            found = &road;
    ASSERT_NE(found, nullptr) << child;
    const Road& road = *found;
    const fs::path program = fs::path(folder) / road.name;
    fs::create_directories(program);
    ASSERT_TRUE(road.write(program));
    CurrentProgram = program;
    LoadingFrames::SetShownHook_(Shown);

    const ProgramProcess::Ended ended = ProgramProcess::Run(program, [&road] { Script(road); }, Frame, road.settings);
    Current.stoppedAt = ended.stoppedAt;
    Current.stopped = Current.closeAt != 0 && !CGameEngine::IsRunning();
    if (ended.started == CMain::OtherInstanceRunning) {
        GTEST_SKIP() << "another instance of the program is running";
    }
    ASSERT_EQ(ended.started, 0) << ended.log;

    const RoadRun& r = Current;
    ASSERT_TRUE(r.done) << r.stuck << "\n" << ended.log;
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(Occurrences(ended.log, road.refusal), std::size_t(road.times)) << ended.log;
    // A sanitized build's shadow memory and quarantine hold about as much again, and it runs
    // slower by its factor.
    EXPECT_LT(r.peakKiB, (U64(2) << 20) * (SanitizerSlowdown > 1 ? 2 : 1)) << "peak resident KiB";
    const S32 frames = r.framesTo - r.framesFrom;
    // Moving, on a loaded two-core machine too: a program stuck in a load or a loop shows none.
    EXPECT_GE(frames, 3) << "frames in the measured second";
    EXPECT_LT(r.still.LongestSeconds(), 2.0 * SanitizerSlowdown) << "the longest time the frames stood still";
    if (road.ticking) {
        EXPECT_LT(r.ticks.LongestSeconds(), 2.0 * SanitizerSlowdown)
            << "the longest time the level's frame counter stood still";
    }
    const F64 closeSeconds = Seconds(r.closeAt, r.stoppedAt);
    EXPECT_LT(closeSeconds, 1.0 * SanitizerSlowdown);
    std::printf("%s: peak resident %.0f MiB, %zu layers, %d frames in the second, still for at most %.3f s, the "
                "level's frame counter for at most %.3f s, ended %.3f s after the close request\n",
                road.name, F64(r.peakKiB) / 1024.0, r.layers, frames, r.still.LongestSeconds(),
                r.ticks.LongestSeconds(), closeSeconds);
}
} // namespace

namespace
{
// A start script of `rounds` settings files saved, each counted in program variable 1 before it
// is saved (seconds of long steps in the script's one pass), between the marks of its beginning
// and its end.
constexpr S64 LongStartRounds = 16000;
std::string LongStart()
{
    return "(program_sequential (config_open \"begun.cfg\") (config_save) (program_repeat " +
           std::to_string(LongStartRounds) +
           " (program_sequential (program_set_variable_int 1 (program_add (program_get_variable_int 1) 1)) "
           "(config_save))) (config_open \"done.cfg\") (config_save))";
}

struct LongStartRun
{
    BIT signal = false; // SIGTERM two seconds into the start script, else left alone
    U64 startAt = 0, signalAt = 0;
    S64 rounds = -1;
    BIT entered = false;
};
LongStartRun Long;

// A frame shown while the start script holds the loop: two seconds in, the signal.
void LongStartShown()
{
    Shown();
    if (Long.signal && Long.startAt != 0 && Long.signalAt == 0 && Seconds(Long.startAt, PlatClock::Now()) >= 2.0) {
        Long.signalAt = PlatClock::Now();
        ::kill(::getpid(), SIGTERM);
    }
}

// A suite of its own: the roads' processes run every test of theirs.
class LongStartGame : public HostileGames
{
};

// A start script of 10 to 50 s of long steps (A15, as busy as its disk is): the frames never
// stand still for 2 s; a SIGTERM ends the program within a second, the script's rest dropped;
// left alone it runs to its end with the count its rounds make, the same on every run, and the
// level then ticks.

TEST_F(LongStartGame, KeepsTheFramesAndEndsAtASignal)
{
    const char* child = std::getenv("QUILM_LONG_START");
    if (!child) {
        ProgramProcess::RunEach("LongStartGame.*", {"QUILM_LONG_START=signal", "QUILM_LONG_START=alone"});
        return;
    }
    Long = {};
    Current = {};
    Long.signal = std::string(child) == "signal";
    const fs::path program = fs::path(folder) / "LongStart";
    fs::create_directories(program);
    ASSERT_TRUE(WriteGame(program / "Games" / "Long", 'G', "", [](lb::Game& g) {
        InitEngineFunctionTable();
        BuildEngineFunctionRegistry();
        const AssembledScript start = AssembleScript(LongStart(), *GetEasyScriptFunctions());
        g.startWords = start.words, g.startData = start.literals;
    }));
    LoadingFrames::SetShownHook_(LongStartShown);
    const auto script = [] {
        Settle(10);
        Wait("the games listed", [] { return CGameEngine::GamesList()->CountEntries() >= 1; });
        Do([] {
            Current.still.watching = true;
            Long.startAt = PlatClock::Now();
            Sx<UList> row = CGameEngine::GamesList()->GetEntry(0);
            CGameEngine::OnGameChosen(row, 0);
        });
        Wait("the level entered and ticking", [] {
            const Sx<BLevel> level = CGameEngine::CurrentLevel();
            return CGameEngine::IsRunning() && level && level->frameCounter > 2;
        });
        Do([] {
            Long.entered = true;
            Long.rounds = program_get_variable_int(1);
            Current.closeAt = PlatClock::Now();
            Current.still.watching = false;
            PlatWindow::Post(PlatMsg::Close);
        });
    };
    const ProgramProcess::Ended ended = ProgramProcess::Run(program, script, Frame);
    LoadingFrames::SetShownHook_(nullptr);
    if (ended.started == CMain::OtherInstanceRunning)
        GTEST_SKIP() << "another instance of the program is running";
    ASSERT_EQ(ended.started, 0) << ended.log;
    const fs::path saves = program / "Saves";
    EXPECT_TRUE(fs::exists(saves / "begun.cfg"));
    EXPECT_LT(Current.still.LongestSeconds(), 2.0) << "the longest time the frames stood still";
    if (Long.signal) {
        ASSERT_NE(Long.signalAt, 0u) << "the start script ended before the signal";
        EXPECT_FALSE(fs::exists(saves / "done.cfg")) << "the start script ran on after the signal";
        EXPECT_LT(Seconds(Long.signalAt, ended.stoppedAt), 1.0) << "the end after the signal";
        std::printf("SIGTERM %.1f s into the start: ended %.3f s after it; still for at most %.3f s\n",
                    Seconds(Long.startAt, Long.signalAt), Seconds(Long.signalAt, ended.stoppedAt),
                    Current.still.LongestSeconds());
    } else {
        ASSERT_TRUE(Long.entered) << FrameScript::Stuck() << "\n" << ended.log;
        EXPECT_TRUE(fs::exists(saves / "done.cfg"));
        EXPECT_EQ(Long.rounds, LongStartRounds);
        EXPECT_LT(Seconds(Current.closeAt, ended.stoppedAt), 1.0);
        std::printf("the start script took %.1f s; still for at most %.3f s\n", Seconds(Long.startAt, Current.closeAt),
                    Current.still.LongestSeconds());
    }
}
} // namespace
