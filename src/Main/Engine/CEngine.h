#pragma once
// The main loop: one displayed frame per pass, with as many 60 Hz logic ticks as Pacetrue says
// are due. No instances; main thread only.

#include "Main/Types/QTypes.h"

namespace CEngine
{
// Runs until the message pump sees the quit message.
void RunLoop();

// Logic ticks run since start.
U64 TickCount();
// Ticks run since the current second of the wall clock began (the sum of count and base).
S64 TicksThisSecond();
} // namespace CEngine
