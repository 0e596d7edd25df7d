#pragma once
// What a dirt pile holds after one flush, as {x1, y1, x2, y2} boxes; the pile is emptied for the
// next check.

#include "Main/Types/DirtPile.h"

#include <array>
#include <vector>

inline std::vector<std::array<S32, 4>> PileRects(DirtPile& pile)
{
    pile.Flush();
    std::vector<std::array<S32, 4>> boxes;
    for (const DirtRect* r = pile.First(); r; r = r->next)
        boxes.push_back({r->x1, r->y1, r->x2, r->y2});
    pile = DirtPile();
    return boxes;
}
