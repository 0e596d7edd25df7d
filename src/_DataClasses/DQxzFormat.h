#pragma once
// Opaque bytes of a game file, kept as they are.

#include "_DataClasses/DByteImage.h"

class DQxzFormat final : public DByteImage
{
};
