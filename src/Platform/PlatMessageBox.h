#pragma once
// Modal message boxes. Under X11 a small dialog of our own; headless (no display, or
// QUILM_HEADLESS=1) the caption and text go to the standard error stream, which is the log, and
// the box answers at once.

#include <string>

// Shows a box with the error icon and one OK button; returns when it has been closed.
void PlatShowMessageBox(const std::string& text, const std::string& caption);
