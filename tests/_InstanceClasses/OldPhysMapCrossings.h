/*
 * Gathers the collision segments a straight movement crosses by visiting the map's grid cells
 * along it. CollectCrossings clips the movement to the map plus one cell on each side, has
 * WalkAxis turn both axes into rising ones, and lets an error term choose the next cell.
 * CollectCellCrossings then tests that cell's segments against the whole unclipped movement. Hits
 * are appended in cell order, neither sorted nor freed of duplicates, and entries already in the
 * output stay.
 */
#pragma once
// The physics map's crossings along a movement as they were before a start at a cell's edge also
// searched the cells behind it: the cells of the movement's own line only. Kept as the reference
// the map must still match for starts away from the cells' edges.

#include "Main/Types/Saturate.h"
#include "_InstanceClasses/CLevelPhysMap.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace oldphysmap
{
// Narrows the line to the part between the largest entry and the smallest exit fraction over the
// four sides. On false the arguments are left untouched.
inline BIT ClipLine(F64& x0, F64& y0, F64& x1, F64& y1, F64 left, F64 top, F64 right, F64 bottom)
{
    const F64 dx = x1 - x0, dy = y1 - y0;
    F64 t0 = 0.0, t1 = 1.0;
    const F64 p[4] = {-dx, dx, -dy, dy};
    const F64 q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side, so there is no fraction to divide for: the line is wholly outside
        // it or not limited by it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const F64 t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // Both ends are derived from the original start, so x0 and y0 may only be overwritten last.
    const F64 sx = x0 + t0 * dx, sy = y0 + t0 * dy;
    x1 = x0 + t1 * dx, y1 = y0 + t1 * dy;
    x0 = sx, y0 = sy;
    return true;
}

struct AxisWalk
{
    S32 step;
    F64 start, end;
};

// A falling axis is mirrored within its start cell so the walk can count upwards. With size 32, 70
// to 10 becomes 90 to 150: still cell 2, then two steps of -1. A start exactly on an edge, such as
// 64, becomes 32 and so begins in cell 1.
inline AxisWalk WalkAxis(F64 from, F64 to, F64 size)
{
    if (to < from) {
        const F64 f = std::floor(from / size);
        const F64 r = from - f * size;
        const F64 start = r <= 0.0 ? from - size : (size - r) + f * size;
        return {-1, start, (from - to) + start};
    }
    return {1, from, to};
}

inline void CollectCellCrossings(const BLevelPhysMap& map, S32 cx, S32 cy, F64 fromX, F64 fromY, F64 toX, F64 toY,
                                 std::vector<SegmentCrossing>& out)
{
    const F64 cw = map.GetCellWidth(), ch = map.GetCellHeight();
    const S64 column = S64(cx) - TruncateS64(map.GetX() / cw), row = S64(cy) - TruncateS64(map.GetY() / ch);
    const PhysCellRef* slot = map.GetCell(SaturateS32(column), SaturateS32(row));
    if (slot == nullptr || !*slot || (*slot)->Segments.empty())
        return;
    constexpr F64 PullBack = 1.52587890625e-05;
    CSegment probe;
    probe.x1 = toX > fromX ? fromX - PullBack : fromX + PullBack;
    probe.y1 = toY > fromY ? fromY - PullBack : fromY + PullBack;
    probe.x2 = toX, probe.y2 = toY;
    for (const Sx<CollisionSegment>& segment : (*slot)->Segments) {
        if (!segment)
            continue;
        const CSegment& s = segment->Geometry;
        if (!s.IsClockwise(probe))
            continue;
        SSegmentHit hit;
        if (!s.Intersect(hit, probe, true))
            continue;
        out.emplace_back(hit, segment);
    }
}

inline void CollectCrossings(const BLevelPhysMap& map, F64 fromX, F64 fromY, F64 toX, F64 toY,
                             std::vector<SegmentCrossing>& out)
{
    const F64 cw = map.GetCellWidth(), ch = map.GetCellHeight();
    if (cw <= 0.0 || ch <= 0.0)
        return;
    // Non-finite values must stop here, as the casts to integers below are undefined for them.
    if (!std::isfinite(fromX) || !std::isfinite(fromY) || !std::isfinite(toX) || !std::isfinite(toY))
        return;
    F64 wx0 = fromX, wy0 = fromY, wx1 = toX, wy1 = toY;
    const F64 originX = std::trunc(map.GetX() / cw), originY = std::trunc(map.GetY() / ch);
    const F64 left = (originX - 1) * cw, right = (originX + map.GetWidth() + 1) * cw;
    const F64 top = (originY - 1) * ch, bottom = (originY + map.GetHeight() + 1) * ch;
    const auto inside = [&](F64 x, F64 y) { return x >= left && x <= right && y >= top && y <= bottom; };
    if (!(inside(wx0, wy0) && inside(wx1, wy1)) && !ClipLine(wx0, wy0, wx1, wy1, left, top, right, bottom))
        return;

    const AxisWalk wx = WalkAxis(wx0, wx1, cw), wy = WalkAxis(wy0, wy1, ch);
    const F64 cellX = std::floor(wx.start / cw), cellY = std::floor(wy.start / ch);
    S64 n = S64(std::floor(wx.end / cw) - cellX) + S64(std::floor(wy.end / ch) - cellY) + 1;
    const F64 dx0 = wx.start - cellX * cw, dy0 = wy.start - cellY * ch;
    // Adding and subtracting the offset rounds the length, so it is not a no-op; dropping it could
    // change the exact test of err against zero.
    const F64 lengthX = ((wx.end - wx.start) + dx0) - dx0;
    const F64 lengthY = ((wy.end - wy.start) + dy0) - dy0;
    // Positive when the next column edge comes before the next row edge. With 32 by 32 cells,
    // (10,10) to (42,20) gives 22*32 - 22*10 = 484, so x steps first.
    F64 err = ((ch * lengthX - cw * lengthY) - dy0 * lengthX) + dx0 * lengthY;
    S32 cx = S32(cellX), cy = S32(cellY);
    for (; n > 0; --n) {
        CollectCellCrossings(map, cx, cy, fromX, fromY, toX, toY, out);
        // The line meets a corner: the side neighbour is searched too, and the following pass,
        // with err now positive, steps x to the diagonal cell.
        if (err == 0.0) {
            CollectCellCrossings(map, cx + wx.step, cy, fromX, fromY, toX, toY, out);
            cy += wy.step;
            err += ch * lengthX;
        } else if (err > 0.0) {
            cx += wx.step;
            err -= cw * lengthY;
        } else {
            cy += wy.step;
            err += ch * lengthX;
        }
    }
}
} // namespace oldphysmap
