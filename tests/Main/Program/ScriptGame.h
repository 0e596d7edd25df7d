#pragma once
// A game whose objects run a script, written into a program folder, and the games that ask too
// much of a tick: the program suites start them from the games list.

#include "ContainerWriter/GameSettingsBuilder.h"
#include "ContainerWriter/LevelBuilder.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "Fwk/CanThrow.h"
#include "Fwk/LUCID.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "_InstanceClasses/CLevelObject.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace programtest
{
// One game file of the spec in the program folder.
inline void WriteGameFile(const std::filesystem::path& folder, const char* name, const SContainerSpec& spec)
{
    const std::vector<U08> bytes = fixtures::GameFile(spec);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A game "Ask" of one level whose objects (one unless told) run the script, after as many grid
// layers as told; its row shows the icon colour. With `whole` each object has a sprite and names
// the built-in engine, which does nothing of its own, in every engine slot: the desktop shows a
// load error box for a sprite or an engine left out. The game's start script when given. With
// `payload` the objects are visible, enabled and always awake, and their payload is one more
// object of the layer, the template (as they, without a script).
inline void WriteScriptGame(const std::filesystem::path& folder, const std::string& source,
                            std::uint32_t iconColour, int objects = 1, int grids = 0, bool whole = false,
                            const std::string& start = {}, bool payload = false)
{
    namespace lb = levelbuilder;
    InitEngineFunctionTable();
    BuildEngineFunctionRegistry();
    const EasyScriptFunctions* functions = GetEasyScriptFunctions();
    ASSERT_NE(functions, nullptr);
    const AssembledScript script = AssembleScript(source, *functions);
    lb::Game game;
    game.hasIcon = true, game.iconColour = 0xFF000000 | iconColour, game.name = "Ask";
    game.startLevel = fixtures::Lucid(62);
    if (!start.empty()) {
        const AssembledScript started = AssembleScript(start, *functions);
        game.startWords = started.words, game.startData = started.literals;
    }
    lb::Background sky;
    sky.image = fixtures::Lucid(63);
    lb::Object asker;
    asker.words = script.words, asker.data = script.literals;
    const auto write = [&](const char* name, const SContainerSpec& spec) { WriteGameFile(folder, name, spec); };
    if (whole) {
        CanThrowScope scope;
        asker.engines.fill(LUCIDFromText("QUILM_DefaultObjectEngine_000001").Value());
        asker.sprite = fixtures::Lucid(64);
        write("figure.qpx", lb::SpriteSpec(4, asker.sprite, 1, 8, 8, 0xFF20C040));
    }
    write("ask.qgs", lb::GameSpec(fixtures::Lucid(60), game));
    write("sky.qbg", lb::SpriteSpec(13, sky.image, 1, 32, 32, 0xFF2040C0));
    if (payload) {
        asker.ints[BLevelObject::PropertyIndex] =
            S64(BLevelObject::VisibleBit | BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit) |
            S64(asker.fields.high) << 23;
        asker.alwaysEnabled = 1;
        asker.payload = 1 + grids + objects;
    }
    // An object's id is its order key, which the copies need to name their payload by (the
    // level's own index: after the sky and the grids).
    std::vector<SChunkSpec> objectLayer;
    for (int i = 0; i < objects; ++i) {
        if (payload)
            asker.fields.orderKey = 1 + grids + i;
        objectLayer.push_back(lb::Chunk(8, lb::ObjectPayload(asker)));
    }
    if (payload) {
        lb::Object templ = asker;
        templ.fields.orderKey = asker.payload;
        templ.words.clear(), templ.data.clear();
        templ.payload = -1;
        templ.isPayload = 1;
        templ.ints[BLevelObject::PropertyIndex] |= S64(BLevelObject::PayloadBit);
        objectLayer.push_back(lb::Chunk(8, lb::ObjectPayload(templ)));
    }
    std::vector<SChunkSpec> backLayers{lb::Chunk(10, lb::BackgroundPayload(sky))};
    for (int i = 0; i < grids; ++i)
        backLayers.push_back(lb::Chunk(11, lb::GridPayload({})));
    write("level.qlv", lb::LevelSpec(3, game.startLevel,
                                     {lb::Chunk(1, lb::HeaderPayload({})), lb::Chunk(16, lb::SettingsPayload({}))},
                                     {backLayers, objectLayer}));
}

// The two lines of the script guard: one thread's steps of a pass spent, and a tick's time.
inline const std::string OutOfSteps = "Script: a script ran out of its steps for this pass; it goes on in the next pass.";
inline const std::string OutOfTime = "Script: the scripts of one tick ran for more than 1000 ms ([Limits] "
                                     "ScriptTickMilliseconds); the rest of them go on in the next tick.";

// A start script of `rounds` settings files saved, that marks its beginning and its end with a
// settings file of its own in the program folder's "Saves": a script's one pass of long steps.
inline std::string LongStartScript(int rounds)
{
    return "(program_sequential (config_open \"begun.cfg\") (config_save) (program_repeat " + std::to_string(rounds) +
           " (config_save)) (config_open \"done.cfg\") (config_save))";
}

// A game that holds its ticks as long as it may: its script, its objects and the lines of the
// budgets it may meet (the first of them met is logged).
struct DemandingGame
{
    const char* name;
    std::string source;
    int objects;
    std::vector<std::string> lines;
    bool payload = false; // the objects copy their payload (see WriteScriptGame)
};

// A loop that never waits, and loops of steps that each take long (a save, a save to a slot, a
// settings file written, a level reset, a large constant). Whether a thread's steps or the tick's
// time run out first hangs on the machine's speed: the endless loop meets either.
inline std::vector<DemandingGame> LoopsWithoutEnd()
{
    const std::string forever = "(program_while (program_constant_value 1) ";
    return {
        {"an endless loop", "(program_while (program_constant_value 1) (program_constant_value 0))", 1,
         {OutOfSteps, OutOfTime}},
        {"saves without end", "(program_sequential (game_create_saves_file) " + forever + "(game_save)))", 1,
         {OutOfTime}},
        {"saves to a slot without end",
         "(program_sequential (game_create_saves_file) " + forever + "(game_save_to_slot 1)))", 1, {OutOfTime}},
        {"settings files without end", "(program_sequential (config_open \"ask.cfg\") " + forever + "(config_save)))",
         1, {OutOfTime}},
        {"level resets without end", forever + "(level_reset))", 1, {OutOfTime}},
        {"a large constant without end", forever + "(program_add \"" + std::string(60000, 'x') + "\"))", 1,
         {OutOfTime}},
    };
}
} // namespace programtest
