#pragma once
// The library image of an object-engine plug-in, kept byte for byte until the object-engine
// binding loads it from memory.

#include "_DataClasses/DByteImage.h"

class DObjectEngineImage final : public DByteImage
{
};
