#pragma once
// The platform's own log lines (a device that fell back, a node that cannot be opened) go to the
// program's log through a sink the framework installs when its log starts; before that, or in a
// program without the framework's log, they go to the standard error stream.

#include <string>

using PlatLogSink = void (*)(const std::string& line);

// `endSink` takes the lines of the program's end, which the log keeps past its size limit.
void PlatSetLogSink(PlatLogSink sink, PlatLogSink endSink = nullptr);
// Writes one line to the log.
void PlatLogLine(const std::string& line);
// Writes one line of the program's end (a close signal's).
void PlatLogEndLine(const std::string& line);
