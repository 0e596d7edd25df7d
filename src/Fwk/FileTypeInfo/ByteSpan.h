#pragma once
// A read-only view of bytes from a file with bounds-checked little-endian reads: every offset
// and length is checked in 64 bits, so nothing read from the bytes can lead outside them.

#include "Main/Types/QTypes.h"

#include <cstddef>

struct SByteSpan
{
    const U08* data = nullptr;
    U64 size = 0;

    // True when n bytes from the offset lie inside the span.
    BIT Holds(U64 offset, U64 n) const { return offset <= size && n <= size - offset; }
    // n (at most 4) bytes at the offset as a little-endian number; 0 when they lie outside.
    U32 LE(U64 offset, U32 n) const
    {
        if (!Holds(offset, n))
            return 0;
        U32 value = 0;
        for (U32 i = n; i-- > 0;)
            value = value << 8 | data[offset + i];
        return value;
    }
    U16 U16At(U64 offset) const { return U16(LE(offset, 2)); }
    U32 U32At(U64 offset) const { return LE(offset, 4); }
    S32 S32At(U64 offset) const { return S32(LE(offset, 4)); }
    SByteSpan Sub(U64 offset, U64 n) const
    {
        return Holds(offset, n) ? SByteSpan{data + offset, n} : SByteSpan{};
    }
};
