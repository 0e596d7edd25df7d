#pragma once
// The log, message boxes and the start-up failure dialog.
// The log is the standard error stream, reopened onto "<program title>.log" beside the program;
// every line of the system goes through LogLine.

#include "Main/Types/QTypes.h"

#include <string>
#include <string_view>

// Makes the program's folder current and starts the log: its lines are collected in memory until
// the program knows it is the only instance. Then ClaimLog replaces the log beside the program
// with them and goes on writing there (a log that cannot be created leaves the lines on the
// initial stream and says so there); a second instance calls LeaveLog instead, which hands them
// to the initial stream and leaves the running instance's log alone. Without OpenLog (a test
// program starting the engine) both leave the standard error stream as it is.
void OpenLog();
void ClaimLog();
void LeaveLog();

// Writes the text and a line feed, then flushes: the log is complete up to the last line. The log
// never passes LogSizeLimit bytes, so a program that keeps logging cannot fill the disk, and its
// last LogEndReserve bytes are kept for the program's end: once the lines reach the rest, one line
// says so and every later line is left out, counted. From LogEnding on, lines fill the reserve
// but for its last LogEndLinesReserve bytes, which only the end lines (LogEndLine) may take; the
// count of what was left out is written before those and at LogEnding, whenever it has grown.
constexpr U64 LogSizeLimit = U64(32) << 20;
constexpr U64 LogEndReserve = U64(1) << 20;
constexpr U64 LogEndLinesReserve = U64(16) << 10;
void LogLine(const std::string& text);
// The program begins to end (its main loop has ended): the lines of its shut-down are kept.
void LogEnding();
// A line of the program's end (the close signal's, "EXITING", "EXIT SUCCESSFUL"): written while
// the whole log stays within LogSizeLimit.
void LogEndLine(const std::string& text);

// A text from outside (a file name, a name read from a file or a device) made fit to quote in a
// log line or a message: every control character (below 0x20, 0x7F, and U+0080 to U+009F) becomes
// "\x" and two upper-case hexadecimal digits, so the text can neither end its line nor reach the
// terminal as a command. Other bytes are kept.
std::string LogQuoted(std::string_view text);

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
