#include "Main/Engine/Render/DrawOpInterpreter.h"

#include "Main/Engine/Render/ScalingRecords.h"
#include "Main/Engine/Render/TargetSpans.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

struct DrawOpInterpreter::Walk
{
    const InterpreterCall& call;
    const U08* buffer;
    U64 rowStart = 0;
    U64 layerStart = 0;
    U64 position = 0;
    U32* target = nullptr;
    U32 parity = 0;
    U64 rowCursor = 0;
    U32 clearWidth = 0;  // accumulation columns that 508 and the call's end clear
    U32 targetClip = 0;  // clip width of spans aimed at the target row
    U32 copyLimit = 0;   // target columns that 510 may write
    U32 scaledCount = 0; // scaled width rounded up to even
    BIT rowEnded = false;
    const U08* fetchAt = nullptr;  // the next line of a row ahead to fetch, a few with each record:
    const U08* fetchEnd = nullptr; // a row's worth at once is more than the processor keeps in flight

    static constexpr U32 LineBytes = 64;
    static constexpr U32 LinesPerRecord = 3;

    void FetchWholeRow(const U32* row, U32 width)
    {
        FetchRest();
        fetchAt = reinterpret_cast<const U08*>(row);
        fetchEnd = fetchAt + U64(width) * sizeof(U32);
    }
    void FetchSome()
    {
        for (U32 k = 0; k < LinesPerRecord && fetchAt < fetchEnd; ++k, fetchAt += LineBytes)
            __builtin_prefetch(fetchAt, 1);
    }
    void FetchRest()
    {
        for (; fetchAt < fetchEnd; fetchAt += LineBytes)
            __builtin_prefetch(fetchAt, 1);
    }

    DrawCommand Read(U64 offset) const
    {
        DrawCommand record;
        std::memcpy(&record, buffer + offset, sizeof record);
        return record;
    }
};

// Whether a row's records give the same pixels when run again on their own output: they draw only
// into the target row through the plain streams, read no palette, and read the target only where
// an earlier command of the row wrote every pixel without reading it.
struct DrawOpInterpreter::ReplayCheck
{
    BIT replayable = true;
    BIT wrote = false;
    U32 draws = 0;
    S64 coveredStart = 0;
    S64 coveredEnd = 0;

    void Control(U32 op)
    {
        if (op == ControlOp::EndOfLayer || op == ControlOp::EndOfRow || op == ControlOp::SetSecondParameter ||
            op == ControlOp::SetBackdropColor)
            return;
        replayable = false;
        wrote = true;
    }

    void Draw(const DrawCommand& record, BIT toTarget)
    {
        const U32 op = record.opWord & OpNumberMask;
        Draw(record, toTarget, record.opWord | (op < DrawOpCount ? DrawOpDescriptor(op).forcedFlags : 0));
    }

    // `flags`: the op word with the operation's forced flags.
    void Draw(const DrawCommand& record, BIT toTarget, U32 flags)
    {
        ++draws;
        wrote |= toTarget;
        if (!replayable)
            return;
        const U32 routing = record.opWord & SelectorBitsMask;
        if (!toTarget || (flags & FlagPalette) || (routing != 0 && routing != DefaultRouting)) {
            replayable = false;
            return;
        }
        const S64 x = static_cast<std::int16_t>(record.span & 0xFFFF);
        const S64 end = x + ((record.span >> 16) & 0x7FFF);
        if (flags & FlagReadTarget) {
            replayable = x >= coveredStart && end <= coveredEnd;
        } else if (coveredStart >= coveredEnd || (x <= coveredEnd && end >= coveredStart)) {
            coveredStart = coveredStart < coveredEnd ? std::min(coveredStart, x) : x;
            coveredEnd = std::max(coveredEnd, end);
        } else if (end - x > coveredEnd - coveredStart) {
            coveredStart = x;
            coveredEnd = end;
        }
    }
};

namespace
{
BIT LayoutHolds(const InterpreterCall& call)
{
    const U64 record = sizeof(DrawCommand);
    if (!call.commandBuffer || !call.targetRow || call.rowStride < record || call.rowStride % record != 0 ||
        call.layerStride < record || call.layerStride % record != 0 || call.bufferSize < call.rowStride ||
        call.bufferSize % call.rowStride != 0)
        return false;
    return call.bufferSize / call.rowStride <= call.targetRows;
}

// Rows ahead whose target pixels are fetched while a row runs.
constexpr U64 PrefetchDistance = 2;
// A row that ran this many draw records last time is fetched whole, a few lines with each record
// of the row before it: its spans cover most of it, and one pass over the row costs less than
// reading its records ahead of time.
constexpr U32 BusyRowRecords = 16;

// Fetches the target pixels that a row's draw records write and their source-table entries,
// while an earlier row runs: the spans of a row lie anywhere in it, out of reach of the
// processor's own stride prefetch.
void PrefetchRow(const InterpreterCall& call, const U08* buffer, U64 row)
{
    constexpr U32 MaxRecords = 256, LinePixels = 16, MaxLines = 4;
    U32* const target = call.targetRow + static_cast<S64>(row) * call.targetPitch;
    const S64 width = call.targetWidth;
    U64 position = row * call.rowStride;
    const U64 end = position + call.rowStride;
    for (U32 k = 0; k < MaxRecords && position + sizeof(DrawCommand) <= end; ++k) {
        DrawCommand record;
        std::memcpy(&record, buffer + position, sizeof record);
        position += sizeof(DrawCommand);
        const U32 op = record.opWord & OpNumberMask;
        if (record.source == ControlSource) {
            if (op == ControlOp::EndOfRow || op == ControlOp::EndOfLayer)
                return;
            continue;
        }
        if (CarriesExtension(op))
            position += sizeof(CommandExtension);
        // The source table's entries were made in drawing order, not in row order.
        if (record.source != SolidSource && call.tables.sources && U64(record.source) - 1 < call.tables.sourceCount)
            __builtin_prefetch(call.tables.sources + (U64(record.source) - 1));
        if (!(record.opWord & FlagTargetRow))
            continue;
        const S64 x = static_cast<std::int16_t>(record.span & 0xFFFF);
        const S64 last = std::min<S64>(x + ((record.span >> 16) & 0x7FFF), width) - 1;
        for (S64 at = std::max<S64>(x, 0), lines = 0; at <= last && lines < MaxLines; at += LinePixels, ++lines)
            __builtin_prefetch(target + at, 1);
        if (last >= 0)
            __builtin_prefetch(target + last, 1);
    }
}

// Game columns past a view's last one that a scaling record's taps read (six taps).
constexpr U64 TapReach = 8;

CommandExtension ReadExtension(const U08* at)
{
    CommandExtension extension;
    std::memcpy(extension.bytes.data(), at, extension.bytes.size());
    return extension;
}
} // namespace

void DrawOpInterpreter::Widen_(U32 width)
{
    std::vector<U32> rows(U64(width) * 9, 0u);
    for (U64 k = 0; k < 9 && rowPixels_ > 0; ++k)
        std::copy_n(rows_.data() + k * rowPixels_, rowPixels_, rows.data() + k * width);
    rows_ = std::move(rows);
    rowPixels_ = width;
    U32* at = rows_.data();
    for (U32*& row : destination_)
        row = std::exchange(at, at + width);
    for (U32*& row : scratch_)
        row = std::exchange(at, at + width);
    accumulation_ = at;
}

U32 DrawOpInterpreter::Run(const InterpreterCall& call)
{
    if (!LayoutHolds(call))
        return 0;
    // Widened in steps of 64 pixels, up to the widest row a span word can reach.
    const U64 needed = std::max(U64(call.viewWidth) + TapReach, U64(call.targetWidth));
    if (needed > rowPixels_ && rowPixels_ < MaxRowPixels)
        Widen_(U32(std::min<U64>((needed + 63) & ~U64(63), MaxRowPixels)));

    Walk walk{call, reinterpret_cast<const U08*>(call.commandBuffer)};
    walk.targetClip = call.targetWidth & ~3u;
    walk.clearWidth = std::min(walk.targetClip, rowPixels_);
    walk.copyLimit = std::min(call.targetWidth, rowPixels_);
    walk.scaledCount = static_cast<U32>((U64(call.scaledWidth) + 1) & ~U64(1));

    SpanPipeline::FrameRows rows;
    for (U32 k = 0; k < 6; ++k)
        rows.scratch[k] = scratch_[k];
    rows.scratchWidth = rowPixels_;
    const SpanPipeline::FrameRegisters registers{0, &random_, solidCell_};

    targetSpans_.DropIfStale();
    const U64 rowCount = call.bufferSize / call.rowStride;
    if (history_.size() != rowCount)
        history_.assign(rowCount, RowHistory{});
    if (rowDraws_.size() != rowCount)
        rowDraws_.assign(rowCount, 0);
    for (U64 row = 0; row < rowCount; ++row) {
        // Rows that will run again: not those left as they are (unchanged and replayable).
        if (const U64 ahead = row + PrefetchDistance; ahead < rowCount) {
            if (!(call.unchangedRows && call.unchangedRows[ahead] && history_[ahead].replayable)) {
                if (rowDraws_[ahead] >= BusyRowRecords)
                    walk.FetchWholeRow(call.targetRow + S64(ahead) * call.targetPitch, call.targetWidth);
                else
                    PrefetchRow(call, walk.buffer, ahead);
            }
        }
        RowHistory& history = history_[row];
        if (call.unchangedRows && call.unchangedRows[row] && history.replayable &&
            history.secondParameter == secondParameter_ && history.backdrop == backdrop_) {
            secondParameter_ = history.secondParameterAfter;
            backdrop_ = history.backdropAfter;
            if (call.composedRows)
                call.composedRows[row] = 0;
            continue;
        }
        history.secondParameter = secondParameter_;
        history.backdrop = backdrop_;
        const DissolveState randomBefore = random_;
        ReplayCheck check;

        walk.rowStart = walk.layerStart = walk.position = row * call.rowStride;
        walk.target = call.targetRow + static_cast<S64>(row) * call.targetPitch;
        walk.rowEnded = false;
        const U64 rowEnd = walk.rowStart + call.rowStride;

        while (!walk.rowEnded && walk.position + sizeof(DrawCommand) <= rowEnd) {
            walk.FetchSome();
            const DrawCommand record = walk.Read(walk.position);
            walk.position += sizeof(DrawCommand);
            if (record.source == ControlSource) {
                check.Control(record.opWord & OpNumberMask);
                RunControl(record, walk);
                continue;
            }

            const U32 op = record.opWord & OpNumberMask;
            const CommandExtension* extension = nullptr;
            CommandExtension extensionCopy;
            if (CarriesExtension(op)) {
                // The extension travels in the next slot, and is stepped over with its command.
                if (walk.position + sizeof(CommandExtension) > rowEnd) {
                    walk.position = rowEnd;
                    continue;
                }
                extensionCopy = ReadExtension(walk.buffer + walk.position);
                extension = &extensionCopy;
                walk.position += sizeof(CommandExtension);
            }

            const BIT toTarget = (record.opWord & FlagTargetRow) != 0;
            if (toTarget && (targetSpans_.Holds(record, secondParameter_) ||
                             targetSpans_.Prepare(record, secondParameter_))) {
                // This command and the ones after it that share its operation.
                for (DrawCommand next = record;;) {
                    check.Draw(next, true, targetSpans_.Flags());
                    targetSpans_.Draw(next, walk.target, walk.targetClip, call.tables, &random_);
                    if (walk.position + sizeof(DrawCommand) > rowEnd)
                        break;
                    next = walk.Read(walk.position);
                    if (!targetSpans_.Holds(next, secondParameter_))
                        break;
                    walk.position += sizeof(DrawCommand);
                    walk.FetchSome();
                }
                continue;
            }
            check.Draw(record, toTarget);
            if (toTarget) {
                rows.readConstant = (record.opWord & FlagReadTarget) == 0;
                rows.readRow = rows.readConstant ? &backdrop_ : walk.target;
                rows.writeRow = walk.target;
                rows.clipWidth = walk.targetClip;
            } else {
                rows.readConstant = false;
                rows.readRow = rows.writeRow = destination_[walk.parity];
                rows.clipWidth = std::min(call.viewWidth, rowPixels_);
            }
            SpanPipeline::FrameRegisters current = registers;
            current.secondParameter = secondParameter_;
            SpanPipeline::DrawSpan(record, rows, call.tables, extension, current, context_);
        }
        walk.FetchRest();
        // A row that drew noise moved the random state: its pixels differ from frame to frame.
        history.replayable = check.replayable && random_ == randomBefore;
        rowDraws_[row] = check.draws;
        history.secondParameterAfter = secondParameter_;
        history.backdropAfter = backdrop_;
        if (call.composedRows)
            call.composedRows[row] = check.wrote ? 1 : 0;
    }

    std::fill(accumulation_, accumulation_ + walk.clearWidth, 0u);
    return 0;
}

void DrawOpInterpreter::RunControl(const DrawCommand& record, Walk& walk)
{
    const InterpreterCall& call = walk.call;
    switch (record.opWord & OpNumberMask) {
    case ControlOp::EndOfLayer:
        walk.layerStart += call.layerStride;
        walk.position = walk.layerStart;
        break;
    case ControlOp::EndOfRow:
        walk.rowEnded = true;
        break;
    case ControlOp::SetSecondParameter:
        secondParameter_ = record.parameter;
        break;
    case ControlOp::SetBackdropColor:
        backdrop_ = record.span;
        break;
    case ControlOp::ClearAccumulationRow:
        std::fill(accumulation_, accumulation_ + walk.clearWidth, 0u);
        break;
    case ControlOp::CopyVisibleSpans: {
        if (!call.tables.rowBlocks || record.parameter >= call.tables.rowBlockCount)
            break;
        for (const U32 word : call.tables.rowBlocks[record.parameter]) {
            if (word == 0)
                break;
            const U32 first = word & 0xFFFF;
            const U32 end = std::min(first + (word >> 16), walk.copyLimit);
            if (first < end)
                std::copy(accumulation_ + first, accumulation_ + end, walk.target + first);
        }
        break;
    }
    case ControlOp::AccumulateRow2Tap:
    case ControlOp::InterpolateRow6Tap:
    case ControlOp::AccumulateRow6Tap:
    case ControlOp::NearestRow:
    case ControlOp::InterpolateRow2Tap:
        RunScaling(record.opWord & OpNumberMask, walk);
        break;
    default:
        // Operation 0 or a draw operation in a control record: nothing to run.
        break;
    }
}

void DrawOpInterpreter::RunScaling(U32 op, Walk& walk)
{
    const InterpreterCall& call = walk.call;
    if (!call.rowTable || walk.rowCursor >= call.rowCount)
        return;
    const U32 entry = call.rowTable[walk.rowCursor++];
    const U32 n = walk.scaledCount;
    if (n == 0)
        return;

    const BIT interpolates = op == ControlOp::NearestRow || op == ControlOp::InterpolateRow2Tap ||
                             op == ControlOp::InterpolateRow6Tap;
    if (interpolates) {
        if (entry & (1u << 17))
            walk.parity ^= 1;
        if (entry & (1u << 16))
            return;
    }

    const BIT sixTap = op == ControlOp::InterpolateRow6Tap || op == ControlOp::AccumulateRow6Tap;
    const U64 entries = sixTap ? 2 * U64(n) : U64(n);
    if (!call.columnTable || entries > call.columnCount || U64(call.scaledX) + n > rowPixels_)
        return;

    const ScalingRecords::Rows rows{destination_[0], destination_[1], accumulation_ + call.scaledX, rowPixels_};
    switch (op) {
    case ControlOp::NearestRow: ScalingRecords::Vector::NearestRow(rows, call.columnTable, n, entry); break;
    case ControlOp::InterpolateRow2Tap: ScalingRecords::Vector::InterpolateRow2Tap(rows, call.columnTable, n, entry); break;
    case ControlOp::InterpolateRow6Tap: ScalingRecords::Vector::InterpolateRow6Tap(rows, call.columnTable, n, entry); break;
    case ControlOp::AccumulateRow2Tap: ScalingRecords::Vector::AccumulateRow2Tap(rows, call.columnTable, n, entry); break;
    case ControlOp::AccumulateRow6Tap: ScalingRecords::Vector::AccumulateRow6Tap(rows, call.columnTable, n, entry); break;
    default: break;
    }
}
