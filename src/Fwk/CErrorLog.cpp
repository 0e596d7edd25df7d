#include "Fwk/CErrorLog.h"

#include "Fwk/CanThrow.h"
#include "Fwk/Log.h"

#include <vector>

namespace CErrorLog
{
namespace
{
// Constant-initialised, so the log works for static initialisers of every other file.
constinit std::vector<std::string> Texts;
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
    Texts.push_back(text);
    if (LogSwitch != 0)
        LogLine(text);
    if ((BoxSwitch & 3) == 1)
        ErrorMessageBox(text, BoxCaption);
}

void ToggleBox() { BoxSwitch ^= 2; }

std::string GetLast() { return Texts.empty() ? std::string() : Texts.back(); }

U32 Count() { return U32(Texts.size()); }
} // namespace CErrorLog

void ReportError(const std::string& where, const std::string& message) { CErrorLog::Add(where + ":\r\n" + message); }
