#include "Platform/PlatLog.h"

#include <cstdio>

namespace
{
constinit PlatLogSink Sink = nullptr;
} // namespace

void PlatSetLogSink(PlatLogSink sink) { Sink = sink; }

void PlatLogLine(const std::string& line)
{
    if (Sink) {
        Sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
