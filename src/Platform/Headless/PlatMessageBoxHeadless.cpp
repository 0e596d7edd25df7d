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

// The question goes to the log as a box does; no one answers it.
S32 Ask(const std::string& text, const std::string& caption)
{
    (void)Show(text, caption);
    return -1;
}

constexpr PlatMessageBoxBackend Headless = {Show, Ask};
} // namespace

BIT PlatHeadlessMessageBoxAvailable() { return true; }

const PlatMessageBoxBackend* PlatCreateHeadlessMessageBox() { return &Headless; }
