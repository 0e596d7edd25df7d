#pragma once
// Facts about the environment the engine runs in, shared by every platform service.

#include "Main/Types/QTypes.h"

// True when nothing may wait for a person: QUILM_HEADLESS=1 is set, or there is no display.
// Headless services log instead of showing and answer with their defaults at once.
BIT PlatHeadless();
