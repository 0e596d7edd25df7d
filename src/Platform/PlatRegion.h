#pragma once
// Regions of the screen as lists of rectangles, in the canonical form the X server keeps them:
// horizontal bands from top to bottom, each a run of disjoint spans from left to right, bands
// that touch and hold the same spans joined into one. The main window's shape is built here
// from the GUI's windows and handed to the window as such a list.

#include "Platform/PlatWindow.h"

#include <vector>

class PlatRegion
{
public:
    PlatRegion() = default;
    // The rectangle (right and bottom exclusive); empty when it has no area.
    static PlatRegion Rect(INT left, INT top, INT right, INT bottom);

    PlatRegion& Unite(const PlatRegion& other);
    PlatRegion& Xor(const PlatRegion& other);
    PlatRegion& Subtract(const PlatRegion& other);

    BIT Empty() const { return bands_.empty(); }
    // The rectangles band by band, spans left to right.
    std::vector<PlatRect> Rects() const;
    BIT Contains(INT x, INT y) const;

private:
    struct Span
    {
        INT x1, x2;
        BIT operator==(const Span&) const = default;
    };
    struct Band
    {
        INT y1, y2;
        std::vector<Span> spans;
    };
    template <class Op>
    void Combine(const PlatRegion& other, Op op);

    std::vector<Band> bands_;
};
