#pragma once
// The in-game debugger: the window "gamedebug" beside a running game. It pauses, resumes and
// single-steps the game's logic through Pacetrue's step state, restarts the level or the game,
// goes to any level file, and keeps a list of watches: rows that name a global, game, level or
// object variable, show its value every tick and write a typed value back. Each level keeps its
// watch list in a watch file beside the program. Static members only, never instantiated; main
// thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/Sx/Sx.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class UList;

class HGameDebugger
{
public:
    HGameDebugger() = delete;

    // A watch's variable for the tick in which it was resolved: the address of the live value and
    // its kind (0 S64, 1 F64, 2 std::string); a null address when the watch names nothing.
    struct Watch
    {
        void* address = nullptr;
        INT kind = -1;
    };

    // Makes the watch list and finds the watch tree; a markup without the tree leaves it empty,
    // and the list is then neither shown nor refreshed.
    static void Setup();
    // Lets go of the list and the tree, so that nothing of the GUI outlives its shut-down.
    static void Shutdown();
    // The runtime's poll: with openNow while closed, opens the debugger and its window. Always 0.
    static U32 Show(U32 requestId, BIT openNow, U32 unused);
    // Open: the watch list emptied, bound to the tree and read from the current level's file.
    static void Open();
    // Closed: the list written to the file of the level current now, the window closed.
    static void Close();
    // Once per logic tick, last among the dialogs; nothing while closed.
    static void OnEvent();

    // "scope.type.name": scope "global", "game", "level", an object id or an object's name; type
    // "num", "flo" or "txt"; name a variable, or for an object a value slot: one character's code,
    // or two characters read as a number (hexadecimal after "$") modulo 256.
    static Watch EvaluateWatch(std::string_view text);
    // The value as the value cell shows it.
    static std::string FormatWatch(const Watch& watch);
    // The value cell's text into the value, where it reads as one of the watch's kind.
    static void WriteWatch(const Watch& watch, const std::string& text);
    // Every row, once per tick: see the refresh rules in the source.
    static void RefreshWatches();
    // Appends a row "<variable>", "<value>".
    static void AddWatch();
    // The tree's delete handler: removes the row at the index (its low 31 bits).
    static void OnDeleteWatch(Sx<UList>& row, U32 index);
    static void ClearWatches();

    // A watch file: a big-endian 4-byte count, then that many texts, each ended by a 0 byte.
    // Nothing while the debugger is closed; a failure is never reported: a file that cannot be
    // read leaves the list, a short one gives the rows read before its end, and a write that fails
    // leaves the file as far as it got. A file past the bounds below is not read and leaves the
    // list, and a write holds only the leading rows within them; either writes one log line.
    // Reading takes about 12 us a watch (its row made and bound), which would hold the frames
    // for 2 s at about 170,000 watches; one text of 4 MiB takes about half a second.
    static constexpr U64 WatchFileMaxBytes = U64(4) << 20;
    static constexpr U32 WatchFileMaxWatches = 131072;
    static void WriteWatchFile(const std::string& path);
    static void ReadWatchFile(const std::string& path);
    // The texts of a watch file's bytes; none when the count cannot be read or the bytes pass
    // the bounds (WatchFileRefusal), else the texts before the first one that lacks its 0 byte.
    static std::optional<std::vector<std::string>> ParseWatchFile(std::span<const U08> bytes);
    // Why a watch file's bytes pass the bounds (more bytes, or a count of more watches), or an
    // empty text when they are within them.
    static std::string WatchFileRefusal(std::span<const U08> bytes);
    // "Watches/", the current level's LUCID text and ".qbw", in the program's folder.
    static std::string LevelWatchFile();

    static BIT IsOpen();
    static Sx<UList> WatchList();
    static Sx<IQtmlTag> WatchTree();

    static const std::string WindowName;
};
