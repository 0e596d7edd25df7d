#pragma once
// Runs a checked call inside a handling scope and gives the message it failed with, or "".

#include "Fwk/CanThrow.h"

#include <string>

template <class F>
std::string FailureOf(F&& call)
{
    try {
        CanThrowScope scope;
        call();
        return "";
    } catch (exception& e) {
        return e.message;
    }
}
