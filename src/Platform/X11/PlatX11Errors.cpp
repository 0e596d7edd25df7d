#include "Platform/X11/PlatX11Errors.h"

#include <array>
#include <atomic>

namespace
{
// Few connections are ours: the window queries and the desktop services.
std::array<std::atomic<Display*>, 4> Ours{};
XErrorHandler Previous = nullptr;

int OnXError(Display* display, XErrorEvent* error)
{
    for (const auto& ours : Ours)
        if (ours.load() == display)
            return 0;
    return Previous ? Previous(display, error) : 0;
}
} // namespace

void PlatX11IgnoreErrorsOn(Display* display)
{
    // Kept once installed: restoring the handler would undo one a later caller chained to it.
    // A handler set since then becomes the one other connections' errors go to.
    if (const XErrorHandler current = XSetErrorHandler(OnXError); current != OnXError)
        Previous = current;
    for (auto& ours : Ours) {
        Display* none = nullptr;
        if (ours.compare_exchange_strong(none, display))
            return;
    }
}

void PlatX11StopIgnoringErrorsOn(Display* display)
{
    for (auto& ours : Ours) {
        Display* expected = display;
        ours.compare_exchange_strong(expected, nullptr);
    }
}
