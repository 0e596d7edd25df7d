#pragma once
// The small fixed-width types every interface of the engine is written in.

#include <cstdint>

using BIT = bool;          // 1-byte boolean
using INT = std::int32_t;
using U08 = std::uint8_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using S32 = std::int32_t;
using S64 = std::int64_t;
using U64 = std::uint64_t;
using F32 = float;
using F64 = double;

static_assert(sizeof(BIT) == 1 && sizeof(INT) == 4 && sizeof(U08) == 1 && sizeof(U32) == 4 &&
              sizeof(S32) == 4 && sizeof(F64) == 8);
