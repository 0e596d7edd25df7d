#pragma once
// The engine error log: every failure a handling scope reports. Each text is written to the log
// while the log switch is on and shown in a box captioned "QUILM Engine Error!!" while (box & 3)
// is 1; both switches start on (log 1, box 1). The newest KeptTexts texts are kept, the oldest
// dropped first, so a run that keeps failing does not grow without end.
// A text equal to one of the last RunTexts different texts of the current run is neither written
// nor shown again, only counted: when the run ends (EndRun, a change of the switches, the text
// leaving the run, the end of the program) each counted text is written once more to the log
// with " (repeated N times)" appended, so a failure repeated in a loop floods neither the log nor
// the screen. With the log switch off nothing reaches the log, repeat counts included.
// Different texts that come faster than a person answers them (a box asked for within
// HurriedAnswer of the last one's OK, more than HurriedBoxes times in one run) would hold the
// program from its user box after box: the box of the next such text says that the rest of the
// run's errors are not shown, and they are only written to the log (while the log switch is on)
// and counted; the count is written when the run ends.

#include "Main/Types/QTypes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace CErrorLog
{
constexpr const char* BoxCaption = "QUILM Engine Error!!";
constexpr std::size_t KeptTexts = 256;
constexpr std::size_t RunTexts = 8;
constexpr std::size_t HurriedBoxes = 3;
constexpr U32 HurriedAnswerMilliseconds = 1000;
// What the last box of a run says under its error, with the log switch on and off.
constexpr const char* BoxesEndLogged = "Errors come faster than they can be answered: the rest of this game's errors\r\n"
                                       "are not shown, only written to the log and counted.";
constexpr const char* BoxesEndCounted = "Errors come faster than they can be answered: the rest of this game's errors\r\n"
                                        "are not shown, only counted. With QuilmErrors=1 under [Log] in the settings\r\n"
                                        "file they are written to the log.";

void SetModes(BIT log, U08 box);
void Add(const std::string& text);
// Writes the repeat counts of the current run (and how many of its errors were not shown) and
// starts a new one, whose texts are written and shown again.
void EndRun();
// Flips bit 1 of the box switch: boxes off when it was 1, on again when it was 3.
void ToggleBox();
// The newest text; empty before the first.
std::string GetLast();
// The number of texts added so far, dropped ones included.
U32 Count();
// The texts kept, oldest first.
std::vector<std::string> Kept();
} // namespace CErrorLog
