#pragma once
// The high-resolution performance counter: the monotonic clock in nanoseconds.

#include "Main/Types/QTypes.h"

// Counts per second of PlatPerfCounter: always 1e9.
S64 PlatPerfFrequency();
// Nanoseconds of the monotonic clock; never goes back, unaffected by clock changes.
S64 PlatPerfCounter();
