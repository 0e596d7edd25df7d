#pragma once
// The rows of a picture that changed, each with the one column range [x1, x2) that covers its
// changes. Cheap to add to, to merge and to walk as rectangles of equal neighbouring rows; used
// where a frame's changes travel from the back buffer to the pages and the window. Main thread.

#include "Main/Types/QTypes.h"

#include <vector>

struct DirtyRect
{
    S32 x1 = 0;
    S32 y1 = 0;
    S32 x2 = 0;
    S32 y2 = 0;
    BIT operator==(const DirtyRect&) const = default;
};

class DirtyRows
{
public:
    // Sizes for a picture of `width` x `rows`; nothing is dirty.
    void Resize(S32 width, S32 rows);
    S32 Width() const { return width_; }
    S32 Rows() const { return S32(x1_.size()); }

    // The rectangle, clipped to the picture.
    void Add(S32 x1, S32 y1, S32 x2, S32 y2);
    void AddRows(S32 y1, S32 y2) { Add(0, y1, width_, y2); }
    void AddAll() { Add(0, 0, width_, Rows()); }
    void Add(const DirtyRows& other);
    void Clear();

    BIT Empty() const { return first_ >= end_; }
    BIT RowDirty(S32 y) const { return y >= 0 && y < Rows() && x1_[y] < x2_[y]; }
    S32 DirtyRowCount() const;
    U64 DirtyPixelCount() const;

    // Calls `f(rect)` for each run of dirty rows with the same column range, top to bottom.
    template <class F>
    void ForEachRect(F&& f) const
    {
        S32 y = first_;
        while (y < end_) {
            if (x1_[y] >= x2_[y]) {
                ++y;
                continue;
            }
            S32 y2 = y + 1;
            while (y2 < end_ && x1_[y2] == x1_[y] && x2_[y2] == x2_[y])
                ++y2;
            f(DirtyRect{x1_[y], y, x2_[y], y2});
            y = y2;
        }
    }

private:
    S32 width_ = 0;
    std::vector<S32> x1_;
    std::vector<S32> x2_;
    S32 first_ = 0; // dirty rows lie in [first_, end_)
    S32 end_ = 0;
};
