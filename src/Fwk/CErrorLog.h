#pragma once
// The engine error log: every failure a handling scope reports. Each text is written to the log
// while the log switch is on and shown in a box captioned "QUILM Engine Error!!" while (box & 3)
// is 1; both switches start on (log 1, box 1). The newest KeptTexts texts are kept, the oldest
// dropped first, so a run that keeps failing does not grow without end.

#include "Main/Types/QTypes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace CErrorLog
{
constexpr const char* BoxCaption = "QUILM Engine Error!!";
constexpr std::size_t KeptTexts = 256;

void SetModes(BIT log, U08 box);
void Add(const std::string& text);
// Flips bit 1 of the box switch: boxes off when it was 1, on again when it was 3.
void ToggleBox();
// The newest text; empty before the first.
std::string GetLast();
// The number of texts added so far, dropped ones included.
U32 Count();
// The texts kept, oldest first.
std::vector<std::string> Kept();
} // namespace CErrorLog
