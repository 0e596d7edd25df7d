/*
 * Draws a scrolling layer made of a grid of equal-sized tiles, and marks its cells as selected.
 * The cells sit in one row-major array, and the tile size is measured from the first entry of the
 * current tile set, so a missing set or animation gives size 0 and the drawing paths stop early.
 * UpdatePass1 derives the layer position from the camera; drawing, hit testing and rectangle
 * marking then use that position to turn pixels into columns and rows. Positions without a cell of
 * their own fall back to a shared default cell.
 */
#include "_InstanceClasses/CLevelTileMap.h"

#include "Fwk/CFileIO.h"
#include "Fwk/FilePaths.h"
#include "Main/Engine/BitmapEffects.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Types/Saturate.h"
#include "_InstanceClasses/LayerCellGrid.h"
#include "_InstanceClasses/LayerDrawing.h"

#include <allegro.h>

#include <cmath>

namespace {

constexpr U32 PreviewBackground = 0xFF101010;

} // namespace

BLevelTileMap::BLevelTileMap()
{
    Init();
    SetName("Tile Map Layer");
}

// Builds a grid 16 rows high from a raw file in which each 32-byte group is one column, stored top
// to bottom. A failed load is not an error: the buffer then comes from a fresh CFileIO. A tile
// index outside the set does throw.
BLevelTileMap::BLevelTileMap(QGEID rawTileSet) : BLevelTileMap()
{
    Set_ = std::make_shared<BLevelTileSet>(rawTileSet);
    const auto& entries = Set_->Entries;
    CFileIO file;
    try {
        CanThrowScope scope;
        (void)file.Load(GetModuleFolder() + RawTileFileName);
    } catch (const exception&) {
        file = CFileIO();
    }
    const std::vector<U08>& bytes = file.GetBuffer();
    // Leftover bytes short of a full column are ignored. The cap keeps width times 16 within a
    // signed 32-bit value.
    const INT w = entries.empty() ? 0 : INT(std::min<size_t>(bytes.size() / 32, 0x7FFFFFFF / 16));
    Width_ = w;
    Height_ = w > 0 ? 16 : 0;
    Cells_.assign(size_t(w) * size_t(Height_), nullptr);
    for (INT r = 0; r < Height_; ++r)
        for (INT c = 0; c < w; ++c) {
            const size_t at = 32 * size_t(c) + 2 * size_t(r);
            // Each cell is a little-endian 16-bit word: the low 14 bits are the tile index and the
            // top two go to the cell separately. Bytes 05 40 give 0x4005, so index 5 and top bits
            // 1.
            const U32 v = U32(bytes[at]) | U32(bytes[at + 1]) << 8;
            const U32 index = v & 0x3FFF;
            if (index >= entries.size())
                throw exception("A raw tile file names tile " + std::to_string(index) + " of a tile set of " +
                                std::to_string(entries.size()) + ".");
            Cells_[size_t(c) + size_t(w) * size_t(r)] = std::make_shared<TileCell>(entries[index], v >> 14 & 3, 0);
        }
    DefaultCell_ = std::make_shared<TileCell>(entries.empty() ? nullptr : entries[0], 0, 1);
}

void BLevelTileMap::ClockStep_() { TakeAndAdvance_(&AnimClock_, &AnimFrameTime_, AnimSpeed_); }

void BLevelTileMap::UpdatePass1(F64 cameraX, F64 cameraY)
{
    X_ = cameraX * ScrollFactorX_ - ScrollOffsetX_;
    Y_ = cameraY * ScrollFactorY_ - ScrollOffsetY_;
    ClockStep_();
}

INT BLevelTileMap::GetTileWidth() const
{
    if (!Set_ || Set_->Entries.empty() || !Set_->Entries[0]->Animation)
        return 0;
    const LayerRect bounds = Set_->Entries[0]->Animation->GetBounds();
    // Subtracting in 64 bits keeps extreme bounds from overflowing before the result is saturated.
    return SaturateS32(S64(bounds[2]) - bounds[0]);
}

INT BLevelTileMap::GetTileHeight() const
{
    if (!Set_ || Set_->Entries.empty() || !Set_->Entries[0]->Animation)
        return 0;
    const LayerRect bounds = Set_->Entries[0]->Animation->GetBounds();
    return SaturateS32(S64(bounds[3]) - bounds[1]);
}

void BLevelTileMap::SetTileSet(QGEID id)
{
    // Cells_ and DefaultCell_ are left as they are, but the tile size follows the new set at once.
    Set_ = std::make_shared<BLevelTileSet>(id);
    SetId_ = id;
}

BIT BLevelTileMap::ChangeTileSet(QGEID id)
{
    SetTileSet(id);
    ShowEverywhere_(Blank_());
    return true;
}

// Finds the first tile touching the screen edge and where it starts. With size 32, p = 70 gives
// offset -6 and index 2, while p = -10 gives offset -22 and index -1.
BLevelTileMap::WalkStart BLevelTileMap::FirstCell(F64 p, F64 size)
{
    // The offset comes from the remainder, so a huge position still starts inside (-size, 0].
    if (!std::isfinite(p) || !(size > 0))
        return {0, 0, false};
    F64 offset = -std::fmod(p, size);
    if (offset > 0)
        offset -= size;
    // A tiny negative p can round the offset to exactly -size, which would start a whole tile too
    // early.
    if (offset <= -size)
        offset = 0;
    // Adding 0.0 turns a negative zero into plain zero.
    return {std::nearbyint((p + offset) / size), offset + 0.0, true};
}

void BLevelTileMap::Draw(BITMAP*, F64 cameraX, F64 cameraY, F64 fraction)
{
    if (!IsVisible() || !Set_)
        return;
    const F64 tw = GetTileWidth(), th = GetTileHeight();
    S32 screenWidth = 0, screenHeight = 0;
    CRender::GetGameResolution(&screenWidth, &screenHeight);
    // Blends the previous and current positions: from 10 to 20 at fraction 0.5 adds 15 to the
    // camera.
    const F64 px = cameraX + PrevX_ + (X_ - PrevX_) * fraction;
    const F64 py = cameraY + PrevY_ + (Y_ - PrevY_) * fraction;
    // A zero tile size fails here, which also keeps the loops below from stepping by 0 forever.
    const WalkStart first = FirstCell(px, tw), top = FirstCell(py, th);
    if (!first.ok || !top.ok)
        return;
    const LayerDrawWords words = Words_();
    F64 column = first.index;
    for (F64 x = first.offset; x < screenWidth; x += tw, column += 1) {
        F64 row = top.index;
        for (F64 y = top.offset; y < screenHeight; y += th, row += 1)
            if (const TileCell* cell = PeekCell(TruncateS32(column), TruncateS32(row)))
                cell->Draw(x, y, words, fraction);
    }
}

void BLevelTileMap::DrawToBitmap(BITMAP* target, F64 x, F64 y, F64 fraction, const S32* rect)
{
    const S64 tw = GetTileWidth(), th = GetTileHeight();
    if (!Set_ || !target || tw <= 0 || th <= 0)
        return;
    const S64 x1 = rect ? rect[0] : 0, y1 = rect ? rect[1] : 0;
    const S64 x2 = rect ? rect[2] : target->w, y2 = rect ? rect[3] : target->h;
    const S64 sx = S64(TruncateS32(x - GetX())) + x1, sy = S64(TruncateS32(y - GetY())) + y1;
    // Starts one tile early because division truncates toward zero. With tw = 32, x1 = 0 and sx =
    // -10, the column is -1 and px0 is -22; without the extra tile, pixels 0 to 9 would stay
    // empty.
    const S64 c = sx / tw - 1, r = sy / th - 1;
    const S64 px0 = x1 - sx % tw - tw, py0 = y1 - sy % th - th;
    const LayerDrawWords words = Words_();
    const U32 phase = U32(S32(FrameCount_) >> 1);
    S64 row = r;
    for (S64 py = py0; py < y2; py += th, ++row) {
        S64 column = c;
        for (S64 px = px0; px < x2; px += tw, ++column)
            if (const TileCell* cell = PeekCell(SaturateS32(column), SaturateS32(row)))
                cell->DrawTo(target, SaturateS32(px), SaturateS32(py), words, fraction, phase, OverlayColour_);
    }
}

BIT BLevelTileMap::HasPalette() const
{
    if (!Set_ || Set_->Entries.empty() || !Set_->Entries[0]->Animation)
        return false;
    // The first frame of the first tile answers for the whole set.
    const Sx<DGraphic> frame = Set_->Entries[0]->Animation->GetFrame(0);
    return frame && frame->GetPaletteSize() != 0;
}

BITMAP* BLevelTileMap::RenderPreview(BITMAP* target)
{
    if (!target)
        target = GetPreview();
    if (!target)
        return nullptr;
    const S64 tw = GetTileWidth(), th = GetTileHeight();
    if (tw <= 0 || th <= 0)
        return target;
    const auto [pw, ph] = PreviewWindow(tw * Width_, th * Height_, target->w, target->h);
    if (pw <= 0 || ph <= 0)
        return target;
    // Rounds up so a partly visible tile is still drawn: a 100-pixel window over 32-pixel tiles
    // needs 4 columns.
    const S64 columns = (tw + pw - 1) / tw, rows = (th + ph - 1) / th;
    // Tiles are drawn unscaled into this temporary bitmap and then resampled to the target, so it
    // must be destroyed before returning.
    BITMAP* work = create_bitmap_ex(32, pw, ph);
    if (!work)
        return target;
    clear_to_color(work, S32(PreviewBackground));
    const LayerDrawWords words = Words_();
    for (S64 r = 0; r < Height_ && r < rows; ++r)
        for (S64 c = 0; c < Width_ && c < columns; ++c)
            if (const TileCell* cell = PeekCell(INT(c), INT(r)))
                cell->DrawTo(work, INT(c * tw), INT(r * th), words, 1.0, 0, 0);
    ResampleBitmap(work, target, PreviewBackground);
    DestroyBitmapPtr(work);
    return target;
}

void BLevelTileMap::RenderWhole(BITMAP* target, F64 fraction)
{
    const S64 tw = GetTileWidth(), th = GetTileHeight();
    if (!target || tw <= 0 || th <= 0)
        return;
    const LayerDrawWords words = Words_();
    for (INT r = 0; r < Height_; ++r)
        for (INT c = 0; c < Width_; ++c)
            if (const TileCell* cell = PeekCell(c, r))
                cell->DrawTo(target, SaturateS32(c * tw), SaturateS32(r * th), words, fraction, 0, 0);
}

TileCellRef* BLevelTileMap::GetCellAtPoint(S32 px, S32 py)
{
    const INT tw = GetTileWidth(), th = GetTileHeight();
    if (tw <= 0 || th <= 0)
        return &DefaultCell_;
    const cellgrid::Placed<TileCell> grid{Cells_, DefaultCell_, Width_, Height_, X_, Y_, tw, th};
    const S64 at = grid.IndexAtPixel(px, py);
    // The result points at the slot itself, or at the default cell's slot when the point misses
    // the grid.
    return at < 0 ? &DefaultCell_ : &SlotAt_(size_t(at));
}

void BLevelTileMap::MarkSelecting(S32 rect[4], BIT value) { MarkRect_(rect, value ? 1 : 0); }

void BLevelTileMap::SelectRect(S32 rect[4]) { MarkRect_(rect, -1); }

// selecting -1 selects the cells; 0 or 1 is their new Selecting mark.
void BLevelTileMap::MarkRect_(S32 rect[4], S32 selecting)
{
    const S64 tw = GetTileWidth(), th = GetTileHeight();
    if (tw <= 0 || th <= 0)
        return;
    Unpack_();
    // The caller's rectangle is overwritten with layer-relative coordinates.
    rect[0] = SaturateS32(TruncateS64(rect[0] - X_));
    rect[1] = SaturateS32(TruncateS64(rect[1] - Y_));
    rect[2] = SaturateS32(TruncateS64(rect[2] - X_));
    rect[3] = SaturateS32(TruncateS64(rect[3] - Y_));
    // Columns and rows beyond the grid hold only the default record, which is skipped and has no
    // outline, so the ranges are clamped to the grid and its ring.
    const S64 c0 = rect[0] / tw, c1 = (tw + rect[2] - 1) / tw;
    const S64 r0 = rect[1] / th, r1 = (th + rect[3] - 1) / th;
    for (S64 r = std::max<S64>(r0, 0); r < std::min<S64>(r1, Height_); ++r)
        for (S64 c = std::max<S64>(c0, 0); c < std::min<S64>(c1, Width_); ++c) {
            TileCellRef& cell = *GetCell(INT(c), INT(r));
            if (!cell)
                continue;
            if (selecting < 0)
                cell->Selected = 1, cell->Selecting = 0;
            else
                cell->Selecting = U08(selecting);
        }
    // Runs after all marks are written and reaches one cell further on every side, so the outlines
    // of neighbouring cells are refreshed too.
    for (S64 r = std::max<S64>(r0 - 1, -1); r <= std::min<S64>(r1, Height_); ++r)
        for (S64 c = std::max<S64>(c0 - 1, -1); c <= std::min<S64>(c1, Width_); ++c)
            UpdateSelectionEdges(INT(c), INT(r));
    // GetCellAtPoint hands out this shared cell for points off the grid, so it must not keep a
    // Selecting mark.
    if (selecting >= 0 && DefaultCell_)
        DefaultCell_->Selecting = 0;
}
