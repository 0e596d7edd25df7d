#pragma once
// One running instance per user session, marked by an abstract Unix socket of a given name.

#include "Main/Types/QTypes.h"

#include <string_view>

// True when no other process holds the name: this process then holds it until it exits.
// Otherwise asks the holder to raise its main window and returns false.
BIT PlatClaimSingleInstance(std::string_view name);
// Answers pending requests of later instances without waiting; true when one asked to raise
// (the main window has then been raised). Called from the main loop's message pump.
BIT PlatServeSingleInstance();
