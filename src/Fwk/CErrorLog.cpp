#include "Fwk/CErrorLog.h"

#include "Fwk/CanThrow.h"
#include "Fwk/Log.h"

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
} // namespace

void SetModes(BIT log, U08 box)
{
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
    if (LogSwitch != 0)
        LogLine(text);
    if ((BoxSwitch & 3) == 1)
        ErrorMessageBox(text, BoxCaption);
}

void ToggleBox() { BoxSwitch ^= 2; }

std::string GetLast() { return Texts().empty() ? std::string() : Texts().back(); }

U32 Count() { return Added; }

std::vector<std::string> Kept() { return {Texts().begin(), Texts().end()}; }
} // namespace CErrorLog

void ReportError(const std::string& where, const std::string& message) { CErrorLog::Add(where + ":\r\n" + message); }
