#pragma once
// The pointer and the keyboard of the X server, driven through XTest from the test.

#include <string>

namespace FakeInput
{
bool Open();
void Close();
// Gives the keyboard focus to the window; it returns to the pointer when the window goes, so
// that no later program is left without one.
void Focus(unsigned long window);
// Each event is in the server's hands on return. Each answers whether it makes an input event
// at all: a move to where the pointer is, or a key the keyboard lacks, makes none.
bool Move(int x, int y);
bool Button(bool down);
// A key by its X key name ("a", "Return", "slash"), pressed or released.
bool Key(const std::string& name, bool down);
} // namespace FakeInput
