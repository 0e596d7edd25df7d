#pragma once
// Raw-data resources of the program file: bytes embedded at build time, found by numeric id.
// The bytes are read-only and live as long as the process.

#include "Main/Types/QTypes.h"

struct SEmbeddedResource
{
    U32 id;
    const U08* begin;
    const U08* end;
};

// The table the build generates.
extern const SEmbeddedResource EmbeddedResources[];
extern const U32 EmbeddedResourceCount;

// The resource with that id; false when the program holds no raw-data resource of that id.
BIT PlatFindRawResource(U32 id, const U08*& data, U32& size);
