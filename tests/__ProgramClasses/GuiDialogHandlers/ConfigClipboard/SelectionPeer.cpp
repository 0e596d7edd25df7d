/*
 * Plays both sides of an X selection transfer from a separate client. ReadSelection asks for a
 * conversion and polls for the notification, then copies the property the owner filled.
 * SelectionOwner claims CLIPBOARD on its thread and answers requests until its destructor stops
 * it; the atomic flags owned_ and stop_ carry the state between the two threads.
 */
#include "SelectionPeer.h"

#include "Platform/PlatClipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <climits>

namespace SelectionPeer
{
using namespace std::chrono_literals;

std::vector<unsigned char> ReadSelection(const std::string& target)
{
    Display* display = XOpenDisplay(nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(display, "QUILM_TEST_READ", False);
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, target.c_str(), False),
                      property, window, CurrentTime);
    XFlush(display);
    std::vector<unsigned char> bytes;
    for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
        // The owner may be this very process on this same thread, so the wait has to keep serving
        // requests; blocking in XNextEvent here would leave the request unanswered.
        PlatClipboardServe(5);
        if (!XPending(display))
            continue;
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionNotify)
            continue;
        // None means the conversion was refused or nobody owns the selection; bytes then stays
        // empty.
        if (event.xselection.property != None) {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            // The length is in 4-byte units, so LONG_MAX / 4 asks for the whole property without
            // overflowing the byte count.
            if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                                   &count, &after, &data) == Success &&
                data) {
                bytes.assign(data, data + count);
                XFree(data);
            }
        }
        break;
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return bytes;
}

// thread_ is declared last in the class, so the strings and both flags exist before Run starts.
// The wait ends at the claim or after 5 s, so callers check Owned().
SelectionOwner::SelectionOwner(std::string target, std::vector<unsigned char> bytes)
    : target_(std::move(target)), bytes_(std::move(bytes)), thread_([this] { Run(); })
{
    for (auto until = std::chrono::steady_clock::now() + 5s; !owned_ && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms);
}

SelectionOwner::~SelectionOwner()
{
    stop_ = true;
    thread_.join();
}

void SelectionOwner::Run()
{
    Display* display = XOpenDisplay(nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom offered = XInternAtom(display, target_.c_str(), False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    XSync(display, False);
    // XSetSelectionOwner returns no failure, so the claim is confirmed by asking the server.
    owned_ = XGetSelectionOwner(display, clipboard) == window;
    while (!stop_) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // SelectionClear is dropped too: owned_ records that the claim succeeded, not that it
            // still holds.
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XSelectionEvent answer{};
            answer.type = SelectionNotify;
            answer.requestor = request.requestor;
            answer.selection = request.selection;
            answer.target = request.target;
            answer.time = request.time;
            // Stays None, a refusal, for targets other than the two below.
            answer.property = None;
            if (request.target == targets) {
                // Xlib takes format 32 data as an array of longs, which Atom matches even where
                // long has 64 bits.
                Atom list[2] = {targets, offered};
                XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(list), 2);
                answer.property = request.property;
            } else if (request.target == offered) {
                XChangeProperty(display, request.requestor, request.property, offered, 8, PropModeReplace,
                                bytes_.data(), int(bytes_.size()));
                answer.property = request.property;
            }
            // Sent after the property is written, because the requestor reads it on this event.
            XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
            XFlush(display);
        }
        std::this_thread::sleep_for(1ms);
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}
} // namespace SelectionPeer
