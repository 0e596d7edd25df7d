#include "Platform/PlatMessageBoxBackend.h"

#include "Platform/PlatLog.h"

namespace
{
// The caption and text as lines of the log, through its one writer and its limit; the box's only
// button is its answer.
BIT Show(const std::string& text, const std::string& caption)
{
    PlatLogLine("Message box: " + caption + "\n" + text);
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
