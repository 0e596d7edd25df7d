#pragma once
// What the program suites share: finding the program's window on the X server, reading its files

#include "Support/ScreenCapture.h"

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace programtest
{
// Windows of other clients may go between the listing and the look at them: such an error is not
// the test's.
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The mapped top-level window of the process, or 0.
inline unsigned long FindProgramWindow(Display* display, pid_t pid)
{
    XSetErrorHandler(IgnoreXError);
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            const WindowProperty owner = ReadWindowProperty(children[i], "_NET_WM_PID");
            XWindowAttributes a;
            if (!owner.values.empty() && owner.values[0] == static_cast<unsigned long>(pid) &&
                XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
        }
        XFree(children);
    }
    return found;
}

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// MurmurHash2A as the GUI keys its dock areas with, written here from its definition.
inline std::uint32_t Murmur2A(const std::string& bytes, std::uint32_t seed)
{
    constexpr std::uint32_t m = 0x5BD1E995;
    const auto mix = [](std::uint32_t& h, std::uint32_t k) {
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
    };
    std::uint32_t h = seed;
    std::size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4)
        mix(h, std::uint32_t(std::uint8_t(bytes[i])) | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 |
                   std::uint32_t(std::uint8_t(bytes[i + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 3])) << 24);
    std::uint32_t t = 0;
    for (std::size_t k = bytes.size() - i; k-- > 0;)
        t = t << 8 | std::uint8_t(bytes[i + k]);
    mix(h, t);
    mix(h, std::uint32_t(bytes.size()));
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}
} // namespace programtest
