#pragma once
// The demo game: a small game of two levels that shows a new user what the engine runs, written
// as files into "Games/Demo" beside the program. In both levels the player, on the built-in
// physics engine, walks with the arrow keys or A and D and jumps with Space or Up (a pad linked
// to input player 1: its stick and its first button), the camera following it; coins, each
// touched raising a level event, playing the blip, setting the level's flags and adding to the
// saved game variable "Coins", which a counter at the screen's corner shows (in level 1 with the
// keys below until the first coin); and a goal flag. The camera centres a little above the
// player, held inside the level.
// Level 1 has a sky, a tile map and a physics map of floor, slope and wall; its goal shows
// "LEVEL DONE!" with the blip and after a second asks for level 2. Level 2 has sandy ground,
// brick platforms to stand on, a path follower and an orbiter, and its entry script saves the
// game; its goal shows "FINISHED!" with the blip and after three seconds starts level 1 again
// with the count at 0. The start script creates and loads the save files, sets the count to 0 for
// the new game and counts the starts in the saved global variable "Starts". Nothing random: every
// run is the same.

#include "Fwk/LUCID.h"
#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

namespace demogame
{
inline constexpr const char* Folder = "Games/Demo";
inline constexpr const char* Title = "QUILM Demo";
// The game's screen: twice its size fits the program's first main window (the game view of a
// 512 x 512 window is 504 x 448), so the picture starts at an integer scale of 2.
inline constexpr S32 ScreenW = 240, ScreenH = 160;
// Layer ids of level 1 and level 2, in file order; an object's order key is its id.
inline constexpr U32 PlayerId = 4, CoinId = 5;
// Level 1's coins: the first, left of the start on the floor; the second, in the air to the
// right (a jump reaches it); the third on the raised floor. Then its goal and the counter.
inline constexpr U32 CoinIds[] = {CoinId, 6, 7};
inline constexpr U32 GoalId = 8, CounterId = 9;
inline constexpr U32 FollowerId = 3, OrbiterId = 4;
// Level 2's player, coins, goal and counter.
inline constexpr U32 Player2Id = 5, Coin2Ids[] = {6, 7}, Goal2Id = 8, Counter2Id = 9;
// Level 1: 16-pixel cells, the floor's top edge at FloorY (grass above earth), the player standing
// at PlayerStartX at the start; the colours of a grass tile below its bright top row and of the
// player's body inside its rim.
// PlayerStartX lies half a pixel off a cell's edge, so walking 2 pixels a tick the player's x never
// meets the joint of two floor cells exactly. That once kept it from falling through the floor at a
// joint; a step from a joint now lands on the floor as well, and the start stays as it was.
inline constexpr S32 Cell = 16, FloorY = 160;
inline constexpr F64 PlayerStartX = 170.5;
inline constexpr U32 GrassColour = 0xFF28AA32, PlayerColour = 0xFFE63C3C;
// Where the coins of level 1 float (their middle) and where its goal stands.
inline constexpr F64 CoinX[] = {PlayerStartX - 70, PlayerStartX + 90, PlayerStartX + 330};
inline constexpr F64 CoinY[] = {152, 130, 136};
inline constexpr F64 GoalX = PlayerStartX + 390;
// Level 2's coins (the first in the air) and its goal.
inline constexpr F64 Level2CoinX[] = {PlayerStartX + 120, PlayerStartX + 200};
inline constexpr F64 Level2CoinY[] = {130, 152};
inline constexpr F64 Goal2X = PlayerStartX + 280;
// Walking speed in pixels a tick, the upward speed a jump starts with, and the falling speed.
inline constexpr F64 WalkSpeed = 2.0, JumpSpeed = 9.0, FallSpeed = 6.0;
// The flo value in which the player's script keeps its height of the previous tick.
inline constexpr U32 LastYIndex = 16;
inline constexpr const char* FinishedText = "FINISHED!";
inline constexpr const char* LevelDoneText = "LEVEL DONE!";
// The finished message stands this far above the player's feet, clear of the goal's flag.
inline constexpr S32 FinishedY = -44;
// Level 1's counter shows the keys, in two lines, until the first coin is taken.
inline constexpr const char* KeysText[] = {"ARROWS OR A D: WALK", "SPACE OR UP: JUMP"};
// The font's glyphs: 5 x 7 pixels of ink in cells of Advance x LineHeight.
inline constexpr S32 Advance = 6, LineHeight = 10;
// The screen positions of the counter's digits and of the hint's first line (top left).
inline constexpr S32 CountX = 20, CountY = 8, HintX = 6, HintY = ScreenH - 2 * LineHeight - 4;
// Level 2's ground top, a colour of level 2 alone.
inline constexpr U32 SandColour = 0xFFDEBE6E;
// The icon: a 32 x 32 picture whose sky, the top rows, is of this one colour.
inline constexpr U32 IconSkyColour = 0xFF60A0E8;
// The coin's flag word for its level, and the game's and the global variables.
inline constexpr S64 CoinLevelFlags = 5;
inline constexpr const char* CoinsVariable = "Coins";
inline constexpr const char* StartsVariable = "Starts";
inline constexpr const char* CoinEvent = "Coin";
// The melody (one note after another, each NoteFrames long, looped) and the blip.
inline constexpr U32 SampleRate = 22050;
inline constexpr U32 NoteFrames = SampleRate / 4;
inline constexpr F64 MelodyHz[] = {440.0, 554.37, 659.25, 554.37};
inline constexpr F64 BlipHz = 1760.0;
inline constexpr U32 BlipFrames = SampleRate / 10;

// The LUCID of each file: the settings, the levels, and the files they name.
enum class File : U32
{
    Settings, Level1, Level2, Sky, Tiles, Ground, Player, Coin, Music, Sounds, Melody, Blip, Goal, Font, Follower
};
LUCID Lucid(File file);

struct DemoFile
{
    std::string name;   // within the demo's folder
    std::vector<U08> bytes;
};

// Every file of the demo. The graphics library must be usable (EnsureBitmapLibrary) and the
// engine function table built, whose names the scripts are assembled with.
std::vector<DemoFile> DemoFiles();
// Writes the files into programFolder/Games/Demo; false with a message on stderr on failure.
BIT WriteDemo(const std::string& programFolder);
} // namespace demogame
