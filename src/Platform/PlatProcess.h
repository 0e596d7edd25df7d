#pragma once
// Starting other programs with an argument vector (never through a shell), and what a process
// knows of itself: its id and the processors it may run on.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

// Starts the program arguments[0], looked up in PATH, with the caller's environment and
// folder; with `wait`, returns once it has ended. False when it could not be started. Children
// not waited for are collected by later calls.
BIT PlatStartProgram(const std::vector<std::string>& arguments, BIT wait);

// The processors this process may run on (its affinity), at least 1.
U32 PlatUsableProcessors();
// This process's id: a child made by fork answers another one than its parent.
S64 PlatProcessId();
