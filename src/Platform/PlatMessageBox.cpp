#include "Platform/PlatMessageBox.h"

#include "Platform/PlatMessageBoxBackend.h"
#include "Platform/PlatWindow.h"

#include <array>

namespace
{
// In order of preference; the headless row is always available and comes last.
constexpr std::array<PlatMessageBoxDriver, 2> Drivers = {{
    {"x11", PlatX11MessageBoxAvailable, PlatCreateX11MessageBox},
    {"headless", PlatHeadlessMessageBoxAvailable, PlatCreateHeadlessMessageBox},
}};
static_assert(Drivers.back().available == PlatHeadlessMessageBoxAvailable);

BIT ToLog = false;

// The program is ending: no one will answer a box.
BIT Ending() { return ToLog || PlatWindow::CloseSignal() != 0; }

// Whether the driver may show its box now: once nobody will answer, only the log's.
BIT Usable(const PlatMessageBoxDriver& driver)
{
    if (Ending() && &driver != &Drivers.back())
        return false;
    return driver.available();
}
} // namespace

void PlatSendMessageBoxesToLog() { ToLog = true; }

void PlatShowMessageBox(const std::string& text, const std::string& caption)
{
    // Chosen at every call: a box must never wait for a person once headless is asked for. A
    // backend that cannot show its box leaves it to the next, so no box goes unseen.
    for (const PlatMessageBoxDriver& driver : Drivers)
        if (Usable(driver) && driver.create()->show(text, caption))
            return;
}

S32 PlatAskMessageBox(const std::string& text, const std::string& caption)
{
    // As a box on the screen that the close request ended: the question goes to the log, and
    // the answer is no.
    if (Ending()) {
        (void)Drivers.back().create()->ask(text, caption);
        return 0;
    }
    for (const PlatMessageBoxDriver& driver : Drivers)
        if (Usable(driver))
            if (const S32 answer = driver.create()->ask(text, caption); answer >= 0 || &driver == &Drivers.back())
                return answer;
    return -1;
}
