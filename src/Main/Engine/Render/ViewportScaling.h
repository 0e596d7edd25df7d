#pragma once
// Where the scaled game picture lies on the screen and the tables through which game rows and
// columns reach it: the placement by scale mode and one table builder per variant family.
// Pure functions of their arguments; the render mode owns the tables.

#include "Main/Types/QTypes.h"

#include <vector>

namespace ViewportScaling
{
// The three tables and the layer count the builders share.
struct Tables
{
    std::vector<U32> columnTable;
    std::vector<U32> rowTable;
    std::vector<U32> gameRowMap; // game height + 1 entries: (layer << 16) | picture row
    S32 layers = 1;
};

// The picture chosen for a view: the variant, the table size (tw x th), the picture's first
// column and width on the screen and its top row.
struct Placement
{
    S32 variant = 0;
    S32 tableWidth = 0;
    S32 tableHeight = 0;
    S32 pictureX = 0;
    S32 pictureWidth = 0;
    S32 top = 0;
};

// Modes 1 and 2 select their fitting rules; any other mode picks the largest integer multiple.
// An empty game or view gives an empty table size.
Placement Place(S32 gw, S32 gh, S32 viewX, S32 viewY, S32 viewW, S32 viewH, S32 scaleMode);

// Each builder returns false and changes nothing when the tables already have its sizes, the
// geometry is unchanged and (nearest and coverage rows) the layer count is 1.
BIT BuildNearest(S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed);       // variant 0
BIT BuildCoverage(S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed);      // variants 1, 2
BIT BuildBox(S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed);           // variant 3
BIT BuildBoxColumns(S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed);    // variant 4
BIT BuildBoxRows(S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed);       // variant 5

// Builds the tables of `variant`; returns whether anything was rebuilt.
BIT Build(S32 variant, S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed);
} // namespace ViewportScaling
