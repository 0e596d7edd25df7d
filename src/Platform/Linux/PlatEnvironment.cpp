/*
 * Headless means QUILM_HEADLESS is exactly "1" or, failing that, DISPLAY is unset or empty.
 */
#include "Platform/PlatEnvironment.h"

#include <cstdlib>
#include <cstring>

BIT PlatHeadless()
{
    const char* headless = std::getenv("QUILM_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0)
        return true;
    const char* display = std::getenv("DISPLAY");
    return !display || !*display;
}
