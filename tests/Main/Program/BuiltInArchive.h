#pragma once
// Images of the built GUI archive, decoded as the program decodes them, for the probes of the
// program tests. Apart from them because the graphics library's names clash with Xlib's.

#include <cstdint>
#include <string>
#include <vector>

namespace builtin
{
struct Picture
{
    int w = 0, h = 0;
    std::vector<std::uint32_t> argb; // row after row
    std::uint32_t At(int x, int y) const { return argb[std::size_t(y) * std::size_t(w) + std::size_t(x)]; }
};

// The image the archive holds under the name ("RavenGUI\\img\\win_top.png"); empty when it holds
// none or it does not decode.
Picture ArchiveImage(const std::string& name);
} // namespace builtin
