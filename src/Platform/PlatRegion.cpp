/*
 * Set operations on regions held as horizontal bands of spans. Unite, Xor and Subtract each pass a
 * rule on two membership flags to Combine, which rebuilds the band list in canonical form, while
 * Rects and Contains only read that list.
 */
#include "Platform/PlatRegion.h"

#include <algorithm>

PlatRegion PlatRegion::Rect(INT left, INT top, INT right, INT bottom)
{
    PlatRegion region;
    // A rectangle without area gets no band, because Empty tests for a region without bands.
    if (right > left && bottom > top)
        region.bands_.push_back({top, bottom, {{left, right}}});
    return region;
}

// Cuts the plane at the edges of both operands, so that membership is constant within a cell, and
// asks `op` once per cell. Uniting (0,0,10,10) with (5,5,15,15) cuts y at 0, 5, 10 and 15 and
// gives three bands with the spans 0-10, 0-15 and 5-15.
template <class Op>
void PlatRegion::Combine(const PlatRegion& other, Op op)
{
    std::vector<INT> ys;
    for (const PlatRegion* r : {static_cast<const PlatRegion*>(this), &other})
        for (const Band& band : r->bands_) {
            ys.push_back(band.y1);
            ys.push_back(band.y2);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    std::vector<Band> out;
    std::size_t a = 0, b = 0;
    std::vector<INT> xs;
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
        const INT y1 = ys[k], y2 = ys[k + 1];
        // Bands and strips both run downwards, so the indices never go back; a band stays current
        // for each strip it covers.
        while (a < bands_.size() && bands_[a].y2 <= y1)
            ++a;
        while (b < other.bands_.size() && other.bands_[b].y2 <= y1)
            ++b;
        static const std::vector<Span> none;
        // The current band may start below this strip, which then has no spans from that operand.
        const std::vector<Span>& sa = a < bands_.size() && bands_[a].y1 <= y1 ? bands_[a].spans : none;
        const std::vector<Span>& sb = b < other.bands_.size() && other.bands_[b].y1 <= y1 ? other.bands_[b].spans : none;

        xs.clear();
        for (const std::vector<Span>* spans : {&sa, &sb})
            for (const Span& s : *spans) {
                xs.push_back(s.x1);
                xs.push_back(s.x2);
            }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::vector<Span> spans;
        std::size_t i = 0, j = 0;
        for (std::size_t m = 0; m + 1 < xs.size(); ++m) {
            const INT x1 = xs[m], x2 = xs[m + 1];
            while (i < sa.size() && sa[i].x2 <= x1)
                ++i;
            while (j < sb.size() && sb[j].x2 <= x1)
                ++j;
            const BIT inA = i < sa.size() && sa[i].x1 <= x1;
            const BIT inB = j < sb.size() && sb[j].x1 <= x1;
            if (!op(inA, inB))
                continue;
            // Cells that touch become one span: 0-10 and 10-20 are stored as 0-20.
            if (!spans.empty() && spans.back().x2 == x1)
                spans.back().x2 = x2;
            else
                spans.push_back({x1, x2});
        }
        if (spans.empty())
            continue;
        // Strips are joined only when they touch, so a skipped empty strip keeps its gap.
        if (!out.empty() && out.back().y2 == y1 && out.back().spans == spans)
            out.back().y2 = y2;
        else
            out.push_back({y1, y2, std::move(spans)});
    }
    // Replaced last, since the loop reads the old bands, also through `other` when a region is
    // combined with itself.
    bands_ = std::move(out);
}

PlatRegion& PlatRegion::Unite(const PlatRegion& other)
{
    Combine(other, [](BIT a, BIT b) { return a || b; });
    return *this;
}

PlatRegion& PlatRegion::Xor(const PlatRegion& other)
{
    Combine(other, [](BIT a, BIT b) { return a != b; });
    return *this;
}

PlatRegion& PlatRegion::Subtract(const PlatRegion& other)
{
    Combine(other, [](BIT a, BIT b) { return a && !b; });
    return *this;
}

std::vector<PlatRect> PlatRegion::Rects() const
{
    std::vector<PlatRect> rects;
    for (const Band& band : bands_)
        for (const Span& s : band.spans)
            rects.push_back({s.x1, band.y1, s.x2, band.y2});
    return rects;
}

BIT PlatRegion::Contains(INT x, INT y) const
{
    for (const Band& band : bands_)
        if (y >= band.y1 && y < band.y2)
            for (const Span& s : band.spans)
                if (x >= s.x1 && x < s.x2)
                    return true;
    return false;
}
