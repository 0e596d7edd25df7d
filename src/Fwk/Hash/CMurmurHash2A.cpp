/*
 * Bytes are mixed in blocks of four, with up to three carried over between Add calls until End
 * closes the hash. End alters the state, so Begin must come before another hash.
 */
#include "Fwk/Hash/CMurmurHash2A.h"

#include "Fwk/Hash/MurmurHash2A.h"

void CMurmurHash2A::Begin(U32 seed)
{
    hash_ = seed;
    tail_ = count_ = size_ = 0;
}

void CMurmurHash2A::TakeTailByte_(U08 byte)
{
    tail_ |= U32(byte) << (8 * count_);
    if (++count_ == 4) {
        MurmurHash::Mix(hash_, tail_);
        tail_ = count_ = 0;
    }
}

void CMurmurHash2A::Add(const void* data, S32 length)
{
    if (length <= 0)
        return;
    const U08* p = static_cast<const U08*>(data);
    U32 left = static_cast<U32>(length);
    size_ += left;
    // Bytes go singly until the tail empties, which keeps blocks aligned to the whole stream:
    // after an Add of 3 bytes, an Add of 6 gives 1 to the tail, mixes a block of 4 and keeps 1.
    while (left > 0 && (left < 4 || count_ != 0)) {
        TakeTailByte_(*p++);
        --left;
    }
    for (; left >= 4; left -= 4, p += 4)
        MurmurHash::Mix(hash_, MurmurHash::ReadBlock(p));
    while (left > 0) {
        TakeTailByte_(*p++);
        --left;
    }
}

U32 CMurmurHash2A::End()
{
    MurmurHash::Mix(hash_, tail_);
    MurmurHash::Mix(hash_, size_);
    return MurmurHash::Finish(hash_);
}
