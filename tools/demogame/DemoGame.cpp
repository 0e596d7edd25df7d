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
constexpr U32 Empty = 0, Grass = 1, Earth = 2, Slope = 3, Brick = 4, Sand = 5;
constexpr U32 FloorShape = 1, SlopeShape = 2, WallShape = 3;
constexpr U32 FloorRow = 10, SlopeColumn = 30, WallColumn = 37;
static_assert(FloorY == S32(FloorRow) * Cell);
constexpr const char* DefaultEngine = "QUILM_DefaultObjectEngine_000001";
constexpr const char* PhysicsEngine = "QUILM_DefaultObjectEngine_000002";
// The flo values in which the player's script works out the camera's centre.
constexpr U32 CameraXIndex = 17, CameraYIndex = 18;
// The camera's centre stands this far above the player's feet, so more sky shows than ground.
constexpr F64 CameraLift = 24;

LUCID FromText(const std::string& text)
{
    CanThrowScope scope;
    return LUCIDFromText(text).Value();
}

std::string Text(File file) { return LUCIDToText(Lucid(file)); }

// A script with its names filled in: $PLAYER, $FOLLOWER (layer ids), $SOUNDS, $LEVEL1, $LEVEL2,
// $FONT (LUCID texts), $EVENT, $COINS, $STARTS, $KEYS1, $KEYS2 (names and texts), $FLAGS,
// $PHANTOM, $WALK, $JUMP, $FALL, $LASTY, $CAMX, $CAMY and $LIFT (numbers), $VIEWLEFT,
// $VIEWRIGHT, $VIEWTOP and $VIEWBOTTOM (how far the view's centre may go inside the level);
// $LEFT, $RIGHT and $JUMPKEY (the input the player answers), $GROUNDED (whether the floor stopped the player's fall in this tick). Each may name
// others, filled in turn.
std::string Fill(std::string script, U32 player = PlayerId)
{
    // Keys of input player 0 (the keyboard: Left, A; Right, D; Space, Up) and of player 1 (the
    // pad linked there: the stick's left and right halves, the first button).
    const std::string left = "(program_or (program_or (input_key 9 0) (input_key 74 0)) (input_key 144 1))";
    const std::string right = "(program_or (program_or (input_key 10 0) (input_key 77 0)) (input_key 145 1))";
    const std::string jump = "(program_or (program_or (input_key 100 0) (input_key 11 0)) (input_key 160 1))";
    // Falling, yet the height changed less than the speed: the floor holds the player.
    const std::string grounded = "(program_and (program_compare_flo (object_get_flo (object_get_id) 86) 3.0 0)"
                                 " (program_compare_flo (program_subtract_flo (object_get_flo (object_get_id) 121)"
                                 " (object_get_flo (object_get_id) $LASTY))"
                                 " (program_subtract_flo (object_get_flo (object_get_id) 86) 1.0) 1))";
    const auto real = [](F64 v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", v);
        return std::string(text);
    };
    const std::pair<const char*, std::string> names[] = {
        {"$RIGHTMOST", real(F64(LevelCols * Cell) - 24)},
        {"$VIEWLEFT", real(ScreenW / 2)},
        {"$VIEWRIGHT", real(F64(LevelCols * Cell) - ScreenW / 2)},
        {"$VIEWTOP", real(ScreenH / 2)},
        {"$VIEWBOTTOM", real(F64(LevelRows * Cell) - ScreenH / 2)},
        {"$CAMX", std::to_string(CameraXIndex)},
        {"$CAMY", std::to_string(CameraYIndex)},
        {"$LEFT", left},
        {"$RIGHT", right},
        {"$JUMPKEY", jump},
        {"$GROUNDED", grounded},
        {"$PLAYER", std::to_string(player)},
        {"$FOLLOWER", std::to_string(FollowerId)},
        {"$SOUNDS", Text(File::Sounds)},
        {"$LEVEL1", Text(File::Level1)},
        {"$LEVEL2", Text(File::Level2)},
        {"$FONT", Text(File::Font)},
        {"$EVENT", CoinEvent},
        {"$COINS", CoinsVariable},
        {"$STARTS", StartsVariable},
        {"$KEYS1", KeysText[0]},
        {"$KEYS2", KeysText[1]},
        {"$FLAGS", std::to_string(CoinLevelFlags)},
        {"$PHANTOM", std::to_string(BLevelObject::LevelFlagBit)},
        {"$WALK", real(WalkSpeed)},
        {"$JUMP", real(-JumpSpeed)},
        {"$FALL", real(FallSpeed)},
        {"$LASTY", std::to_string(LastYIndex)},
        {"$LIFT", real(CameraLift)}};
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
        // Level 2's ground: sand over the earth, a few darker grains along its top.
        Tile([&](S32 x, S32 y) {
            return y < 4 ? (y == 1 && x % 5 == 2 ? Rgb(190, 160, 90) : SandColour) : earth(x, y);
        }),
    };
}

lb::Image SkyImage()
{
    lb::Image sky{ScreenW, ScreenH, {}, ScreenW / 2, ScreenH / 2};
    for (S32 y = 0; y < ScreenH; ++y)
        for (S32 x = 0; x < ScreenW; ++x) {
            const U32 k = U32(y * 120 / ScreenH);
            // A few fixed clouds.
            const BIT cloud = ((x - 45) * (x - 45) / 9 + (y - 30) * (y - 30) < 120) ||
                              ((x - 170) * (x - 170) / 12 + (y - 48) * (y - 48) < 90);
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

// The goal: a pole with a flag, its hotspot at the pole's foot.
lb::Image GoalImage()
{
    constexpr S32 w = 12, h = 24;
    lb::Image image{w, h, {}, 1, h};
    for (S32 y = 0; y < h; ++y)
        for (S32 x = 0; x < w; ++x) {
            const BIT pole = x <= 1;
            const BIT flag = x > 1 && y < 9 && x - 2 < 10 - (y > 4 ? y - 4 : 4 - y) * 2;
            image.pixels.push_back(pole ? Rgb(230, 230, 230) : flag ? Rgb(40, 200, 90) : 0u);
        }
    return image;
}

// The font's glyphs: 5 x 7 pixels, each row written as five characters ('#' set).
struct Glyph
{
    char code;
    const char* rows[7];
};
constexpr Glyph Glyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#..#.", "#...#", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {':', {".....", "..#..", "..#..", ".....", "..#..", "..#..", "....."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {',', {".....", ".....", ".....", ".....", "..#..", "..#..", ".#..."}},
    {'.', {".....", ".....", ".....", ".....", ".....", "..#..", "..#.."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
};

// The font: a sprite of 128 glyph frames, the character codes 0 to 127. Object texts are drawn
// in the object's colour through the glyph's alpha, so a glyph is opaque where it has ink and
// clear everywhere else: 5 x 7 pixels of ink at the top left of an Advance x LineHeight frame,
// its hotspot at the top left. Codes without a glyph are blank.
std::vector<lb::Image> FontImages()
{
    constexpr S32 w = Advance, h = LineHeight;
    std::vector<lb::Image> glyphs(128, lb::Image{w, h, std::vector<U32>(std::size_t(w * h), 0u), 0, 0});
    for (const Glyph& glyph : Glyphs) {
        lb::Image& image = glyphs[std::size_t(U08(glyph.code))];
        for (S32 y = 0; y < 7; ++y)
            for (S32 x = 0; x < 5; ++x)
                if (glyph.rows[y][x] == '#')
                    image.pixels[std::size_t(y * w + x)] = Rgb(255, 255, 255);
    }
    return glyphs;
}

// The games list's icon: the player on the grass under the sky, a coin above it and the goal's
// flag beside it.
std::vector<U32> IconPixels()
{
    constexpr S32 n = 32;
    std::vector<U32> pixels(std::size_t(n * n), IconSkyColour);
    const auto put = [&](S32 x, S32 y, U32 colour) { pixels[std::size_t(y * n + x)] = colour; };
    for (S32 y = 24; y < n; ++y)
        for (S32 x = 0; x < n; ++x)
            put(x, y, y < 27 ? GrassColour : (x * 7 + y * 3) % 11 == 0 ? Rgb(92, 58, 30) : Rgb(130, 84, 44));
    const lb::Image player = Figure(8, 11, PlayerColour, Rgb(120, 20, 20), true);
    const lb::Image coin = Figure(6, 6, Rgb(255, 215, 0), Rgb(180, 130, 0), false);
    const auto draw = [&](const lb::Image& image, S32 left, S32 top) {
        for (S32 y = 0; y < image.h; ++y)
            for (S32 x = 0; x < image.w; ++x)
                if (const U32 colour = image.pixels[std::size_t(y * image.w + x)]; colour >> 24 != 0)
                    put(left + x, top + y, colour);
    };
    draw(player, 7, 13);
    draw(coin, 15, 9);
    // The goal: its pole and a flag pointing right.
    for (S32 y = 10; y < 24; ++y)
        put(25, y, Rgb(230, 230, 230));
    for (S32 y = 10; y < 17; ++y)
        for (S32 x = 26; x < 26 + 6 - 2 * std::abs(y - 13); ++x)
            put(x, y, Rgb(40, 200, 90));
    return pixels;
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

// The camera's centre: $LIFT above the player's feet, limited to where the view stays inside
// the level, worked out in the flo values $CAMX and $CAMY.
std::string CameraCentre()
{
    return " (object_set_flo (object_get_id) $CAMX (object_get_flo (object_get_id) 120))"
           " (program_if (program_compare_flo (object_get_flo (object_get_id) $CAMX) $VIEWLEFT 1)"
           "  (object_set_flo (object_get_id) $CAMX $VIEWLEFT))"
           " (program_if (program_compare_flo (object_get_flo (object_get_id) $CAMX) $VIEWRIGHT 0)"
           "  (object_set_flo (object_get_id) $CAMX $VIEWRIGHT))"
           " (object_set_flo (object_get_id) $CAMY (program_subtract_flo (object_get_flo (object_get_id) 121) $LIFT))"
           " (program_if (program_compare_flo (object_get_flo (object_get_id) $CAMY) $VIEWTOP 1)"
           "  (object_set_flo (object_get_id) $CAMY $VIEWTOP))"
           " (program_if (program_compare_flo (object_get_flo (object_get_id) $CAMY) $VIEWBOTTOM 0)"
           "  (object_set_flo (object_get_id) $CAMY $VIEWBOTTOM))";
}

// The player's script: the camera starts on it and then follows it, held inside the level; each
// tick it walks while Left or Right is held, jumps when Jump is held and the floor holds it, and
// stays 24 pixels inside the level's edges.
std::string PlayerScript()
{
    const std::string camera = CameraCentre();
    const std::string centre = "(object_get_flo (object_get_id) $CAMX) (object_get_flo (object_get_id) $CAMY)";
    return "(program_sequential" + camera + " (camera_set_position_by_center " + centre + ")"
           " (object_set_flo (object_get_id) 89 $FALL)"
           " (object_set_flo (object_get_id) $LASTY (object_get_flo (object_get_id) 121))"
           " (program_repeat 0 (program_sequential" + camera + " (camera_center_on_position " + centre + ")"
           "  (object_set_flo (object_get_id) 85 0.0)"
           "  (program_if $LEFT (object_set_flo (object_get_id) 85 -$WALK))"
           "  (program_if $RIGHT (object_set_flo (object_get_id) 85 $WALK))"
           "  (object_set_flo (object_get_id) 88 (object_get_flo (object_get_id) 85))"
           "  (program_if (program_and $JUMPKEY $GROUNDED) (object_set_flo (object_get_id) 86 $JUMP))"
           "  (program_if (program_compare_flo (object_get_flo (object_get_id) 120) 24.0 1)"
           "   (object_set_flo (object_get_id) 120 24.0))"
           "  (program_if (program_compare_flo (object_get_flo (object_get_id) 120) $RIGHTMOST 0)"
           "   (object_set_flo (object_get_id) 120 $RIGHTMOST))"
           "  (object_set_flo (object_get_id) $LASTY (object_get_flo (object_get_id) 121)))))";
}

// A coin waits for the player to come within 12 pixels of its middle; then it raises the level's
// event, plays the blip, sets the level's flags, counts in the game variable and leaves the
// level for good (a phantom, kept so by the save).
std::string CoinScript()
{
    return "(program_sequential"
           " (program_wait_until_condition (program_compare_flo (object_get_distance_to $PLAYER) 12.0 1))"
           " (level_raise_event \"$EVENT\")"
           " (audio_sfx_play (audio_sfx_init L:$SOUNDS) 0 0 1.0 0.0 -1)"
           " (level_set_flags $FLAGS)"
           " (game_set_variable_int \"$COINS\" (program_add (game_get_variable_int \"$COINS\") 1))"
           " (object_set_int (object_get_id) 102"
           "  (program_bit_or (object_get_int (object_get_id) 102) $PHANTOM))"
           " (object_hide (object_get_id)))";
}

// The goal waits for the player within 14 pixels of its foot, then runs `reached`.
std::string GoalScript(const std::string& reached)
{
    return "(program_sequential"
           " (program_wait_until_condition (program_compare_flo (object_get_distance_to $PLAYER) 14.0 1)) " +
           reached + ")";
}

// A text shown at the object, `dx` and `dy` from it.
std::string Message(const std::string& object, const std::string& text, S32 dx, S32 dy)
{
    return " (text_show_message " + object + " " + text + " (resources_load_engine_id L:$FONT 4) " +
           std::to_string(dx) + " " + std::to_string(dy) + ")";
}

// The counter at the screen's top left: a coin and the count beside it, renewed every tick; with
// `keys`, the keys in two lines at the screen's bottom left until the first coin.
lb::Object Counter(U32 id, BIT keys, const EasyScriptFunctions& functions)
{
    constexpr S32 x = 12, y = 12;
    lb::Object counter = Object(id, "Counter", File::Coin, x, y);
    // Always awake: the level parks objects far from the camera, and this one stands on the screen.
    counter.ints[BLevelObject::PropertyIndex] |=
        S64(BLevelObject::ScreenCoordinatesBit | BLevelObject::AlwaysEnabledBit | BLevelObject::EnabledBit);
    const std::string hint =
        keys ? " (program_if (program_compare (game_get_variable_int \"$COINS\") 1 1) (program_sequential" +
                   Message("(object_get_id)", "\"$KEYS1\"", HintX - x, HintY - y) +
                   Message("(object_get_id)", "\"$KEYS2\"", HintX - x, HintY + LineHeight - y) + "))"
             : "";
    SetScript(counter,
              Fill("(program_repeat 0 (program_sequential"
                   " (text_hide_messages (object_get_id))" +
                   Message("(object_get_id)", "(program_int_to_text (game_get_variable_int \"$COINS\"))", CountX - x,
                           CountY - y) +
                   hint + "))"),
              functions);
    return counter;
}

// What a goal does when the player reaches it, before `then`: the text over the goal (centred)
// and the blip.
std::string GoalReached(const std::string& object, const std::string& text, S32 length, S32 dy, const std::string& then)
{
    return Message(object, "\"" + text + "\"", -length * Advance / 2, dy) +
           " (audio_sfx_play (audio_sfx_init L:$SOUNDS) 0 0 1.0 0.0 -1) " + then;
}

// Always awake, as the coins: its script goes on while the camera is away.
lb::Object Goal(U32 id, F64 x, F64 y)
{
    lb::Object goal = Object(id, "Goal", File::Goal, x, y);
    goal.ints[BLevelObject::PropertyIndex] |= S64(BLevelObject::AlwaysEnabledBit | BLevelObject::EnabledBit);
    return goal;
}

lb::Object Player(U32 id, F64 x, const EasyScriptFunctions& functions)
{
    lb::Object player = Object(id, "Player", File::Player, x, 100);
    player.ints[BLevelObject::PropertyIndex] |= S64(BLevelObject::PhysicsBit);
    SetScript(player, Fill(PlayerScript(), id), functions);
    player.engines[0] = FromText(PhysicsEngine);
    return player;
}

lb::Object Coin(U32 id, F64 x, F64 y, U32 player, const EasyScriptFunctions& functions)
{
    lb::Object coin = Object(id, "Coin", File::Coin, x, y);
    // Always awake: a parked object comes back as it started, and a coin taken stays taken.
    coin.ints[BLevelObject::PropertyIndex] |= S64(BLevelObject::AlwaysEnabledBit | BLevelObject::EnabledBit);
    SetScript(coin, Fill(CoinScript(), player), functions);
    return coin;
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
        // The raised floor goes on under the wall's foot: the wall stops the player's feet on its
        // line, where the floor of the cell before it ends.
        if ((y == FloorRow - 1 && x > SlopeColumn && x <= WallColumn) || (y == FloorRow && x <= SlopeColumn))
            return FloorShape;
        return Empty;
    });

    // The camera follows the player, nowhere outside the level: the player starts half a screen
    // from the left edge, and the level reaches a screen's height below its feet.
    std::vector<SChunkSpec> layers = {lb::Chunk(11, lb::GridPayload(Backing())), lb::Chunk(10, lb::BackgroundPayload(sky)),
                                      lb::Chunk(9, lb::TileMapPayload(tiles)), lb::Chunk(12, lb::PhysMapPayload(ground)),
                                      lb::Chunk(8, lb::ObjectPayload(Player(PlayerId, PlayerStartX, functions)))};
    for (U32 i = 0; i < std::size(CoinIds); ++i)
        layers.push_back(lb::Chunk(8, lb::ObjectPayload(Coin(CoinIds[i], CoinX[i], CoinY[i], PlayerId, functions))));
    lb::Object goal = Goal(GoalId, GoalX, FloorY - Cell);
    // Reached, the goal shows that the level is done, and a second later level 2 begins.
    SetScript(goal,
              Fill(GoalScript(GoalReached("(object_get_id)", LevelDoneText, S32(std::string_view(LevelDoneText).size()),
                                          -40,
                                          "(program_wait_seconds 1.0)"
                                          " (game_goto_level (resources_load_engine_id L:$LEVEL2 3))"))),
              functions);
    layers.push_back(lb::Chunk(8, lb::ObjectPayload(goal)));
    layers.push_back(lb::Chunk(8, lb::ObjectPayload(Counter(CounterId, true, functions))));
    return lb::LevelSpec(LevelType, Lucid(File::Level1), LevelHead(Size(), settings), {layers});
}

// Level 2's brick platforms, whose tops hold the player: one left of the start, one over the
// floor's coin, one past the goal; none over the way to the coin in the air.
BIT Platform(U32 x, U32 y)
{
    return (y == FloorRow - 3 && x >= 1 && x <= 3) || (y == FloorRow - 5 && x >= 22 && x <= 24) ||
           (y == FloorRow - 4 && x >= 29 && x <= 33);
}

SContainerSpec Level2(const EasyScriptFunctions& functions)
{
    lb::Header header = Size();
    // The follower's path: a rectangle in the sky right of the start, clear of the counter.
    header.paths = {{{{120, 96, 0}, {300, 96, 0}, {300, 128, 0}, {120, 128, 0}, {120, 96, 0}}}};
    lb::Settings settings;
    settings.events = {CoinEvent};
    const AssembledScript entry = AssembleScript("(game_save)", functions);
    settings.entryWords = entry.words;
    settings.entryData = entry.literals;

    const lb::Background sky = Sky();
    lb::TileMap tiles = Tiles();
    tiles.cells = Grid([](U32 x, U32 y) {
        if (y == FloorRow)
            return Sand;
        if (y > FloorRow)
            return Earth;
        return Platform(x, y) ? Brick : Empty;
    });
    lb::PhysMap ground;
    ground.fields = Fields(10, "Ground");
    ground.physics = Lucid(File::Ground);
    ground.w = LevelCols, ground.h = LevelRows;
    ground.cells = Grid([](U32 x, U32 y) { return y == FloorRow || Platform(x, y) ? FloorShape : Empty; });

    lb::Object follower = Object(FollowerId, "Follower", File::Follower, 120, 96);
    follower.ints[BLevelObject::PathIndexIndex] = 0;
    lb::Object orbiter = Object(OrbiterId, "Orbiter", File::Coin, 150, 96);
    SetScript(orbiter,
              Fill("(program_sequential (path_orbit (object_get_id) $FOLLOWER)"
                   " (path_movement_set_speed (object_get_id) 0.1))"),
              functions);
    std::vector<SChunkSpec> layers = {lb::Chunk(11, lb::GridPayload(Backing())), lb::Chunk(10, lb::BackgroundPayload(sky)),
                                      lb::Chunk(9, lb::TileMapPayload(tiles)), lb::Chunk(8, lb::ObjectPayload(follower)),
                                      lb::Chunk(8, lb::ObjectPayload(orbiter)),
                                      lb::Chunk(8, lb::ObjectPayload(Player(Player2Id, PlayerStartX, functions)))};
    for (U32 i = 0; i < std::size(Coin2Ids); ++i)
        layers.push_back(
            lb::Chunk(8, lb::ObjectPayload(Coin(Coin2Ids[i], Level2CoinX[i], Level2CoinY[i], Player2Id, functions))));
    // Reached, the goal shows "FINISHED!" over the player and after three seconds starts level 1
    // again with the count at 0.
    lb::Object goal = Goal(Goal2Id, Goal2X, FloorY);
    SetScript(goal,
              Fill(GoalScript(GoalReached("$PLAYER", FinishedText, S32(std::string_view(FinishedText).size()), FinishedY,
                                          "(program_wait_seconds 3.0)"
                                          " (game_set_variable_int \"$COINS\" 0)"
                                          " (game_goto_level (resources_load_engine_id L:$LEVEL1 3))")),
                   Player2Id),
              functions);
    layers.push_back(lb::Chunk(8, lb::ObjectPayload(goal)));
    layers.push_back(lb::Chunk(8, lb::ObjectPayload(Counter(Counter2Id, false, functions))));
    layers.push_back(lb::Chunk(12, lb::PhysMapPayload(ground)));
    return lb::LevelSpec(LevelType, Lucid(File::Level2), LevelHead(header, settings), {layers});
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
    // A new game starts with no coins, whatever a game before it in this run or the save left:
    // the start restores the saved variables, and the hint shows until the first coin.
    const AssembledScript start = AssembleScript(
        Fill("(program_sequential (game_create_saves_file) (game_load_saves_file)"
             " (game_set_variable_int \"$COINS\" 0)"
             " (game_set_global_variable_int \"$STARTS\" (program_add (game_get_global_variable_int \"$STARTS\") 1)))"),
        functions);
    game.startWords = start.words;
    game.startData = start.literals;
    game.hasIcon = true;
    game.iconWidth = game.iconHeight = 32;
    game.iconPixels = IconPixels();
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
        {"goal.qpx", lb::SpriteSpec(SpriteType, Lucid(File::Goal), {GoalImage()})},
        {"follower.qpx",
         lb::SpriteSpec(SpriteType, Lucid(File::Follower), {Figure(12, 12, Rgb(150, 80, 220), Rgb(70, 30, 120), true)})},
        {"font.qpx", lb::AnimatedSpriteSpec(SpriteType, Lucid(File::Font), {FontImages()})},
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
