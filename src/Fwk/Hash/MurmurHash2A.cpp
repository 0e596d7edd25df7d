/*
 * Hashes a whole buffer in one pass, and Hash8, Hash16 and Hash24 fold that 32-bit result.
 */
#include "Fwk/Hash/MurmurHash2A.h"

U32 MurmurHash2A(const void* data, S32 length, U32 seed)
{
    const U08* p = static_cast<const U08*>(data);
    const U32 size = length > 0 ? static_cast<U32>(length) : 0;
    U32 h = seed;
    U32 left = size;
    for (; left >= 4; left -= 4, p += 4)
        MurmurHash::Mix(h, MurmurHash::ReadBlock(p));
    U32 tail = 0;
    for (U32 i = 0; i < left; ++i)
        tail |= U32(p[i]) << (8 * i);
    // The tail is mixed even when no bytes are left, as in CMurmurHash2A::End; the two must stay
    // in step to give equal hashes.
    MurmurHash::Mix(h, tail);
    // The size tells apart inputs whose tails pack alike, such as one zero byte and no bytes.
    MurmurHash::Mix(h, size);
    return MurmurHash::Finish(h);
}

U32 Hash8(const void* data, S32 length, U32 seed) { return FoldHash8(MurmurHash2A(data, length, seed)); }
U32 Hash16(const void* data, S32 length, U32 seed) { return FoldHash16(MurmurHash2A(data, length, seed)); }
U32 Hash24(const void* data, S32 length, U32 seed) { return FoldHash24(MurmurHash2A(data, length, seed)); }
