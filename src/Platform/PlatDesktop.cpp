/*
 * Routes the desktop, cursor and clipboard calls to one backend, created on the first call that
 * needs it and then kept. The window handle, the last cursor and the bell count live here, so they
 * can be answered without a backend. Raising, closing and showing a cursor reach no window while
 * the handle is 0; a cursor asked for earlier is shown once the handle is stored.
 */
#include "Platform/PlatDesktop.h"

#include "Platform/PlatDesktopBackend.h"
#include "Platform/PlatEnvironment.h"
#include "Platform/PlatWindow.h"

#include <array>

namespace
{
BIT Always() { return true; }

constexpr std::array<PlatDesktopRow, 2> Backends = {{
    {"x11", PlatX11DesktopAvailable, PlatX11DesktopCreate},
    {"headless", Always, PlatHeadlessDesktopCreate},
}};

U64 MainWindow = 0;
PlatCursorKind Shown = PlatCursorKind::Arrow;
U32 Bells = 0;

std::unique_ptr<IPlatDesktopBackend> ChooseBackend()
{
    // A row that is available may still return null from create; the next one is then tried.
    for (const PlatDesktopRow& row : Backends)
        if (row.available())
            if (std::unique_ptr<IPlatDesktopBackend> backend = row.create())
                return backend;
    return PlatHeadlessDesktopCreate();
}
} // namespace

IPlatDesktopBackend& PlatDesktopBackend()
{
    // A local static is initialised once, even when threads race to the first call.
    static const std::unique_ptr<IPlatDesktopBackend> backend = ChooseBackend();
    return *backend;
}

void PlatSetMainWindow(U64 window)
{
    MainWindow = window;
    // Replays a cursor chosen before the window existed; storing 0 only clears the handle.
    if (window)
        PlatDesktopBackend().ShowCursor(window, Shown);
}

U64 PlatMainWindow() { return MainWindow; }

// The main window's close goes to the program's own queue, whatever the backend: sent to the X
// window, it would come back through the window's close button as a new request to close.
BIT PlatPostCloseToMainWindow()
{
    if (!MainWindow)
        return false;
    PlatWindow::Post(PlatMsg::Close);
    return true;
}

void PlatRaiseMainWindow()
{
    if (MainWindow)
        PlatDesktopBackend().Raise(MainWindow);
}

S32 PlatTaskbarHeight() { return PlatDesktopBackend().TaskbarHeight(); }

void PlatBell()
{
    // Counted before the backend is asked, so a bell that makes no sound counts too.
    ++Bells;
    PlatDesktopBackend().Bell();
}

U32 PlatBellCount() { return Bells; }

void PlatCursorLoadAll() { PlatDesktopBackend().LoadCursors(); }

void PlatCursorShow(PlatCursorKind kind)
{
    Shown = kind;
    if (MainWindow)
        PlatDesktopBackend().ShowCursor(MainWindow, kind);
}

PlatCursorKind PlatCursorShown() { return Shown; }

void PlatClipboardSet(std::vector<PlatClipFormat> formats) { PlatDesktopBackend().ClipboardSet(std::move(formats)); }
void PlatClipboardEmpty() { PlatDesktopBackend().ClipboardEmpty(); }
BIT PlatClipboardHas(std::string_view format) { return PlatDesktopBackend().ClipboardHas(format); }
BIT PlatClipboardGet(std::string_view format, std::vector<U08>& bytes)
{
    // Bytes from an earlier call must not remain when the format is missing.
    bytes.clear();
    return PlatDesktopBackend().ClipboardGet(format, bytes);
}
void PlatClipboardServe(S32 waitMs) { PlatDesktopBackend().ClipboardServe(waitMs); }
