#include "Platform/PlatMessageBox.h"

#include "Platform/PlatLog.h"
#include "Platform/PlatMessageBoxBackend.h"
#include "Platform/PlatWindow.h"

#include <array>
#include <chrono>

namespace
{
// In order of preference; the headless row is always available and comes last.
constexpr std::array<PlatMessageBoxDriver, 2> Drivers = {{
    {"x11", PlatX11MessageBoxAvailable, PlatCreateX11MessageBox},
    {"headless", PlatHeadlessMessageBoxAvailable, PlatCreateHeadlessMessageBox},
}};
static_assert(Drivers.back().available == PlatHeadlessMessageBoxAvailable);

BIT ToLog = false;
PlatMessageBoxClosedHook ClosedHook = nullptr;

S64 SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Tells the hook how long the box held its thread, once: when a box on the screen is answered,
// else on the way out.
struct BoxWait
{
    S64 begun = SteadyNanoseconds();
    BIT onScreen = false;
    BIT told = false;
    BoxWait* outer;
    BoxWait();
    ~BoxWait()
    {
        Tell();
        Current() = outer;
    }
    BoxWait(const BoxWait&) = delete;
    BoxWait& operator=(const BoxWait&) = delete;
    void Tell()
    {
        if (told)
            return;
        told = true;
        if (ClosedHook)
            ClosedHook(SteadyNanoseconds() - begun, onScreen);
    }
    // The box of this thread being shown.
    static BoxWait*& Current()
    {
        thread_local BoxWait* current = nullptr;
        return current;
    }
};
BoxWait::BoxWait() : outer(Current()) { Current() = this; }

// The program is ending: no one will answer a box.
BIT Ending() { return ToLog || PlatWindow::CloseSignal() != 0; }


// What a box would have said, when the program is ending and no box comes up.
void LogNotShown(const std::string& text, const std::string& caption)
{
    PlatLogLine("Message box not shown (the program is ending): " + caption + "\n" + text);
}
} // namespace

void PlatMessageBoxAnswered()
{
    if (BoxWait* wait = BoxWait::Current())
        wait->Tell();
}

void PlatSendMessageBoxesToLog() { ToLog = true; }

void PlatSetMessageBoxClosedHook(PlatMessageBoxClosedHook hook) { ClosedHook = hook; }

void PlatShowMessageBox(const std::string& text, const std::string& caption)
{
    if (Ending()) {
        LogNotShown(text, caption);
        return;
    }
    // Chosen at every call: a box must never wait for a person once headless is asked for. A
    // backend that cannot show its box leaves it to the next, so no box goes unseen. A box on
    // the screen leaves its words in the log too, which says that it was shown.
    BoxWait wait;
    for (const PlatMessageBoxDriver& driver : Drivers) {
        wait.onScreen = &driver != &Drivers.back();
        if (driver.available() && driver.create()->show(text, caption)) {
            if (&driver != &Drivers.back())
                PlatLogLine("Message box shown: " + caption + "\n" + text);
            return;
        }
    }
}

S32 PlatAskMessageBox(const std::string& text, const std::string& caption)
{
    // As a box on the screen that the close request ended: the answer is no.
    if (Ending()) {
        LogNotShown(text, caption);
        return 0;
    }
    BoxWait wait;
    for (const PlatMessageBoxDriver& driver : Drivers) {
        wait.onScreen = &driver != &Drivers.back();
        if (driver.available())
            if (const S32 answer = driver.create()->ask(text, caption); answer >= 0 || &driver == &Drivers.back())
                return answer;
    }
    return -1;
}
