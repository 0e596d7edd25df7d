/*
 * Measures the bytes between a local's address and the low end of the calling thread's stack, the
 * room left as the stack grows downwards.
 */
#include "Platform/PlatStack.h"

#include <pthread.h>

#include <cstdint>

U64 PlatStackBytesBelow(const void* local)
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    void* lowest = nullptr;
    size_t size = 0;
    const BIT known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
    pthread_attr_destroy(&attributes);
    const auto here = reinterpret_cast<std::uintptr_t>(local);
    const auto base = reinterpret_cast<std::uintptr_t>(lowest);
    // An address outside this stack gives 0 instead of a wrapped-around difference.
    if (!known || here < base || here - base > size)
        return 0;
    return here - base;
}
