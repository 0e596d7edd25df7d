#pragma once
// The 32-byte time-stamp record of the container header and of bundle entries, worked on in
// place. All fields are big-endian; bytes that no setter touches keep what was read.

#include "Fwk/CTimeStamp.h"
#include "Main/Types/QTypes.h"

struct SStampRecord
{
    // Offsets of the fields.
    constexpr static U32 SavedAt = 0, Stamp1At = 5, Stamp2At = 10, Value40At = 15, WordsAt = 20;
    constexpr static U32 WordCount = 3;

    U08 bytes[32] = {};

    // The time the header was last written.
    CTimeStamp GetSaved() const { return CTimeStamp::ReadStored(bytes + SavedAt); }
    void SetSaved(const CTimeStamp& stamp) { stamp.WriteStored(bytes + SavedAt); }
    CTimeStamp GetStamp1() const { return CTimeStamp::ReadStored(bytes + Stamp1At); }
    void SetStamp1(const CTimeStamp& stamp) { stamp.WriteStored(bytes + Stamp1At); }
    CTimeStamp GetStamp2() const { return CTimeStamp::ReadStored(bytes + Stamp2At); }
    void SetStamp2(const CTimeStamp& stamp) { stamp.WriteStored(bytes + Stamp2At); }

    // The low 40 bits of a value.
    U64 GetValue40() const;
    void SetValue40(U64 value);

    // Words 0 to 2; another index is a programming error (std::out_of_range).
    U32 GetWord(U32 index) const;
    void SetWord(U32 index, U32 value);

    BIT operator==(const SStampRecord&) const = default;
};
static_assert(sizeof(SStampRecord) == 32);
