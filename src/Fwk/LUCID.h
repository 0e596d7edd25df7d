#pragma once
// The 24-byte identity of every game file: creation time (5 bytes), creation counter, user id
// (2 bytes) and machine identity (16 bytes), compared and copied as a whole.

#include "Main/Types/QTypes.h"

struct LUCID
{
    U08 bytes[24];

    friend BIT operator==(const LUCID&, const LUCID&) = default;
};
static_assert(sizeof(LUCID) == 24);
