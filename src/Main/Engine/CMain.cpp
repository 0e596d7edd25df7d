// Program start-up and shut-down.
#include "Main/Engine/CMain.h"

#include <cctype>

namespace CMain
{
namespace
{
LogSwitches Log;
U64 Window = 0;
std::vector<std::string> Args;
} // namespace

const LogSwitches& Switches() { return Log; }

void SetSwitches(const INT (&v)[10])
{
    const BIT all = v[0] != 0;
    auto on = [&](INT value) { return all || value != 0; };
    Log = {all, on(v[1]), on(v[2]), on(v[3]), on(v[4]), on(v[5]), on(v[6]), on(v[7]), on(v[8]), on(v[9])};
}

U64 MainWindow() { return Window; }
const std::vector<std::string>& Arguments() { return Args; }

std::string LastQlmArgument(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return {};
    const std::string& last = arguments.back();
    const size_t dot = last.find_last_of('.');
    const size_t slash = last.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = last.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "qlm" ? last : std::string();
}
} // namespace CMain
