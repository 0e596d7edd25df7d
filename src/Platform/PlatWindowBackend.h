#pragma once
// What a window backend supplies (private to the platform layer).

#include "Platform/PlatWindow.h"

struct PlatWindowBackend
{
    const char* name;
    BIT (*open)();
    BIT (*hasTrueColour)();
    BIT (*attach)(const char* title);
    void (*detach)();
    U64 (*handle)();
    void (*screenSize)(INT& width, INT& height);
    INT (*refreshRate)();
    void (*listModes)(std::vector<PlatDisplayMode>& modes);
    BIT (*isMinimised)();
    BIT (*isForeground)();
    void (*minimise)();
    void (*lowerToBottom)();
    void (*keepScreenAwake)();
    BIT (*showPageRects)(const void* pageFirstPixel, const PlatRect* rects, U64 count);
    void (*place)(INT x, INT y, INT width, INT height);
    void (*setRegion)(const PlatRect* rects, U64 count);
    void (*beginPageWrite)();
    void (*endPageWrite)(const PlatRect* written, U64 count);
    U64 (*pageReadWaits)();
    BIT (*fullScreenHoldsInput)();
};

extern const PlatWindowBackend X11WindowBackend;
extern const PlatWindowBackend HeadlessWindowBackend;

namespace PlatWindow
{
// Tests: the window queries go to `backend` from now on (null: back to the one OpenDisplay chose).
void UseBackend_(const PlatWindowBackend* backend);
} // namespace PlatWindow
