#include "Main/Engine/Render/ScanlineBlitter.h"

#include <algorithm>

U32 ScanlineBlitter::Draw(const DrawCommand& command, U32* destinationRow, S32 width,
                          const CommandExtension& extra, const DrawTables& tables)
{
    if (command.source != ControlSource && destinationRow) {
        if (command.opWord != resolved_.opWord || command.parameter != resolved_.parameter ||
            keyColour_ != resolved_.keyColour || resolved_.forms != SpanFused::FormsInUse())
            Resolve_(command);
        if (resolved_.path != Resolved::Path::General && DrawResolved_(command, destinationRow, width, tables))
            return 0;
    }
    DrawGeneral_(command, destinationRow, width, extra, tables);
    return 0;
}

void ScanlineBlitter::DrawGeneral_(const DrawCommand& command, U32* destinationRow, S32 width,
                                   const CommandExtension& extra, const DrawTables& tables)
{
    const U32 op = command.opWord & OpNumberMask;
    const auto setRegister = [&] {
        if (op == SetKeyColour)
            keyColour_ = command.parameter;
        else if (op == SetConstantColour)
            constantColour_ = command.span;
    };
    if (command.source == ControlSource) {
        setRegister();
        return;
    }

    const S32 x = static_cast<std::int16_t>(command.span & 0xFFFF);
    const S32 length = static_cast<S32>((command.span >> 16) & 0x7FFF);
    if (x + length <= 0 || x >= width || !destinationRow)
        return;
    if (op == SetKeyColour || op == SetConstantColour) {
        setRegister();
        return;
    }

    // With the colourise flag the tone operations read the parameter's colour as their
    // extension's first colour.
    CommandExtension extension = extra;
    if (CarriesExtension(op) && (command.opWord & OPF_COLOURISE)) {
        const U32 p = command.parameter;
        const U08 first[8] = {U08(p), U08(p >> 8), U08(p >> 16), 0xFF, 0, 0, 0, 0};
        std::copy(first, first + 8, extension.bytes.begin());
    }

    SpanPipeline::FrameRows rows;
    rows.readConstant = (command.opWord & OPF_DEST) == 0;
    rows.readRow = rows.readConstant ? &constantColour_ : destinationRow;
    rows.writeRow = destinationRow;
    for (U32 k = 0; k < 6; ++k)
        rows.scratch[k] = scratch_[k];
    rows.clipWidth = width;
    const SpanPipeline::FrameRegisters registers{keyColour_, &random_, solidCell_};
    SpanPipeline::DrawSpan(command, rows, tables, &extension, registers, context_);
}

void ScanlineBlitter::Resolve_(const DrawCommand& command)
{
    Resolved& r = resolved_;
    r.opWord = command.opWord;
    r.parameter = command.parameter;
    r.keyColour = keyColour_;
    r.forms = SpanFused::FormsInUse();
    r.path = Resolved::Path::General;

    // The general path's own set-up stays with it: extensions, palettes, A from another stream
    // than the source, B or the output on the source, B read from the constant colour.
    const U32 op = command.opWord & OpNumberMask;
    const SpanPipeline::Routing routing = SpanPipeline::Route(command.opWord);
    if (op >= DrawOpCount || CarriesExtension(op) || routing.a != 0 || routing.b == 0 || routing.out == 0 ||
        (routing.b == 1 && !(command.opWord & OPF_DEST)))
        return;
    const OpDesc& desc = DrawOpDescriptor(op);
    const U32 flags = (command.opWord & ~OpNumberMask) | desc.forcedFlags;
    if (!desc.core || desc.kind == OpKind::Nop ||
        (desc.kind == OpKind::Pipeline && (flags & FlagPalette)))
        return;
    r.bStream = routing.b;
    r.outStream = routing.out;
    r.clipWidth = routing.b >= 2 || routing.out >= 2 ? S64(SpanPipeline::RowBufferPixels) : S64(1) << 32;
    // Field by field, as below: a job or context made anew is cleared with a string store first,
    // which costs more than the rest of a command that changes its parameter.
    r.job.op = &desc;
    r.job.flags = flags;
    r.job.b.direction = r.job.out.direction = 1;
    r.job.b.cell = r.job.out.cell = false;
    r.job.stepwise = false;
    r.job.palette = nullptr;
    r.substitute = SpanPipeline::Substitute(keyColour_, desc.identity);
    r.path = Resolved::Path::Staged;
    if (desc.kind == OpKind::Hd) {
        r.hd = SpanFused::ChooseHd(desc.core);
        if (r.hd)
            r.path = Resolved::Path::Hd;
        return;
    }
    // Every path sets these again before it runs.
    context_.parameter = command.parameter;
    context_.substitute = r.substitute;
    context_.flags = flags;
    if (!desc.setup && SpanFused::Choose(r.job, context_, r.kernel))
        r.path = Resolved::Path::Fused;
}

BIT ScanlineBlitter::DrawResolved_(const DrawCommand& command, U32* destinationRow, S32 width,
                                   const DrawTables& tables)
{
    SpanPipeline::ClippedSpan span;
    U32* source = nullptr;
    if (!SpanPipeline::Clip(command.span, std::min<S64>(width, resolved_.clipWidth), span) ||
        !SpanPipeline::CommandSource(command.source, span.fullLength, tables, source))
        return false;
    solidCell_[0] = solidCell_[1] = command.parameter;
    // The job's fields are stored one by one: a slot built in memory and copied whole would be
    // read back with one wide load from its narrower stores, which stalls; and a job built anew
    // is cleared with a string store first.
    SpanJob& job = resolved_.job;
    FusedSource from = FusedSource::Solid;
    if (source) {
        from = span.mirror ? FusedSource::Mirrored : FusedSource::Forward;
        job.a.base = source + span.sourceIndex;
        job.a.direction = span.mirror ? -1 : 1;
        job.a.cell = false;
    } else {
        job.a.base = solidCell_;
        job.a.direction = 0;
        job.a.cell = true;
    }
    job.mask.base = job.a.base;
    job.mask.direction = job.a.direction;
    job.mask.cell = job.a.cell;
    const auto row = [&](U32 stream) { return (stream == 1 ? destinationRow : scratch_[stream - 2]) + span.x; };
    job.b.base = row(resolved_.bStream);
    job.out.base = row(resolved_.outStream);
    job.length = span.length;
    // The HD loop draws none of a span whose A or B overlaps the output other than in place; the
    // staged run below takes it.
    if (resolved_.path == Resolved::Path::Hd && from == FusedSource::Forward && resolved_.hd(job) == span.length)
        return true;
    if (resolved_.path == Resolved::Path::Fused) {
        SpanFused::RunChosen(resolved_.kernel, job, from);
        return true;
    }
    // As the pipeline sets a command up and runs it.
    context_.parameter = command.parameter;
    context_.substitute = resolved_.substitute;
    context_.flags = job.flags;
    context_.extension = nullptr;
    context_.random = &random_;
    context_.seedValue = SpanPipeline::SeedValue(job.a, span);
    context_.spanIndex = 0;
    context_.oddFirst = (span.length & 1) != 0;
    if (job.op->setup)
        job.op->setup(context_);
    SpanPipeline::RunJob(job, context_);
    return true;
}
