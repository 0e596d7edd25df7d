#pragma once
// The frame interpreter: composes one frame from the render mode's command buffer into the
// target bitmap's rows. The render mode owns one interpreter for the program's run and calls
// it once per frame on the main thread; it is not re-entrant. Its row buffers, parameters and
// random state persist from call to call.

#include "Main/Engine/Render/DissolveRandom.h"
#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Engine/Render/SpanPipeline.h"
#include "Main/Engine/Render/TargetSpans.h"
#include "Main/Types/QTypes.h"

#include <vector>

// The call's arguments. Sizes come with every table, so that each read can be checked.
struct InterpreterCall
{
    const DrawCommand* commandBuffer = nullptr; // row 0, layer 0, slot 0
    U64 rowStride = 0;                          // bytes from one row's first record to the next
    U64 bufferSize = 0;                         // bytes: rows x rowStride
    U32* targetRow = nullptr;                   // first pixel of the target's first row
    S64 targetPitch = 0;                        // pixels from one target row to the next
    U32 targetWidth = 0;                        // pixels; spans clip to it rounded down to 4
    U64 targetRows = 0;                         // rows the target holds; at least the buffer's rows
    U32 viewWidth = 0;                          // width of the game view in the row buffers
    U32 scaledX = 0;                            // target column of the scaled image's first column
    const U32* columnTable = nullptr;
    U64 columnCount = 0;
    const U32* rowTable = nullptr;
    U64 rowCount = 0;
    U32 scaledWidth = 0;                        // used rounded up to even
    U64 layerStride = 0;                        // bytes from one layer block to the next
    DrawTables tables;
    // Optional, one entry per buffer row. A row marked in `unchangedRows` holds the same records
    // and sources as at the last call into the same target, whose row nobody touched since; it
    // is left as it is when running it again could not change it. `composedRows` receives 1 for
    // each row the call wrote into the target, else 0.
    const U08* unchangedRows = nullptr;
    U08* composedRows = nullptr;
};

class DrawOpInterpreter
{
public:
    // The row buffers' width at the least. A call whose view or target is wider widens them to
    // hold its rows (the view's with the scaling taps' reach beyond its last column), once, before
    // its walk; they keep their pixels and never narrow again. No span reaches past MaxRowPixels.
    static constexpr U32 RowPixels = SpanPipeline::RowBufferPixels;
    static constexpr U32 MaxRowPixels = 1u << 16;

    DrawOpInterpreter() { Widen_(RowPixels); }

    // Composes the frame; always returns 0. A call whose layout does not hold together (strides
    // not whole records, a buffer that is not whole rows, fewer target rows than buffer rows)
    // draws nothing. Records are read only inside their row; a row whose records run out
    // without an end-of-row record ends there.
    U32 Run(const InterpreterCall& call);

    // Forgets what the last call composed: the next call runs every row.
    void ForgetRows() { history_.clear(); }
    // The row, as the last call left it, could be left alone if its records repeat.
    BIT RowReplayable(U64 row) const { return row < history_.size() && history_[row].replayable; }
    // Pixels in each row buffer.
    U32 RowWidth() const { return rowPixels_; }

private:
    struct Walk;

    // What a row needed and left at the last call that ran it.
    struct RowHistory
    {
        U32 secondParameter = 0; // at the row's start
        U32 backdrop = 0;
        U32 secondParameterAfter = 0; // at its end
        U32 backdropAfter = 0;
        BIT replayable = false; // running it again on its own output gives the same pixels
    };
    struct ReplayCheck;

    void RunControl(const DrawCommand& record, Walk& walk);
    void RunScaling(U32 op, Walk& walk);
    // Makes every row buffer `width` pixels wide, keeping what they hold.
    void Widen_(U32 width);

    // The nine row buffers, rowPixels_ each: two destination rows, six scratch rows and the
    // accumulation row.
    std::vector<U32> rows_;
    U32 rowPixels_ = 0;
    U32* destination_[2]{};
    U32* scratch_[6]{};
    U32* accumulation_ = nullptr;
    U32 secondParameter_ = 0x00FF00FF;
    U32 backdrop_ = 0x0000FF00;
    U32 solidCell_[2]{};
    DissolveState random_;
    CoreContext context_;
    TargetSpans targetSpans_{solidCell_, &backdrop_};
    std::vector<RowHistory> history_;
    // Draw records each row ran the last time it ran: a hint for fetching rows ahead, kept when the
    // history is forgotten.
    std::vector<U32> rowDraws_;
};
