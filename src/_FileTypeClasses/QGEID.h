#pragma once
// The handle of a loaded data object: data table in bits 24 to 31, slot in bits 0 to 23.

#include "Main/Types/QTypes.h"

using QGEID = U32;

constexpr QGEID NoQGEID = 0xFFFFFFFFu;
constexpr U32 DataTableCount = 4;
constexpr U32 QGEIDSlotMask = 0xFFFFFFu;

constexpr QGEID MakeQGEID(U32 table, U32 slot) { return table << 24 | (slot & QGEIDSlotMask); }
constexpr U32 QGEIDTable(QGEID id) { return id >> 24; }
constexpr U32 QGEIDSlot(QGEID id) { return id & QGEIDSlotMask; }
