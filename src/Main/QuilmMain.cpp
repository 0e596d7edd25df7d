#include "Fwk/Log.h"

#include <cstdio>

namespace
{
// Before the program's entry runs, the standard error stream becomes the log beside the program;
// lines written by static initialisers that run earlier stay on the initial stream.
[[maybe_unused]] const bool LogOpened = (OpenLog(), true);
} // namespace

// The program entry. Start-up, the main loop and shut-down are not part of this build yet.
int main()
{
    constexpr const char* NotYet = "QUILM Game Engine: start-up is not part of this build yet.";
    LogLine(NotYet);
    std::puts(NotYet);
    return 1;
}
