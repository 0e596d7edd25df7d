// The X11 window backend. The window is the graphics library's own (`_xwin`); queries go
// through a second connection of ours, so they never contend with the library's event thread.
// The window's state (minimised, active) is kept from the property and structure events of that
// connection, so a frame asks the server nothing. Shows go through a third (see the show below).
#include "Platform/PlatWindowBackend.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatLog.h"
#include "Platform/X11/PlatX11Background.h"
#include "Platform/X11/PlatX11Errors.h"
#include "Platform/X11/PlatX11FullScreen.h"
#include "Platform/X11/PlatX11Icon.h"

#include <allegro.h>
#include <xalleg.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/extensions/XShm.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
Display* Query = nullptr; // our connection, main thread only
int QueryWatch = -1;      // its slot in the background thread's watch
Window Root = 0;
U64 LastScreenSaverReset = 0;

// Atoms interned once, when the window is taken over.
enum AtomIndex : int
{
    AtomWmState,
    AtomNetActiveWindow,
    AtomNetWmName,
    AtomNetWmPid,
    AtomNetWmIcon,
    AtomUtf8String,
    AtomMotifWmHints,
    AtomCount,
};
constexpr const char* AtomNames[] = {"WM_STATE", "_NET_ACTIVE_WINDOW", "_NET_WM_NAME", "_NET_WM_PID", "_NET_WM_ICON",
                                     "UTF8_STRING", "_MOTIF_WM_HINTS"};
static_assert(std::size(AtomNames) == AtomCount);
Atom Atoms[AtomCount] = {};

// The window state, refreshed when its property changes.
Window Watched = 0;
Window WatchedFullScreen = 0; // the library's full-screen window when Watched was taken over
BIT Minimised = false;
BIT ActiveKnown = false; // a window manager publishes the active window
Window ActiveWindow = 0;
std::string Title;
constexpr U64 ReadInterval = PlatClock::Frequency / 250;
U64 LastEventRead = 0;

// The toplevel the window manager handles; the drawing window when there is none.
Window TopWindow() { return _xwin.wm_window ? _xwin.wm_window : _xwin.window; }

// Close button: the library calls this on its input thread, so it only posts.
void OnCloseButton() { PlatWindow::Post(PlatMsg::SysCommand, U64(PlatSysCommand::Close)); }
void OnSwitchIn() { PlatWindow::Post(PlatMsg::SetFocus); }
void OnSwitchOut() { PlatWindow::Post(PlatMsg::KillFocus); }

// One 32-bit-format property value of a window; false when it is absent.
BIT ReadLongProperty(Window window, Atom property, Atom type, unsigned long& value)
{
    if (property == None)
        return false;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(Query, window, property, 0, 1, False, type, &actualType, &format, &count, &after,
                           &data) != Success)
        return false;
    const BIT found = data && format == 32 && count >= 1;
    if (found)
        value = reinterpret_cast<unsigned long*>(data)[0];
    if (data)
        XFree(data);
    return found;
}

void ReadMinimised()
{
    unsigned long state = 0;
    Minimised = ReadLongProperty(Watched, Atoms[AtomWmState], Atoms[AtomWmState], state) && state == IconicState;
}

void ReadActiveWindow()
{
    unsigned long active = 0;
    ActiveKnown = ReadLongProperty(Root, Atoms[AtomNetActiveWindow], XA_WINDOW, active);
    ActiveWindow = ActiveKnown ? Window(active) : 0;
}

void SetIdentity(Window window, const char* title);
void AskForNoFrame(Window window);

// Follows the toplevel (the library may replace it on a mode change) and applies the events
// that arrived since the last call; reads a property only when it changed.
void Refresh()
{
    // A mode change makes the library name its windows as its own again: each change of its
    // full-screen window counts as a new toplevel.
    const Window top = TopWindow();
    if (top != Watched || _xwin.fs_window != WatchedFullScreen) {
        Watched = top;
        WatchedFullScreen = _xwin.fs_window;
        if (!top)
            return;
        XSelectInput(Query, top, StructureNotifyMask | PropertyChangeMask);
        SetIdentity(top, Title.c_str());
        if (_xwin.window && _xwin.window != top)
            SetIdentity(_xwin.window, Title.c_str());
        AskForNoFrame(top);
        XFlush(Query);
        ReadMinimised();
        ReadActiveWindow();
    }
    // The socket is read only when the background thread saw it readable; without that thread,
    // at most once per ReadInterval, the many calls of one frame sharing it.
    BIT read = false;
    if (PlatX11BackgroundRunning() && QueryWatch >= 0) {
        read = PlatX11TakeWatchedInput(QueryWatch);
    } else {
        const U64 now = PlatClock::Now();
        read = now - LastEventRead >= ReadInterval;
        if (read)
            LastEventRead = now;
    }
    BIT state = false, active = false;
    if (read)
        (void)XEventsQueued(Query, QueuedAfterReading);
    // Only this thread uses the connection: its queue's length is read without the display's lock.
    while (XQLength(Query) > 0) {
        XEvent event;
        XNextEvent(Query, &event);
        if (event.type == PropertyNotify) {
            state |= event.xproperty.window == Watched && event.xproperty.atom == Atoms[AtomWmState];
            active |= event.xproperty.window == Root && event.xproperty.atom == Atoms[AtomNetActiveWindow];
        } else if (event.type == MapNotify || event.type == UnmapNotify) {
            state = true;
        }
    }
    if (state)
        ReadMinimised();
    if (active)
        ReadActiveWindow();
}

// WM_CLASS, the UTF-8 name, the process id and the icon: the window names this program, not the
// graphics library.
void SetIdentity(Window window, const char* title)
{
    char name[] = "QUILM";
    char className[] = "QUILM";
    XClassHint hint{name, className};
    XSetClassHint(Query, window, &hint);
    if (*title)
        XChangeProperty(Query, window, Atoms[AtomNetWmName], Atoms[AtomUtf8String], 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title), int(std::strlen(title)));
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(Query, window, Atoms[AtomNetWmPid], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // Format 32 properties travel as one long per element.
    static const std::vector<unsigned long> icon = PlatBuiltInIconProperty();
    XChangeProperty(Query, window, Atoms[AtomNetWmIcon], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()), int(icon.size()));
}

// The program draws its own captions and frames inside one window as large as the screen: a
// window manager is asked for no decorations (the Motif hints that programs with title bars of
// their own set), and to keep the window where the program places it, at the screen's origin.
void AskForNoFrame(Window window)
{
    // flags: decorations given; functions, decorations, input mode, status.
    const unsigned long hints[5] = {1ul << 1, 0, 0, 0, 0};
    XChangeProperty(Query, window, Atoms[AtomMotifWmHints], Atoms[AtomMotifWmHints], 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    XSizeHints size{};
    long supplied = 0;
    if (!XGetWMNormalHints(Query, window, &size, &supplied))
        size = XSizeHints{};
    size.flags |= USPosition | PPosition | PWinGravity;
    size.x = size.y = 0;
    size.win_gravity = NorthWestGravity;
    XSetWMNormalHints(Query, window, &size);
    XMoveWindow(Query, window, 0, 0);
    XFlush(Query);
}

INT ModeRate(const XRRModeInfo& mode)
{
    const double total = double(mode.hTotal) * double(mode.vTotal);
    return total > 0 ? INT(std::lround(double(mode.dotClock) / total)) : 0;
}

BIT Open()
{
    XInitThreads();
    errno = 0;
    Query = XOpenDisplay(nullptr);
    if (!Query) {
        const int error = errno;
        PlatLogLine(std::string("The X display \"") + XDisplayName(nullptr) + "\" cannot be opened" +
                    (error ? std::string(" (") + std::strerror(error) + ")." : std::string(".")));
        return false;
    }
    PlatX11IgnoreErrorsOn(Query);
    PlatX11InstallBackgroundThread();
    QueryWatch = PlatX11Watch(ConnectionNumber(Query));
    Root = DefaultRootWindow(Query);
    XInternAtoms(Query, const_cast<char**>(AtomNames), AtomCount, False, Atoms);
    XSelectInput(Query, Root, PropertyChangeMask);
    return true;
}

BIT HasTrueColour()
{
    XVisualInfo info{};
    const int screen = DefaultScreen(Query);
    return XMatchVisualInfo(Query, screen, 24, TrueColor, &info) ||
           XMatchVisualInfo(Query, screen, 32, TrueColor, &info);
}

BIT Attach(const char* title)
{
    if (!_xwin.window)
        return false;
    set_window_title(title);
    Title = title;
    Watched = 0;
    Refresh();
    set_close_button_callback(OnCloseButton);
    set_display_switch_callback(SWITCH_IN, OnSwitchIn);
    set_display_switch_callback(SWITCH_OUT, OnSwitchOut);
    return true;
}

void ShowEnd();

void Detach()
{
    ShowEnd();
    if (Query) {
        PlatX11Unwatch(QueryWatch);
        QueryWatch = -1;
        XCloseDisplay(Query);
        PlatX11StopIgnoringErrorsOn(Query);
        Query = nullptr;
    }
}

U64 Handle() { return U64(TopWindow()); }

void ScreenSize(INT& width, INT& height)
{
    const int screen = DefaultScreen(Query);
    width = DisplayWidth(Query, screen);
    height = DisplayHeight(Query, screen);
}

INT RefreshRate()
{
    int major = 0, minor = 0;
    if (!XRRQueryVersion(Query, &major, &minor))
        return 0;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(Query, Root);
    if (!res)
        return 0;
    INT rate = 0;
    for (int c = 0; c < res->ncrtc && rate == 0; ++c) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(Query, res, res->crtcs[c]);
        if (!crtc)
            continue;
        for (int m = 0; crtc->mode != None && m < res->nmode; ++m)
            if (res->modes[m].id == crtc->mode)
                rate = ModeRate(res->modes[m]);
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(res);
    return rate;
}

void ListModes(std::vector<PlatDisplayMode>& modes)
{
    modes.clear();
    int major = 0, minor = 0;
    if (!XRRQueryVersion(Query, &major, &minor))
        return;
    XRRScreenResources* res = XRRGetScreenResources(Query, Root);
    if (!res)
        return;
    for (int m = 0; m < res->nmode; ++m)
        modes.push_back({INT(res->modes[m].width), INT(res->modes[m].height), ModeRate(res->modes[m])});
    XRRFreeScreenResources(res);
}

BIT IsMinimised()
{
    Refresh();
    return Watched && Minimised;
}

BIT IsForeground()
{
    Refresh();
    if (!Watched)
        return false;
    // The full-screen window is managed by no one and holds the keyboard: nothing else can be in
    // front.
    if (PlatX11FullScreenHoldsInput())
        return true;
    // No window manager publishes the active window: nothing else competes for the screen.
    return !ActiveKnown || ActiveWindow == Watched || ActiveWindow == _xwin.window;
}

void Minimise()
{
    if (const Window window = TopWindow()) {
        XIconifyWindow(Query, window, DefaultScreen(Query));
        XFlush(Query);
    }
}

void LowerToBottom()
{
    // Synced: the library destroys the window on its own connection next, and the server may
    // take that request first.
    if (const Window window = TopWindow()) {
        XLowerWindow(Query, window);
        XSync(Query, False);
    }
}

// The show. The window is sent parts of the library's image through a connection of ours: the
// last request of each show asks for a completion event, so the program learns without a round
// trip when the display has read the image, and writes it again only then. A show of a few
// pixels is sent as a copy instead, which leaves nothing to wait for. Without shared memory the
// library's connection sends copies of the pixels, which are read at once. The
// library's own redraws (exposures) come here too, and are sent only from rows that still hold
// what the window shows.
Display* Show = nullptr; // main thread, and the library's thread under the library's lock
BIT ShowTried = false;
int CompletionType = -1; // -1: no shared memory on Show
const XImage* Attached = nullptr; // the library's image the show follows; null: none
const char* AttachedData = nullptr;
int AttachedId = -1;
BIT Shared = false;           // the image is sent through Show
XShmSegmentInfo Segment{};    // Show's own attachment of the image's memory
XImage Image{};               // the library's image as Show sends it
GC ShowGc = nullptr;
unsigned long LastRead = 0;   // the last request of Show that reads the image
BIT Writing = false;          // the page is being written: the library's redraws are its own
std::vector<U08> WrittenRows; // rows written since the last show
BIT AnyWritten = false;
std::vector<PlatRect> Exposed; // parts of the window to send with the next show
constexpr std::size_t MostExposed = 64;
void (*LibraryRedraw)(int, int, int, int) = nullptr;
std::atomic<U64> BlockingWaits{0};
// Shows of at most this many pixels are sent as copies (Put): up to here a copy cost no more than
// a shared-memory show and the read of its completion (Xvfb, 8-row strips: both 45 to 70 us a
// show with the frame's wake-up); at twice this the copy cost a fifth to a half more.
constexpr U64 SmallShowPixels = 4096;

// The library's image can be sent in parts: it holds the screen's pixels as they are.
BIT ImageUsable()
{
    const XImage* image = _xwin.ximage;
    return _xwin.window && image && image->data && _xwin.matching_formats && image->bits_per_pixel == 32 &&
           !_xwin.in_dga_mode && image->bytes_per_line > 0;
}

BIT Following()
{
    // The library may have freed the image: only its current one is looked into.
    return Attached && _xwin.ximage == Attached && _xwin.ximage->data == AttachedData &&
           (!Shared || _xwin.shminfo.shmid == AttachedId);
}

// Under the library's lock, the one that every use of Show holds: the queue's length is read
// without the display's own.
void DropShowEvents()
{
    while (XQLength(Show) > 0) {
        XEvent event;
        XNextEvent(Show, &event);
    }
}

// Returns once the display has read every part of the image sent so far. Usually the
// completion event is there already; under a slow or held display this waits for it.
void Settle()
{
    if (!Show || LastRead == 0 || XLastKnownRequestProcessed(Show) >= LastRead)
        return;
    (void)XEventsQueued(Show, QueuedAfterReading);
    if (XLastKnownRequestProcessed(Show) < LastRead) {
        ++BlockingWaits;
        // A round trip: ends also when the request failed and no completion will come.
        XSync(Show, False);
    }
    DropShowEvents();
}

void Redraw(int x, int y, int w, int h);

// Follows the library's image (a mode change replaces it); the library's lock is held.
void Follow()
{
    if (Following() || (!Attached && !ImageUsable()))
        return;
    Settle();
    if (Shared) {
        XShmDetach(Show, &Segment);
        Shared = false;
    }
    if (ShowGc) {
        XFreeGC(Show, ShowGc);
        ShowGc = nullptr;
    }
    Attached = nullptr;
    Exposed.clear();
    if (!ImageUsable())
        return;
    if (!ShowTried) {
        ShowTried = true;
        Show = XOpenDisplay(DisplayString(_xwin.display));
        if (Show) {
            PlatX11IgnoreErrorsOn(Show);
            int major = 0, minor = 0;
            Bool pixmaps = False;
            if (XShmQueryVersion(Show, &major, &minor, &pixmaps))
                CompletionType = XShmGetEventBase(Show) + ShmCompletion;
        }
    }
    XImage* image = _xwin.ximage;
#ifdef ALLEGRO_XWINDOWS_WITH_SHM
    if (_xwin.use_shm && Show && CompletionType >= 0) {
        Segment = XShmSegmentInfo{};
        Segment.shmid = _xwin.shminfo.shmid;
        Segment.shmaddr = _xwin.shminfo.shmaddr;
        Segment.readOnly = True;
        const unsigned long errors = PlatX11IgnoredErrors(Show);
        XGCValues values{};
        values.graphics_exposures = False;
        ShowGc = XCreateGC(Show, _xwin.window, GCGraphicsExposures, &values);
        if (XShmAttach(Show, &Segment)) {
            XSync(Show, False);
            Shared = PlatX11IgnoredErrors(Show) == errors;
            if (!Shared)
                XShmDetach(Show, &Segment);
        }
        if (Shared) {
            Image = *image;
            Image.obdata = reinterpret_cast<char*>(&Segment);
            AttachedId = Segment.shmid;
        } else {
            XFreeGC(Show, ShowGc);
            ShowGc = nullptr;
        }
        LastRead = 0;
        DropShowEvents();
    }
#endif
    Attached = image;
    AttachedData = image->data;
    WrittenRows.assign(std::size_t(std::max(_xwin.screen_height, 0)), 0);
    AnyWritten = false;
    if (_xwin_window_redrawer != Redraw) {
        LibraryRedraw = _xwin_window_redrawer;
        _xwin_window_redrawer = Redraw;
    }
}

// Sends rectangles of the window from the image (window coordinates, clipped); the library's
// lock is held.
void Put(const PlatRect* rects, U64 count)
{
    const int left = _xwin.scroll_x, top = _xwin.scroll_y;
    const auto send = [&](const PlatRect& r, BIT tell) {
        const unsigned w = unsigned(r.x2 - r.x1), h = unsigned(r.y2 - r.y1);
#ifdef ALLEGRO_XWINDOWS_WITH_SHM
        if (Shared) {
            XShmPutImage(Show, _xwin.window, ShowGc, &Image, left + r.x1, top + r.y1, r.x1, r.y1, w, h,
                         tell ? True : False);
            return;
        }
#endif
        (void)tell;
        XPutImage(_xwin.display, _xwin.window, _xwin.gc, const_cast<XImage*>(Attached), left + r.x1, top + r.y1, r.x1,
                  r.y1, w, h);
    };
    if (count == 0)
        return;
    // Requests the library's connection sent to the window (a clear's fill, its redraws before
    // the show followed the image) must reach it before these from another connection: when it
    // sent any the display is not known to have done, a round trip waits for them. Its input
    // handler begins each pass with one, so at rest there is none to wait for.
    if (Shared && NextRequest(_xwin.display) - 1 > XLastKnownRequestProcessed(_xwin.display))
        XSync(_xwin.display, False);
    const auto clipped = [](const PlatRect& r) {
        return PlatRect{std::max(r.x1, 0), std::max(r.y1, 0), std::min(r.x2, _xwin.screen_width),
                        std::min(r.y2, _xwin.screen_height)};
    };
    U64 pixels = 0;
    for (U64 k = 0; k < count; ++k)
        if (const PlatRect r = clipped(rects[k]); r.x1 < r.x2 && r.y1 < r.y2)
            pixels += U64(r.x2 - r.x1) * U64(r.y2 - r.y1);
    if (pixels == 0)
        return;
#ifdef ALLEGRO_XWINDOWS_WITH_SHM
    // A small show (an idle frame's strip) travels as a copy of its pixels on the same
    // connection: the page may be written again as soon as it is sent, and the next write waits
    // for no completion that would have to be read first.
    if (Shared && pixels <= SmallShowPixels) {
        for (U64 k = 0; k < count; ++k)
            if (const PlatRect r = clipped(rects[k]); r.x1 < r.x2 && r.y1 < r.y2)
                XPutImage(Show, _xwin.window, ShowGc, &Image, left + r.x1, top + r.y1, r.x1, r.y1,
                          unsigned(r.x2 - r.x1), unsigned(r.y2 - r.y1));
        XFlush(Show);
        return;
    }
#endif
    PlatRect last{};
    BIT have = false;
    for (U64 k = 0; k < count; ++k) {
        const PlatRect r = clipped(rects[k]);
        if (r.x1 >= r.x2 || r.y1 >= r.y2)
            continue;
        if (have)
            send(last, false);
        last = r;
        have = true;
    }
    send(last, true);
    if (Shared) {
        LastRead = NextRequest(Show) - 1;
        XFlush(Show);
    } else {
        XFlush(_xwin.display);
    }
}

// The library's redraw of a part of the window (an exposure, or its own after drawing on its
// screen), with its lock held. Rows written since the last show hold a newer picture than the
// window's: those parts go with the next show. The page's own writes are sent by the show.
void Redraw(int x, int y, int w, int h)
{
    if (!Following()) {
        if (LibraryRedraw)
            LibraryRedraw(x, y, w, h);
        return;
    }
    if (Writing)
        return;
    const int x1 = std::max(x, 0), x2 = std::min(x + std::max(w, 0), _xwin.screen_width);
    const int y1 = std::max(y, 0), y2 = std::min(y + std::max(h, 0), _xwin.screen_height);
    if (x1 >= x2 || y1 >= y2)
        return;
    PlatRect now[MostExposed];
    U64 count = 0;
    const auto later = [](const PlatRect& part) {
        if (Exposed.size() >= MostExposed) {
            PlatRect all = Exposed[0];
            for (const PlatRect& r : Exposed)
                all = {std::min(all.x1, r.x1), std::min(all.y1, r.y1), std::max(all.x2, r.x2), std::max(all.y2, r.y2)};
            Exposed.assign(1, all);
        }
        Exposed.push_back(part);
    };
    for (int band = y1; band < y2;) {
        const BIT written = AnyWritten && WrittenRows[std::size_t(band)];
        int end = band + 1;
        while (end < y2 && (AnyWritten && WrittenRows[std::size_t(end)]) == written)
            ++end;
        const PlatRect part{x1, band, x2, end};
        if (written || count == MostExposed)
            later(part);
        else
            now[count++] = part;
        band = end;
    }
    Put(now, count);
}

void BeginPageWrite()
{
    PlatX11LockLibrary();
    Follow();
    Settle();
    Writing = true;
}

void EndPageWrite(const PlatRect* written, U64 count)
{
    if (Following())
        for (U64 k = 0; k < count; ++k) {
            const int y1 = std::max(written[k].y1, 0), y2 = std::min(written[k].y2, int(WrittenRows.size()));
            if (written[k].x1 >= written[k].x2 || y1 >= y2)
                continue;
            std::fill(WrittenRows.begin() + y1, WrittenRows.begin() + y2, U08(1));
            AnyWritten = true;
        }
    Writing = false;
    PlatX11UnlockLibrary();
}

BIT ShowPageRects(const void* pageFirstPixel, const PlatRect* rects, U64 count)
{
    // Only the library's image that holds the pages themselves can be sent in parts.
    if (!ImageUsable())
        return false;
    const XImage* image = _xwin.ximage;
    const auto at = reinterpret_cast<std::uintptr_t>(pageFirstPixel), data = reinterpret_cast<std::uintptr_t>(image->data);
    const std::uintptr_t pitch = std::uintptr_t(image->bytes_per_line);
    if (at < data || (at - data) % pitch != 0 || (at - data) / pitch + std::uintptr_t(_xwin.screen_height) >
                                                      std::uintptr_t(image->height))
        return false;
    const int pageTop = int((at - data) / pitch);
    PlatX11LockLibrary();
    Follow();
    // Redraws after an exposure send the page at the scroll position.
    _xwin.scroll_x = 0;
    _xwin.scroll_y = pageTop;
    Put(rects, count);
    if (!Exposed.empty()) {
        Put(Exposed.data(), Exposed.size());
        Exposed.clear();
    }
    if (AnyWritten) {
        std::fill(WrittenRows.begin(), WrittenRows.end(), U08(0));
        AnyWritten = false;
    }
    // A flush may have read events into the library's queue, where no poll sees them.
    const BIT queued = XEventsQueued(_xwin.display, QueuedAlready) > 0;
    PlatX11UnlockLibrary();
    if (queued)
        PlatX11WakeBackground();
    return true;
}

// Before the connections close: the library's redraws are its own again.
void ShowEnd()
{
    PlatX11LockLibrary();
    if (_xwin_window_redrawer == Redraw)
        _xwin_window_redrawer = LibraryRedraw;
    if (Show) {
        Settle();
        if (Shared)
            XShmDetach(Show, &Segment);
        if (ShowGc)
            XFreeGC(Show, ShowGc);
        XCloseDisplay(Show);
        PlatX11StopIgnoringErrorsOn(Show);
    }
    Show = nullptr;
    ShowTried = false;
    CompletionType = -1;
    Attached = nullptr;
    Shared = false;
    ShowGc = nullptr;
    LastRead = 0;
    Exposed.clear();
    PlatX11UnlockLibrary();
}

void Place(INT x, INT y, INT width, INT height)
{
    const Window window = TopWindow();
    if (!window || width < 1 || height < 1)
        return;
    PlatX11LockLibrary();
    XMoveResizeWindow(_xwin.display, window, x, y, unsigned(width), unsigned(height));
    XRaiseWindow(_xwin.display, window);
    XFlush(_xwin.display);
    PlatX11UnlockLibrary();
}

// Both the drawn and the input shape: clicks outside the region reach the windows below.
void SetRegion(const PlatRect* rects, U64 count)
{
    const Window window = TopWindow();
    int event = 0, error = 0;
    if (!window || !XShapeQueryExtension(Query, &event, &error))
        return;
    std::vector<XRectangle> shape;
    shape.reserve(count);
    for (U64 k = 0; k < count; ++k) {
        const PlatRect& r = rects[k];
        // The protocol's fields are 16 bits: rectangles beyond them are cut to what fits.
        const INT x1 = std::clamp(r.x1, -32768, 32767), y1 = std::clamp(r.y1, -32768, 32767);
        const INT x2 = std::clamp(r.x2, x1, x1 + 65535), y2 = std::clamp(r.y2, y1, y1 + 65535);
        if (x2 > x1 && y2 > y1)
            shape.push_back({short(x1), short(y1), (unsigned short)(x2 - x1), (unsigned short)(y2 - y1)});
    }
    PlatX11LockLibrary();
    for (const int kind : {ShapeBounding, ShapeInput})
        XShapeCombineRectangles(_xwin.display, window, kind, 0, 0, shape.data(), int(shape.size()), ShapeSet,
                                YXBanded);
    XFlush(_xwin.display);
    PlatX11UnlockLibrary();
}

void KeepScreenAwake()
{
    const U64 now = PlatClock::Now();
    if (now - LastScreenSaverReset < PlatClock::Frequency)
        return;
    LastScreenSaverReset = now;
    XResetScreenSaver(Query);
    XFlush(Query);
}
} // namespace

bool PlatX11FullScreenHoldsInput()
{
    return _xwin.fs_window != 0 && _xwin.keyboard_grabbed && _xwin.mouse_grabbed;
}

const PlatWindowBackend X11WindowBackend = {
    "x11",       Open,       HasTrueColour, Attach,        Detach, Handle,          ScreenSize, RefreshRate,
    ListModes,   IsMinimised, IsForeground, Minimise, LowerToBottom, KeepScreenAwake, ShowPageRects,
    Place,       SetRegion,  BeginPageWrite, EndPageWrite, [] { return BlockingWaits.load(); },
    [] { return BIT(PlatX11FullScreenHoldsInput()); },
};
