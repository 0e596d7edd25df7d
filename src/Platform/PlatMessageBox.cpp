#include "Platform/PlatMessageBox.h"

#include "Platform/PlatMessageBoxBackend.h"

#include <array>

namespace
{
// In order of preference; the headless row is always available and comes last.
constexpr std::array<PlatMessageBoxDriver, 2> Drivers = {{
    {"x11", PlatX11MessageBoxAvailable, PlatCreateX11MessageBox},
    {"headless", PlatHeadlessMessageBoxAvailable, PlatCreateHeadlessMessageBox},
}};
static_assert(Drivers.back().available == PlatHeadlessMessageBoxAvailable);
} // namespace

void PlatShowMessageBox(const std::string& text, const std::string& caption)
{
    // Chosen at every call: a box must never wait for a person once headless is asked for. A
    // backend that cannot show its box leaves it to the next, so no box goes unseen.
    for (const PlatMessageBoxDriver& driver : Drivers)
        if (driver.available() && driver.create()->show(text, caption))
            return;
}

S32 PlatAskMessageBox(const std::string& text, const std::string& caption)
{
    for (const PlatMessageBoxDriver& driver : Drivers)
        if (driver.available())
            if (const S32 answer = driver.create()->ask(text, caption); answer >= 0 || &driver == &Drivers.back())
                return answer;
    return -1;
}
