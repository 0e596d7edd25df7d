/*
 * Collects a frame's drawing as command lists, one per screen row and layer, and has the
 * interpreter run them into a 32-bit bitmap. SetViewport sizes the lists and scaling tables,
 * BeginFrame empties the lists, EmitSpan_ clips and appends spans, and Compose adds the closing
 * control records before the run. All lists lie in one buffer that Relayout_ may replace in the
 * middle of a frame, so addresses into commands_ or sources_ do not last across an append. Compose
 * also keeps a packed copy of lists, so that a row repeated in the next frame can be left as it
 * is.
 */
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CPhazonLocal.h"

#include "Libs/Nvwa/debug_new.h"

#include <allegro.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

CPhazon::CPhazon()
    : interpreter_(SITE_NEW DrawOpInterpreter()), blitter_(SITE_NEW ScanlineBlitter())
{
    Init();
}

CPhazon::~CPhazon() = default;

void CPhazon::Init()
{
    viewportActive_ = false;
    colorWord_ = NoColourWord;
    overflowed_ = false;
    listStride_ = InitialListStride;
    listCap_ = InitialListCap;
    SetAppendLimit_();
    clipWindow_ = -1;
    extraParamsSet_ = false;
    layers_ = 1;
    // The last argument compared is the slot floor, which is at least 1, so -1 can never match and
    // the next SetViewport does its full work.
    viewportArgs_.fill(-1);
}

void CPhazon::Reset()
{
    // No rows until the next viewport set-up sizes the containers again.
    rows_ = 0;
    commands_.Clear();
    listCounts_ = {};
    scaling_ = {};
    // The game size in the geometry is never negative, so the next SetViewport finds it changed
    // and asks for new tables.
    geometry_.fill(-1);
    viewportArgs_.fill(-1);
    spanBlocks_ = {};
    visibleSpans_ = {};
    spansCut_ = true;
    sources_.Clear();
    palettes_ = {};
    ForgetComposedRows();
}

void CPhazon::TrimLists_()
{
    // A frame that was not composed: its counts are read here (counts above the stride are the
    // kept lists' marks of a frame that repeated an empty one, not slots).
    if (!needNoted_)
        for (const U32 count : listCounts_)
            if (count <= U32(listStride_))
                recentNeed_ = std::max(recentNeed_, count);
    needNoted_ = false;
    // A trim period of 0 turns shrinking off; recentNeed_ then just keeps its maximum.
    if (trimFrames_ == 0 || ++framesSinceTrim_ < trimFrames_)
        return;
    framesSinceTrim_ = 0;
    // Twice what the fullest list needed, so that a frame a little busier does not move them.
    S64 slots = SlotFloor_();
    // With a floor of 64 and a fullest list of 100 records, slots goes 64, 128, 256 and stops, as
    // 256 is no longer below 200.
    while (slots < 2 * S64(recentNeed_) && slots < listStride_)
        slots *= 2;
    recentNeed_ = 0;
    // This only ever shrinks; growing is left to GrowLists_. The records need not be kept, because
    // BeginFrame zeroes the counts right afterwards.
    if (slots < slotStride_)
        Relayout_(S32(std::min<S64>(slots, listStride_)), false);
}

// Builds new buffers and swaps them in. List (row, layer) starts at row * rowStride + layer *
// slots: with 64 slots and 2 layers the row stride is 132, so row 3, layer 1 starts at 3 * 132 +
// 64 = 460.
void CPhazon::Relayout_(S32 slots, BIT keep)
{
    const S64 rowStride = S64(slots) * layers_ + RowPadding;
    SparseTable<DrawCommand> commands(true);
    SourceSlots sources(true);
    commands.Resize(U64(rows_) * U64(rowStride));
    sources.Resize(commands.size());
    if (keep) {
        const U64 lists = U64(rows_) * layers_;
        for (U64 list = 0; list < lists; ++list) {
            const U64 row = list / U64(layers_), layer = list % U64(layers_);
            const U64 from = row * U64(rowStride_) + layer * U64(layerStride_);
            const U64 to = row * U64(rowStride) + layer * U64(slots);
            // A count may be a mark far above the stride, so it is limited to the slots that were
            // really laid out.
            const U32 count = std::min(listCounts_[list], U32(slotStride_));
            for (U32 k = 0; k < count; ++k) {
                DrawCommand c = commands_[from + k];
                commands[to + k] = c;
                // Control records have neither a source slot nor an extension, so the plain copy
                // is enough.
                if (c.source == ControlSource)
                    continue;
                // A source word names its own slot: it moves with it.
                if (c.source != SolidSource) {
                    sources[to + k] = sources_[from + k];
                    c.source = SourceWord(U32(to + k));
                    commands[to + k] = c;
                }
                // The extension must be skipped here: its words are free data, and one taken for a
                // source word would be rewritten.
                if (CarriesExtension(c.opWord & OpNumberMask) && k + 1 < count) {
                    ++k; // the extension behind it is data
                    commands[to + k] = commands_[from + k];
                }
            }
        }
    }
    commands_ = std::move(commands);
    sources_ = std::move(sources);
    slotStride_ = slots;
    layerStride_ = slots;
    rowStride_ = rowStride;
    SetAppendLimit_();
    // The last frame's lists lay elsewhere: the next compose compares nothing with them.
    lastTarget_ = nullptr;
    lastEmpty_ = false;
}

// Doubles the layout until it has the wanted slots, but never beyond listStride_: a request for 65
// slots at a stride of 64 gives 128. The frame's records move along, since drawing is still under
// way.
void CPhazon::GrowLists_(U64 slots)
{
    S64 stride = slotStride_;
    while (stride < S64(slots) && stride < listStride_)
        stride *= 2;
    Relayout_(S32(std::min<S64>(stride, listStride_)), true);
}

void CPhazon::BeginFrame()
{
    // Must come before the counts are zeroed: for a frame that was never composed, the trim reads
    // its need from them.
    TrimLists_();
    listCounts_.assign(U64(rows_) * layers_, 0);
    spanBlockCounts_.assign(rows_, 0);
    // The picture is clamped to the screen so that the copy of its spans stays inside the rows.
    const S32 start = std::clamp(pictureX_, 0, screenWidth_);
    // The sum is taken in 64 bits so that a large offset cannot wrap. A picture at -10 that is 100
    // wide gives the span 0 to 90 on a 640 wide screen; one wholly outside gives an empty span.
    const S32 end = std::clamp(S32(std::min<S64>(S64(pictureX_) + pictureWidth_, screenWidth_)), start,
                               screenWidth_);
    // The rows' spans are set again only when a window cut them or the picture moved.
    const std::array<S32, 2> whole{start, end};
    if (spansCut_ || wholeSpan_ != whole || visibleSpans_.size() != U64(rows_)) {
        visibleSpans_.resize(rows_);
        for (auto& spans : visibleSpans_)
            spans.assign(1, whole);
        wholeSpan_ = whole;
        spansCut_ = false;
    }
    SizeOccluders_();
    windowCursor_ = 0;
    clipWindow_ = -1;
    rowVolatile_.assign(rows_, 0);
    // Palette indices from AttachPalette end here, so palettes have to be attached again for each
    // frame. A viewport change ends them too, as it runs BeginFrame.
    palettes_.clear();
}

void CPhazon::SetViewport(S32 gameW, S32 gameH, S32 viewX, S32 viewY, S32 viewW, S32 viewH, S32 screenW,
                          S32 screenH, S32 scaleMode)
{
    // The frame loop sets the viewport every tick: an unchanged one with no overflow to grow
    // from leaves the lists alone (the frame's own BeginFrame resets them).
    const std::array<S32, 10> args{gameW, gameH, viewX, viewY, viewW, viewH, screenW, screenH, scaleMode, slotFloor_};
    // The slot floor is among the arguments, so changing it alone also leads to a new layout.
    if (args == viewportArgs_ && !overflowed_)
        return;
    viewportArgs_ = args;
    const S32 rows = std::clamp(screenH, 0, 0xFFFF); // game-row map entries hold 16-bit rows
    const U64 grownBytes =
        U64(rows) * U64(listStride_ + InitialListStride) * U64(scaling_.layers) * sizeof(DrawCommand);
    // One step adds 2048 slots and 2000 to the cap, so the gap between them widens as well. With
    // 1080 rows and one layer, going to 4096 slots needs 1080 * 4096 * 16 = 70778880 bytes, well
    // within the limit.
    if (overflowed_ && listStride_ < MaxListStride && grownBytes <= MaxCommandBytes) {
        listCap_ += InitialListCap;
        listStride_ += InitialListStride;
    }
    overflowed_ = false;
    screenWidth_ = std::max(screenW, 0);
    screenHeight_ = std::max(screenH, 0);
    rows_ = rows;
    view_ = {viewX, viewY, viewW, viewH};
    gameWidth_ = std::max(gameW, 0);
    gameHeight_ = std::max(gameH, 0);

    const ViewportScaling::Placement place =
        ViewportScaling::Place(gameWidth_, gameHeight_, viewX, viewY, viewW, viewH, scaleMode);
    // The variant joins the geometry: two variants may share table sizes but not entries.
    const std::array<S32, 7> geometry{viewX, viewY, viewW, viewH, gameWidth_, gameHeight_, place.variant};
    const BIT changed = geometry != geometry_;
    geometry_ = geometry;
    scaleVariant_ = place.variant;
    pictureX_ = place.pictureX;
    pictureWidth_ = std::max(place.pictureWidth, 0);
    if (ViewportScaling::Build(place.variant, gameWidth_, gameHeight_, place.tableWidth, place.tableHeight,
                               scaling_, changed)) {
        // A picture above the screen starts at its top row; rows below it are dropped at compose.
        const U32 top = U32(std::clamp(place.top, 0, 0xFFFF));
        // An entry holds the layer in its high half and the screen row in its low half: 0x00010005
        // with a top of 10 becomes 0x0001000F. The limit of 0xFFFF keeps the sum from carrying
        // into the layer. The offset is added in place, so it may be applied only once to a built
        // map.
        for (U32& entry : scaling_.gameRowMap)
            entry = (entry & 0xFFFF0000u) | std::min<U32>((entry & 0xFFFF) + top, 0xFFFF);
    }
    SizeContainers_();
}

void CPhazon::SetViewportActive(BIT active) { viewportActive_ = active; }

void CPhazon::SizeContainers_()
{
    layers_ = scaling_.layers;
    // The stride reached by earlier frames is kept where it fits, so a resize does not force the
    // lists to grow again from the floor.
    slotStride_ = std::clamp(slotStride_, SlotFloor_(), listStride_);
    layerStride_ = slotStride_;
    SetAppendLimit_();
    // One cache line more per row: rows a power of two apart would share a few cache sets, and
    // a frame writes and reads every row's list at once.
    rowStride_ = S64(slotStride_) * layers_ + RowPadding;
    const U64 slots = U64(rows_) * U64(rowStride_);
    if (commands_.size() != slots) {
        commands_.Resize(slots);
        sources_.Resize(slots);
    }
    spanBlocks_.resize(rows_);
    // The counts take the new shape before BeginFrame runs, whose trim would otherwise read counts
    // that belong to the old rows and layers.
    listCounts_.assign(U64(rows_) * layers_, 0);
    spanBlockCounts_.assign(rows_, 0);
    SizeOccluders_();
    windowCursor_ = 0;
    BeginFrame(); // sizes the visible spans
}

ClipRect CPhazon::GetViewRect() const
{
    if (scaling_.gameRowMap.empty())
        return {0, 0, 0, 0};
    // The map has one entry more than the game has rows; that last one gives the bottom edge, the
    // row just below the picture.
    return {pictureX_, S32(scaling_.gameRowMap.front() & 0xFFFF), pictureX_ + pictureWidth_,
            S32(scaling_.gameRowMap.back() & 0xFFFF)};
}

// Only the pointer is stored. Attaching the same palette twice gives two indices.
U32 CPhazon::AttachPalette(const PaletteTable* palette)
{
    palettes_.push_back(palette);
    return U32(palettes_.size() - 1);
}

BIT CPhazon::PaletteMissing_(U32 opFlags, U32 param) const
{
    // The flags are shifted by 10 as in the op word, so that FlagPalette can be tested. Without
    // that flag the parameter is no palette index and is not checked.
    return ((opFlags << 10) & FlagPalette) && (param >= palettes_.size() || !palettes_[param]);
}

const DrawCommand* CPhazon::CommandAt(S32 layer, S32 row, U32 slot) const
{
    // The slot is checked against the layout, not the list's count, so a slot behind the count
    // yields whatever record was left there.
    if (layer < 0 || layer >= layers_ || row < 0 || row >= rows_ || slot >= U32(slotStride_))
        return nullptr;
    return &commands_[U64(row) * rowStride_ + U64(layer) * layerStride_ + slot];
}

U32 CPhazon::ListCount(S32 layer, S32 row) const
{
    if (layer < 0 || layer >= layers_ || row < 0 || row >= rows_)
        return 0;
    return listCounts_[U64(row) * layers_ + layer];
}

// Takes the next slot of a list, or returns null when the list has reached listStride_. The layer
// and row are not checked here; callers must pass valid ones.
DrawCommand* CPhazon::NextSlot_(S32 layer, S32 row)
{
    U32& count = listCounts_[U64(row) * layers_ + layer];
    if (count >= U32(listStride_))
        return nullptr;
    // The address is formed only after this call, because growing replaces commands_. The
    // reference to the count stays valid, as a relayout does not touch listCounts_.
    if (count >= U32(slotStride_))
        GrowLists_(U64(count) + 1);
    return &commands_[U64(row) * rowStride_ + U64(layer) * layerStride_ + count++];
}

BIT CPhazon::HasRoom_(S32 layer, S32 row) const
{
    // With a cap of 2000, a count of 1998 passes and 1999 does not. Control records skip this test
    // and may fill a list up to its stride of 2048.
    return S64(listCounts_[U64(row) * layers_ + layer]) + 1 < listCap_;
}

void CPhazon::PutControl_(S32 layer, S32 row, const DrawCommand& record)
{
    if (DrawCommand* slot = NextSlot_(layer, row))
        *slot = record;
}

namespace
{
// Cuts a span to [lo, hi); the source advances on the cut side (the right one when mirrored).
template <class Piece>
BIT ClipPiece(Piece& piece, BIT mirrored, S64 lo, S64 hi, S64* advanced = nullptr)
{
    // Worked in 64 bits, since the limits may lie far outside the S32 range: EmitSpan_ has a
    // default hi of 2^40.
    S64 x = piece.x, length = piece.length;
    if (x >= hi || x + length <= lo)
        return false;
    // A mirrored span reads its source from the right end, so only a cut there advances it. For x
    // = -3, length 10 and limits 0 to 5, both cases leave x = 0 and length 5, but the advance is 3
    // when plain and 2 when mirrored.
    S64 advance = 0;
    if (!mirrored) {
        if (x < lo) {
            advance = lo - x;
            length -= lo - x;
            x = lo;
        }
        if (x + length > hi)
            length = hi - x;
    } else {
        if (x + length > hi) {
            advance = x + length - hi;
            length -= advance;
        }
        if (x < lo) {
            length = x + length - lo;
            x = lo;
        }
    }
    // Reached with limits that enclose nothing, such as the gap between two touching windows. The
    // piece is still unchanged when false is returned.
    if (length < 1)
        return false;
    if (advanced)
        *advanced = advance;
    if (piece.source) {
        piece.source += advance;
        piece.sourceCount -= U64(advance);
    }
    piece.x = S32(x);
    piece.length = S32(length);
    return true;
}
} // namespace

void CPhazon::EmitSpan_(S32 layer, S32 row, const U32* source, U64 sourceCount, S32 length, S32 x, U32 mirror,
                        U32 op, U32 screen, U32 opFlags, U32 param, const std::array<U32, 4>* extra, S64 lo,
                        S64 hi)
{
    // Game-space spans are dropped while the view is inactive; screen spans are drawn regardless.
    if (op >= DrawOpCount || (!viewportActive_ && !screen) || PaletteMissing_(opFlags, param))
        return;
    if (layer < 0 || layer >= layers_ || row < 0 || row >= rows_ || length < 1)
        return;
    const BIT mirrored = mirror & 1;
    // A source must cover the whole unclipped length. ClipPiece relies on this when it lowers
    // sourceCount by the advance. A null source is allowed and skips the check.
    if (source && sourceCount < U64(length))
        return;

    // Clipped to the row here, so that no x or length wraps in the packed span word.
    SpanPiece piece{source, sourceCount, x, length};
    if (!ClipPiece(piece, mirrored, std::max<S64>(lo, 0), std::min<S64>(hi, screen ? screenWidth_ : gameWidth_)))
        return;
    const U32 opWord = (op & OpNumberMask) | (opFlags << 10) | (screen ? FlagTargetRow : 0);

    // The window blocks hold screen columns, so game-space spans are never cut against them.
    if (!screen || clipWindow_ < 0) {
        AppendSpan_(layer, row, piece, mirror, opWord, param, extra);
        return;
    }
    // Drawn only in the gaps between the windows in front of the clip window.
    const OccluderRecord* block = OccluderBlock(row, clipWindow_);
    S64 gapStart = -32767;
    // Each record closes one gap and opens the next, which needs the intervals in ascending order.
    // With windows at 100 to 200 and 300 to 400, a span from 50 to 350 is appended as 50 to 100
    // and 200 to 300.
    for (S32 k = 0; k <= BlockRecords; ++k) {
        // The index is tested first: a block with all 32 records in use has no end record, and
        // reading a 33rd would run into the next row's block.
        const BIT ended = k == BlockRecords || block[k].x1 >= block[k].x2;
        const S64 gapEnd = ended ? 32767 : block[k].x1;
        SpanPiece cut = piece;
        if (ClipPiece(cut, mirrored, gapStart, gapEnd))
            AppendSpan_(layer, row, cut, mirror, opWord, param, extra);
        if (ended)
            break;
        gapStart = block[k].x2;
    }
}

BIT CPhazon::ScreenRows_(U32 op, U32 opFlags, U32 param) const
{
    return clipWindow_ < 0 && op < DrawOpCount && !PaletteMissing_(opFlags, param);
}

BIT CPhazon::CutToScreen_(S32& x, S32& length, BIT mirrored, S64& advance) const
{
    // The piece carries no source, so the caller has to apply the returned advance to its own
    // source on each row.
    SpanPiece piece{nullptr, 0, x, length};
    advance = 0;
    if (length < 1 || !ClipPiece(piece, mirrored, 0, screenWidth_, &advance))
        return false;
    x = piece.x;
    length = piece.length;
    return true;
}

const OccluderRecord* CPhazon::OccluderBlock(S32 row, S32 window) const
{
    // With 1080 rows, window 2 and row 5 start at record (2 * 1080 + 5) * 32 = 69280. The index
    // uses occluderRows_, the row count of the present layout, which can differ from rows_ until
    // SizeOccluders_ has run.
    return &occluders_[(U64(window) * U64(occluderRows_) + U64(row)) * BlockRecords];
}

OccluderRecord* CPhazon::OccluderBlock_(S32 row, S32 window)
{
    return &occluders_[(U64(window) * U64(occluderRows_) + U64(row)) * BlockRecords];
}

void CPhazon::SizeOccluders_()
{
    if (occluderRows_ == rows_ && occluders_.size() == U64(rows_) * OccluderRecordsPerRow)
        return;
    SparseTable<OccluderRecord> sized;
    sized.Resize(U64(rows_) * OccluderRecordsPerRow);
    // Each block's place depends on the row count, so blocks are copied one at a time, and only
    // for the rows found in both layouts.
    const U64 kept = U64(std::min(occluderRows_, rows_)) * BlockRecords;
    // Only blocks that hold intervals are copied: the pages of the others stay unwritten.
    std::array<BIT, WindowBlocks> cleared{};
    for (U64 b = 0; b < WindowBlocks; ++b) {
        // On the first sizing no row is kept and blockCleared_ still holds false, so the blocks
        // are marked as cleared here.
        cleared[b] = kept == 0 || blockCleared_[b];
        if (!cleared[b] && occluders_.size() == U64(occluderRows_) * OccluderRecordsPerRow)
            std::copy_n(occluders_.data() + b * U64(occluderRows_) * BlockRecords, kept,
                        sized.data() + b * U64(rows_) * BlockRecords);
    }
    occluders_ = std::move(sized);
    occluderRows_ = rows_;
    blockCleared_ = cleared;
}

// Packs each row's spans, last one first, with the start in the low half and the length in the
// high half: 10 to 110 becomes 0x0064000A. Empty spans are skipped because a zero word ends the
// block, and stopping at 31 leaves a place for that word.
void CPhazon::PackVisibleSpans_()
{
    for (S32 r = 0; r < rows_; ++r) {
        RowParameterBlock& block = spanBlocks_[r];
        U32 used = 0;
        const auto& spans = visibleSpans_[r];
        for (auto span = spans.rbegin(); span != spans.rend() && used < 31; ++span)
            if ((*span)[1] > (*span)[0])
                block[used++] = (U32((*span)[0]) & 0xFFFF) | (U32((*span)[1] - (*span)[0]) << 16);
        block[used++] = 0;
        spanBlockCounts_[r] = used;
    }
}

BIT CPhazon::PictureShown_() const
{
    return viewportActive_ && gameHeight_ > 0 && scaling_.gameRowMap.size() == U64(gameHeight_) + 1 &&
           !scaling_.columnTable.empty() && !scaling_.rowTable.empty();
}

// Appends the control records behind the frame's spans, so it must run after all drawing. The
// order within a list counts: scaling steps come before the copy of the visible spans that uses
// their result, and the end record comes last.
void CPhazon::AddControlRecords_()
{
    const S32 last = layers_ - 1;
    const BIT picture = PictureShown_();
    // Both ends are limited to rows_, so a picture that starts below the last row gives an empty
    // range.
    const S32 first = picture ? std::min<S32>(scaling_.gameRowMap.front() & 0xFFFF, rows_) : 0;
    const S32 end = picture ? std::clamp<S32>(scaling_.gameRowMap.back() & 0xFFFF, first, rows_) : 0;
    const BIT boxRows = scaleVariant_ == 3 || scaleVariant_ == 5;
    const auto copySpans = [](S32 r) { return ControlRecord(ControlOp::CopyVisibleSpans, 0xFFFFFFFF, U32(r)); };

    if (picture) {
        U32 perRow = 0;
        switch (scaleVariant_) {
        case 0: perRow = ControlOp::NearestRow; break;
        case 1:
        case 2: perRow = ControlOp::InterpolateRow2Tap; break;
        case 4: perRow = ControlOp::InterpolateRow6Tap; break;
        default: break;
        }
        if (boxRows) {
            const U32 step = scaleVariant_ == 3 ? ControlOp::AccumulateRow6Tap : ControlOp::AccumulateRow2Tap;
            // For the two accumulating variants every game row gets its own step, in the layer and
            // screen row its map entry names. Several game rows can thus feed one screen row
            // through different layers.
            for (S32 g = 0; g < gameHeight_; ++g) {
                const S32 layer = S32(scaling_.gameRowMap[g] >> 16), row = S32(scaling_.gameRowMap[g] & 0xFFFF);
                if (layer < layers_ && row < rows_)
                    PutControl_(layer, row, ControlRecord(step));
            }
            for (S32 r = first; r < end; ++r) {
                // The copy is placed here for these variants, because a further step follows it on
                // all picture rows but the last; the loop at the end therefore leaves them out.
                PutControl_(last, r, copySpans(r));
                if (r < end - 1)
                    PutControl_(last, r, ControlRecord(step));
            }
        } else if (perRow) {
            for (S32 r = first; r < end; ++r)
                PutControl_(last, r, ControlRecord(perRow));
        }
        // Goes to the single row below the picture, and only if the screen has one.
        if (end < rows_)
            PutControl_(last, end, ControlRecord(ControlOp::ClearAccumulationRow));
    }
    for (S32 r = 0; r < rows_; ++r) {
        if (picture && !boxRows && r >= first && r < end)
            PutControl_(last, r, copySpans(r));
        for (S32 l = 0; l < last; ++l)
            PutControl_(l, r, ControlRecord(ControlOp::EndOfLayer));
        PutControl_(last, r, ControlRecord(ControlOp::EndOfRow));
    }
}

void CPhazon::Compose(BITMAP* target)
{
    // Cleared before the checks, so that every early return reports no row as written.
    composedRows_.assign(rows_, 0);
    commandCount_ = 0;
    if (commands_.empty() || !target || bitmap_color_depth(target) != 32 || target->h < rows_ || target->w < 1 ||
        rows_ < 1)
        return;
    // The interpreter steps from row to row by one pitch: the rows must lie evenly.
    const auto rowAt = [target](S32 y) { return reinterpret_cast<U32*>(target->line[y]); };
    // The difference of U32 pointers counts pixels, not bytes. A bitmap with a single row has no
    // second one to measure, so the screen width stands in.
    const S64 pitch = target->h > 1 ? rowAt(1) - rowAt(0) : screenWidth_;
    if (target->h > 1 && rowAt(target->h - 1) - rowAt(0) != pitch * (target->h - 1))
        return;
    // Nothing drawn and no picture, after a compose of such a frame into the same rows: the lists
    // would hold the same control records, which are still in place, and write nothing again.
    const BIT empty = !PictureShown_() && std::all_of(listCounts_.begin(), listCounts_.end(),
                                                      [](U32 count) { return count == 0; });
    if (empty && lastEmpty_ && lastTarget_ == rowAt(0) && lastPitch_ == pitch && lastRowStride_ == U64(rowStride_) &&
        lastCounts_.size() == listCounts_.size()) {
        // BeginFrame zeroed only the counts, so restoring them brings the old control records back
        // into the lists. Rows that were not kept get their never-matching mark instead of a
        // count, which TrimLists_ passes over.
        listCounts_ = lastCounts_;
        commandCount_ = lastCommandCount_;
        return;
    }
    PackVisibleSpans_();
    // Must come before the comparison, since the control records and their counts are part of what
    // is compared and kept.
    AddControlRecords_();
    CompareWithLastFrame_(rowAt(0), pitch);

    InterpreterCall call;
    call.commandBuffer = commands_.data();
    // The command strides are given in bytes, while the target pitch stays in pixels.
    call.rowStride = U64(rowStride_) * sizeof(DrawCommand);
    call.bufferSize = U64(rows_) * call.rowStride;
    call.targetRow = reinterpret_cast<U32*>(target->line[0]);
    call.targetPitch = pitch;
    call.targetWidth = U32(std::min(screenWidth_, target->w));
    call.targetRows = U64(target->h);
    call.viewWidth = U32(gameWidth_);
    call.scaledX = U32(std::max(pictureX_, 0));
    call.columnTable = scaling_.columnTable.data();
    call.columnCount = scaling_.columnTable.size();
    call.rowTable = scaling_.rowTable.data();
    call.rowCount = scaling_.rowTable.size();
    call.scaledWidth = U32(pictureWidth_);
    call.layerStride = U64(layerStride_) * sizeof(DrawCommand);
    call.tables.sources = sources_.data();
    call.tables.sourceCount = sources_.size();
    call.tables.palettes = palettes_.data();
    call.tables.paletteCount = palettes_.size();
    call.tables.rowBlocks = spanBlocks_.data();
    call.tables.rowBlockCount = spanBlocks_.size();
    call.unchangedRows = unchangedRows_.data();
    call.composedRows = composedRows_.data();
    interpreter_->Run(call);
    // Follows the run because it asks the interpreter which rows are replayable, and
    // CompareWithLastFrame_ asks the same in the next frame. The sources must still be this
    // frame's.
    KeepForNextFrame_(rowAt(0), pitch);
    lastEmpty_ = empty;
    lastCommandCount_ = commandCount_;
}

void CPhazon::ForgetComposedRows()
{
    lastTarget_ = nullptr;
    lastEmpty_ = false;
    lastRecords_.clear();
    // Without counts the size check in CompareWithLastFrame_ fails, so no row can be taken as
    // unchanged.
    lastCounts_.clear();
    interpreter_->ForgetRows();
}

S32 CPhazon::ComposedRowCount() const
{
    S32 n = 0;
    for (const U08 composed : composedRows_)
        n += composed;
    return n;
}

// True when all lists of the row draw the same as in the last compose. Pixels are compared by
// address and count, not by content, which is why the caller leaves out volatile rows. It also has
// to make sure that the layout is the same, as the kept tables are indexed by this frame's list
// numbers.
BIT CPhazon::RowRepeats_(S32 row) const
{
    for (S32 l = 0; l < layers_; ++l) {
        const U64 list = U64(row) * layers_ + l;
        const U32 count = listCounts_[list];
        if (count != lastCounts_[list])
            return false;
        const DrawCommand* now = &commands_[U64(row) * rowStride_ + U64(l) * layerStride_];
        const DrawCommand* before = &lastRecords_[lastStart_[list]];
        for (U32 k = 0; k < count; ++k) {
            const DrawCommand& a = now[k];
            const DrawCommand& b = before[k];
            if (a.span != b.span || a.opWord != b.opWord || a.parameter != b.parameter)
                return false;
            const BIT sourced = a.source != SolidSource && a.source != ControlSource;
            // Solid and control words name no slot and must be equal as they stand; this also
            // catches a source on one side only.
            if (!sourced || b.source == SolidSource || b.source == ControlSource) {
                if (a.source != b.source)
                    return false;
            } else {
                // Source words name this frame's slots and the kept sources: compare what they name.
                const U64 i = U64(a.source) - 1, j = U64(b.source) - 1;
                if (i >= sources_.size() || j >= lastRecordSources_.size() ||
                    sources_[i].pixels != lastRecordSources_[j].pixels || sources_[i].count != lastRecordSources_[j].count)
                    return false;
            }
            // The extension behind a tone command is data: compared word for word.
            if (a.source != ControlSource && CarriesExtension(a.opWord & OpNumberMask) && k + 1 < count) {
                ++k;
                if (std::memcmp(&now[k], &before[k], sizeof(DrawCommand)) != 0)
                    return false;
            }
        }
    }
    return true;
}

void CPhazon::CompareWithLastFrame_(const U32* targetRow, S64 pitch)
{
    const U64 lists = U64(rows_) * layers_;
    // A new target, pitch, row stride or list count makes every row differ. RowRepeats_ is reached
    // only when this holds, which keeps its indices within the kept tables.
    const BIT sameLayout = lastTarget_ == targetRow && lastPitch_ == pitch && lastRowStride_ == U64(rowStride_) &&
                           lastCounts_.size() == lists;
    unchangedRows_.assign(rows_, 0);
    // Only a row that could be left alone last time is worth comparing.
    for (S32 r = 0; r < rows_; ++r)
        unchangedRows_[r] = sameLayout && !rowVolatile_[r] && interpreter_->RowReplayable(U64(r)) && RowRepeats_(r);
    commandCount_ = 0;
    U32 need = recentNeed_;
    for (const U32 count : listCounts_) {
        commandCount_ += count;
        need = std::max(need, count);
    }
    // Carried over from frame to frame until a trim resets it, so the layout follows the busiest
    // frame of the period, not the latest.
    recentNeed_ = std::min(need, U32(listStride_));
    needNoted_ = true;
}

void CPhazon::KeepForNextFrame_(const U32* targetRow, S64 pitch)
{
    // Kept are the lists of the rows that the next frame may leave alone; the others never match.
    const U64 lists = U64(rows_) * layers_;
    // Real counts never exceed listStride_, at most 16384, so this value cannot equal one.
    constexpr U32 NeverMatches = ~U32(0);
    lastRecords_.clear();
    lastRecordSources_.clear();
    lastStart_.resize(lists);
    lastCounts_.resize(lists);
    for (U64 list = 0; list < lists; ++list) {
        const U64 row = list / U64(layers_), layer = list % U64(layers_);
        lastStart_[list] = lastRecords_.size();
        if (rowVolatile_[row] || !interpreter_->RowReplayable(row)) {
            lastCounts_[list] = NeverMatches;
            continue;
        }
        const DrawCommand* first = &commands_[row * U64(rowStride_) + layer * U64(layerStride_)];
        const U32 count = listCounts_[list];
        lastCounts_[list] = count;
        const U64 at = lastRecords_.size();
        lastRecords_.insert(lastRecords_.end(), first, first + count);
        // A kept record names its source among the kept ones, as RowRepeats_ reads it; the slots
        // are this frame's and are written again by the next.
        for (U32 k = 0; k < count; ++k) {
            DrawCommand& c = lastRecords_[at + k];
            if (c.source == ControlSource)
                continue;
            if (c.source != SolidSource) {
                const U64 slot = U64(c.source) - 1;
                // The size before the push is the index of the source about to be added: the first
                // one kept gets index 0, whatever slot it had in the frame.
                c.source = SourceWord(U32(lastRecordSources_.size()));
                lastRecordSources_.push_back(slot < sources_.size() ? sources_[slot] : DrawSource{});
            }
            if (CarriesExtension(c.opWord & OpNumberMask))
                ++k; // the extension behind it is data
        }
    }
    lastTarget_ = targetRow;
    lastPitch_ = pitch;
    lastRowStride_ = U64(rowStride_);
}

// The values stay in force across frames until ClearExtraParams or Init; BeginFrame does not drop
// them.
void CPhazon::SetExtraParams(U32 p1, U32 p2, U32 p3, U32 p4)
{
    extraParams_ = {p1, p2, p3, p4};
    extraParamsSet_ = true;
}

// The stored values remain, but Extra_ hands out the unset record from here on.
void CPhazon::ClearExtraParams() { extraParamsSet_ = false; }

void CPhazon::SetDrawColor(U32 colour) { colorWord_ = colour; }
