#pragma once
// The engine error log: every failure a handling scope reports. Each text is kept for the life of
// the process, written to the log while the log switch is on, and shown in a box captioned
// "QUILM Engine Error!!" while (box & 3) is 1. Both switches start on (log 1, box 1).

#include "Main/Types/QTypes.h"

#include <string>

namespace CErrorLog
{
constexpr const char* BoxCaption = "QUILM Engine Error!!";

void SetModes(BIT log, U08 box);
void Add(const std::string& text);
// Flips bit 1 of the box switch: boxes off when it was 1, on again when it was 3.
void ToggleBox();
// The newest text; empty before the first.
std::string GetLast();
// The number of texts added so far.
U32 Count();
} // namespace CErrorLog
