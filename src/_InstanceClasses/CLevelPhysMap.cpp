#include "_InstanceClasses/CLevelPhysMap.h"

#include "Main/Engine/BitmapEffects.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Types/Saturate.h"
#include "_InstanceClasses/LayerCellGrid.h"
#include "_InstanceClasses/LayerDrawing.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr U32 PreviewBackground = 0xFF101010;
constexpr U32 MapColour = 0xFF00FF90;
constexpr U32 OwnOverlayColour = 0x9F007F46, SecondOverlayColour = 0x9F0094FF;
constexpr S32 PhysicsShapesBit = 4;
constexpr S32 SecondWidth = 256, SecondHeight = 16;
// The preview's work bitmap is at most this wide and high; a larger window is drawn scaled down.
constexpr S64 MaxPreviewSide = 4096;

// The number of slots of a w x h grid: none unless both are positive.
S64 SlotCount(INT w, INT h) { return w > 0 && h > 0 ? S64(w) * h : 0; }

} // namespace

BLevelPhysMap::BLevelPhysMap()
{
    Init();
    SetName("Physics Map");
    drawColour_ = MapColour;
    OverlayColour_ = OwnOverlayColour;
}

BLevelPhysMap::BLevelPhysMap(QGEID physicsId) : BLevelPhysMap()
{
    Set_ = std::make_shared<BLevelPhysSet>(physicsId);
    OverlayColour_ = SecondOverlayColour;
    // Without shape 0 there is nothing to fill the grid with: the grid stays empty.
    if (Set_->Entries.empty())
        return;
    const std::shared_ptr<PhysSetEntry>& blank = Set_->Entries[0];
    Width_ = SecondWidth;
    Height_ = SecondHeight;
    Cells_.resize(size_t(SecondWidth) * SecondHeight);
    for (PhysCellRef& cell : Cells_)
        cell = std::make_shared<PhysCell>(blank, 0, 0);
    DefaultCell_ = std::make_shared<PhysCell>(blank, 0, 1);
}

void BLevelPhysMap::CopyStateFrom(const BLevelPhysMap& other)
{
    BLevelGridMap::CopyStateFrom(other);
    Blocks_ = other.Blocks_;
}

void BLevelPhysMap::UpdatePass1(F64 cameraX, F64 cameraY)
{
    X_ = cameraX * ScrollFactorX_ + ScrollOffsetX_;
    Y_ = cameraY * ScrollFactorY_ + ScrollOffsetY_;
}

PhysCellRef* BLevelPhysMap::GetCellByIndex(S64 i)
{
    if (i < 0 || i >= SlotCount(Width_, Height_))
        return &DefaultCell_;
    return &SlotAt_(size_t(i));
}

PhysCellRef* BLevelPhysMap::GetCellAtPoint(INT px, INT py)
{
    const S64 cw = GetCellWidth(), ch = GetCellHeight();
    if (X_ > px || Y_ > py || cw <= 0 || ch <= 0)
        return &DefaultCell_;
    return GetCell(SaturateS32(TruncateS64(px - X_) / cw), SaturateS32(TruncateS64(py - Y_) / ch));
}

INT BLevelPhysMap::GetCellWidth() const
{
    return Set_ && Set_->Data ? S32(Set_->Data->GetCellWidth()) : 0;
}

INT BLevelPhysMap::GetCellHeight() const
{
    return Set_ && Set_->Data ? S32(Set_->Data->GetCellHeight()) : 0;
}

void BLevelPhysMap::MakePhysSet(QGEID id)
{
    Set_ = std::make_shared<BLevelPhysSet>(id);
    SetId_ = id;
}

BIT BLevelPhysMap::SetPhysSet(QGEID id)
{
    auto set = std::make_shared<BLevelPhysSet>(id);
    if (set->Entries.empty())
        return false;
    Set_ = std::move(set);
    SetId_ = id;
    ShowEverywhere_(Set_->Entries[0]);
    return true;
}

void BLevelPhysMap::Draw(BITMAP*, F64 cameraX, F64 cameraY, F64)
{
    // The outlines show only in the physics debug view: without it no cell draws anything.
    if (!IsVisible() || !Set_ || !LayerGuiBit(PhysicsShapesBit))
        return;
    const S64 cw = GetCellWidth(), ch = GetCellHeight();
    if (cw <= 0 || ch <= 0)
        return;
    S32 screenWidth = 0, screenHeight = 0;
    CRender::GetGameResolution(&screenWidth, &screenHeight);
    // One cell early at the left and top covers the cells that are partly on screen.
    const S64 ix = TruncateS32(cameraX - X_), iy = TruncateS32(cameraY - Y_);
    S64 row = iy / ch - 1;
    for (S64 py = -(iy % ch) - ch; py < screenHeight; py += ch, ++row) {
        S64 column = ix / cw - 1;
        for (S64 px = -(ix % cw) - cw; px < screenWidth; px += cw, ++column)
            if (const PhysCell* cell = PeekCell(SaturateS32(column), SaturateS32(row)))
                cell->Draw(INT(px), INT(py), drawColour_, 0);
    }
}

void BLevelPhysMap::DrawToBitmap(BITMAP* target, F64 x, F64 y, F64 fraction, const S32* rect)
{
    const S64 cw = GetCellWidth(), ch = GetCellHeight();
    if (!Set_ || !target || cw <= 0 || ch <= 0)
        return;
    const S64 x1 = rect ? rect[0] : 0, y1 = rect ? rect[1] : 0;
    // A cell that starts past the target's edge touches none of it.
    const S64 x2 = std::min<S64>(rect ? rect[2] : target->w, target->w);
    const S64 y2 = std::min<S64>(rect ? rect[3] : target->h, target->h);
    const S64 sx = S64(TruncateS32(x - X_)) + x1, sy = S64(TruncateS32(y - Y_)) + y1;
    const LayerDrawWords words = Words_();
    const U32 phase = FrameCount_ >> 1;
    S64 row = sy / ch - 1;
    for (S64 py = y1 - sy % ch - ch; py < y2; py += ch, ++row) {
        S64 column = sx / cw - 1;
        for (S64 px = x1 - sx % cw - cw; px < x2; px += cw, ++column)
            if (const PhysCell* cell = PeekCell(SaturateS32(column), SaturateS32(row)))
                cell->DrawDetailed(target, SaturateS32(px), SaturateS32(py), words, &dirtPile_, fraction, phase,
                                   OverlayColour_);
    }
}

BITMAP* BLevelPhysMap::RenderPreview(BITMAP* target)
{
    if (!target)
        target = GetPreview();
    if (!target || !Set_)
        return target;
    const S64 cw = GetCellWidth(), ch = GetCellHeight();
    if (cw <= 0 || ch <= 0)
        return target;
    const S64 slots = SlotCount(Width_, Height_);
    const auto [pw, ph] = PreviewWindow(slots ? cw * Width_ : 0, slots ? ch * Height_ : 0, target->w, target->h);
    if (pw <= 0 || ph <= 0)
        return target;
    // A window larger than the work bitmap may be is drawn scaled down; the result is resampled
    // over the target all the same.
    const F64 scale = std::min(1.0, F64(MaxPreviewSide) / F64(std::max(pw, ph)));
    const S32 bw = std::max(1, TruncateS32(pw * scale)), bh = std::max(1, TruncateS32(ph * scale));
    BITMAP* work = create_bitmap_ex(32, bw, bh);
    if (!work)
        return target;
    clear_to_color(work, S32(PreviewBackground));
    const S64 columns = (pw + cw - 1) / cw, rows = (ph + ch - 1) / ch;
    const LayerDrawWords words = Words_();
    for (S64 r = 0; r < Height_ && r < rows; ++r)
        for (S64 c = 0; c < Width_ && c < columns; ++c)
            if (const PhysCell* cell = PeekCell(INT(c), INT(r)))
                cell->DrawDetailed(work, TruncateS32(F64(c * cw) * scale), TruncateS32(F64(r * ch) * scale), words,
                                   &dirtPile_, 1.0, 0, 0, scale);
    ResampleBitmap(work, target, PreviewBackground);
    DestroyBitmapPtr(work);
    return target;
}

void BLevelPhysMap::DrawAllCells(BITMAP* target, F64 fraction)
{
    const S64 cw = GetCellWidth(), ch = GetCellHeight();
    if (!target || !Set_ || cw <= 0 || ch <= 0)
        return;
    const LayerDrawWords words = Words_();
    for (INT r = 0; r < Height_; ++r)
        for (INT c = 0; c < Width_; ++c)
            if (const PhysCell* cell = PeekCell(c, r))
                cell->DrawDetailed(target, SaturateS32(c * cw), SaturateS32(r * ch), words, &dirtPile_, fraction, 0,
                                   0);
}

namespace
{
// The y of a floor query that found nothing.
constexpr F64 NoFloorY = 2147483630.0;
// How far the probe's start is pulled back against the movement.
constexpr F64 PullBack = 1.52587890625e-05;

CSegment Probe(F64 x1, F64 y1, F64 x2, F64 y2)
{
    CSegment probe;
    probe.x1 = x1, probe.y1 = y1, probe.x2 = x2, probe.y2 = y2;
    return probe;
}

// The probe's start, pulled back against the movement so that a segment through the start is
// still crossed. An axis the movement does not change keeps its value: pulled aside, a move
// straight down from resting on a slope would start on the far side of it. A move of length 0
// is pulled towards larger values on both axes, so that it still has a direction.
std::pair<F64, F64> ProbeStart(F64 fromX, F64 fromY, F64 toX, F64 toY)
{
    const BIT still = toX == fromX && toY == fromY;
    const auto back = [still](F64 from, F64 to) {
        return to > from ? from - PullBack : to < from || still ? from + PullBack : from;
    };
    return {back(fromX, toX), back(fromY, toY)};
}

BIT Within(F64 v, F64 a, F64 b) { return std::min(a, b) <= v && v <= std::max(a, b); }

// Where a probe along one axis crosses the segment, end points included. The general test wants
// the crossing inside the probe's box, which rounding puts outside a box of no width: here the
// probe's own coordinate is taken exactly and the other one from the segment's line, kept within
// the segment's ends.
BIT CrossAlongAxis(SSegmentHit& hit, const CSegment& s, const CSegment& probe)
{
    constexpr F64 inf = std::numeric_limits<F64>::infinity();
    const BIT vertical = probe.x1 == probe.x2;
    CSegment line;
    if (vertical)
        line.x1 = line.x2 = probe.x1, line.y1 = -inf, line.y2 = inf;
    else
        line.y1 = line.y2 = probe.y1, line.x1 = -inf, line.x2 = inf;
    if (vertical ? s.x1 == s.x2 || !Within(probe.x1, s.x1, s.x2) : s.y1 == s.y2 || !Within(probe.y1, s.y1, s.y2))
        return false;
    if (!s.Intersect(hit, line, true))
        return false;
    if (vertical) {
        hit.x = probe.x1;
        hit.y = std::clamp(hit.y, std::min(s.y1, s.y2), std::max(s.y1, s.y2));
        return Within(hit.y, probe.y1, probe.y2);
    }
    hit.y = probe.y1;
    hit.x = std::clamp(hit.x, std::min(s.x1, s.x2), std::max(s.x1, s.x2));
    return Within(hit.x, probe.x1, probe.x2);
}

// Cuts the line to the rectangle; false when it misses it.
BIT ClipLine(F64& x0, F64& y0, F64& x1, F64& y1, F64 left, F64 top, F64 right, F64 bottom)
{
    const F64 dx = x1 - x0, dy = y1 - y0;
    F64 t0 = 0.0, t1 = 1.0;
    const F64 p[4] = {-dx, dx, -dy, dy};
    const F64 q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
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
    const F64 sx = x0 + t0 * dx, sy = y0 + t0 * dy;
    x1 = x0 + t1 * dx, y1 = y0 + t1 * dy;
    x0 = sx, y0 = sy;
    return true;
}

// The walk's start and end on one axis, mirrored for a movement towards smaller values so that
// the walk always runs towards larger ones.
struct AxisWalk
{
    S32 step;
    F64 start, end;
};

AxisWalk WalkAxis(F64 from, F64 to, F64 size)
{
    if (to < from) {
        const F64 f = std::floor(from / size);
        const F64 r = from - f * size;
        const F64 start = r <= 0.0 ? from - size : (size - r) + f * size;
        return {-1, start, (from - to) + start};
    }
    return {1, from, to};
}
} // namespace

SegmentCrossing BLevelPhysMap::FindFloor(F64 x, F64 y) const
{
    SegmentCrossing result(SSegmentHit{0.0, NoFloorY, 0, 0}, Sx<CollisionSegment>());
    const F64 cw = GetCellWidth(), ch = GetCellHeight();
    if (cw <= 0.0 || ch <= 0.0)
        return result;
    const CSegment probe = Probe(x, -1.0, x, 2147483647.0);
    const PhysCell* cell = PeekCell(TruncateS32((x - X_) / cw), TruncateS32((y - Y_) / ch));
    if (cell == nullptr)
        return result;
    for (const Sx<CollisionSegment>& segment : cell->Segments) {
        if (!segment || segment->Geometry.direction != CSegment::Rightwards)
            continue;
        SSegmentHit hit;
        if (!segment->Geometry.Intersect(hit, probe, true))
            continue;
        if (hit.y < result.HitY)
            result = SegmentCrossing(hit, segment);
    }
    return result;
}

void BLevelPhysMap::CollectCrossings(F64 fromX, F64 fromY, F64 toX, F64 toY, std::vector<SegmentCrossing>& out) const
{
    const F64 cw = GetCellWidth(), ch = GetCellHeight();
    if (cw <= 0.0 || ch <= 0.0)
        return;
    if (!std::isfinite(fromX) || !std::isfinite(fromY) || !std::isfinite(toX) || !std::isfinite(toY))
        return;

    // Outside the grid every cell is the empty default record: a line reaching beyond the grid
    // and one cell around it is walked only over its part inside, so any target stays cheap.
    const F64 originX = std::trunc(X_ / cw), originY = std::trunc(Y_ / ch);
    const F64 left = (originX - 1) * cw, right = (originX + Width_ + 1) * cw;
    const F64 top = (originY - 1) * ch, bottom = (originY + Height_ + 1) * ch;
    const auto inside = [&](F64 x, F64 y) { return x >= left && x <= right && y >= top && y <= bottom; };
    // Visits the level cells the line from (x0, y0) to (x1, y1) passes through, in order.
    const auto walk = [&](F64 x0, F64 y0, F64 x1, F64 y1, auto&& visit) {
        if (!(inside(x0, y0) && inside(x1, y1)) && !ClipLine(x0, y0, x1, y1, left, top, right, bottom))
            return;
        const AxisWalk wx = WalkAxis(x0, x1, cw), wy = WalkAxis(y0, y1, ch);
        const F64 cellX = std::floor(wx.start / cw), cellY = std::floor(wy.start / ch);
        S64 n = S64(std::floor(wx.end / cw) - cellX) + S64(std::floor(wy.end / ch) - cellY) + 1;
        const F64 dx0 = wx.start - cellX * cw, dy0 = wy.start - cellY * ch;
        const F64 lengthX = ((wx.end - wx.start) + dx0) - dx0;
        const F64 lengthY = ((wy.end - wy.start) + dy0) - dy0;
        F64 err = ((ch * lengthX - cw * lengthY) - dy0 * lengthX) + dx0 * lengthY;
        S32 cx = S32(cellX), cy = S32(cellY);
        for (; n > 0; --n) {
            visit(cx, cy);
            if (err == 0.0) {
                // Exactly through the next corner: the cell beside it as well.
                visit(cx + wx.step, cy);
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
    };

    thread_local std::vector<std::pair<S32, S32>> walked;
    walked.clear();
    const std::size_t first = out.size();
    walk(fromX, fromY, toX, toY, [&](S32 cx, S32 cy) {
        walked.emplace_back(cx, cy);
        CollectCellCrossings_(cx, cy, fromX, fromY, toX, toY, out);
    });
    // The probe starts pulled back against the movement. From a start at or just beside a cell's
    // edge it runs through cells the movement's own line misses, such as the other floor cell at
    // a joint: those are searched as well, after the others. Their crossings count only where
    // they are strictly nearer the start than every crossing of the line's own cells, so a tie
    // among those stays as the line's walk settled it.
    const auto distance = [&](const SegmentCrossing& c) {
        const F64 dx = c.HitX - fromX, dy = c.HitY - fromY;
        return dx * dx + dy * dy;
    };
    F64 nearest = std::numeric_limits<F64>::infinity();
    for (std::size_t i = first; i < out.size(); ++i)
        nearest = std::min(nearest, distance(out[i]));
    const std::size_t further = out.size();
    std::sort(walked.begin(), walked.end());
    const auto [probeX, probeY] = ProbeStart(fromX, fromY, toX, toY);
    walk(probeX, probeY, toX, toY, [&](S32 cx, S32 cy) {
        if (!std::binary_search(walked.begin(), walked.end(), std::pair{cx, cy}))
            CollectCellCrossings_(cx, cy, fromX, fromY, toX, toY, out);
    });
    out.erase(std::remove_if(out.begin() + std::ptrdiff_t(further), out.end(),
                             [&](const SegmentCrossing& c) { return !(distance(c) < nearest); }),
              out.end());
}

void BLevelPhysMap::CollectCellCrossings_(S32 cx, S32 cy, F64 fromX, F64 fromY, F64 toX, F64 toY,
                                          std::vector<SegmentCrossing>& out) const
{
    const F64 cw = GetCellWidth(), ch = GetCellHeight();
    const S64 column = S64(cx) - TruncateS64(X_ / cw), row = S64(cy) - TruncateS64(Y_ / ch);
    const PhysCell* cell = PeekCell(SaturateS32(column), SaturateS32(row));
    if (cell == nullptr || cell->Segments.empty())
        return;
    const auto [probeX, probeY] = ProbeStart(fromX, fromY, toX, toY);
    const CSegment probe = Probe(probeX, probeY, toX, toY);
    const BIT alongAxis = probe.x1 == probe.x2 || probe.y1 == probe.y2;
    for (const Sx<CollisionSegment>& segment : cell->Segments) {
        if (!segment)
            continue;
        const CSegment& s = segment->Geometry;
        if (!s.IsClockwise(probe))
            continue;
        SSegmentHit hit;
        if (!(alongAxis ? CrossAlongAxis(hit, s, probe) : s.Intersect(hit, probe, true)))
            continue;
        out.emplace_back(hit, segment);
    }
}
