#pragma once
// Incremental MurmurHash2A: bytes added in any pieces hash as MurmurHash2A of their
// concatenation with the same seed. A plain value; each user keeps its own.

#include "Main/Types/QTypes.h"

class CMurmurHash2A
{
public:
    void Begin(U32 seed);
    // A negative length adds nothing.
    void Add(const void* data, S32 length);
    U32 End();

private:
    void TakeTailByte_(U08 byte);

    U32 hash_ = 0;
    U32 tail_ = 0;   // bytes not yet mixed, packed little-endian
    U32 count_ = 0;  // bytes in the tail, 0..3
    U32 size_ = 0;   // total bytes added
};
