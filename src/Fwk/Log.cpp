#include "Fwk/Log.h"

#include "Fwk/FilePaths.h"
#include "Fwk/StringUtils.h"
#include "Platform/PlatFiles.h"
#include "Platform/PlatLastError.h"
#include "Platform/PlatLog.h"
#include "Platform/PlatMessageBox.h"

#include <cstdio>
#include <mutex>

namespace
{
constexpr const char* DebugCaption = "Debug Message";

std::string Hex(S32 value) { return "0x" + IntToHexText(U32(value), 8); }
} // namespace

namespace
{
BIT LogOpened = false;   // OpenLog ran: the log is the program's, not a host's stream

// The platform layer's lines go through LogLine like every other line of the system.
const BIT PlatformLogInstalled = (PlatSetLogSink(&LogLine, &LogEndLine), true);
} // namespace

void OpenLog()
{
    PlatSetCurrentFolder(GetModuleFolder());
    (void)PlatHoldErrorStream();
    LogOpened = true;
}

void ClaimLog()
{
    if (!LogOpened)
        return;
    const std::string path = GetModuleFolder() + GetFileTitle(GetModuleFilePath()) + ".log";
    if (!PlatRedirectErrorStream(path))
        LogLine("The log file " + LogQuoted(path) + " could not be created (" + GetLastErrorText() +
                "); the log goes to the standard error stream.");
}

void LeaveLog()
{
    if (LogOpened)
        PlatReleaseErrorStream();
}

namespace
{
// The writer's state: lines come from the main thread and from the platform's threads.
constinit std::mutex LogLock;
constinit U64 LogWritten = 0;  // bytes written
constinit BIT LogFull = false; // the notice of the limit is written
constinit BIT LogEnds = false; // LogEnding: the reserve is open
constinit BIT Stopped = false; // a line was left out at the current limit: so are the later ones
constinit U64 LeftLines = 0, LeftBytes = 0, LeftLinesTold = 0;

void WriteLine(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    LogWritten += U64(text.size()) + 1;
}

BIT Fits(const std::string& text, U64 limit) { return LogWritten + U64(text.size()) + 1 <= limit; }

void LeaveOut(const std::string& text)
{
    ++LeftLines;
    LeftBytes += U64(text.size()) + 1;
}

// A line of the end: written while the whole log stays within its limit.
void WriteEndLine(const std::string& text)
{
    if (Fits(text, LogSizeLimit))
        WriteLine(text);
    else
        LeaveOut(text);
}

// How much was left out, when that has grown since it was last said.
void TellLeftOut()
{
    if (LeftLines == LeftLinesTold)
        return;
    LeftLinesTold = LeftLines;
    WriteEndLine("Lines left out of the log past its size limit: " + std::to_string(LeftLines) + " (" +
                 std::to_string(LeftBytes) + " bytes).");
}
} // namespace

void LogLine(const std::string& text)
{
    const std::lock_guard lock(LogLock);
    const U64 limit = LogSizeLimit - (LogEnds ? LogEndLinesReserve : LogEndReserve);
    if (!Stopped && Fits(text, limit)) {
        WriteLine(text);
        return;
    }
    Stopped = true;
    LeaveOut(text);
    if (LogFull)
        return;
    LogFull = true;
    const std::string notice = "The log has reached its size limit of " + std::to_string(LogSizeLimit) +
                               " bytes; later lines are left out and counted, but for those of the program's end.";
    if (Fits(notice, LogSizeLimit - LogEndLinesReserve))
        WriteLine(notice);
}

void LogEnding()
{
    const std::lock_guard lock(LogLock);
    if (!LogEnds)
        Stopped = false;
    LogEnds = true;
    TellLeftOut();
}

void LogEndLine(const std::string& text)
{
    const std::lock_guard lock(LogLock);
    TellLeftOut();
    WriteEndLine(text);
}

std::string LogQuoted(std::string_view text)
{
    constexpr char Digits[] = "0123456789ABCDEF";
    std::string quoted;
    quoted.reserve(text.size());
    const auto escape = [&](unsigned char c) {
        quoted += "\\x";
        quoted += Digits[c >> 4];
        quoted += Digits[c & 15];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            escape(c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            escape(c);   // a C1 control character in UTF-8
            escape(static_cast<unsigned char>(text[++i]));
        } else {
            quoted += char(c);
        }
    }
    return quoted;
}

void ErrorMessageBox(const std::string& text, const std::string& caption) { PlatShowMessageBox(text, caption); }

void DebugBox() { ErrorMessageBox("DebugBox was called without parameter.", DebugCaption); }
void DebugBox(const std::string& text) { ErrorMessageBox(text, DebugCaption); }
void DebugBox(S32 a) { ErrorMessageBox(Hex(a), DebugCaption); }
void DebugBox(S32 a, S32 b) { ErrorMessageBox(Hex(a) + ", " + Hex(b), DebugCaption); }
void DebugBox(S32 a, const std::string& caption) { ErrorMessageBox(Hex(a), caption); }
void DebugBox(S32 a, S32 b, const std::string& caption) { ErrorMessageBox(Hex(a) + ", " + Hex(b), caption); }

void DebugBox(S32 a, S32 b, S32 c, const std::string& caption)
{
    ErrorMessageBox(Hex(a) + ", " + Hex(b) + ", " + Hex(c), caption);
}

void DebugBox(S32 a, S32 b, S32 c, S32 d, const std::string& caption)
{
    ErrorMessageBox(Hex(a) + ", " + Hex(b) + ", " + Hex(c) + ", " + Hex(d), caption);
}

void DebugBox(const std::string& text1, const std::string& text2, const std::string& caption)
{
    ErrorMessageBox(text1 + "\r\n\r\n" + text2, caption);
}

std::string GetLastErrorText()
{
    const U32 code = PlatGetLastError();
    return code == 0 ? "No Error" : PlatErrorText(code);
}
