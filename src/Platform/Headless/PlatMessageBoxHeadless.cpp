#include "Platform/PlatMessageBoxBackend.h"

#include <cstdio>

namespace
{
// The caption and text as lines of the log; the box's only button is its answer.
BIT Show(const std::string& text, const std::string& caption)
{
    const std::string lines = "Message box: " + caption + "\n" + text + "\n";
    std::fwrite(lines.data(), 1, lines.size(), stderr);
    std::fflush(stderr);
    return true;
}

constexpr PlatMessageBoxBackend Headless = {Show};
} // namespace

BIT PlatHeadlessMessageBoxAvailable() { return true; }

const PlatMessageBoxBackend* PlatCreateHeadlessMessageBox() { return &Headless; }
