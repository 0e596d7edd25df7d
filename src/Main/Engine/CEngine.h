#pragma once
// The main loop: one displayed frame per pass, with as many 60 Hz logic ticks as Pacetrue says
// are due. No instances; main thread only.

#include "Main/Types/QTypes.h"

class DGameSettings;

namespace CEngine
{
// Runs until the message pump sees the quit message.
void RunLoop();

// A test's draw pass: called once per displayed frame, last, right after the game runtime's
// draw, in game space with the reset clip, with the interpolation fraction between the last two
// ticks. Null (the start) draws nothing.
using FrameDrawHook = void (*)(F64 t);
void SetFrameDrawHook_(FrameDrawHook hook);

// The game settings object the dialogs and the game runtime share: made at the start of the
// first loop and kept until the process ends; null before.
DGameSettings* GameSettings();
// Tests that drive the dialog layer and the runtime without the loop install their own.
void SetGameSettings_(DGameSettings* settings);

// Logic ticks run since start.
U64 TickCount();
// Ticks run since the current second of the wall clock began (the sum of count and base).
S64 TicksThisSecond();
} // namespace CEngine
