// The desktop on an X server: our own connection, a hidden window that owns the CLIPBOARD
// selection, font cursors on the main window, the bell and the work area. Main thread only;
// Xlib headers stay in this translation unit.
#include "Libs/Nvwa/debug_new.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatDesktopBackend.h"
#include "Platform/PlatEnvironment.h"
#include "Platform/X11/PlatX11Errors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// Font cursor per kind, in PlatCursorKind order. The cursor font has no arrow with an
// hourglass nor a slashed circle: the watch and the X stand in for them.
constexpr std::array<unsigned, PlatCursorKindCount> FontShapes = {
    XC_left_ptr,          XC_watch,           XC_watch,          XC_xterm,
    XC_fleur,             XC_sb_v_double_arrow, XC_sb_h_double_arrow, XC_bottom_left_corner,
    XC_bottom_right_corner, XC_hand2,         XC_crosshair,      XC_X_cursor,
};

// How long a clipboard read waits for the owning program before the format counts as absent.
constexpr S64 ClipboardTimeoutMs = 2000;

// Names that other programs use for our UTF-8 text.
constexpr std::array<std::string_view, 3> TextAliases = {"TEXT", "text/plain;charset=utf-8", "text/plain"};

// An answer to another program that is too large for one request, sent piece by piece.
struct IncrementalSend
{
    // Requestor and property together identify a transfer: ContinueSend looks them up when that
    // property is deleted.
    Window requestor;
    Atom property;
    Atom type;
    // A copy of the format's data, so that a transfer under way is untouched when the clipboard is
    // set anew or lost.
    std::vector<U08> bytes;
    std::size_t offset;
};

// Other programs reach our clipboard data only through events: SelectionRequest goes by Dispatch
// to Answer and Provide, and deleted properties go to ContinueSend. Those events are handled in
// ClipboardServe and, while one of our own calls waits for an answer, in WaitFor, so
// ClipboardServe must be called regularly. Reading a foreign clipboard blocks in Convert until the
// answer or the timeout.
class X11Desktop final : public IPlatDesktopBackend
{
public:
    explicit X11Desktop(Display* display) : display_(display)
    {
        // Comes before the first request, since the windows of other programs can vanish at any
        // time and a request naming one then fails.
        PlatX11IgnoreErrorsOn(display);
        XSetWindowAttributes attributes{};
        // Own and the piecewise read in Convert both wait for PropertyNotify on this window;
        // without the mask they would run into the timeout.
        attributes.event_mask = PropertyChangeMask;
        // The window is never mapped. An InputOnly window must have depth and border width 0.
        helper_ = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, CopyFromParent,
                                InputOnly, CopyFromParent, CWEventMask, &attributes);
        const auto atom = [&](const char* name) { return XInternAtom(display_, name, False); };
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        timestamp_ = atom("TIMESTAMP");
        incr_ = atom("INCR");
        transfer_ = atom("QUILM_SELECTION");
        clock_ = atom("QUILM_TIME");
        activeWindow_ = atom("_NET_ACTIVE_WINDOW");
        workArea_ = atom("_NET_WORKAREA");
        // The extended size is 0 when the server lacks big requests; the plain limit counts then.
        const long maxRequest = XExtendedMaxRequestSize(display_) ? XExtendedMaxRequestSize(display_)
                                                                  : XMaxRequestSize(display_);
        // Request sizes are in units of four bytes. Half the limit leaves room for the request
        // header: 65535 units are 262140 bytes, which gives pieces of 131070. The clamp keeps
        // pieces between 4 KB and 256 KB.
        chunk_ = std::clamp<std::size_t>(static_cast<std::size_t>(maxRequest) * 4 / 2, 4096, 256 * 1024);
    }

    ~X11Desktop() override
    {
        for (Cursor c : cursors_)
            if (c)
                XFreeCursor(display_, c);
        XDestroyWindow(display_, helper_);
        XCloseDisplay(display_); // its last errors arrive while it closes
        // The pointer serves only as a key here; the display behind it is already gone.
        PlatX11StopIgnoringErrorsOn(display_);
    }

    // Creates only the cursors still missing, so ShowCursor can call it each time.
    void LoadCursors() override
    {
        for (std::size_t i = 0; i < cursors_.size(); ++i)
            if (!cursors_[i])
                cursors_[i] = XCreateFontCursor(display_, FontShapes[i]);
    }

    void ShowCursor(U64 window, PlatCursorKind kind) override
    {
        LoadCursors();
        // The kind is used directly as an index, so FontShapes must keep the order of the
        // enumeration.
        XDefineCursor(display_, static_cast<Window>(window), cursors_[static_cast<std::size_t>(kind)]);
        XFlush(display_);
    }

    void Raise(U64 window) override
    {
        XMapRaised(display_, static_cast<Window>(window));
        // A window manager decides about the focus; ask it as a pager would.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<Window>(window);
        event.xclient.message_type = activeWindow_;
        event.xclient.format = 32;
        // Source indication 2 marks the request as coming from a pager, that is, from a direct
        // user action.
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        // The message goes to the root window with these two masks because the window manager
        // listens there.
        XSendEvent(display_, DefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display_);
    }

    // Derived from the work area, whose four values are x, y, width and height: a screen 1080 high
    // with a work area 1040 high gives 40. Without a usable property the result is 0.
    S32 TaskbarHeight() override
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        S32 height = 0;
        if (XGetWindowProperty(display_, DefaultRootWindow(display_), workArea_, 0, 4, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            type == XA_CARDINAL && format == 32 && count >= 4) {
            // Format 32 items are handed out as longs, also where a long has 64 bits. Index 3 is
            // the height for the first desktop.
            const long area = reinterpret_cast<long*>(data)[3];
            height = std::max<S32>(0, DisplayHeight(display_, DefaultScreen(display_)) - static_cast<S32>(area));
        }
        if (data)
            XFree(data);
        return height;
    }

    void Bell() override
    {
        XBell(display_, 0);
        XFlush(display_);
    }

    // Only the ownership goes to the server; the bytes stay here until another program asks for
    // them.
    void ClipboardSet(std::vector<PlatClipFormat> formats) override
    {
        formats_ = std::move(formats);
        Own();
    }

    // Taking the selection with no formats also removes what another program had offered.
    void ClipboardEmpty() override
    {
        formats_.clear();
        Own();
    }

    BIT ClipboardHas(std::string_view format) override
    {
        // Our own formats are looked up directly, without a round trip through the selection. The
        // text aliases are recognised only on this path; a foreign owner must list the exact name.
        if (Owner())
            return Find(format) != nullptr;
        std::vector<U08> list;
        if (!Convert(targets_, list))
            return false;
        // The copy supplies the terminating zero that a string_view need not have.
        const Atom wanted = XInternAtom(display_, std::string(format).c_str(), False);
        // Format 32 data arrive as an array of longs.
        for (std::size_t i = 0; i + sizeof(long) <= list.size(); i += sizeof(long)) {
            unsigned long atom;
            std::memcpy(&atom, list.data() + i, sizeof atom);
            if (atom == wanted)
                return true;
        }
        return false;
    }

    BIT ClipboardGet(std::string_view format, std::vector<U08>& bytes) override
    {
        if (Owner()) {
            const PlatClipFormat* found = Find(format);
            if (found)
                bytes = found->bytes;
            return found != nullptr;
        }
        return Convert(XInternAtom(display_, std::string(format).c_str(), False), bytes);
    }

    void ClipboardServe(S32 waitMs) override
    {
        // XPending comes first because events already in Xlib's queue no longer make the socket
        // readable, and poll would sleep past them.
        if (waitMs > 0 && !XPending(display_))
            WaitReadable(waitMs);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            Dispatch(event);
        }
    }

private:
    // The flag falls only when SelectionClear is handled, so the server is asked as well. The
    // round trip is spared while we know that we are not the owner.
    BIT Owner() { return owned_ && XGetSelectionOwner(display_, clipboard_) == helper_; }

    // An alias such as "text/plain" is looked up as PlatClipText. The pointer leads into formats_
    // and holds only until that changes.
    const PlatClipFormat* Find(std::string_view format) const
    {
        if (std::find(TextAliases.begin(), TextAliases.end(), format) != TextAliases.end())
            format = PlatClipText;
        auto it = std::find_if(formats_.begin(), formats_.end(),
                               [&](const PlatClipFormat& f) { return f.name == format; });
        return it == formats_.end() ? nullptr : &*it;
    }

    // Takes the selection with a real server time (ICCCM: never CurrentTime), got from a
    // zero-length property change on our own window.
    void Own()
    {
        // Appending nothing leaves the property's content alone but still raises a PropertyNotify
        // that carries the server's time.
        XChangeProperty(display_, helper_, clock_, XA_STRING, 8, PropModeAppend, nullptr, 0);
        Time now = CurrentTime;
        WaitFor([&](const XEvent& e) {
            if (e.type == PropertyNotify && e.xproperty.window == helper_ && e.xproperty.atom == clock_) {
                now = e.xproperty.time;
                return true;
            }
            return false;
        });
        XSetSelectionOwner(display_, clipboard_, helper_, now);
        // The server silently ignores a claim older than the current ownership, so success has to
        // be read back.
        owned_ = XGetSelectionOwner(display_, clipboard_) == helper_;
        ownedAt_ = now;
        XFlush(display_);
    }

    // Asks the owner for one target and reads the answer, also when it comes in pieces.
    BIT Convert(Atom target, std::vector<U08>& bytes)
    {
        bytes.clear();
        // Removes what an earlier, abandoned transfer may have left, so that it cannot be taken
        // for the new answer.
        XDeleteProperty(display_, helper_, transfer_);
        XConvertSelection(display_, clipboard_, target, transfer_, helper_, CurrentTime);
        Atom property = None;
        const BIT answered = WaitFor([&](const XEvent& e) {
            if (e.type != SelectionNotify || e.xselection.requestor != helper_ || e.xselection.selection != clipboard_)
                return false;
            property = e.xselection.property;
            return true;
        });
        // A property of None is the owner's refusal of this target.
        if (!answered || property == None)
            return false;
        Atom type = None;
        // Reading also deletes the property, which for an incremental answer is the signal to send
        // the first piece.
        if (!ReadProperty(property, bytes, type))
            return false;
        if (type != incr_)
            return true;
        // Incremental transfer: each deletion asks for the next piece; an empty piece ends it.
        bytes.clear();
        for (;;) {
            // Our own deletions raise PropertyNotify too, hence the check for a new value. The
            // time limit starts afresh for each piece, so a long transfer may take longer than
            // ClipboardTimeoutMs in total.
            const BIT arrived = WaitFor([&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == helper_ && e.xproperty.atom == property &&
                       e.xproperty.state == PropertyNewValue;
            });
            std::vector<U08> piece;
            if (!arrived || !ReadProperty(property, piece, type)) {
                // A transfer broken off midway yields nothing rather than truncated data.
                bytes.clear();
                return false;
            }
            if (piece.empty())
                return true;
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
    }

    // Reads and deletes a property of our window; 32-bit items come as longs.
    BIT ReadProperty(Atom property, std::vector<U08>& bytes, Atom& type)
    {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length, in units of four bytes, covers nearly 2 GB, so the property comes in one
        // read. That matters because the server deletes it only when nothing is left unread.
        if (XGetWindowProperty(display_, helper_, property, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) != Success) {
            return false;
        }
        // Sizes are those in memory, not on the wire: three atoms take 24 bytes where a long has
        // 8.
        const std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        if (data && count)
            bytes.assign(data, data + count * unit);
        if (data)
            XFree(data);
        return true;
    }

    // The result of poll is not needed: callers look at XPending again, and WaitFor also at its
    // deadline.
    void WaitReadable(S64 ms)
    {
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(ms));
    }

    // Handles every event until one satisfies the predicate, or the time runs out.
    template <class Predicate>
    BIT WaitFor(Predicate match)
    {
        // Requests still buffered must leave first, or the answer waited for would never be
        // caused.
        XFlush(display_);
        // The counter runs in nanoseconds: 2000 ms become 2,000,000,000.
        const S64 deadline = PlatPerfCounter() + ClipboardTimeoutMs * 1'000'000;
        for (;;) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                // A matching event is consumed here; others are dispatched, so programs asking for
                // our data are still served during the wait.
                if (match(event))
                    return true;
                Dispatch(event);
            }
            const S64 left = (deadline - PlatPerfCounter()) / 1'000'000;
            if (left <= 0)
                return false;
            WaitReadable(left);
        }
    }

    void Dispatch(const XEvent& event)
    {
        switch (event.type) {
        case SelectionRequest:
            Answer(event.xselectionrequest);
            break;
        case SelectionClear:
            if (event.xselectionclear.selection == clipboard_) {
                owned_ = false;
                // Nobody will ask us for these any more. Transfers in sends_ go on from their own
                // copies.
                formats_.clear();
            }
            break;
        case PropertyNotify:
            // Deletions on our helper window arrive here too; ContinueSend finds no transfer for
            // them and returns.
            if (event.xproperty.state == PropertyDelete)
                ContinueSend(event.xproperty.window, event.xproperty.atom);
            break;
        default:
            break;
        }
    }

    void Answer(const XSelectionRequestEvent& request)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // Stays None, a refusal, unless Provide succeeds. A reply is sent either way, so the
        // requestor need not wait for its timeout.
        reply.xselection.property = None;
        // Obsolete clients leave the property out: the target names it then.
        const Atom property = request.property == None ? request.target : request.property;
        // Requests stamped before we took the selection were meant for an earlier owner: with
        // ownedAt_ at 5000, time 4990 is refused and 5000 accepted.
        const BIT current = request.time == CurrentTime || request.time >= ownedAt_;
        if (request.selection == clipboard_ && owned_ && current && Provide(request, property))
            reply.xselection.property = property;
        // With an empty event mask the event goes to the client that created the window. It must
        // follow the property written by Provide, which the requestor reads on receiving it.
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    // Writes the answer into the requestor's property; false means that nothing was written.
    BIT Provide(const XSelectionRequestEvent& request, Atom property)
    {
        if (request.target == targets_) {
            std::vector<Atom> list = {targets_, timestamp_};
            for (const PlatClipFormat& f : formats_)
                list.push_back(XInternAtom(display_, f.name.c_str(), False));
            // The aliases are advertised only when Find could serve them.
            if (Find(PlatClipText))
                for (std::string_view alias : TextAliases)
                    list.push_back(XInternAtom(display_, std::string(alias).c_str(), False));
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
            return true;
        }
        if (request.target == timestamp_) {
            const long time = static_cast<long>(ownedAt_);
            XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&time), 1);
            return true;
        }
        char* name = XGetAtomName(display_, request.target);
        if (!name)
            return false;
        const PlatClipFormat* format = Find(name);
        XFree(name);
        if (!format)
            return false;
        if (format->bytes.size() <= chunk_) {
            XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                            format->bytes.data(), static_cast<int>(format->bytes.size()));
            return true;
        }
        // Too large for one request: announce the size, then send a piece at each deletion.
        const long size = static_cast<long>(format->bytes.size());
        // Selected before the announcement is written, so that the requestor's first deletion
        // cannot be missed.
        XSelectInput(display_, request.requestor, PropertyChangeMask);
        XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        sends_.push_back({request.requestor, property, request.target, format->bytes, 0});
        return true;
    }

    void ContinueSend(Window window, Atom property)
    {
        auto it = std::find_if(sends_.begin(), sends_.end(), [&](const IncrementalSend& s) {
            return s.requestor == window && s.property == property;
        });
        if (it == sends_.end())
            return;
        // The offset never passes the size, so the subtraction cannot wrap. With pieces of 262144,
        // 600000 bytes go out as 262144, 262144, 75712 and finally 0.
        const std::size_t piece = std::min(chunk_, it->bytes.size() - it->offset);
        XChangeProperty(display_, window, property, it->type, 8, PropModeReplace, it->bytes.data() + it->offset,
                        static_cast<int>(piece));
        it->offset += piece;
        // The empty piece just written tells the requestor that the data are complete; only then
        // is the transfer dropped.
        if (piece == 0) {
            XSelectInput(display_, window, NoEventMask);
            sends_.erase(it);
        }
        XFlush(display_);
    }

    Display* display_;
    Window helper_ = None;
    Atom clipboard_, targets_, timestamp_, incr_, transfer_, clock_;
    Atom activeWindow_, workArea_;
    // Largest number of data bytes put into one property change.
    std::size_t chunk_;
    std::array<Cursor, PlatCursorKindCount> cursors_{};
    std::vector<PlatClipFormat> formats_;
    std::vector<IncrementalSend> sends_;
    // What we last learned; it can lag behind the server until SelectionClear is handled.
    BIT owned_ = false;
    // Server time of our claim, given out for TIMESTAMP and compared with the time of each
    // request.
    Time ownedAt_ = CurrentTime;
};
} // namespace

// Says nothing about whether a server can be reached; that shows when PlatX11DesktopCreate returns
// null.
BIT PlatX11DesktopAvailable() { return !PlatHeadless(); }

std::unique_ptr<IPlatDesktopBackend> PlatX11DesktopCreate()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    // The desktop takes over the connection and closes it in its destructor.
    return std::unique_ptr<IPlatDesktopBackend>(SITE_NEW X11Desktop(display));
}
