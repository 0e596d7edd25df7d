#pragma once
// The pointer and the keyboard of the X server, driven through XTest from the test.

#include <string>

namespace FakeInput
{
bool Open();
void Close();
void Move(int x, int y);
void Button(bool down);
// A key by its X key name ("a", "Return", "slash"), pressed or released.
void Key(const std::string& name, bool down);
} // namespace FakeInput
