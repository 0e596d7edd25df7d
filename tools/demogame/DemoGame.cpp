#include "demogame/DemoGame.h"

#include "ContainerWriter/AudioGroupBuilder.h"
#include "ContainerWriter/GameSettingsBuilder.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "Fwk/CanThrow.h"
#include "_DataClasses/DAudioFile.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/EasyScriptFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace demogame
{
namespace
{
namespace lb = levelbuilder;
using Bytes = std::vector<U08>;

constexpr U32 LevelType = 3, TileSetType = 12, BackgroundType = 13, SpriteType = 4, EmbeddedAudioType = 10;
constexpr U32 LevelCols = 40, LevelRows = 16;
// Tiles and physics shapes by number.
constexpr U32 Empty = 0, Grass = 1, Earth = 2, Slope = 3, Brick = 4, Stone = 5;
constexpr U32 FloorShape = 1, SlopeShape = 2, WallShape = 3;
constexpr U32 FloorRow = 10, SlopeColumn = 30, WallColumn = 37;
static_assert(FloorY == S32(FloorRow) * Cell);
constexpr const char* DefaultEngine = "QUILM_DefaultObjectEngine_000001";
constexpr const char* PhysicsEngine = "QUILM_DefaultObjectEngine_000002";

LUCID FromText(const std::string& text)
{
    CanThrowScope scope;
    return LUCIDFromText(text).Value();
}

std::string Text(File file) { return LUCIDToText(Lucid(file)); }

// A script with its names filled in: $PLAYER, $FOLLOWER (layer ids), $SOUNDS, $LEVEL2 (LUCID
// texts), $EVENT, $COINS, $STARTS (names), $FLAGS and $PHANTOM (numbers).
std::string Fill(std::string script)
{
    const std::pair<const char*, std::string> names[] = {
        {"$PLAYER", std::to_string(PlayerId)},       {"$FOLLOWER", std::to_string(FollowerId)},
        {"$SOUNDS", Text(File::Sounds)},             {"$LEVEL2", Text(File::Level2)},
        {"$EVENT", CoinEvent},                       {"$COINS", CoinsVariable},
        {"$STARTS", StartsVariable},                 {"$FLAGS", std::to_string(CoinLevelFlags)},
        {"$PHANTOM", std::to_string(BLevelObject::LevelFlagBit)}};
    for (const auto& [name, value] : names)
        for (std::size_t at; (at = script.find(name)) != std::string::npos;)
            script.replace(at, std::string_view(name).size(), value);
    return script;
}

U32 Rgb(U32 r, U32 g, U32 b) { return 0xFF000000u | r << 16 | g << 8 | b; }

// A 16 x 16 tile drawn by the function of (x, y). Tiles and backgrounds are drawn with their
// hotspot at the middle of their cell, so a picture's hotspot is its middle.
template <class Paint>
lb::Image Tile(Paint paint)
{
    lb::Image image{Cell, Cell, {}, Cell / 2, Cell / 2};
    for (S32 y = 0; y < Cell; ++y)
        for (S32 x = 0; x < Cell; ++x)
            image.pixels.push_back(paint(x, y));
    return image;
}

std::vector<lb::Image> TileImages()
{
    const auto earth = [](S32 x, S32 y) { return (x * 7 + y * 3) % 11 == 0 ? Rgb(92, 58, 30) : Rgb(130, 84, 44); };
    return {
        Tile([](S32, S32) { return 0u; }),
        Tile([&](S32 x, S32 y) {
            return y < 4 ? (x % 4 == 0 && y == 0 ? Rgb(60, 200, 70) : GrassColour) : earth(x, y);
        }),
        Tile(earth),
        Tile([&](S32 x, S32 y) {
            return x + y >= Cell - 1 ? (x + y < Cell + 2 ? Rgb(40, 170, 50) : earth(x, y)) : 0u;
        }),
        Tile([](S32 x, S32 y) {
            const BIT mortar = y % 8 == 0 || (x + (y / 8) * 8) % 16 == 0;
            return mortar ? Rgb(200, 190, 170) : Rgb(160, 60, 50);
        }),
        Tile([](S32 x, S32 y) { return (x / 4 + y / 4) % 2 ? Rgb(110, 110, 130) : Rgb(90, 90, 110); }),
    };
}

lb::Image SkyImage()
{
    lb::Image sky{ScreenW, ScreenH, {}, ScreenW / 2, ScreenH / 2};
    for (S32 y = 0; y < ScreenH; ++y)
        for (S32 x = 0; x < ScreenW; ++x) {
            const U32 k = U32(y * 120 / ScreenH);
            // A few fixed clouds.
            const BIT cloud = ((x - 60) * (x - 60) / 9 + (y - 40) * (y - 40) < 120) ||
                              ((x - 230) * (x - 230) / 12 + (y - 60) * (y - 60) < 90);
            sky.pixels.push_back(cloud ? Rgb(240, 244, 250) : Rgb(60 + k / 2, 110 + k / 2, 220));
        }
    return sky;
}

// A w x h figure of one colour with a darker rim, its hotspot in the middle of the bottom edge
// (standing) or of the figure.
lb::Image Figure(S32 w, S32 h, U32 colour, U32 rim, BIT standing)
{
    lb::Image image{w, h, {}, w / 2, standing ? h : h / 2};
    for (S32 y = 0; y < h; ++y)
        for (S32 x = 0; x < w; ++x)
            image.pixels.push_back(x == 0 || y == 0 || x == w - 1 || y == h - 1 ? rim : colour);
    return image;
}

// Little-endian 16-bit mono PCM in the canonical 44-byte header.
Bytes Wav(const std::vector<S32>& samples)
{
    Bytes out;
    const auto le = [&](U64 v, U32 n) {
        for (U32 i = 0; i < n; ++i)
            out.push_back(U08(v >> (8 * i)));
    };
    const auto tag = [&](const char* t) {
        for (U32 i = 0; i < 4; ++i)
            out.push_back(U08(t[i]));
    };
    const U32 data = U32(samples.size() * 2);
    tag("RIFF"), le(36 + data, 4), tag("WAVE"), tag("fmt "), le(16, 4), le(1, 2), le(1, 2);
    le(SampleRate, 4), le(SampleRate * 2, 4), le(2, 2), le(16, 2), tag("data"), le(data, 4);
    for (S32 s : samples)
        le(U64(U16(std::int16_t(s))), 2);
    return out;
}

std::vector<S32> Tone(F64 hz, U32 frames, F64 amplitude)
{
    std::vector<S32> samples;
    for (U32 i = 0; i < frames; ++i) {
        // Short fades at both ends keep the notes free of clicks.
        const F64 edge = std::min({1.0, F64(i) / 200.0, F64(frames - i) / 200.0});
        samples.push_back(S32(std::lround(amplitude * edge * std::sin(2 * std::numbers::pi * hz * i / SampleRate))));
    }
    return samples;
}

Bytes Melody()
{
    std::vector<S32> samples;
    for (F64 hz : MelodyHz) {
        const std::vector<S32> note = Tone(hz, NoteFrames, 9000);
        samples.insert(samples.end(), note.begin(), note.end());
    }
    return Wav(samples);
}

lb::LayerFields Fields(U32 orderKey, const std::string& name)
{
    lb::LayerFields f;
    f.orderKey = orderKey;
    f.name = name;
    return f;
}

lb::Object Object(U32 orderKey, const std::string& name, File sprite, F64 x, F64 y)
{
    lb::Object o;
    o.fields = Fields(orderKey, name);
    o.sprite = Lucid(sprite);
    o.flos[BLevelObject::XIndex] = x;
    o.flos[BLevelObject::YIndex] = y;
    o.ints[BLevelObject::PathIndexIndex] = -1;
    // The value bank carries the object's draw settings: magic pink mode in white, the layers'
    // draw targets.
    o.ints[BLevelObject::DrawParam1Index] = S64(o.fields.op);
    o.ints[BLevelObject::DrawColourIndex] = S64(o.fields.colour);
    o.ints[BLevelObject::PropertyIndex] = S64(BLevelObject::VisibleBit) | S64(o.fields.high) << 23;
    // Every engine slot names an engine: the built-in default one does nothing of its own.
    o.engines.fill(FromText(DefaultEngine));
    return o;
}

void SetScript(lb::Object& o, const std::string& source, const EasyScriptFunctions& functions)
{
    const AssembledScript script = AssembleScript(source, functions);
    o.words = script.words;
    o.data = script.literals;
}

template <class Cells>
std::vector<std::pair<U32, U08>> Grid(Cells cell)
{
    std::vector<std::pair<U32, U08>> cells;
    for (U32 y = 0; y < LevelRows; ++y)
        for (U32 x = 0; x < LevelCols; ++x)
            cells.push_back({cell(x, y), 0});
    return cells;
}

// The first list of a level: its size and paths, then its settings.
std::vector<SChunkSpec> LevelHead(const lb::Header& header, const lb::Settings& settings)
{
    return {lb::Chunk(1, lb::HeaderPayload(header)), lb::Chunk(16, lb::SettingsPayload(settings))};
}

// The base backing under the level's layers: the level's size in cells.
lb::Grid Backing() { return {Fields(0, "Base"), 0, 0, {LevelCols * Cell, LevelRows * Cell, LevelCols, LevelRows}}; }

// The sky: a layer's scroll rate adds to the camera's, so -0.5 moves it at half the level's pace
// and -1 holds it still on the screen.
lb::Background Sky()
{
    lb::Background sky;
    sky.fields = Fields(1, "Sky");
    sky.image = Lucid(File::Sky);
    sky.rateX = -0.5, sky.rateY = -1;
    return sky;
}

// A tile map of the level's size that scrolls with the level (its factor adds to the camera's).
lb::TileMap Tiles()
{
    lb::TileMap tiles;
    tiles.fields = Fields(2, "Tiles");
    tiles.tileSet = Lucid(File::Tiles);
    tiles.factorX = tiles.factorY = 0;
    tiles.w = LevelCols, tiles.h = LevelRows;
    return tiles;
}

lb::Header Size()
{
    lb::Header header;
    header.width = LevelCols * Cell;
    header.height = LevelRows * Cell;
    return header;
}

SContainerSpec Level1(const EasyScriptFunctions& functions)
{
    lb::Settings settings;
    settings.music = 0;
    settings.events = {CoinEvent};

    const lb::Background sky = Sky();
    lb::TileMap tiles = Tiles();
    tiles.cells = Grid([](U32 x, U32 y) {
        if (x >= WallColumn && y >= FloorRow - 4)
            return Brick;
        if (y == FloorRow - 1 && x == SlopeColumn)
            return Slope;
        if (y == FloorRow - 1 && x > SlopeColumn)
            return Grass;
        if (y == FloorRow)
            return x > SlopeColumn ? Earth : Grass;
        return y > FloorRow ? Earth : Empty;
    });
    lb::PhysMap ground;
    ground.fields = Fields(3, "Ground");
    ground.physics = Lucid(File::Ground);
    ground.w = LevelCols, ground.h = LevelRows;
    ground.cells = Grid([](U32 x, U32 y) {
        if (x == WallColumn && y >= FloorRow - 4 && y < FloorRow - 1)
            return WallShape;
        if (y == FloorRow - 1 && x == SlopeColumn)
            return SlopeShape;
        if ((y == FloorRow - 1 && x > SlopeColumn && x < WallColumn) || (y == FloorRow && x <= SlopeColumn))
            return FloorShape;
        return Empty;
    });

    // The player falls to the floor and walks right; the camera follows it, nowhere outside the
    // level: the player starts half a screen from the left edge, and the level reaches a screen's
    // height below its feet.
    lb::Object player = Object(PlayerId, "Player", File::Player, PlayerStartX, 100);
    player.ints[BLevelObject::PropertyIndex] |= S64(BLevelObject::PhysicsBit);
    SetScript(player,
              "(program_sequential"
              " (camera_center_on_object (object_get_id) 0.0 0.0)"
              " (object_set_flo (object_get_id) 89 6.0)"
              " (program_wait 20)"
              " (object_set_flo (object_get_id) 88 2.0))",
              functions);
    // The coin waits for the player to come within 12 pixels.
    lb::Object coin = Object(CoinId, "Coin", File::Coin, PlayerStartX + 200, 154);
    SetScript(coin,
              Fill("(program_sequential"
                   " (program_wait_until_condition (program_compare_flo (object_get_distance_to $PLAYER) 12.0 1))"
                   " (level_raise_event \"$EVENT\")"
                   " (audio_sfx_play (audio_sfx_init L:$SOUNDS) 0 0 1.0 0.0 -1)"
                   " (level_set_flags $FLAGS)"
                   " (game_set_variable_int \"$COINS\" (program_add (game_get_variable_int \"$COINS\") 1))"
                   " (object_set_int (object_get_id) 102"
                   "  (program_bit_or (object_get_int (object_get_id) 102) $PHANTOM))"
                   " (object_hide (object_get_id))"
                   " (game_goto_level (resources_load_engine_id L:$LEVEL2 3)))"),
              functions);
    player.engines[0] = FromText(PhysicsEngine);
    return lb::LevelSpec(LevelType, Lucid(File::Level1), LevelHead(Size(), settings),
                         {{lb::Chunk(11, lb::GridPayload(Backing())), lb::Chunk(10, lb::BackgroundPayload(sky)),
                           lb::Chunk(9, lb::TileMapPayload(tiles)), lb::Chunk(12, lb::PhysMapPayload(ground)),
                           lb::Chunk(8, lb::ObjectPayload(player)),
                           lb::Chunk(8, lb::ObjectPayload(coin))}});
}

SContainerSpec Level2(const EasyScriptFunctions& functions)
{
    lb::Header header = Size();
    // The follower's path: a rectangle round the middle of the screen.
    header.paths = {{{{80, 60, 0}, {240, 60, 0}, {240, 130, 0}, {80, 130, 0}, {80, 60, 0}}}};
    lb::Settings settings;
    const AssembledScript entry = AssembleScript("(game_save)", functions);
    settings.entryWords = entry.words;
    settings.entryData = entry.literals;

    const lb::Background sky = Sky();
    lb::TileMap tiles = Tiles();
    tiles.cells = Grid([](U32 x, U32 y) {
        if (y >= FloorRow || x == 0 || (x == 19 && y >= 3))
            return Stone;
        return (x + y) % 9 == 0 && y > 1 && y < 8 ? Brick : Empty;
    });
    lb::Object follower = Object(FollowerId, "Follower", File::Player, 80, 60);
    follower.ints[BLevelObject::PathIndexIndex] = 0;
    lb::Object orbiter = Object(OrbiterId, "Orbiter", File::Coin, 110, 60);
    SetScript(orbiter,
              Fill("(program_sequential (path_orbit (object_get_id) $FOLLOWER)"
                   " (path_movement_set_speed (object_get_id) 0.1))"),
              functions);
    return lb::LevelSpec(LevelType, Lucid(File::Level2), LevelHead(header, settings),
                         {{lb::Chunk(11, lb::GridPayload(Backing())), lb::Chunk(10, lb::BackgroundPayload(sky)),
                           lb::Chunk(9, lb::TileMapPayload(tiles)), lb::Chunk(8, lb::ObjectPayload(follower)),
                           lb::Chunk(8, lb::ObjectPayload(orbiter))}});
}

SContainerSpec Settings(const EasyScriptFunctions& functions)
{
    lb::Game game;
    game.width = ScreenW, game.height = ScreenH;
    game.defaultEngine = FromText(DefaultEngine);
    game.physicsEngine = FromText(PhysicsEngine);
    game.startLevel = Lucid(File::Level1);
    game.music = Lucid(File::Music);
    game.sound = Lucid(File::Sounds);
    game.globalVariables = {{StartsVariable, VariableDeclaration::SavedFlag, 0, 0, 0.0, ""}};
    game.variables = {{CoinsVariable, VariableDeclaration::SavedFlag, 0, 0, 0.0, ""}};
    const AssembledScript start = AssembleScript(
        Fill("(program_sequential (game_create_saves_file) (game_load_saves_file)"
             " (game_set_global_variable_int \"$STARTS\" (program_add (game_get_global_variable_int \"$STARTS\") 1)))"),
        functions);
    game.startWords = start.words;
    game.startData = start.literals;
    game.hasIcon = true;
    game.iconWidth = game.iconHeight = 32;
    game.iconColour = Rgb(250, 200, 40);
    game.author = "QUILM";
    game.name = Title;
    return lb::GameSpec(Lucid(File::Settings), game);
}

Bytes GroupFile(U32 type, File file, File data, U32 flags, const std::string& name)
{
    audiogroup::DynamicSpec dynamic;
    dynamic.name = name;
    dynamic.flags = flags | AudioFileEmbedded;
    dynamic.format = AudioFormatWav;
    dynamic.loopEnd = AudioNoLoopEnd;
    dynamic.data = Lucid(data);
    audiogroup::TrackSpec track;
    track.name = name;
    track.author = "QUILM";
    track.dynamics = {dynamic};
    audiogroup::GroupSpec group;
    group.type = type;
    group.tracks = {track};
    SStampRecord stamps{};
    stamps.bytes[4] = 1;
    return audiogroup::WriteGroupFile(type, Lucid(file), audiogroup::GroupItems(group), stamps);
}

BIT WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
} // namespace

LUCID Lucid(File file)
{
    std::string text = "QUILM_DemoGameFile_000000000000";
    text += char('A' + U32(file));
    return FromText(text);
}

std::vector<DemoFile> DemoFiles()
{
    const EasyScriptFunctions* functions = GetEasyScriptFunctions();
    const std::vector<std::pair<std::string, SContainerSpec>> containers = {
        {"demo.qgs", Settings(*functions)},
        {"level1.qlv", Level1(*functions)},
        {"level2.qlv", Level2(*functions)},
        {"sky.qbg", lb::SpriteSpec(BackgroundType, Lucid(File::Sky), {SkyImage()})},
        {"tiles.qts", lb::SpriteSpec(TileSetType, Lucid(File::Tiles), TileImages())},
        {"ground.qpt", lb::PhysicsSpec(Lucid(File::Ground), Cell, Cell,
                                       {{}, {{0, 0, 16, 0, 0, {1, 2, 3, 0xFFFFFFFF}}},
                                        {{0, 16, 16, 0, 0, {1, 2, 3, 0xFFFFFFFF}}},
                                        {{0, 16, 0, 0, 1, {5, 6, 7, 0xFFFFFFFF}}}})},
        {"player.qpx",
         lb::SpriteSpec(SpriteType, Lucid(File::Player), {Figure(12, 16, PlayerColour, Rgb(120, 20, 20), true)})},
        {"coin.qpx",
         lb::SpriteSpec(SpriteType, Lucid(File::Coin), {Figure(8, 8, Rgb(255, 215, 0), Rgb(180, 130, 0), false)})},
        {"melody.qas", lb::ByteImageSpec(EmbeddedAudioType, Lucid(File::Melody), Melody())},
        {"blip.qas", lb::ByteImageSpec(EmbeddedAudioType, Lucid(File::Blip), Wav(Tone(BlipHz, BlipFrames, 12000)))},
    };
    std::vector<DemoFile> files = {
        {"music.qms",
         GroupFile(audiogroup::MusicType, File::Music, File::Melody, AudioFileLoop | AudioFileMusic, "Melody")},
        {"sounds.qss", GroupFile(audiogroup::SfxType, File::Sounds, File::Blip, 0, "Blip")}};
    for (const auto& [name, spec] : containers)
        files.push_back({name, WriteContainerFile(spec)});
    return files;
}

BIT WriteDemo(const std::string& programFolder)
{
    const std::filesystem::path folder = std::filesystem::path(programFolder) / Folder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "demogame: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    for (const auto& [name, bytes] : DemoFiles())
        if (!WriteBytes(folder / name, bytes)) {
            std::fprintf(stderr, "demogame: cannot write %s\n", (folder / name).c_str());
            return false;
        }
    return true;
}
} // namespace demogame
