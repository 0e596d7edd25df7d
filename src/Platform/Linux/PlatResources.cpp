/*
 * Finds an embedded resource by id with a linear scan; a miss leaves `data` and `size` untouched.
 */
#include "Platform/PlatResources.h"

BIT PlatFindRawResource(U32 id, const U08*& data, U32& size)
{
    for (U32 i = 0; i < EmbeddedResourceCount; ++i)
        if (EmbeddedResources[i].id == id) {
            data = EmbeddedResources[i].begin;
            size = U32(EmbeddedResources[i].end - EmbeddedResources[i].begin);
            return true;
        }
    return false;
}
