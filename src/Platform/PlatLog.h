#pragma once
// The platform's own log lines (a device that fell back, a node that cannot be opened) go to the
// program's log through a sink the framework installs when its log starts; before that, or in a
// program without the framework's log, they go to the standard error stream.

#include <string>

using PlatLogSink = void (*)(const std::string& line);

void PlatSetLogSink(PlatLogSink sink);
// Writes one line to the log.
void PlatLogLine(const std::string& line);
