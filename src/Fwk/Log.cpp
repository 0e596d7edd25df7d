#include "Fwk/Log.h"

#include "Fwk/FilePaths.h"
#include "Fwk/StringUtils.h"
#include "Platform/PlatFiles.h"
#include "Platform/PlatLastError.h"
#include "Platform/PlatLog.h"
#include "Platform/PlatMessageBox.h"

#include <atomic>
#include <cstdio>

namespace
{
constexpr const char* DebugCaption = "Debug Message";

std::string Hex(S32 value) { return "0x" + IntToHexText(U32(value), 8); }
} // namespace

namespace
{
BIT LogOpened = false;   // OpenLog ran: the log is the program's, not a host's stream

// The platform layer's lines go through LogLine like every other line of the system.
const BIT PlatformLogInstalled = (PlatSetLogSink(&LogLine), true);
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
void WriteLine(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
} // namespace

void LogLine(const std::string& text)
{
    // Bytes asked for so far: the one line that first passes the limit is replaced by the notice.
    static std::atomic<U64> asked{0};
    const U64 size = U64(text.size()) + 1;
    const U64 before = asked.fetch_add(size);
    if (before + size <= LogSizeLimit)
        WriteLine(text);
    else if (before <= LogSizeLimit)
        WriteLine("The log has reached its size limit of " + std::to_string(LogSizeLimit) +
                  " bytes; later lines are left out.");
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
