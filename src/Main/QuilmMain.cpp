#include "Fwk/Log.h"
#include "Main/Engine/ProgramEntry.h"

#include <string>
#include <vector>

namespace
{
// Before the program's entry runs, the standard error stream becomes the log beside the program;
// lines written by static initialisers that run earlier stay on the initial stream.
[[maybe_unused]] const bool LogOpened = (OpenLog(), true);
} // namespace

// The program entry. The arguments are UTF-8 already; the program path is the first, as the
// design's split command line has it.
int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    return WinMain(arguments);
}
