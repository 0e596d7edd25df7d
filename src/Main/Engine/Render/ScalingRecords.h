#pragma once
// The scaling records of the frame interpreter: they resample the game view's destination rows
// into the accumulation row. Columns of `accumulation` are scaled columns (already offset by
// the scaled image's first column); source columns index the destination rows. A column whose
// taps would leave the row buffers is left as it is.

#include "Main/Types/QTypes.h"

namespace ScalingRecords
{
struct Rows
{
    const U32* d0 = nullptr;
    const U32* d1 = nullptr;
    U32* accumulation = nullptr;
    U32 sourceLimit = 0; // source columns must stay below this
};

// Columns picked by the column table, each bit from D0 where the selector's bit is set.
void NearestRow(const Rows& rows, const U32* columns, U32 count, U32 rowEntry);

// Vertical soft-product interpolation of D0 and D1, then two taps horizontally.
void InterpolateRow2Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry);

// Vertical soft-product interpolation of D0 and D1, then six weighted taps.
void InterpolateRow6Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry);

// Adds v times the two-tap image of D0 to the accumulation row (kept where the mask is 0xFF).
void AccumulateRow2Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry);

// Adds v times the six-tap image of D0 to the accumulation row.
void AccumulateRow6Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry);
} // namespace ScalingRecords

// The same records on several columns at a time (SSE2 on x86-64, else the forms above); equal
// to them byte for byte. The interpreter runs these.
namespace ScalingRecords::Vector
{
void NearestRow(const Rows& rows, const U32* columns, U32 count, U32 rowEntry);
void InterpolateRow2Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry);
void InterpolateRow6Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry);
void AccumulateRow2Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry);
void AccumulateRow6Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry);
} // namespace ScalingRecords::Vector
