/*
 * Hands each log line to an installed callback, or without one writes it with a newline to stderr
 * and flushes it.
 */
#include "Platform/PlatLog.h"

#include <cstdio>

namespace
{
constinit PlatLogSink Sink = nullptr;
constinit PlatLogSink EndSink = nullptr;

void Write(PlatLogSink sink, const std::string& line)
{
    if (sink) {
        sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
} // namespace

void PlatSetLogSink(PlatLogSink sink, PlatLogSink endSink)
{
    Sink = sink;
    EndSink = endSink;
}

void PlatLogLine(const std::string& line) { Write(Sink, line); }

// Without an end sink the ordinary one takes the line, then stderr.
void PlatLogEndLine(const std::string& line) { Write(EndSink ? EndSink : Sink, line); }
