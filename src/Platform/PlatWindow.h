#pragma once
// The main window and the main thread's message queue. The window is the graphics library's
// own X11 window; the queue carries the design's window messages (close, destroy, quit, focus,
// input, device change) to the window procedure, which the main loop's pump calls. Without a
// display the headless backend answers every window query with the neutral value.

#include "Main/Types/QTypes.h"

#include <vector>

enum class PlatMsg : U32
{
    Null,
    Close,        // a request to close the window (WM_CLOSE)
    Destroy,      // the window is going (WM_DESTROY)
    Quit,         // the message loop ends (WM_QUIT); wParam is the exit code
    SetFocus,     // the window got the keyboard focus
    KillFocus,    // the window lost it
    SysCommand,   // a window-menu command; wParam is a PlatSysCommand
    Input,        // raw input is waiting
    DeviceChange, // an input device arrived or left
    User,
};

enum class PlatSysCommand : U64
{
    Other,
    Close,        // the close button or Alt+F4
    ScreenSave,   // the screen saver wants to start
    MonitorPower, // the monitor wants to power down
};

struct PlatMessage
{
    PlatMsg id = PlatMsg::Null;
    U64 wParam = 0;
    S64 lParam = 0;
};

// A rectangle of the window, half-open.
struct PlatRect
{
    INT x1 = 0;
    INT y1 = 0;
    INT x2 = 0;
    INT y2 = 0;
};

struct PlatDisplayMode
{
    INT width = 0;
    INT height = 0;
    INT hz = 0;
};

namespace PlatWindow
{
// Message queue --------------------------------------------------------------------------------

// Any thread.
void Post(PlatMsg id, U64 wParam = 0, S64 lParam = 0);
void PostQuit(INT code);
// Main thread: removes the oldest message. A close asked for by a signal comes first.
BIT Peek(PlatMessage& message);
// Main thread: removes the oldest message of the given kind, leaving the others in order.
BIT PeekOnly(PlatMsg id, PlatMessage& message);
// SIGTERM and SIGINT post a close request (async-signal-safe: only a flag is set and a byte
// written to the wake-up pipe).
void InstallCloseSignals();
// Any thread: whether a close request (a close signal, a close message or the window's close
// command) waits in the queue. Looking leaves it there for the main loop.
BIT CloseRequested();
// A descriptor that becomes readable when a close request arrives (-1 before
// InstallCloseSignals). Whoever waits on it drains it and asks CloseRequested.
int CloseRequestWakeFd();
// The first close signal received (SIGTERM or SIGINT), 0 before any: the program is ending and
// no one is left to answer a box.
INT CloseSignal();

// Display and window ---------------------------------------------------------------------------

// Picks the backend: X11 when a display can be opened, headless otherwise. Returns whether a
// display is there. XInitThreads runs first, before any other X call of the process.
BIT OpenDisplay();
// The display offers a 24- or 32-bit true-colour visual.
BIT HasTrueColour();
// Takes over the graphics library's window once the library is installed: close button,
// focus changes and the window title. False when the library made no window.
BIT Attach(const char* title);
void Detach();
// 0 while there is no window.
U64 Handle();

// Size of the whole screen spanning all monitors.
void ScreenSize(INT& width, INT& height);
// Refresh rate of the display in Hz, 0 when unknown.
INT RefreshRate();
// The display's modes in enumeration order, each counted as 32 bits per pixel.
void ListModes(std::vector<PlatDisplayMode>& modes);

BIT IsMinimised();
// The window is the active one. Without a window manager nothing competes: it counts as active.
BIT IsForeground();
void Minimise();
void LowerToBottom();
// Keeps the screen saver and monitor power-down away while the program runs; call per frame.
void KeepScreenAwake();
// Shows a page of the graphics library's screen in parts: the page whose first pixel is
// `pageFirstPixel` becomes the one on screen, and only the given rectangles of it are sent (the
// rest of the window must already show the same pixels), with the parts of the window that lost
// their pixels since the last show. False, sending nothing, when the window's image cannot be
// sent in parts or holds no such page: the caller shows the whole page.
BIT ShowPageRects(const void* pageFirstPixel, const PlatRect* rects, U64 count);
// Every write into the library's screen lies between these two. The display reads what a show
// sent after ShowPageRects returns: BeginPageWrite returns once it has read all of it, so a show
// never carries pixels of a later frame. Until the next show the window takes nothing from the
// rows written (`written`, page coordinates); parts of them it loses meanwhile go with that show.
void BeginPageWrite();
void EndPageWrite(const PlatRect* written, U64 count);
// Tests: how many BeginPageWrite calls had to wait for the display.
U64 PageReadWaits_();
// After a full-screen mode is set: whether its window holds the keyboard and the pointer, so that
// input reaches the program (true without a display to hold them on).
BIT FullScreenHoldsInput();

// Moves and sizes the window and raises it above the others.
void Place(INT x, INT y, INT width, INT height);
// Gives the window the shape of the union of the rectangles (window coordinates): it is drawn
// and takes input only there, and the desktop shows through everywhere else.
void SetRegion(const std::vector<PlatRect>& rects);
// What Place and SetRegion were last asked, whatever the backend (for tests). False before any
// Place.
BIT LastPlacement(PlatRect& placement);
const std::vector<PlatRect>& LastRegion();
} // namespace PlatWindow
