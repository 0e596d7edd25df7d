#pragma once
// Modal message boxes. Under X11 a small dialog of our own; headless (no display, or
// QUILM_HEADLESS=1) the caption and text go to the log, through its one writer and its limit, and
// the box answers at once.

#include "Main/Types/QTypes.h"

#include <string>

// From now on no box comes up: each goes to the log, which says it was not shown, and answers at
// once (a question: no, as a box that a close request ends); no one will answer one. A close
// signal (SIGTERM, SIGINT) does the same by itself.
void PlatSendMessageBoxesToLog();

// Shows a box with the error icon and one OK button; returns when it has been closed. A box on
// the screen also leaves "Message box shown: " with its caption and text in the log.
void PlatShowMessageBox(const std::string& text, const std::string& caption);

// Asks a question with the buttons Yes and No (No focused) and waits for the answer: 1 yes, 0 no
// (the box closed, Escape or a close request to the program answer no), -1 when no one can be
// asked (headless: the question goes to the log).
S32 PlatAskMessageBox(const std::string& text, const std::string& caption);

// Called on the box's thread once each box or question has its answer, a box on the screen while
// its window still shows (what comes once a person has seen it go is the program's input again):
// how long it waited, in steady-clock nanoseconds, and whether it was on the screen (a person may
// have typed and clicked into it meanwhile). Null for none.
using PlatMessageBoxClosedHook = void (*)(S64 waitedNanoseconds, BIT onScreen);
void PlatSetMessageBoxClosedHook(PlatMessageBoxClosedHook hook);
