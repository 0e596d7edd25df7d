/*
 * Splits drawing into a step per run of commands and a step per span. Prepare turns an op word and
 * its parameters into a job and context with empty stream slots, and picks the fused kernel where
 * one applies. Draw then clips one command, fills in the slots and length, and runs either that
 * kernel or the general pipeline. Prepare must have returned true, and Holds must be true for the
 * command, before Draw is called.
 */
#include "Main/Engine/Render/TargetSpans.h"

#include <algorithm>

BIT TargetSpans::Prepare(const DrawCommand& command, U32 secondParameter)
{
    // Cleared first, so a refused command also drops the previous resolution.
    valid_ = false;
    const U32 op = command.opWord & OpNumberMask;
    const U32 routing = command.opWord & SelectorBitsMask;
    // Selector bits that are all clear mean the default routing, so both spellings are accepted;
    // any other routing is refused.
    if (command.source == ControlSource || op >= DrawOpCount || CarriesExtension(op) ||
        !(command.opWord & FlagTargetRow) || (routing != 0 && routing != DefaultRouting))
        return false;
    const OpDesc& desc = DrawOpDescriptor(op);
    const U32 flags = (command.opWord & ~OpNumberMask) | desc.forcedFlags;
    if (desc.kind == OpKind::Nop || !desc.core || ((flags & FlagPalette) && desc.kind == OpKind::Pipeline))
        return false;
    job_ = SpanJob{&desc, flags, {}, {}, {}, {}, 0, false, nullptr};
    context_.parameter = command.parameter;
    context_.substitute = SpanPipeline::Substitute(secondParameter, desc.identity);
    context_.flags = flags;
    context_.extension = nullptr;
    // Without the target row the fused loop reads B from a row of the backdrop colour.
    fused_ = !desc.setup && SpanFused::Choose(job_, context_, kernel_);
    valid_ = true;
    opWord_ = command.opWord;
    parameter_ = command.parameter;
    secondParameter_ = secondParameter;
    return true;
}

const U32* TargetSpans::RefillBackdrop(U32 count)
{
    // A wider span gets null, and Draw falls back to a constant B.
    if (count > SpanPipeline::RowBufferPixels)
        return nullptr;
    if (*backdrop_ != backdropColour_) {
        backdropColour_ = *backdrop_;
        backdropFilled_ = 0;
    }
    // Only the missing part is written: with 100 pixels filled and 300 asked for, 100 to 299 are.
    if (backdropFilled_ < count) {
        std::fill(backdropRow_ + backdropFilled_, backdropRow_ + count, backdropColour_);
        backdropFilled_ = count;
    }
    return backdropRow_;
}

namespace
{
// Field by field: a slot copied whole from the one just written is read back across two stores,
// which the processor cannot forward.
void SetSlot(StreamSlot& slot, U32* base, S32 direction, BIT cell)
{
    slot.base = base;
    slot.direction = direction;
    slot.cell = cell;
}
} // namespace

void TargetSpans::Draw(const DrawCommand& command, U32* row, S64 clipWidth, const DrawTables& tables,
                       DissolveState* random)
{
    SpanPipeline::ClippedSpan span;
    if (!SpanPipeline::Clip(command.span, clipWidth, span))
        return;
    U32* a = solidCell_;
    S32 direction = 0;
    FusedSource source = FusedSource::Solid;
    if (command.source == SolidSource) {
        solidCell_[0] = solidCell_[1] = command.parameter;
    } else {
        // Source numbers start at 1; in 64 bits a 0 would wrap to a huge index and fail the bound.
        const U64 index = U64(command.source) - 1;
        if (!tables.sources || index >= tables.sourceCount)
            return;
        const DrawSource& entry = tables.sources[index];
        // Tested against the unclipped length, so a span can be refused even if its visible part
        // would fit.
        if (!entry.pixels || span.fullLength > entry.count)
            return;
        // A mirrored span of 10 pixels at x = -2 starts at source pixel 7 and walks down.
        a = entry.pixels + span.sourceIndex;
        direction = span.mirror ? -1 : 1;
        source = span.mirror ? FusedSource::Mirrored : FusedSource::Forward;
    }
    const BIT cell = source == FusedSource::Solid;
    SetSlot(job_.a, a, direction, cell);
    SetSlot(job_.mask, a, direction, cell);
    SetSlot(job_.out, row + span.x, 1, false);
    job_.length = span.length;
    if (opWord_ & FlagReadTarget) {
        SetSlot(job_.b, row + span.x, 1, false);
        if (fused_) {
            SpanFused::RunChosen(kernel_, job_, source);
            return;
        }
    } else if (const U32* backdropRow = fused_ ? BackdropRow(span.length) : nullptr) {
        SetSlot(job_.b, const_cast<U32*>(backdropRow), 1, false);
        SpanFused::RunChosen(kernel_, job_, source);
        return;
    } else {
        // Direction 0 keeps B on the single backdrop pixel.
        SetSlot(job_.b, backdrop_, 0, false);
    }
    context_.random = random;
    // The seed is taken from the A slot, so that must be set before this.
    context_.seedValue = SpanPipeline::SeedValue(job_.a, span);
    context_.spanIndex = 0;
    context_.oddFirst = (span.length & 1) != 0;
    // Runs after the span's context fields are set; an operation with a setup is never fused, so
    // the early returns above skip none.
    if (job_.op->setup)
        job_.op->setup(context_);
    SpanPipeline::RunJob(job_, context_);
}
