// Picks the window backend once and forwards every window query to it.
#include "Platform/PlatWindowBackend.h"

#include <cstdlib>

namespace PlatWindow
{
namespace
{
BIT HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    // A DISPLAY that is set but empty counts as none.
    return display && *display;
}
BIT Always() { return true; }

// The backend rows, tried in order: the first available one that opens serves; the headless row
// always opens.
struct WindowRow
{
    const char* name;
    BIT (*available)();
    const PlatWindowBackend* backend; // its open() is the row's create
};
constexpr WindowRow Backends[] = {
    {"x11", HasDisplay, &X11WindowBackend},
    {"headless", Always, &HeadlessWindowBackend},
};

// Current receives the calls and Chosen keeps OpenDisplay's pick, so a replacement can be undone.
// Both start headless, so the forwards have a target before OpenDisplay runs.
const PlatWindowBackend* Current = &HeadlessWindowBackend;
const PlatWindowBackend* Chosen = &HeadlessWindowBackend;
// The last placement and region asked for, readable whichever backend serves.
BIT Placed = false;
PlatRect Placement;
std::vector<PlatRect> Region;
} // namespace

BIT OpenDisplay()
{
    for (const WindowRow& row : Backends) {
        // Without a display the X11 open is not tried; if it fails, the loop goes on to the
        // headless row.
        if (row.available() && row.backend->open()) {
            Current = Chosen = row.backend;
            // False for the headless backend, though it does serve from here on.
            return row.backend != &HeadlessWindowBackend;
        }
    }
    return false;
}

// Null goes back to the chosen backend; neither case opens or closes one.
void UseBackend_(const PlatWindowBackend* backend) { Current = backend ? backend : Chosen; }

BIT HasTrueColour() { return Current->hasTrueColour(); }
BIT Attach(const char* title) { return Current->attach(title); }
void Detach() { Current->detach(); }
U64 Handle() { return Current->handle(); }
void ScreenSize(INT& width, INT& height) { Current->screenSize(width, height); }
INT RefreshRate() { return Current->refreshRate(); }
void ListModes(std::vector<PlatDisplayMode>& modes) { Current->listModes(modes); }
BIT IsMinimised() { return Current->isMinimised(); }
BIT IsForeground() { return Current->isForeground(); }
void Minimise() { Current->minimise(); }
void LowerToBottom() { Current->lowerToBottom(); }
void KeepScreenAwake() { Current->keepScreenAwake(); }
BIT ShowPageRects(const void* pageFirstPixel, const PlatRect* rects, U64 count)
{
    return Current->showPageRects(pageFirstPixel, rects, count);
}

void BeginPageWrite() { Current->beginPageWrite(); }
void EndPageWrite(const PlatRect* written, U64 count) { Current->endPageWrite(written, count); }
U64 PageReadWaits_() { return Current->pageReadWaits(); }
BIT FullScreenHoldsInput() { return Current->fullScreenHoldsInput(); }

void Place(INT x, INT y, INT width, INT height)
{
    Placed = true;
    // Stored as edges, not as a size: 300 by 200 at (10, 20) becomes {10, 20, 310, 220}.
    Placement = {x, y, x + width, y + height};
    Current->place(x, y, width, height);
}

void SetRegion(const std::vector<PlatRect>& rects)
{
    Region = rects;
    // The backend gets a pointer into the kept copy, not the caller's vector; the next SetRegion
    // may invalidate it.
    Current->setRegion(Region.data(), Region.size());
}

BIT LastPlacement(PlatRect& placement)
{
    // Written even when the result is false, so callers must look at the result.
    placement = Placement;
    return Placed;
}

const std::vector<PlatRect>& LastRegion() { return Region; }
} // namespace PlatWindow
