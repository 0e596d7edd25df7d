/*
 * Runs the program from start-up to shut-down and reports why it ended. WinMain installs the abort
 * handler first, so a failure during start-up is already covered, and enters the main loop only
 * when CMain::Init returns 0. An unhandled exception reaches OnTerminate, which shows AbortText in
 * a box, while SIGABRT reaches AbortHandler, which logs it; AbortShown keeps one abort from being
 * reported by both.
 */
#include "Main/Engine/ProgramEntry.h"

#include "Fwk/CanThrow.h"
#include "Fwk/Log.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CMain.h"
#include "Platform/PlatSignals.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace
{
constexpr const char* DefaultAbortText = "An unknown part of the program called abort().";
constexpr const char* AbortCaption = "CRITICAL ERROR";
constexpr const char* CrashCaption = "QUILM - Program Crash";
constexpr const char* CrashText = "While running, an unhandled exception was encountered. QUILM must now terminate.";

// Read in signal context: a fixed buffer, never reallocated.
char AbortText[1024] = "An unknown part of the program called abort().";
volatile std::sig_atomic_t AbortShown = 0;
std::terminate_handler PreviousTerminate = nullptr;

// An exception nothing handled: the box can still be shown here, before the abort. The newest
// fatalexception's text is what the abort is about.
void OnTerminate()
{
    // The fatal text is taken only while AbortText still holds the default, so a message set
    // beforehand wins.
    if (const char* fatal = LastFatalText(); fatal && *fatal && std::strcmp(AbortText, DefaultAbortText) == 0)
        SetAbortMessage(fatal);
    ErrorMessageBox(AbortText, AbortCaption);
    AbortShown = 1;
    // A terminate handler must not return; std::abort ends the process when there was no earlier
    // one.
    if (PreviousTerminate)
        PreviousTerminate();
    std::abort();
}
} // namespace

void SetAbortMessage(const std::string& text) { std::snprintf(AbortText, sizeof AbortText, "%s", text.c_str()); }
void ResetAbortMessage() { SetAbortMessage(DefaultAbortText); }
const char* AbortMessage() { return AbortText; }

void AbortHandler(int)
{
    if (AbortShown)
        return;
    PlatWriteLogSignalSafe("Message box: ");
    PlatWriteLogSignalSafe(AbortCaption);
    PlatWriteLogSignalSafe("\n");
    PlatWriteLogSignalSafe(AbortText);
    PlatWriteLogSignalSafe("\n");
}

void InstallAbortHandler()
{
    PlatInstallAbortHandler(AbortHandler);
    // Without this test a second call would store OnTerminate as its own predecessor, and it would
    // call itself without end.
    if (std::get_terminate() != OnTerminate)
        PreviousTerminate = std::set_terminate(OnTerminate);
}

namespace
{
BIT EndedSuccessfully = false;
} // namespace

void LogExitSuccess()
{
    if (EndedSuccessfully)
        LogEndLine("EXIT SUCCESSFUL");
}

// A fault may have broken anything: only fixed texts, written straight to the log.
void CrashFilter(int)
{
    PlatWriteLogSignalSafe("Message box: ");
    PlatWriteLogSignalSafe(CrashCaption);
    PlatWriteLogSignalSafe("\n");
    PlatWriteLogSignalSafe(CrashText);
    PlatWriteLogSignalSafe("\n");
}

void InstallCrashFilter() { PlatInstallFaultHandler(CrashFilter); }

INT WinMain(const std::vector<std::string>& arguments)
{
    InstallAbortHandler();
    std::atexit(LogExitSuccess);
    LogLine("EXECUTABLE RUNNING");
    LogLine(std::string("STARTED \"") + CMain::ProgramTitle +
            "\" [NOTE: Check the INI file for extra log file options!!]");
    const INT result = CMain::Init(arguments);
    if (result == 0) {
        CEngine::RunLoop();
        CMain::Exit(0);
        // Set only once CMain::Exit has returned, so a failed start or an earlier exit leaves
        // LogExitSuccess silent.
        EndedSuccessfully = true;
    }
    LogEndLine("EXITING");
    return result;
}
