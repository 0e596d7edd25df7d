#pragma once
// Starting programs and opening paths with the desktop's handler, and volume labels. Programs
// start from an argument vector, never through a shell. Nothing here reports a failure.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

// The words of a command line: blanks separate, double quotes group (a quote inside a word
// too), and \" is a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Starts the program named by the command line's first word; with `wait`, returns once it ended.
void RunProgram(const std::string& commandLine, BIT wait);
// Opens the path (program-relative, %VARIABLES% expanded) with the desktop's handler for it.
void ShellOpen(std::string path, BIT wait);
// Shows the folder in the desktop's file manager.
void ShellExplore(std::string path, BIT wait);

// The label of the volume holding the path, or "Local Disk".
std::string GetVolumeLabel(const std::string& rootPath);
