#pragma once
// The render mode: turns a frame's drawing into per-row lists of 16-byte draw commands and, at
// frame end, hands the whole buffer with its per-frame tables to the frame interpreter. Owned
// by the renderer through an Sx handle; main thread only.

#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/DrawOpInterpreter.h"
#include "Main/Engine/Render/IRenderMode.h"
#include "Main/Engine/Render/ScanlineBlitter.h"
#include "Main/Engine/Render/ViewportScaling.h"
#include "Main/Engine/Render/SparseTable.h"
#include "Main/Types/QTypes.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

struct RowCut;

// One interval of a window occluder block; a record with x1 >= x2 ends the block.
struct OccluderRecord
{
    S32 x1 = 0;
    S32 x2 = 0;
    U32 absorbed = 0;
    U32 reserved = 0;
};
static_assert(sizeof(OccluderRecord) == 16);

// The source of each command slot, kept at the slot's own index: the interpreter reads it in the
// order of the commands, not in drawing order.
using SourceSlots = SparseTable<DrawSource>;

class CPhazon : public IRenderMode
{
public:
    static constexpr S32 InitialListStride = 2048;
    static constexpr S32 InitialListCap = 2000;
    // Lists grow by one step per overflowing tick up to this many slots, and only while the
    // command buffer stays within MaxCommandBytes.
    static constexpr S32 MaxListStride = 8 * InitialListStride;
    static constexpr U64 MaxCommandBytes = U64(512) << 20;
    static constexpr S32 WindowBlocks = 32;
    static constexpr S32 BlockRecords = 32;
    static constexpr S32 OccluderRecordsPerRow = WindowBlocks * BlockRecords;
    static constexpr S32 MaxVisibleSpansPerRow = 64;
    static constexpr U32 NoColourWord = 0x01FF00FF;
    static constexpr S32 RowPadding = 4; // records after each row's lists, never used
    // Source words are 1 + the slot's index and must stay below the control word.
    static constexpr U64 MaxSourceSlots = U64(0xFFFFFFFE);
    // The lists' place in the command buffer: each list holds `listStride` slots for drawing,
    // but only as many of them are laid out as frames use, from MinSlotStride up, doubled when a
    // list needs more (the lists are moved then, mid-frame). Every trim period the layout shrinks
    // to what the frames since the last trim needed, so a busy game's lists do not stay with
    // the idle program.
    static constexpr S32 MinSlotStride = 64;
    static constexpr U32 DefaultTrimFrames = 240;

    // Replaces a source bitmap by its prepared copy for operations 152 to 162.
    using HdSourcePreparer = BITMAP* (*)(BITMAP* source);

    CPhazon();
    ~CPhazon() override;

    void Init() override;
    void Reset() override;
    void BeginFrame() override;
    void Compose(BITMAP* target) override;

    void SetDrawColor(U32 colour) override;
    void PutPixel(const ClipRect& clip, U32 screen, S32 x, S32 y, U32 colour, U32 op, U32 opFlags) override;
    void Line(const ClipRect& clip, U32 screen, S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op,
              U32 opFlags) override;
    void Arc(const ClipRect& clip, U32 screen, S32 x, S32 y, S32 startAngle, S32 endAngle, S32 radius, U32 colour,
             U32 op, U32 opFlags) override;
    void Circle(const ClipRect& clip, U32 screen, S32 x, S32 y, S32 radius, U32 colour, U32 op,
                U32 opFlags) override;
    void Rect(const ClipRect& clip, U32 screen, S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op,
              U32 opFlags) override;
    void RectFill(const ClipRect& clip, U32 screen, S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op,
                  U32 opFlags) override;
    void DrawSpriteFrame(const ClipRect& clip, U32 screen, QGEID sprite, S32 animation, S32 frame, S32 x, S32 y,
                         U32 colour, U32 op, U32 opFlags, U32 mirror) override;
    void DrawBitmap(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 x, S32 y, U32 colour, U32 op,
                    U32 opFlags, U32 mirror) override;
    void GradientH(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 x1, S32 x2, S32 y, U32 op,
                   U32 opFlags) override;
    void GradientV(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 y1, S32 y2, S32 x, U32 op,
                   U32 opFlags) override;
    void BarH(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 x1, S32 x2, S32 y, U32 op,
              U32 opFlags) override;
    void BarV(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 y1, S32 y2, S32 x, U32 op,
              U32 opFlags) override;

    void ExcludeRect(S32 x1, S32 y1, S32 x2, S32 y2) override;
    void MarkWindowRect(S32 x1, S32 y1, S32 x2, S32 y2) override;
    void SelectLayer(U32 value) override;
    void SetExtraParams(U32 p1, U32 p2, U32 p3, U32 p4) override;
    void ClearExtraParams() override;

    // Grows the lists after an overflow, places the picture by the scale mode, rebuilds the
    // scaling tables when the geometry changed and sizes every per-row container.
    void SetViewport(S32 gameW, S32 gameH, S32 viewX, S32 viewY, S32 viewW, S32 viewH, S32 screenW, S32 screenH,
                     S32 scaleMode) override;
    void SetViewportActive(BIT active) override;

    void BlitRows(BITMAP* source, BITMAP* target, S32 x, S32 y, U32 mode, U32 param, const ClipRect& clip) override;
    void FillColumnRows(BITMAP* source, BITMAP* target, S32 x1, S32 x2, S32 y) override;
    void CopyRowDown(BITMAP* source, BITMAP* target, S32 y1, S32 y2, S32 x) override;
    void DrawBitmapTo(BITMAP* source, BITMAP* target, S32 x, S32 y, U32 mirror, U32 op, U32 opFlags, U32 colour,
                      U32 e1, U32 e2, U32 e3, U32 e4, const ClipRect& clip) override;
    void FillRectTo(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2, U32 op, U32 opFlags, U32 colour, U32 e1,
                    U32 e2, U32 e3, U32 e4, const ClipRect& clip) override;

    // The picture's screen rectangle {x1, y1, x2, y2}; all zero before the first viewport set-up.
    ClipRect GetViewRect() const;
    // Game-space drawing reaches spans only while the view is active, and only in the game area.
    BIT ViewportActive() const { return viewportActive_; }
    S32 GameWidth() const { return gameWidth_; }
    S32 GameHeight() const { return gameHeight_; }

    // The scaling tables and the variant of the last viewport set-up; the game-row map holds
    // screen rows.
    const ViewportScaling::Tables& Scaling() const { return scaling_; }
    S32 ScaleVariant() const { return scaleVariant_; }
    void SetHdSourcePreparer(HdSourcePreparer preparer) { hdPreparer_ = preparer; }
    // Makes a palette usable by this frame's commands: the returned index is the parameter of a
    // draw whose op flags carry the palette flag. The palette must outlive the frame's Compose.
    U32 AttachPalette(const PaletteTable* palette);

    // What tests and the benchmark read back.
    const DrawCommand* CommandAt(S32 layer, S32 row, U32 slot) const;
    U32 ListCount(S32 layer, S32 row) const;
    S32 ListStride() const { return listStride_; }
    S32 ListCap() const { return listCap_; }
    S32 Rows() const { return rows_; }
    S32 Layers() const { return layers_; }
    BIT Overflowed() const { return overflowed_; }
    const RowParameterBlock& SpanBlock(S32 row) const { return spanBlocks_[row]; }
    const std::vector<std::array<S32, 2>>& VisibleSpans(S32 row) const { return visibleSpans_[row]; }
    const OccluderRecord* OccluderBlock(S32 row, S32 window) const;
    const SourceSlots& Sources() const { return sources_; }
    const SparseTable<DrawCommand>& Commands() const { return commands_; }
    const SparseTable<OccluderRecord>& Occluders() const { return occluders_; }
    // Slots laid out per list (at most ListStride()).
    S32 SlotStride() const { return slotStride_; }
    // Frames between two shrinks of the layout (0: never), and the smallest layout (clamped to
    // the list stride); the tests compare layouts.
    void SetTrimPeriod(U32 frames) { trimFrames_ = frames; }
    void SetSlotStrideFloor(S32 slots) { slotFloor_ = std::max(slots, 1); }
    // Per row of the last Compose: 1 where it wrote into the target. Rows whose records and
    // sources repeat the frame before (and which nobody else drew into) are not composed again.
    const std::vector<U08>& ComposedRows() const { return composedRows_; }
    S32 ComposedRowCount() const;
    // Records of the last Compose, control records included.
    U64 CommandCount() const { return commandCount_; }
    // The target's rows changed outside Compose: the next Compose runs every row.
    void ForgetComposedRows();

    // While set, the game-space spans of bitmaps, sprite frames and filled rectangles keep to the
    // cut's rows and columns; null: no cut. The cut must outlive the calls it is set for.
    void SetRowCut(const RowCut* cut) { rowCut_ = cut; }

    // Appends one span to list (layer, row): clipped to the row and to [lo, hi), to the occluding
    // windows when a clip window is selected, and dropped when the list has no room.
    void EmitSpan_(S32 layer, S32 row, const U32* source, U64 sourceCount, S32 length, S32 x, U32 mirror, U32 op,
                   U32 screen, U32 opFlags, U32 param, const std::array<U32, 4>* extra, S64 lo = 0,
                   S64 hi = S64(1) << 40);
    void AddControlRecords_();
    void PackVisibleSpans_();

private:
    struct SpanPiece
    {
        const U32* source;
        U64 sourceCount;
        S32 x;
        S32 length;
    };

    DrawCommand* NextSlot_(S32 layer, S32 row);
    BIT HasRoom_(S32 layer, S32 row) const;
    void PutControl_(S32 layer, S32 row, const DrawCommand& record);
    // Defined in CPhazonLocal.h, inline where spans are made.
    inline void AppendSpan_(S32 layer, S32 row, const SpanPiece& piece, U32 mirror, U32 opWord, U32 param,
                            const std::array<U32, 4>* extra);
    BIT MapGameRow_(S32 y, S32& layer, S32& row) const;
    // The columns [lo, hi) the row cut leaves game row y; false when it leaves none.
    BIT CutColumns_(S64 y, S64& lo, S64& hi) const
    {
        lo = 0;
        hi = gameWidth_;
        return !rowCut_ || CutColumnsOf_(y, lo, hi);
    }
    BIT CutColumnsOf_(S64 y, S64& lo, S64& hi) const;
    // Rows [firstJ, endJ) of a request placed at row y, cut to the row cut's rows.
    void CutRows_(S64 y, S64& firstJ, S64& endJ) const;
    // Screen spans of one geometry on many rows are checked and cut to the screen once, then
    // appended row by row, as EmitSpan_ would each: true when no window clips them and the op
    // and palette are usable; the cut gives the source's advance, false when nothing is left.
    BIT ScreenRows_(U32 op, U32 opFlags, U32 param) const;
    BIT CutToScreen_(S32& x, S32& length, BIT mirrored, S64& advance) const;
    static U32 ScreenOpWord(U32 op, U32 opFlags) { return (op & OpNumberMask) | (opFlags << 10) | FlagTargetRow; }
    void RasterSpan_(U32 screen, S32 x, S32 y, S32 length, U32 colour, U32 op, U32 opFlags);
    void RasterBitmap_(U32 screen, BITMAP* bitmap, S32 x, S32 y, const ClipRect& clip, U32 mirror, U32 op,
                       U32 opFlags, U32 param, U32 colourWord);
    void RasterShape_(const ClipRect& clip, U32 screen, U32 colour, U32 op, U32 opFlags);
    void SizeContainers_();
    // Every trim period, shrinks the layout to what the lists used since the last trim.
    void TrimLists_();
    // Lays the lists out `slots` apart; with `keep`, moves their records and sources along.
    void Relayout_(S32 slots, BIT keep);
    // A list needs `slots` laid out: the layout doubles until it has them.
    [[gnu::noinline]] void GrowLists_(U64 slots);
    S32 SlotFloor_() const { return std::min(slotFloor_, listStride_); }
    void SetAppendLimit_() { appendLimit_ = std::min(listCap_, slotStride_ - 1); }
    // Gives every row its 1024 occluder records, keeping those of the rows that stay.
    void SizeOccluders_();
    OccluderRecord* OccluderBlock_(S32 row, S32 window);
    // The scaled game picture is copied into the screen rows this frame.
    BIT PictureShown_() const;
    // Marks the rows whose lists repeat the last Compose's; after the run, keeps the lists that
    // the next frame may repeat.
    void CompareWithLastFrame_(const U32* targetRow, S64 pitch);
    void KeepForNextFrame_(const U32* targetRow, S64 pitch);
    BIT RowRepeats_(S32 row) const;
    BIT PaletteMissing_(U32 opFlags, U32 param) const;
    BITMAP* SourceFor_(BITMAP* bitmap, U32 op) const;
    // The record behind a tone operation's command: the stored values, else the unset record.
    // The interpreter steps over the slot after every such command, so it is always written.
    const std::array<U32, 4>* Extra_() const { return extraParamsSet_ ? &extraParams_ : &UnsetExtra; }

    static constexpr std::array<U32, 4> UnsetExtra{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};

    BIT overflowed_ = false;
    S32 listStride_ = InitialListStride;
    S32 listCap_ = InitialListCap;
    SparseTable<DrawCommand> commands_{true};
    std::vector<U32> listCounts_;
    S32 slotStride_ = MinSlotStride; // slots laid out per list: the layer stride
    S32 appendLimit_ = 0;            // min(listCap, slotStride - 1): below it a span just goes in
    S32 slotFloor_ = MinSlotStride;
    U32 recentNeed_ = 0;             // slots the fullest list used since the last trim
    BIT needNoted_ = false;          // the compose of this frame has counted them
    U32 framesSinceTrim_ = 0;
    U32 trimFrames_ = DefaultTrimFrames;
    S64 rowStride_ = 0;
    S32 rows_ = 0;
    S64 layerStride_ = 0;
    S32 layers_ = 1;
    std::array<S32, 4> view_{};
    S32 screenWidth_ = 0;
    S32 screenHeight_ = 0;
    S32 gameWidth_ = 0;
    S32 gameHeight_ = 0;
    S32 pictureX_ = 0;
    S32 pictureWidth_ = 0;
    ViewportScaling::Tables scaling_;
    std::array<S32, 7> geometry_{-1, -1, -1, -1, -1, -1, -1}; // view, game size, variant
    std::array<S32, 10> viewportArgs_{}; // the last SetViewport's arguments and slot floor; -1: none
    BIT viewportActive_ = false;
    U32 colorWord_ = NoColourWord;
    std::vector<RowParameterBlock> spanBlocks_;
    std::vector<U32> spanBlockCounts_;
    std::vector<std::vector<std::array<S32, 2>>> visibleSpans_;
    std::array<S32, 2> wholeSpan_{0, 0}; // every row's span while no window cut one
    BIT spansCut_ = true;
    // Each row's 32 blocks of 32 records, laid out block by block (block, row, record): a window's
    // pass over every row walks one block's rows in order, not one record 16 KiB apart per row.
    SparseTable<OccluderRecord> occluders_;
    S32 occluderRows_ = 0; // rows the layout was made for
    std::array<BIT, WindowBlocks> blockCleared_{}; // no row of the block holds an interval
    S32 windowCursor_ = 0;
    S32 clipWindow_ = -1;
    std::array<U32, 4> extraParams_{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    BIT extraParamsSet_ = false;
    S32 scaleVariant_ = 0;

    // Per-frame tables that the command words index; a source word names its own slot.
    SourceSlots sources_{true};
    std::vector<const PaletteTable*> palettes_;

    // Rows drawing from a caller's bitmap, whose pixels may change under the same address: never
    // taken as unchanged. Sprite frames are the game data's and stay as they are.
    std::vector<U08> rowVolatile_;
    BIT spriteSource_ = false;
    // The last Compose's lists, packed, with its sources and target.
    std::vector<DrawCommand> lastRecords_;
    std::vector<U64> lastStart_; // per list: first record in lastRecords_
    std::vector<U32> lastCounts_;
    std::vector<DrawSource> lastRecordSources_; // what the kept records' source words name
    const U32* lastTarget_ = nullptr;
    S64 lastPitch_ = 0;
    U64 lastRowStride_ = 0;
    std::vector<U08> unchangedRows_;
    std::vector<U08> composedRows_;
    U64 commandCount_ = 0;
    BIT lastEmpty_ = false; // the last Compose held control records only, and no picture
    U64 lastCommandCount_ = 0;

    HdSourcePreparer hdPreparer_ = nullptr;
    const RowCut* rowCut_ = nullptr;
    std::unique_ptr<DrawOpInterpreter> interpreter_;
    std::unique_ptr<ScanlineBlitter> blitter_;
};
