#pragma once
// Mouse cursor shapes of the main window. Without a display nothing is shown, but the shape
// last asked for is still answered.

#include "Main/Types/QTypes.h"

enum class PlatCursorKind : U08
{
    Arrow,
    Wait,
    AppStarting,
    IBeam,
    SizeAll,
    SizeNS,
    SizeWE,
    SizeNESW,
    SizeNWSE,
    Hand,
    Cross,
    NotAllowed,
};
inline constexpr S32 PlatCursorKindCount = 12;

// Loads the system's cursors of every kind (once; later calls do nothing).
void PlatCursorLoadAll();
// Shows the cursor over the main window (remembered until the window exists).
void PlatCursorShow(PlatCursorKind kind);
// The kind last shown, Arrow before any.
PlatCursorKind PlatCursorShown();
