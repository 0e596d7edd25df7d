#pragma once
// The frame-skip level audio meters its work by: logic ticks per displayed frame minus 1. The
// video layer installs its source at start-up; until then (and in tests that set none) it is 0.

#include "Main/Types/QTypes.h"

S32 AudioSkipLevel();
// Installs the source (nullptr restores the level 0).
void SetAudioSkipLevelSource_(S32 (*source)());
