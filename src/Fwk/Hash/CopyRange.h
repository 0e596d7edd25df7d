#pragma once
// Range-tested copies of bytes between contiguous lists. Indices count elements, counts count
// bytes; every bound is checked in 64 bits before anything is copied. A bad range writes its
// check letter to the log ("out of range copy!! A" to "D") and throws exception.

#include "Fwk/CanThrow.h"
#include "Main/Types/QTypes.h"

#include <string>
#include <type_traits>
#include <vector>

// The checked copy behind CopyRange and CopyRangeBytes, for elements of `elementSize` bytes.
can_throw_t CopyElementBytes(void* destination, U64 destinationCount, U32 destinationIndex, const void* source,
                             U64 sourceCount, U32 sourceIndex, U32 byteCount, U32 elementSize);

// Between lists of 32-bit elements.
template <class T>
    requires(sizeof(T) == 4 && std::is_trivially_copyable_v<T>)
can_throw_t CopyRange(std::vector<T>& destination, U32 destinationIndex, const std::vector<T>& source,
                      U32 sourceIndex, U32 byteCount)
{
    return CopyElementBytes(destination.data(), destination.size(), destinationIndex, source.data(), source.size(),
                            sourceIndex, byteCount, 4);
}

// Between byte lists.
can_throw_t CopyRangeBytes(std::vector<U08>& destination, U32 destinationIndex, const std::vector<U08>& source,
                           U32 sourceIndex, U32 byteCount);

// The first byteCount bytes of the text to the start of a list of 8-byte elements; a count
// beyond either throws exception "out of range copy 2!!" (nothing is logged).
can_throw_t CopyTextIntoList(std::vector<U64>& destination, const std::string& text, U32 byteCount);
