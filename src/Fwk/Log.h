#pragma once
// The log, message boxes and the start-up failure dialog.
// The log is the standard error stream, reopened by OpenLog onto "<program title>.log" beside the
// program; every line of the system goes through LogLine.

#include "Main/Types/QTypes.h"

#include <string>

// Makes the program's folder current and points the standard error stream at a fresh log beside
// the program. A log that cannot be created leaves the stream where it was and says so there.
void OpenLog();

// Writes the text and a line feed, then flushes: the log is complete up to the last line.
void LogLine(const std::string& text);

// A modal box with the error icon and an OK button, owned by the main window once there is one.
void ErrorMessageBox(const std::string& text, const std::string& caption);

// Quick diagnostic boxes; numbers show as "0x" and eight upper-case hexadecimal digits.
void DebugBox();
void DebugBox(const std::string& text);
void DebugBox(S32 a);
void DebugBox(S32 a, S32 b);
void DebugBox(S32 a, const std::string& caption);
void DebugBox(S32 a, S32 b, const std::string& caption);
void DebugBox(S32 a, S32 b, S32 c, const std::string& caption);
void DebugBox(S32 a, S32 b, S32 c, S32 d, const std::string& caption);
void DebugBox(const std::string& text1, const std::string& text2, const std::string& caption);

// The platform's last error as text: "No Error" for none, else the system's message (empty when
// the system has no text for the code).
std::string GetLastErrorText();

// The start-up failure dialog for an application error code (0 to 12; another code throws
// std::out_of_range). Writes the text to the log, then shows it captioned "Something went wrong!!".
void ShowFailure(U32 code);
// The text ShowFailure shows.
std::string FailureText(U32 code);
