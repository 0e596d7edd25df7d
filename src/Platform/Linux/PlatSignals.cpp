/*
 * Installs handlers for aborts and processor faults, and writes log text with bare write calls so
 * that a handler may use it. Faults pass through a wrapper that runs the stored handler before the
 * process ends.
 */
#include "Platform/PlatSignals.h"

#include <csignal>
#include <initializer_list>
#include <cstring>
#include <unistd.h>

namespace
{
void (*FaultHandler)(int) = nullptr;
alignas(16) char FaultStack[64 * 1024];

extern "C" void OnFault(int signal)
{
    if (FaultHandler)
        FaultHandler(signal);
    // SA_RESETHAND restored the default action: raising again ends the process by the signal.
    raise(signal);
}
} // namespace

void PlatWriteLogSignalSafe(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = write(STDERR_FILENO, text, left);
        // write may take only part of the text, so the loop goes on with the rest; an error drops
        // what is left.
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

void PlatInstallAbortHandler(void (*handler)(int))
{
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, nullptr);
}

void PlatInstallFaultHandler(void (*handler)(int))
{
    FaultHandler = handler;
    stack_t stack{};
    stack.ss_sp = FaultStack;
    stack.ss_size = sizeof FaultStack;
    // After a stack overflow the handler needs this other stack to run on; it serves only the
    // calling thread.
    sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_handler = OnFault;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        sigaction(signal, &action, nullptr);
}
