#pragma once
// Starting other programs with an argument vector: never through a shell.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

// Starts the program arguments[0], looked up in PATH, with the caller's environment and
// folder; with `wait`, returns once it has ended. False when it could not be started. Children
// not waited for are collected by later calls.
BIT PlatStartProgram(const std::vector<std::string>& arguments, BIT wait);
