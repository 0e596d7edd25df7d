#include "Fwk/CErrorLog.h"

#include "Fwk/CanThrow.h"
#include "Fwk/Log.h"

#include <chrono>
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

// The texts of the current run, newest last: each was written and shown (as the switches and the
// run's boxes allow) when it first came; its repeats since are only counted.
struct Recent
{
    std::string text;
    U64 repeats = 0;
};

// The boxes of the current run: a person's time, so the real clock's.
using Clock = std::chrono::steady_clock;
struct Boxes
{
    BIT answered = false;   // a box of this run has been answered, at `lastAnswer`
    Clock::time_point lastAnswer{};
    std::size_t hurried = 0; // boxes asked for within HurriedAnswerMilliseconds of the last answer
    BIT ended = false;       // the run's errors are no longer shown
    U64 unshown = 0;         // different texts not shown since
};
constinit Boxes RunBoxes;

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
    if (LogSwitch != 0 && recent.repeats > 0)
        LogLine(recent.text + " (repeated " + std::to_string(recent.repeats) + (recent.repeats == 1 ? " time)" : " times)"));
}

// Shows the error's box unless the run's boxes have ended; the box that ends them says so.
void Show(const std::string& text)
{
    Boxes& boxes = RunBoxes;
    if (boxes.ended) {
        ++boxes.unshown;
        return;
    }
    if (boxes.answered && Clock::now() - boxes.lastAnswer < std::chrono::milliseconds(HurriedAnswerMilliseconds))
        ++boxes.hurried;
    if (boxes.hurried > HurriedBoxes) {
        boxes.ended = true;
        ErrorMessageBox(text + "\r\n\r\n" + (LogSwitch != 0 ? BoxesEndLogged : BoxesEndCounted), BoxCaption);
        return;
    }
    ErrorMessageBox(text, BoxCaption);
    boxes.answered = true;
    boxes.lastAnswer = Clock::now();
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
    run.push_back({text, 0});
    if (LogSwitch != 0)
        LogLine(text);
    if ((BoxSwitch & 3) == 1)
        Show(text);
}

void EndRun()
{
    std::deque<Recent>& run = Run();
    for (const Recent& recent : run)
        WriteRepeats(recent);
    run.clear();
    if (LogSwitch != 0 && RunBoxes.unshown > 0)
        LogLine("Errors of this run not shown, as they came faster than they could be answered: " +
                std::to_string(RunBoxes.unshown));
    RunBoxes = {};
}

void ToggleBox() { BoxSwitch ^= 2; }

std::string GetLast() { return Texts().empty() ? std::string() : Texts().back(); }

U32 Count() { return Added; }

std::vector<std::string> Kept() { return {Texts().begin(), Texts().end()}; }
} // namespace CErrorLog

void ReportError(const std::string& where, const std::string& message) { CErrorLog::Add(where + ":\r\n" + message); }
