#pragma once
// What a message-box backend supplies, and the backends there are. Only the platform's front
// (PlatMessageBox.cpp) and tests of a backend include this.

#include "Main/Types/QTypes.h"

#include <string>

struct PlatMessageBoxBackend
{
    // Shows the box and waits until it is closed; false when it could not be shown.
    BIT (*show)(const std::string& text, const std::string& caption);
    // Shows a question with Yes and No and waits for the answer: 1 yes, 0 no (or the box closed),
    // -1 when it could not be shown.
    S32 (*ask)(const std::string& text, const std::string& caption);
};

struct PlatMessageBoxDriver
{
    const char* name;
    BIT (*available)();
    const PlatMessageBoxBackend* (*create)();
};

// Called by a backend whose box is on the screen once the box has its answer, before its window
// goes: the closed hook runs then (once for the box), so what a person does after seeing the box
// go is never taken for input into it.
void PlatMessageBoxAnswered();

BIT PlatX11MessageBoxAvailable();
const PlatMessageBoxBackend* PlatCreateX11MessageBox();

BIT PlatHeadlessMessageBoxAvailable();
const PlatMessageBoxBackend* PlatCreateHeadlessMessageBox();
