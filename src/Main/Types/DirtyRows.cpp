/*
 * Keeps one column range per row, widened by each Add, plus the span of rows that may hold
 * changes. A clean row has NoColumn and 0 as its range, so plain min and max work from the first
 * Add on. Resize must come first, since Add clips to its size.
 */
#include "Main/Types/DirtyRows.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr S32 NoColumn = std::numeric_limits<S32>::max();
}

void DirtyRows::Resize(S32 width, S32 rows)
{
    width_ = std::max(width, 0);
    x1_.assign(U64(std::max(rows, 0)), NoColumn);
    x2_.assign(U64(std::max(rows, 0)), 0);
    first_ = end_ = 0;
}

void DirtyRows::Add(S32 x1, S32 y1, S32 x2, S32 y2)
{
    x1 = std::max(x1, 0);
    x2 = std::min(x2, width_);
    y1 = std::max(y1, 0);
    y2 = std::min(y2, Rows());
    if (x1 >= x2 || y1 >= y2)
        return;
    for (S32 y = y1; y < y2; ++y) {
        x1_[y] = std::min(x1_[y], x1);
        x2_[y] = std::max(x2_[y], x2);
    }
    if (Empty()) {
        first_ = y1;
        end_ = y2;
    } else {
        // The span can enclose clean rows: adding rows 2..4 and 8..9 gives [2, 9), so readers test
        // each row.
        first_ = std::min(first_, y1);
        end_ = std::max(end_, y2);
    }
}

void DirtyRows::Add(const DirtyRows& other)
{
    const S32 end = std::min(other.end_, Rows());
    for (S32 y = other.first_; y < end; ++y)
        if (other.x1_[y] < other.x2_[y])
            Add(other.x1_[y], y, other.x2_[y], y + 1);
}

void DirtyRows::Clear()
{
    // Rows outside the span are already clean.
    for (S32 y = first_; y < end_; ++y) {
        x1_[y] = NoColumn;
        x2_[y] = 0;
    }
    first_ = end_ = 0;
}

S32 DirtyRows::DirtyRowCount() const
{
    S32 n = 0;
    for (S32 y = first_; y < end_; ++y)
        n += x1_[y] < x2_[y];
    return n;
}

U64 DirtyRows::DirtyPixelCount() const
{
    U64 n = 0;
    for (S32 y = first_; y < end_; ++y)
        if (x1_[y] < x2_[y])
            n += U64(x2_[y] - x1_[y]);
    return n;
}
