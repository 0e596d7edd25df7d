#include "Fwk/CErrorLog.h"

#include "Fwk/CanThrow.h"
#include "Fwk/Log.h"

#include <cstdlib>
#include <deque>

namespace CErrorLog
{
namespace
{
// Constant-initialised, so the log works for static initialisers of every other file.
std::deque<std::string>& Texts()
{
    static std::deque<std::string> texts;
    return texts;
}
constinit U32 Added = 0;
constinit U32 LogSwitch = 1;
constinit U32 BoxSwitch = 1;

// The texts of the current run, newest last: each was written and shown when it first came; its
// repeats since are only counted.
struct Recent
{
    std::string text;
    U64 repeats = 0;
    BIT counted = false; // logged or shown when it came, so its repeats go to the log
};
void EndRunAtExit() { EndRun(); }

std::deque<Recent>& Run()
{
    static std::deque<Recent> run;
    // Registered after the run is made, so it runs before the run is destroyed.
    static const BIT atExit = (std::atexit(&EndRunAtExit), true);
    (void)atExit;
    return run;
}

void WriteRepeats(const Recent& recent)
{
    if (recent.counted && recent.repeats > 0)
        LogLine(recent.text + " (repeated " + std::to_string(recent.repeats) + (recent.repeats == 1 ? " time)" : " times)"));
}
} // namespace

void SetModes(BIT log, U08 box)
{
    EndRun();
    LogSwitch = log;
    BoxSwitch = box;
}

void Add(const std::string& text)
{
    std::deque<std::string>& texts = Texts();
    if (texts.size() == KeptTexts)
        texts.pop_front();
    texts.push_back(text);
    ++Added;
    std::deque<Recent>& run = Run();
    for (Recent& recent : run)
        if (recent.text == text) {
            ++recent.repeats;
            return;
        }
    if (run.size() == RunTexts) {
        WriteRepeats(run.front());
        run.pop_front();
    }
    const BIT shown = (BoxSwitch & 3) == 1;
    run.push_back({text, 0, LogSwitch != 0 || shown});
    if (LogSwitch != 0)
        LogLine(text);
    if (shown)
        ErrorMessageBox(text, BoxCaption);
}

void EndRun()
{
    std::deque<Recent>& run = Run();
    for (const Recent& recent : run)
        WriteRepeats(recent);
    run.clear();
}

void ToggleBox() { BoxSwitch ^= 2; }

std::string GetLast() { return Texts().empty() ? std::string() : Texts().back(); }

U32 Count() { return Added; }

std::vector<std::string> Kept() { return {Texts().begin(), Texts().end()}; }
} // namespace CErrorLog

void ReportError(const std::string& where, const std::string& message) { CErrorLog::Add(where + ":\r\n" + message); }
