// Where the game picture shows and how GUI windows hide one another: the visible spans of each
// row and the occluder blocks of the windows.
#include "Main/Engine/Render/CPhazon.h"

#include <algorithm>

void CPhazon::ExcludeRect(S32 x1, S32 y1, S32 x2, S32 y2)
{
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, screenWidth_);
    y2 = std::min({y2, screenHeight_, rows_});
    if (x1 >= x2 || y1 >= y2)
        return;
    spansCut_ = true;
    for (S32 r = y1; r < y2; ++r) {
        auto& spans = visibleSpans_[r];
        for (size_t k = spans.size(); k-- > 0;) {
            const S32 s = spans[k][0], e = spans[k][1];
            if (s >= x2 || e <= x1)
                continue;
            if (s >= x1 && e <= x2)
                spans.erase(spans.begin() + k);
            else if (s >= x1)
                spans[k][0] = x2;
            else if (e <= x2)
                spans[k][1] = x1;
            else {
                spans[k][1] = x1;
                spans.insert(spans.begin() + k + 1, {x2, e});
            }
        }
        // Only the rightmost spans reach the copy; the rest are let go to keep rows bounded.
        if (spans.size() > MaxVisibleSpansPerRow)
            spans.erase(spans.begin(), spans.end() - MaxVisibleSpansPerRow);
    }
}

void CPhazon::SelectLayer(U32 value)
{
    if (value & 0x8000) {
        const S32 n = S32(value & 0x7FFF);
        windowCursor_ = n - 2;
        if (n == 0)
            return;
        const S32 block = std::min(n, WindowBlocks) - 1;
        // The window on top has nothing in front of it; a block cleared before is left alone.
        if (!blockCleared_[block])
            for (S32 r = 0; r < rows_; ++r)
                *OccluderBlock_(r, block) = OccluderRecord{};
        blockCleared_[block] = true;
        return;
    }
    // A window beyond the blocks has nothing registered in front of it.
    const S32 window = S32(value);
    clipWindow_ = window >= 0 && window < WindowBlocks ? window : -1;
}

void CPhazon::MarkWindowRect(S32 x1, S32 y1, S32 x2, S32 y2)
{
    const S32 t = windowCursor_--;
    if (t < 0 || t + 1 >= WindowBlocks)
        return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, screenWidth_);
    y2 = std::min(y2, screenHeight_);
    blockCleared_[t] = false;
    for (S32 r = 0; r < rows_; ++r) {
        OccluderRecord* block = OccluderBlock_(r, t);
        const OccluderRecord* above = OccluderBlock_(r, t + 1);
        S32 used = 0;
        const auto put = [&](S32 a, S32 b) {
            // A 32nd interval joins the one before it: the block over-covers rather than overflows.
            if (used == BlockRecords - 1) {
                block[used - 1].x2 = b;
                return;
            }
            block[used++] = OccluderRecord{a, b, 0, 0};
        };
        const BIT inside = r >= y1 && r < y2 && x1 < x2;
        S32 nx1 = x1, nx2 = x2;
        BIT placed = !inside;
        for (S32 k = 0; k < BlockRecords - 1 && above[k].x1 < above[k].x2; ++k) {
            const S32 a = above[k].x1, b = above[k].x2;
            if (inside && a <= nx2 && b >= nx1) {
                nx1 = std::min(nx1, a);
                nx2 = std::max(nx2, b);
            }
        }
        for (S32 k = 0; k < BlockRecords - 1 && above[k].x1 < above[k].x2; ++k) {
            const S32 a = above[k].x1, b = above[k].x2;
            if (inside && a <= nx2 && b >= nx1)
                continue; // absorbed
            if (!placed && a > nx1) {
                put(nx1, nx2);
                placed = true;
            }
            put(a, b);
        }
        if (!placed)
            put(nx1, nx2);
        block[used] = OccluderRecord{};
    }
}
