// No display: no window, an 800 x 600 screen of unknown rate, always active, never minimised;
// placements and regions are only remembered (by the front of the layer).
#include "Platform/PlatWindowBackend.h"

const PlatWindowBackend HeadlessWindowBackend = {
    "headless",
    [] { return BIT(true); },
    [] { return BIT(false); },
    [](const char*) { return BIT(false); },
    [] {},
    [] { return U64(0); },
    [](INT& width, INT& height) { width = 800, height = 600; },
    [] { return INT(0); },
    [](std::vector<PlatDisplayMode>& modes) { modes.clear(); },
    [] { return BIT(false); },
    [] { return BIT(true); },
    [] {},
    [] {},
    [] {},
    [](const void*, const PlatRect*, U64) { return BIT(false); },
    [](INT, INT, INT, INT) {},
    [](const PlatRect*, U64) {},
    [] {},
    [](const PlatRect*, U64) {},
    [] { return U64(0); },
    [] { return BIT(true); },
};
