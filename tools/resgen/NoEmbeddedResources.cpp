// The resource maker runs before the resources exist: it links the engine's code with a table
// that holds none.
#include "Platform/PlatResources.h"

const SEmbeddedResource EmbeddedResources[] = {{0xFFFFFFFF, nullptr, nullptr}};
const U32 EmbeddedResourceCount = 0;
