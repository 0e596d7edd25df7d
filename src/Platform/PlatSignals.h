#pragma once
// Last-resort handlers. They run in signal context, so they may only write to the log with
// write(2) (the log is the standard error stream) and never touch X or the allocator.

// Writes a NUL-terminated text to the log; async-signal-safe.
void PlatWriteLogSignalSafe(const char* text);
// Installs `handler` for SIGABRT; when it returns, the abort ends the process.
void PlatInstallAbortHandler(void (*handler)(int));
// Installs `handler` for SIGSEGV, SIGBUS, SIGILL and SIGFPE on a stack of its own (a stack
// overflow still reaches it). When it returns, the signal's default action ends the process,
// so a crash never exits with status 0.
void PlatInstallFaultHandler(void (*handler)(int));
