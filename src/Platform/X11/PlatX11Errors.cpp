#include "Platform/X11/PlatX11Errors.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace
{
// Few connections are ours: the window queries and the desktop services.
std::array<std::atomic<Display*>, 4> Ours{};
std::array<std::atomic<unsigned long>, 4> Errors{};
XErrorHandler Previous = nullptr;

int OnXError(Display* display, XErrorEvent* error)
{
    for (std::size_t k = 0; k < Ours.size(); ++k)
        if (Ours[k].load() == display) {
            ++Errors[k];
            return 0;
        }
    return Previous ? Previous(display, error) : 0;
}
} // namespace

void PlatX11IgnoreErrorsOn(Display* display)
{
    // Kept once installed: restoring the handler would undo one a later caller chained to it.
    // A handler set since then becomes the one other connections' errors go to.
    if (const XErrorHandler current = XSetErrorHandler(OnXError); current != OnXError)
        Previous = current;
    for (std::size_t k = 0; k < Ours.size(); ++k) {
        Display* none = nullptr;
        if (Ours[k].compare_exchange_strong(none, display)) {
            Errors[k] = 0;
            return;
        }
    }
}

void PlatX11StopIgnoringErrorsOn(Display* display)
{
    for (auto& ours : Ours) {
        Display* expected = display;
        ours.compare_exchange_strong(expected, nullptr);
    }
}

unsigned long PlatX11IgnoredErrors(Display* display)
{
    for (std::size_t k = 0; k < Ours.size(); ++k)
        if (Ours[k].load() == display)
            return Errors[k].load();
    return 0;
}
