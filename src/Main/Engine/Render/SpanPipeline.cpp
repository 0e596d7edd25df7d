#include "Main/Engine/Render/SpanPipeline.h"

#include "Main/Engine/Render/DrawOpsPlain.h"
#include "Main/Engine/Render/PixelMath.h"
#include "Main/Engine/Render/SpanFused.h"
#include "Main/Engine/Render/SpanStages.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace PixelMath;

namespace SpanPipeline
{
U32 SeedValue(const StreamSlot& stream0, const ClippedSpan& span)
{
    // A mirrored pair step reads the pixel before the span's first one as well.
    const U32* first = stream0.base;
    if (!stream0.cell && span.mirror && span.length % 2 == 0)
        first -= 1;
    return static_cast<U32>(reinterpret_cast<std::uintptr_t>(first));
}

U32 Substitute(U32 secondParameter, U32 identity)
{
    return (secondParameter & RgbMask) != MagicPink ? secondParameter : identity;
}

namespace
{
// Pixels per chunk: every stage runs over a whole chunk before the next one starts.
constexpr U32 ChunkPixels = 256;

U32* Address(const StreamSlot& slot, U32 index, BIT oddFirst)
{
    if (slot.cell)
        return slot.base + StepLane(index, oddFirst);
    return slot.base + static_cast<S64>(index) * slot.direction;
}

void Load(const StreamSlot& slot, U32 start, U32 count, BIT oddFirst, U32* to)
{
    if (slot.cell) {
        for (U32 i = 0; i < count; ++i)
            to[i] = slot.base[StepLane(start + i, oddFirst)];
    } else if (slot.direction == 1) {
        std::memcpy(to, slot.base + start, count * sizeof(U32));
    } else if (slot.direction == 0) {
        std::fill(to, to + count, *slot.base);
    } else {
        const U32* from = slot.base - static_cast<S64>(start);
        for (U32 i = 0; i < count; ++i)
            to[i] = from[-static_cast<S64>(i)];
    }
}

void Store(const StreamSlot& slot, U32 start, U32 count, BIT oddFirst, const U32* from)
{
    if (slot.direction == 1 && !slot.cell) {
        std::memcpy(slot.base + start, from, count * sizeof(U32));
        return;
    }
    for (U32 i = 0; i < count; ++i)
        *Address(slot, start + i, oddFirst) = from[i];
}

// Where a chunk of a stream can be read in place: a forward row, not a cell; else nullptr.
const U32* InPlace(const StreamSlot& slot, U32 start)
{
    return slot.direction == 1 && !slot.cell ? slot.base + start : nullptr;
}

// The stages of one chunk, in pipeline order. Flags are tested once per chunk. A is read in
// place unless a stage changes it; B is copied once, with its substitution on the way.
void PipelineChunk(const SpanJob& job, CoreContext& context, U32 start, U32 count)
{
    const U32 flags = job.flags;
    const U32 p = context.parameter;
    const BIT transparency = !job.op->noTransparency;
    const BIT mask = (flags & FlagMaskOperand) != 0;
    const BIT invertMask = (flags & FlagInvertMask) != 0;

    alignas(16) U32 a[ChunkPixels];
    alignas(16) U32 b[ChunkPixels];
    alignas(16) U32 m[ChunkPixels];
    alignas(16) U32 backgroundCopy[ChunkPixels];
    alignas(16) U32 result[ChunkPixels];
    alignas(16) U32 transparentA[ChunkPixels];
    alignas(16) U32 transparentB[ChunkPixels];

    const BIT aChanges = (flags & (FlagPalette | FlagInvertMask | FlagTextColor | FlagRecolor | FlagInvertA)) != 0;
    const U32* aView = aChanges ? nullptr : InPlace(job.a, start);
    if (!aView) {
        Load(job.a, start, count, context.oddFirst, a);
        aView = a;
    }
    const U32* bIn = transparency ? InPlace(job.b, start) : nullptr;
    if (!bIn) {
        Load(job.b, start, count, context.oddFirst, b);
        bIn = b;
    }
    if (mask)
        Load(job.mask, start, count, context.oddFirst, m);

    if (flags & FlagPalette) {
        const PaletteTable& palette = *job.palette;
        for (U32 i = 0; i < count; ++i)
            a[i] = (palette[a[i] & 0xFFFF] & RgbMask) | (a[i] & 0xFF000000);
    }

    if (transparency)
        SpanStages::Transparency(mask ? m : aView, bIn, b, invertMask, context.substitute, transparentA, transparentB,
                                 count);

    if (invertMask) {
        for (U32 i = 0; i < count; ++i)
            a[i] ^= 0xFF000000;
        if (mask)
            for (U32 i = 0; i < count; ++i)
                m[i] ^= 0xFF000000;
    }

    // Bs is B as it stands here; only the inversion of B changes B after this point.
    U32* background = b;
    if (flags & FlagInvertB) {
        std::memcpy(backgroundCopy, b, count * sizeof(U32));
        background = backgroundCopy;
    }
    const U32* alphaSource = mask ? m : aView;

    // The alpha source is A as it stands here; keep a copy before A's colour changes.
    alignas(16) U32 alphaCopy[ChunkPixels];
    if (!mask && (flags & (FlagTextColor | FlagRecolor | FlagInvertA))) {
        std::memcpy(alphaCopy, a, count * sizeof(U32));
        alphaSource = alphaCopy;
    }

    if (flags & FlagTextColor)
        for (U32 i = 0; i < count; ++i)
            a[i] = (p & RgbMask) | (a[i] & 0xFF000000);

    if (flags & FlagRecolor) {
        for (U32 i = 0; i < count; ++i) {
            const U32 g = Grey(a[i]);
            a[i] = Pack(ScaledProduct(Byte(p, 0), g), ScaledProduct(Byte(p, 1), g), ScaledProduct(Byte(p, 2), g),
                        Alpha(a[i]));
        }
    }

    if (flags & FlagInvertA)
        for (U32 i = 0; i < count; ++i)
            a[i] ^= RgbMask;
    if (flags & FlagInvertB)
        for (U32 i = 0; i < count; ++i)
            b[i] ^= RgbMask;

    const BIT swap = (flags & FlagSwap) != 0;
    CoreChunk chunk{swap ? b : aView, swap ? aView : b, alphaSource, background, result, count};
    context.spanIndex = start;
    job.op->core(context, chunk);

    if (flags & FlagGreyResult)
        for (U32 i = 0; i < count; ++i)
            result[i] = (result[i] & 0xFF000000) | (Grey(result[i]) * 0x010101u);

    if (flags & FlagInvertResult)
        for (U32 i = 0; i < count; ++i)
            result[i] ^= RgbMask;

    if (flags & FlagAlphaBlend)
        SpanStages::AlphaBlend(result, alphaSource, background, (flags & FlagOpacity) != 0, Alpha(p), count);

    if (transparency)
        SpanStages::Merge(result, transparentA, transparentB, background, count);

    Store(job.out, start, count, context.oddFirst, result);
}

// Operands are read in place and the result written in place where the streams are forward
// rows: the cores read each pixel before they write it.
void HdChunk(const SpanJob& job, CoreContext& context, U32 start, U32 count)
{
    alignas(16) U32 a[ChunkPixels];
    alignas(16) U32 b[ChunkPixels];
    alignas(16) U32 result[ChunkPixels];
    const U32* aView = InPlace(job.a, start);
    if (!aView) {
        Load(job.a, start, count, context.oddFirst, a);
        aView = a;
    }
    U32* bView = const_cast<U32*>(InPlace(job.b, start)); // a core never writes its background here
    if (!bView) {
        Load(job.b, start, count, context.oddFirst, b);
        bView = b;
    }
    U32* out = job.out.direction == 1 && !job.out.cell ? job.out.base + start : result;
    CoreChunk chunk{aView, bView, aView, bView, out, count};
    context.spanIndex = start;
    job.op->core(context, chunk);
    if (out == result)
        Store(job.out, start, count, context.oddFirst, result);
}

// Stream 0 of a clipped span over `source`, or over the solid cell when `source` is null.
StreamSlot SourceSlot(U32* source, const ClippedSpan& span, U32* solidCell)
{
    if (!source)
        return StreamSlot{solidCell, 0, true};
    return StreamSlot{source + span.sourceIndex, span.mirror ? -1 : 1, false};
}

// `count` pixels read backwards from `last` into `out`, four a step; the two do not overlap.
void ReverseCopy(const U32* last, U32 count, U32* out)
{
    U32 i = 0;
#ifdef __SSE2__
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - i - 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi32(v, 0x1B));
    }
#endif
    for (; i < count; ++i)
        out[i] = last[-static_cast<S64>(i)];
}

// The plain copy without modifier flags into a forward row: one move (one fill for a solid span),
// no stages.
BIT RunDirectCopy(const SpanJob& job)
{
    const BIT plain = job.op->core == DrawOpsPlain::Copy && job.op->noTransparency &&
                      (job.flags & PipelineFlagsMask) == 0 && !job.stepwise;
    const auto forward = [](const StreamSlot& slot) { return slot.direction == 1 && !slot.cell; };
    if (!plain || !forward(job.out))
        return false;
    // A solid span's cell holds its colour twice: the copy is a fill.
    if (job.a.cell && job.a.base[0] == job.a.base[1]) {
        std::fill_n(job.out.base, job.length, job.a.base[0]);
        return true;
    }
    if (job.a.direction == -1 && !job.a.cell) {
        // A mirrored row, read backwards from its first pixel, apart from the output (else staged).
        const U32* first = job.a.base - (job.length - 1);
        const U32* end = job.a.base + 1;
        if (end <= job.out.base || first >= job.out.base + job.length) {
            ReverseCopy(job.a.base, job.length, job.out.base);
            return true;
        }
        return false;
    }
    if (!forward(job.a))
        return false;
    if (!SpanFused::CopyPixels(job.out.base, job.a.base, job.length))
        std::memmove(job.out.base, job.a.base, U64(job.length) * sizeof(U32));
    return true;
}

} // namespace

void RunJob(const SpanJob& job, CoreContext& context)
{
    if (job.op->kind == OpKind::Pipeline && RunDirectCopy(job))
        return;
    const auto chunk = job.op->kind == OpKind::Hd ? HdChunk : PipelineChunk;
    const U32 length = job.length;
    U32 start = SpanFused::Run(job, context);
    while (start < length) {
        // Lanes follow from the span position, so chunks may start anywhere; a solid span that
        // writes its own cell goes one step at a time, as later steps read what it stored.
        U32 count = std::min(ChunkPixels, length - start);
        // The HD loop over forward rows reads and writes in place: one pass over the span.
        if (job.op->kind == OpKind::Hd && InPlace(job.a, 0) && InPlace(job.b, 0) && InPlace(job.out, 0))
            count = length - start;
        if (job.stepwise)
            count = start == 0 && context.oddFirst ? 1 : 2;
        chunk(job, context, start, count);
        start += count;
    }
}

BIT DrawSpan(const DrawCommand& command, const FrameRows& rows, const DrawTables& tables,
             const CommandExtension* extension, const FrameRegisters& registers, CoreContext& context)
{
    const U32 op = command.opWord & OpNumberMask;
    if (op >= DrawOpCount)
        return false;
    const OpDesc& desc = DrawOpDescriptor(op);
    const Routing routing = Route(command.opWord);

    const auto isScratch = [](U32 stream) { return stream >= 2; };
    S64 clipWidth = rows.clipWidth;
    if (isScratch(routing.a) || isScratch(routing.b) || isScratch(routing.out))
        clipWidth = std::min<S64>(clipWidth, rows.scratchWidth);

    ClippedSpan span;
    if (!Clip(command.span, clipWidth, span) || desc.kind == OpKind::Nop || !desc.core)
        return false;
    if (CarriesExtension(op) && !extension)
        return false;

    U32* source = nullptr;
    if (!CommandSource(command.source, span.fullLength, tables, source))
        return false;

    const U32 flags = (command.opWord & ~OpNumberMask) | desc.forcedFlags;
    const PaletteTable* palette = nullptr;
    if ((flags & FlagPalette) && desc.kind == OpKind::Pipeline) {
        if (!tables.palettes || command.parameter >= tables.paletteCount || !tables.palettes[command.parameter])
            return false;
        palette = tables.palettes[command.parameter];
    }

    registers.solidCell[0] = registers.solidCell[1] = command.parameter;
    // Stream 0 is kept as its fields and each slot made from them: a slot copied whole from one
    // built field by field reads the narrower stores back with one wide load, which stalls.
    const StreamSlot made0 = SourceSlot(source, span, registers.solidCell);
    U32* const base0 = made0.base;
    const S32 direction0 = made0.direction;
    const BIT cell0 = made0.cell;
    const auto slot0 = [&] { return StreamSlot{base0, direction0, cell0}; };
    const auto readSlot = [&](U32 stream) {
        if (stream == 0)
            return slot0();
        if (stream == 1)
            return rows.readConstant ? StreamSlot{rows.readRow, 0, false} : StreamSlot{rows.readRow + span.x, 1, false};
        return StreamSlot{rows.scratch[stream - 2] + span.x, 1, false};
    };
    const auto writeSlot = [&](U32 stream) {
        if (stream == 0)
            return slot0();
        if (stream == 1)
            return StreamSlot{rows.writeRow + span.x, 1, false};
        return StreamSlot{rows.scratch[stream - 2] + span.x, 1, false};
    };

    // Built in place: slots assigned piecewise after construction stall on their own stores.
    const SpanJob job{&desc,         flags, readSlot(routing.a), readSlot(routing.b), slot0(), writeSlot(routing.out),
                      span.length, !source && routing.out == 0, palette};

    context.parameter = command.parameter;
    context.substitute = Substitute(registers.secondParameter, desc.identity);
    context.flags = flags;
    context.extension = CarriesExtension(op) ? extension : nullptr;
    context.random = registers.random;
    context.seedValue = SeedValue(slot0(), span);
    context.spanIndex = 0;
    context.oddFirst = (span.length & 1) != 0;
    if (desc.setup)
        desc.setup(context);
    RunJob(job, context);
    return true;
}

} // namespace SpanPipeline
