// The queued primitives of the render mode: every shape, bitmap, sprite frame and gradient becomes spans.
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CPhazonLocal.h"
#include "Main/Engine/Render/OcclusionPass.h"
#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Beyond this extent a rasteriser would walk for seconds for pixels that no screen shows.
constexpr S64 WalkLimit = 1 << 17;

// The shape that the rasteriser callback draws for; set just before each rasteriser call.
struct ShapePixels
{
    // Allegro's pixel callback carries only a bitmap, a position and one int, so everything else
    // that PutPixel needs travels through these fields.
    CPhazon* mode = nullptr;
    ClipRect clip{};
    U32 screen = 0, colour = 0, op = 0, opFlags = 0;
};
// One shared instance: a second shape must not be started while a rasteriser is still calling back
// for the first.
ShapePixels shape;

// Ignores the bitmap and the int, which the callers here pass as null and 0. Clipping happens per
// pixel in PutPixel.
void ShapePixel(BITMAP*, int x, int y, int)
{
    shape.mode->PutPixel(shape.clip, shape.screen, x, y, shape.colour, shape.op, shape.opFlags);
}

// Cuts the run [left, left + length) to the clip's columns; the columns cut on the left, or -1
// when nothing is left.
S64 ClipColumns(S64& left, S64& length, const ClipRect& clip)
{
    // For left = -3, length = 10 and clip columns 0 to 5, the run becomes left = 0, length = 5 and
    // the result is 3. Zero is a valid result, hence -1 for an empty run; left and length may have
    // changed by then too.
    S64 skipped = 0;
    if (left < clip[0]) {
        skipped = clip[0] - left;
        length -= skipped;
        left = clip[0];
    }
    if (left + length > clip[2])
        length = clip[2] - left;
    return length < 1 ? -1 : skipped;
}
} // namespace

using CPhazonLocal::RowPixels;
using CPhazonLocal::Usable;

// Translates a game row into a list's layer and row. Each map entry packs the layer in its high 16
// bits and the row in its low 16: 0x00010020 is layer 1, row 32. The outputs may be written even
// when the result is false.
BIT CPhazon::MapGameRow_(S32 y, S32& layer, S32& row) const
{
    if (y < 0 || y >= gameHeight_ || U64(y) >= scaling_.gameRowMap.size())
        return false;
    layer = S32(scaling_.gameRowMap[y] >> 16);
    row = S32(scaling_.gameRowMap[y] & 0xFFFF);
    return layer < layers_ && row < rows_;
}

// Narrows a range of offsets j, where y + j is the game row, to the rows of the current cut;
// without a cut the range stays as it is. With y = 10 and a cut of 5 rows from row 20, j runs from
// 10 to 14.
void CPhazon::CutRows_(S64 y, S64& firstJ, S64& endJ) const
{
    if (rowCut_) {
        firstJ = std::max<S64>(firstJ, S64(rowCut_->firstRow) - y);
        endJ = std::min<S64>(endJ, S64(rowCut_->firstRow) + rowCut_->rows - y);
    }
}

// Reads rowCut_ without a null test, so a cut must be set before the call. A row outside the cut
// leaves lo and hi untouched.
BIT CPhazon::CutColumnsOf_(S64 y, S64& lo, S64& hi) const
{
    if (y < rowCut_->firstRow || y >= S64(rowCut_->firstRow) + rowCut_->rows)
        return false;
    const std::array<S32, 2>& columns = rowCut_->columns[y - rowCut_->firstRow];
    lo = columns[0];
    hi = columns[1];
    return lo < hi;
}

// The preparer may return a different bitmap, so callers test the result with Usable and take
// width and height from it, not from the one they passed in.
BITMAP* CPhazon::SourceFor_(BITMAP* bitmap, U32 op) const
{
    return op > FirstHdOp && hdPreparer_ ? hdPreparer_(bitmap) : bitmap;
}

// The common end of lines, fills and pixels. Screen spans go to layer 0 with y as the row itself;
// game spans need an active viewport, go through the row map and carry the cut's column limits.
// Columns must already be clipped by the caller, as only rows are tested here.
void CPhazon::RasterSpan_(U32 screen, S32 x, S32 y, S32 length, U32 colour, U32 op, U32 opFlags)
{
    const std::array<U32, 4>* extra = Extra_();
    if (screen) {
        if (y >= 0 && y < rows_)
            EmitSpan_(0, y, nullptr, 0, length, x, 0, op, screen, opFlags, colour, extra);
        return;
    }
    S32 layer = 0, row = 0;
    S64 lo = 0, hi = 0;
    if (viewportActive_ && MapGameRow_(y, layer, row) && CutColumns_(y, lo, hi))
        EmitSpan_(layer, row, nullptr, 0, length, x, 0, op, screen, opFlags, colour, extra, lo, hi);
}

void CPhazon::PutPixel(const ClipRect& clip, U32 screen, S32 x, S32 y, U32 colour, U32 op, U32 opFlags)
{
    if (x >= clip[0] && x < clip[2] && y >= clip[1] && y < clip[3])
        RasterSpan_(screen, x, y, 1, colour, op, opFlags);
}

// Must run directly before each do_line, do_arc or do_circle call, as ShapePixel would otherwise
// draw with the previous shape's clip and colour.
void CPhazon::RasterShape_(const ClipRect& clip, U32 screen, U32 colour, U32 op, U32 opFlags)
{
    shape = ShapePixels{this, clip, screen, colour, op, opFlags};
}

void CPhazon::Line(const ClipRect& clip, U32 screen, S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op,
                   U32 opFlags)
{
    const S32 rowLimit = screen ? rows_ : gameHeight_;
    // Horizontal lines become a single span and vertical ones a pixel per row, both clipped before
    // any loop, so their length needs no WalkLimit. Sloped lines and single points go to the
    // rasteriser.
    if (y1 == y2 && x1 != x2) {
        if (x1 > x2)
            std::swap(x1, x2);
        x1 = std::max(x1, clip[0]);
        x2 = S32(std::min<S64>(x2, S64(clip[2]) - 1));
        // Both ends are inclusive: 2 to 5 is a span of four pixels.
        if (x2 >= x1 && y1 >= clip[1] && y1 < clip[3])
            RasterSpan_(screen, x1, y1, S32(std::min<S64>(S64(x2) - x1 + 1, 0x7FFFFFFF)), colour, op, opFlags);
        return;
    }
    if (x1 == x2 && y1 != y2) {
        if (y1 > y2)
            std::swap(y1, y2);
        const S32 top = std::max({y1, clip[1], 0});
        const S32 bottom = S32(std::min<S64>({S64(y2) + 1, clip[3], rowLimit}));
        if (x1 < clip[0] || x1 >= clip[2])
            return;
        for (S32 y = top; y < bottom; ++y)
            RasterSpan_(screen, x1, y, 1, colour, op, opFlags);
        return;
    }
    // The differences are taken in 64 bits, since two S32 ends can lie further apart than an S32
    // holds.
    if (std::abs(S64(x2) - x1) > WalkLimit || std::abs(S64(y2) - y1) > WalkLimit)
        return;
    RasterShape_(clip, screen, colour, op, opFlags);
    do_line(nullptr, x1, y1, x2, y2, 0, ShapePixel);
}

void CPhazon::Arc(const ClipRect& clip, U32 screen, S32 x, S32 y, S32 startAngle, S32 endAngle, S32 radius,
                  U32 colour, U32 op, U32 opFlags)
{
    if (std::abs(S64(radius)) > WalkLimit)
        return;
    RasterShape_(clip, screen, colour, op, opFlags);
    // The angles are handed over unconverted, so they must be Allegro fixed-point values with 256
    // units to the circle: 64 << 16 is a quarter turn.
    do_arc(nullptr, x, y, startAngle, endAngle, radius, 0, ShapePixel);
}

void CPhazon::Circle(const ClipRect& clip, U32 screen, S32 x, S32 y, S32 radius, U32 colour, U32 op, U32 opFlags)
{
    if (std::abs(S64(radius)) > WalkLimit)
        return;
    RasterShape_(clip, screen, colour, op, opFlags);
    do_circle(nullptr, x, y, radius, 0, ShapePixel);
}

void CPhazon::Rect(const ClipRect& clip, U32 screen, S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op,
                   U32 opFlags)
{
    // Swapped corners draw nothing, unlike in Line, which reorders its ends.
    if (x2 < x1 || y2 < y1)
        return;
    Line(clip, screen, x1, y1, x1, y2, colour, op, opFlags);
    Line(clip, screen, x2, y1, x2, y2, colour, op, opFlags);
    Line(clip, screen, x1, y1, x2, y1, colour, op, opFlags);
    Line(clip, screen, x1, y2, x2, y2, colour, op, opFlags);
}

void CPhazon::RectFill(const ClipRect& clip, U32 screen, S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op,
                       U32 opFlags)
{
    if (x2 < x1 || y2 < y1)
        return;
    // The corners are inclusive while the clip's right edge is exclusive, hence the - 1 here and
    // the + 1 on the bottom row.
    const S64 left = std::max(x1, clip[0]), right = std::min<S64>(x2, S64(clip[2]) - 1);
    const S32 top = std::max({y1, clip[1], 0});
    const S32 bottom = S32(std::min<S64>({S64(y2) + 1, clip[3], screen ? rows_ : gameHeight_}));
    if (right < left)
        return;
    S32 length = S32(std::min<S64>(right - left + 1, 0x7FFFFFFF));
    // When the op can go straight into the screen's rows, the columns are cut once and the op word
    // is built once, and the same piece is appended to each row. Otherwise each row takes the
    // longer way through RasterSpan_.
    if (screen && ScreenRows_(op, opFlags, colour)) {
        S32 x = S32(left);
        S64 advance = 0;
        if (!CutToScreen_(x, length, false, advance))
            return;
        const SpanPiece piece{nullptr, 0, x, length};
        const U32 opWord = ScreenOpWord(op, opFlags);
        const std::array<U32, 4>* extra = Extra_();
        for (S32 y = top; y < bottom; ++y)
            AppendSpan_(0, y, piece, 0, opWord, colour, extra);
        return;
    }
    S64 from = top, to = bottom;
    // The loop counts game rows themselves rather than offsets into a bitmap, so the base passed
    // is 0.
    if (!screen)
        CutRows_(0, from, to);
    for (S64 y = from; y < to; ++y)
        RasterSpan_(screen, S32(left), S32(y), length, colour, op, opFlags);
}

void CPhazon::DrawBitmap(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 x, S32 y, U32 colour, U32 op,
                         U32 opFlags, U32 mirror)
{
    RasterBitmap_(screen, bitmap, x, y, clip, mirror, op, opFlags, colour, colorWord_);
}

void CPhazon::DrawSpriteFrame(const ClipRect& clip, U32 screen, QGEID sprite, S32 animation, S32 frame, S32 x,
                              S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror)
{
    // Looked up now: the id may come from a script, and a tossed or foreign object draws nothing.
    const Sx<DSprite> object = CGameDataMaster::Get<DSprite>(sprite);
    const Sx<DGraphic> graphic = object ? object->GetFrame(animation, frame) : Sx<DGraphic>();
    if (graphic) {
        // While this is set, AppendSpan_ does not mark the rows it fills as volatile. It has to be
        // cleared again straight after, or plain bitmaps drawn later would leave their rows
        // unmarked as well.
        spriteSource_ = true;
        RasterBitmap_(screen, graphic->GetBitmap(), x, y, clip, mirror, op, opFlags, colour, colorWord_);
        spriteSource_ = false;
    }
}

// Queues one span per visible bitmap row. The list keeps pointers into the bitmap's pixels instead
// of a copy, so those pixels must outlive the queued spans.
void CPhazon::RasterBitmap_(U32 screen, BITMAP* bitmap, S32 x, S32 y, const ClipRect& clip, U32 mirror, U32 op,
                            U32 opFlags, U32 param, U32 colourWord)
{
    if (op >= DrawOpCount || PaletteMissing_(opFlags, param) || (!screen && !viewportActive_))
        return;
    // Only a usable bitmap reaches the HD preparer, and its result is tested in turn.
    bitmap = Usable(bitmap) ? SourceFor_(bitmap, op) : nullptr;
    if (!Usable(bitmap))
        return;
    const S64 w = bitmap->w, h = bitmap->h;
    if (x >= clip[2] || x + w <= clip[0])
        return;
    // With w = 100, x = -10 and clip columns 0 to 50, skip is 10, start is 0, and length goes from
    // 90 to 50.
    const S64 skip = x < clip[0] ? S64(clip[0]) - x : 0;
    const S64 start = x + skip;
    S64 length = w - skip;
    if (x + w > clip[2])
        length -= x + w - clip[2];
    if (length < 1)
        return;
    // Offset is the lowest source column in use. In the example above it is 10 unmirrored;
    // mirrored, the visible columns are 89 down to 40, so it is 100 - 10 - 50 = 40.
    const S64 offset = (mirror & 1) ? w - skip - length : skip;
    const std::array<U32, 4>* extra = Extra_();
    const BIT colourRecord = screen && colourWord != NoColourWord && op >= 2;

    // These are bitmap rows, not screen rows: with y = -4 and a clip top of 0, drawing starts at
    // row 4.
    const S64 firstJ = std::max<S64>(0, S64(clip[1]) - y), endJ = std::min<S64>(h, S64(clip[3]) - y);
    if (screen && ScreenRows_(op, opFlags, param)) {
        S32 cutX = S32(start), cutLength = S32(length);
        S64 advance = 0;
        // A failed cut does not end the call, because the colour records below are still written
        // for each row.
        const BIT cut = CutToScreen_(cutX, cutLength, mirror & 1, advance);
        const U32 opWord = ScreenOpWord(op, opFlags);
        // Starting at -y or later keeps y + j from going negative, as the clip itself may begin
        // above the screen.
        for (S64 j = std::max<S64>(firstJ, -S64(y)); j < endJ && y + j < rows_; ++j) {
            const S32 row = S32(y + j);
            if (colourRecord) {
                // The colour record goes in ahead of the row's span, so it precedes that span in
                // the list. A full list is only flagged here; the span is still tried.
                if (HasRoom_(0, row))
                    PutControl_(0, row, DrawCommand{ControlSource, colourWord, ControlOp::SetBackdropColor, colourWord});
                else
                    overflowed_ = true;
            }
            if (!cut)
                continue;
            const S32 sourceRow = S32((mirror & 2) ? h - 1 - j : j);
            const U32* source = RowPixels(bitmap, sourceRow) + offset;
            // The pointer and the remaining pixel count move together: whatever offset and advance
            // skip is taken off the width, so the count ends at the bitmap row's end.
            AppendSpan_(0, row, SpanPiece{source + advance, U64(w - offset - advance), cutX, cutLength}, mirror, opWord,
                        param, extra);
        }
        return;
    }
    S64 fromJ = firstJ, toJ = endJ;
    if (!screen)
        CutRows_(y, fromJ, toJ);
    for (S64 j = fromJ; j < toJ; ++j) {
        const S64 yj = y + j;
        S32 layer = 0, row = S32(yj);
        // Screen rows have no column cut, so hi starts at 2^40, beyond any S32 column. For game
        // rows CutColumns_ receives both limits.
        S64 lo = 0, hi = S64(1) << 40;
        if (screen ? (yj < 0 || yj >= rows_) : !MapGameRow_(S32(yj), layer, row) || !CutColumns_(yj, lo, hi))
            continue;
        const S32 sourceRow = S32((mirror & 2) ? h - 1 - j : j);
        if (colourRecord) {
            if (HasRoom_(0, row))
                PutControl_(0, row, DrawCommand{ControlSource, colourWord, ControlOp::SetBackdropColor, colourWord});
            else
                overflowed_ = true;
        }
        EmitSpan_(layer, row, RowPixels(bitmap, sourceRow) + offset, U64(w - offset), S32(length), S32(start), mirror,
                  op, screen, opFlags, param, extra, lo, hi);
    }
}

// Paints each row in the colour of the bitmap row's first pixel. Here x2 is exclusive, so x1 = 10
// and x2 = 20 give ten pixels, and x2 <= x1 gives none.
void CPhazon::GradientH(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 x1, S32 x2, S32 y, U32 op,
                        U32 opFlags)
{
    if (!Usable(bitmap))
        return;
    S64 left = x1, length = S64(x2) - x1;
    if (length < 1 || ClipColumns(left, length, clip) < 0)
        return;
    const S64 firstJ = std::max<S64>(0, S64(clip[1]) - y), endJ = std::min<S64>(bitmap->h, S64(clip[3]) - y);
    for (S64 j = firstJ; j < endJ; ++j)
        RasterSpan_(screen, S32(left), S32(y + j), S32(length), RowPixels(bitmap, S32(j))[0], op, opFlags);
}

// Repeats the bitmap's row 0 on each row from y1 up to but not including y2, at the bitmap's own
// width.
void CPhazon::GradientV(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 y1, S32 y2, S32 x, U32 op,
                        U32 opFlags)
{
    if (!Usable(bitmap) || S64(y2) - y1 < 1 || op >= DrawOpCount)
        return;
    S64 left = x, w = bitmap->w;
    const S64 skipped = ClipColumns(left, w, clip);
    if (skipped < 0)
        return;
    // The columns cut on the left move the source pointer and reduce the count by the same amount:
    // a width of 64 with 4 skipped leaves 60 readable pixels.
    const U32* source = RowPixels(bitmap, 0) + skipped;
    const U64 count = U64(bitmap->w - skipped);
    const std::array<U32, 4>* extra = Extra_();
    const S32 top = screen ? std::max({y1, 0, clip[1]}) : std::max(y1, 0);
    const S32 bottom = screen ? std::min({y2, rows_, clip[3]}) : std::min(y2, gameHeight_);
    for (S32 yy = top; yy < bottom; ++yy) {
        S32 layer = 0, row = yy;
        if (!screen && !MapGameRow_(yy, layer, row))
            continue;
        EmitSpan_(layer, row, source, count, S32(w), S32(left), 0, op, screen, opFlags, 0, extra);
    }
}

// Draws the whole bitmap at both ends, then fills between their centres with the colour of the
// bitmap's middle column, row by row. With w = 16, x1 = 100 and x2 = 200, the caps cover 100 to
// 115 and 184 to 199, and the middle covers 108 to 191 in the colours of column 8.
void CPhazon::BarH(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 x1, S32 x2, S32 y, U32 op, U32 opFlags)
{
    if (!Usable(bitmap))
        return;
    const S32 w = bitmap->w;
    RasterBitmap_(screen, bitmap, x1, y, clip, 0, op, opFlags, 0xFF000000, colorWord_);
    RasterBitmap_(screen, bitmap, S32(S64(x2) - w), y, clip, 0, op, opFlags, 0xFF000000, colorWord_);
    // The caps are already queued at this point, so an empty or reversed range still shows them
    // and only loses the middle.
    if (S64(x2) - x1 < 1)
        return;
    const S32 half = w / 2;
    // The middle between the caps, cut to the clip as the caps are: a bar drawn again inside part of
    // its width leaves the rest of it as it was.
    const S64 left = std::max<S64>(S64(x1) + half, clip[0]), right = std::min<S64>(S64(x2) - half, clip[2]);
    const S64 length = right - left;
    if (length < 1)
        return;
    const S64 firstJ = std::max<S64>(0, S64(clip[1]) - y), endJ = std::min<S64>(bitmap->h, S64(clip[3]) - y);
    // Comes after the caps because it overlaps their inner halves and has to follow them in the
    // lists.
    for (S64 j = firstJ; j < endJ; ++j)
        RasterSpan_(screen, S32(left), S32(y + j), S32(std::min<S64>(length, 0x7FFFFFFF)),
                    RowPixels(bitmap, S32(j))[half], op, opFlags);
}

void CPhazon::BarV(const ClipRect&, U32, BITMAP*, S32, S32, S32, U32, U32) {}
