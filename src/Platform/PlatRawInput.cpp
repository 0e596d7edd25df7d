// The current raw-input source and the naming rule shared by every source.
#include "Platform/PlatRawInput.h"

namespace PlatRawInput
{
Source& PlatformSource();

namespace
{
Source* Installed = nullptr;
} // namespace

Source& Current() { return Installed ? *Installed : PlatformSource(); }

void SetSource(Source* source) { Installed = source; }

std::string InstancePath(const std::string& name)
{
    std::string path = name;
    const std::size_t hash = path.rfind('#');
    if (hash != std::string::npos)
        path.resize(hash);
    if (path.size() < 4)
        return {};
    path.erase(0, 4);
    for (char& c : path)
        if (c == '#')
            c = '\\';
    return path;
}
} // namespace PlatRawInput
