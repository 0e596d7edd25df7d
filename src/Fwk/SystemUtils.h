#pragma once
// Small system services shared by the application core, the GUI toolkit and the dialogs: the
// quit request, the performance counter, the single-instance check, the task bar, the 13
// mouse cursors with their two-tick hold, and the default beep. Main thread only.

#include "Main/Types/QTypes.h"

#include <string_view>

// The main window's class name, which also marks a running instance.
inline constexpr std::string_view MainWindowClassName = "QUILM_GE";

void SetQuitFlag();
// Whether a quit was requested since the last call; clears the request.
BIT TakeQuitFlag();
// Whether a quit waits for the one who takes it; leaves it there.
BIT QuitFlagSet();
// Asks the main window to close, as its close button does; false when that could not be sent.
BIT PostCloseToMainWindow();

S64 PerfFrequency();
S64 PerfCounter();
// Bytes of the calling thread's stack below the caller's frame.
U32 StackBytesLeft();

// True when this is the only running instance; otherwise the running one is brought to the
// front and the caller must not start.
BIT CheckSingleInstance();
// Height of the desktop's panels in pixels, 0 when there is none.
S32 TaskbarHeight();

// Cursor shapes 0..12: arrow, wait, app starting, I-beam, move, size N-S, size W-E,
// size NE-SW, size NW-SE, hand, hand, cross, not allowed.
inline constexpr S32 CursorShapeCount = 13;
void LoadSystemCursors();
// Shows a shape and holds it for two logic ticks; returns the shape. With -1 renews the hold
// of a shape other than the arrow and returns the current shape. A shape outside 0..12 is
// refused: nothing changes and the current shape is returned.
S32 SetCursorShape(S32 shape);
// Once per logic tick: counts the hold down and then falls back to the arrow.
void CursorTick();

// Plays the sound of an event of the user's sound scheme. This edition has no sound scheme:
// the default beep (".Default" of ".Default") rings the display's bell, other events play
// nothing.
void PlaySystemSound(std::string_view application, std::string_view event);
// Plays a sound of the user's sound scheme by alias, asynchronously and with no default sound for
// an alias the scheme lacks. Without a sound scheme every alias is silent.
void PlaySystemSoundAlias(std::string_view alias);
// Sees every alias requested (tests); null for none.
using SystemSoundRecorder = void (*)(std::string_view alias);
void SetSystemSoundRecorder_(SystemSoundRecorder recorder);
