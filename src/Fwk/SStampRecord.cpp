/*
 * Reads and writes the 40-bit value and the 32-bit words of the record byte by byte, most
 * significant first, so the result doesn't depend on the machine's byte order.
 */
#include "Fwk/SStampRecord.h"

#include <stdexcept>

namespace
{
U32 WordOffset(U32 index)
{
    if (index >= SStampRecord::WordCount)
        throw std::out_of_range("SStampRecord word index");
    // Index 2 gives 20 + 8 = 28, so the last word ends exactly at byte 31.
    return SStampRecord::WordsAt + 4 * index;
}
} // namespace

U64 SStampRecord::GetValue40() const
{
    U64 value = 0;
    for (U32 i = 0; i < 5; ++i)
        value = value << 8 | bytes[Value40At + i];
    return value;
}

void SStampRecord::SetValue40(U64 value)
{
    // The bits above the low 40 are dropped.
    for (U32 i = 0; i < 5; ++i)
        bytes[Value40At + i] = U08(value >> (8 * (4 - i)));
}

U32 SStampRecord::GetWord(U32 index) const
{
    const U08* p = bytes + WordOffset(index);
    return U32(p[0]) << 24 | U32(p[1]) << 16 | U32(p[2]) << 8 | p[3];
}

void SStampRecord::SetWord(U32 index, U32 value)
{
    U08* p = bytes + WordOffset(index);
    p[0] = U08(value >> 24);
    p[1] = U08(value >> 16);
    p[2] = U08(value >> 8);
    p[3] = U08(value);
}
