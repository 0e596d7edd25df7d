#pragma once
// The program's entry and its last-resort handlers for abort and for faults.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

// Runs start-up, the main loop and shut-down; 0 after a normal run, else the start-up result.
INT WinMain(const std::vector<std::string>& arguments);

// SIGABRT: the current abort text, captioned "CRITICAL ERROR", goes to the log; then the abort
// ends the process.
void InstallAbortHandler();
void AbortHandler(int signal);
// Replace the abort text / restore "An unknown part of the program called abort()." The PNG
// decoders name the image this way before the decoder runs.
void SetAbortMessage(const std::string& text);
void ResetAbortMessage();
const char* AbortMessage();

// Registered with atexit: "EXIT SUCCESSFUL" when the program ran and shut down in order; a
// failed start or a second instance writes nothing.
void LogExitSuccess();
// The fault handler: the crash report goes to the log, and the fault ends the process.
void InstallCrashFilter();
void CrashFilter(int signal);
