#pragma once
// The video pages as the frame end kept them before it kept one: two pages of the graphics
// library's screen, the frame copied into the hidden one and the pages swapped at each show, the
// window sent what the shown page lacked of the one shown before. Kept as the reference of the
// pictures the window showed; the pages and the window are plain pixel arrays here.

#include "Main/Types/DirtyRows.h"
#include "Main/Types/QTypes.h"

#include <algorithm>
#include <cstddef>
#include <vector>

class OldTwoPages
{
public:
    using Pixels = std::vector<U32>;

    // Both pages and the window black, the first page shown, the second the current one.
    OldTwoPages(S32 w, S32 h) : w_(w), h_(h), window_(std::size_t(w) * std::size_t(h), 0)
    {
        for (INT k = 0; k < 2; ++k) {
            pages_[k].assign(window_.size(), 0);
            stale_[k].Resize(w, h);
        }
    }

    // The back buffer changed in this rectangle: both pages lack it.
    void Changed(S32 x1, S32 y1, S32 x2, S32 y2)
    {
        for (DirtyRows& stale : stale_)
            stale.Add(x1, y1, x2, y2);
    }
    void ChangedAll() { Changed(0, 0, w_, h_); }

    // A frame end: the back buffer into the current page, shown and swapped unless dropped.
    void Frame(const Pixels& back, BIT shown)
    {
        Copy(back);
        if (shown) {
            shown_ = current_;
            Show(current_);
            current_ ^= 1;
        }
    }
    // One pass of the inactive wait; `reblit` at its first pass: the current page takes the
    // shown one first. `later`: the one page's rule, where a frame was copied and not shown
    // since the last show: that frame is shown, and both pages hold it from then on.
    void RedrawInactive(BIT reblit, BIT later = false)
    {
        if (reblit && !later) {
            pages_[current_] = pages_[shown_];
            stale_[current_] = stale_[shown_];
        }
        shown_ = current_;
        Show(current_);
        if (later) {
            pages_[current_ ^ 1] = pages_[current_];
            stale_[current_ ^ 1] = stale_[current_];
        }
        current_ ^= 1;
    }
    // The splash, drawn into the back buffer already: the whole of it copied and shown.
    void Splash(const Pixels& back)
    {
        ChangedAll();
        Frame(back, true);
    }
    // The library's redraw after an exposure: from the page on screen.
    void Expose(S32 x1, S32 y1, S32 x2, S32 y2) { Send(displayed_, {x1, y1, x2, y2}); }

    const Pixels& Window() const { return window_; }

private:
    void Copy(const Pixels& back)
    {
        stale_[current_].ForEachRect([&](const DirtyRect& r) {
            for (S32 y = r.y1; y < r.y2; ++y)
                std::copy_n(back.begin() + Index(r.x1, y), r.x2 - r.x1, pages_[current_].begin() + Index(r.x1, y));
        });
        stale_[current_].Clear();
    }
    void Show(INT page)
    {
        const DirtyRows* send = &stale_[page];
        DirtyRows sent;
        if (displayed_ == page) {
            sent.Resize(w_, h_);
            sent.AddAll();
            send = &sent;
        } else if (!stale_[displayed_].Empty()) {
            sent.Resize(w_, h_);
            sent.Add(stale_[page]);
            sent.Add(stale_[displayed_]);
            send = &sent;
        }
        send->ForEachRect([&](const DirtyRect& r) { Send(page, r); });
        displayed_ = page;
    }
    void Send(INT page, const DirtyRect& r)
    {
        const S32 x1 = std::max(r.x1, 0), x2 = std::min(r.x2, w_);
        for (S32 y = std::max(r.y1, 0); y < std::min(r.y2, h_) && x1 < x2; ++y)
            std::copy_n(pages_[page].begin() + Index(x1, y), x2 - x1, window_.begin() + Index(x1, y));
    }
    std::size_t Index(S32 x, S32 y) const { return std::size_t(y) * std::size_t(w_) + std::size_t(x); }

    S32 w_, h_;
    Pixels pages_[2];
    DirtyRows stale_[2];
    INT current_ = 1, shown_ = 0, displayed_ = 0;
    Pixels window_;
};
