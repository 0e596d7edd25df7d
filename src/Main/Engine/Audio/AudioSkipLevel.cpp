/*
 * Asks the installed function afresh on each call, without caching.
 */
#include "Main/Engine/Audio/AudioSkipLevel.h"

namespace
{
S32 (*Source)() = nullptr;
}

S32 AudioSkipLevel() { return Source ? Source() : 0; }

void SetAudioSkipLevelSource_(S32 (*source)()) { Source = source; }
