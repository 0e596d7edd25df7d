#pragma once
// The dialog layer's glue, called by the main loop at four places: the set-up before the first
// tick (with the engine-wide start-up that belongs to no other unit: the built-in object engines,
// the default engines, the engine function table and registry, the built-in fonts), the routing
// of each tick's main-window keys, menu items and dialog events, three draw hooks per frame and
// the shut-down after the last tick. Main thread only.

#include "Fwk/LUCID.h"
#include "Main/Types/QTypes.h"
#include "_FileTypeClasses/QGEID.h"

// The built-in fonts the runtime, the levels and the objects' debug drawing print with: NoQGEID
// until the set-up has loaded them (and after a failed load).
extern QGEID fontT20;
extern QGEID fontN12;
// The LUCID of the chosen game's settings file, all zero until a game is picked.
extern LUCID currentGameLucid;

// The system key whose press asks the program to quit.
inline constexpr U32 ExitSysKey = 0;

void SetupDialogHandlers();
void RouteDialogEvents();
// Every dialog handler in the router's order, open or not (the router calls it only while a
// dialog is open).
void RunDialogHandlers();
void DialogDrawHook1(F64 t);
void DialogDrawHook2(F64 t);
void DialogDrawHook3(F64 t);
void ShutdownDialogHandlers();

// Whether a game runs: while one does, the router leaves a quit request to the game runtime,
// which stops the game. The runtime installs its answer; null (the start) means none runs.
using GameRunningQuery = BIT (*)();
void SetGameRunningQuery(GameRunningQuery query);

// The polled opener of a window the router opens from a menu item: request id, open now.
using DialogOpener = BIT (*)(U32 requestId, BIT openNow);
// The rows the router polls, in its order: Config → Input, Audio, Video, then the files list.
enum class MenuOpener : U32
{
    ConfigInput = 0,
    ConfigAudio,
    ConfigVideo,
    FilesList,
};
// Replaces a row's opener (tests); null skips the row, its menu item's click included.
void SetMenuOpener_(MenuOpener row, DialogOpener opener);

// Where the full-screen key's mode switch goes (tests); null restores CVideo::SetScreenMode.
using ScreenModeSwitch = INT (*)(INT mode);
void SetScreenModeSwitch_(ScreenModeSwitch change);
