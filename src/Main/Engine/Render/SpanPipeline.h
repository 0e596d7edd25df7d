#pragma once
// The span pipeline shared by the frame interpreter and the scanline blitter: operand loading,
// palette, transparency and substitution, the operand modifiers, the core, the result
// modifiers, the alpha blend, the transparency merge and the store, run chunk by chunk over a
// clipped span; and the short load-core-store loop of the HD operations. It allocates nothing
// and calls nothing but the operation's kernels.

#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Types/QTypes.h"

#include <algorithm>
#include <cstdint>

// Where a stream is read or written for pixel i (in span order) of the span.
struct StreamSlot
{
    U32* base = nullptr;
    S32 direction = 1;  // +1 forwards, -1 mirrored, 0 a constant that never moves
    BIT cell = false;   // a solid span's stream 0: a two-pixel cell, addressed by step lane
};

struct SpanJob
{
    const OpDesc* op = nullptr;
    U32 flags = 0; // op-word bits 9..31 with the operation's forced flags
    StreamSlot a;
    StreamSlot b;
    StreamSlot mask; // stream 0, read only with FlagMaskOperand
    StreamSlot out;
    U32 length = 0;
    BIT stepwise = false; // the output is a solid span's cell: run one step at a time
    const PaletteTable* palette = nullptr;
};

namespace SpanPipeline
{
// Width of the row buffers (destination, scratch and accumulation rows) at the least; the frame
// interpreter widens its own to the widest row a frame asks of them.
constexpr U32 RowBufferPixels = 4096;

// What a frame offers one draw command: stream 1 and the six scratch rows, all at column 0.
struct FrameRows
{
    U32* readRow = nullptr;       // stream 1 read side, or one constant pixel (never written)
    BIT readConstant = false;
    U32* writeRow = nullptr;      // stream 1 write side
    U32* scratch[6]{};            // streams 2..7, scratchWidth each
    S64 scratchWidth = RowBufferPixels;
    S64 clipWidth = 0;            // columns of the row
};

// Registers a frame keeps from command to command.
struct FrameRegisters
{
    U32 secondParameter = 0; // the substitute of a transparent B, unless its rgb is magic pink
    DissolveState* random = nullptr;
    U32* solidCell = nullptr; // two pixels: stream 0 of a solid span
};

// The geometry of a span after clipping to columns 0 .. clipWidth - 1.
struct ClippedSpan
{
    S32 x = 0;           // first target column
    U32 length = 0;      // pixels in the row
    U32 fullLength = 0;  // the span's unclipped length: pixels the source must hold
    U64 sourceIndex = 0; // source pixel of the first column
    BIT mirror = false;
};

// Decodes a span word and clips it; false when no pixel of it lies in the row.
inline BIT Clip(U32 spanWord, S64 clipWidth, ClippedSpan& span)
{
    const S64 x = static_cast<std::int16_t>(spanWord & 0xFFFF);
    const S64 length = (spanWord >> 16) & 0x7FFF;
    if (length == 0 || x + length <= 0 || x >= clipWidth)
        return false;
    const S64 first = std::max<S64>(x, 0);
    const S64 last = std::min<S64>(x + length, clipWidth); // exclusive
    if (last <= first)
        return false; // a row of width 0 or less
    span.x = static_cast<S32>(first);
    span.length = static_cast<U32>(last - first);
    span.fullLength = static_cast<U32>(length);
    span.mirror = (spanWord & 0x80000000u) != 0;
    const S64 skipped = first - x;
    span.sourceIndex = static_cast<U64>(span.mirror ? length - 1 - skipped : skipped);
    return true;
}

// The pixels of stream 0 of a command whose span is `fullLength` long: nullptr in `source` for a
// solid span; false where the command names a source the tables do not hold or one too short.
inline BIT CommandSource(U32 sourceWord, U32 fullLength, const DrawTables& tables, U32*& source)
{
    source = nullptr;
    if (sourceWord == SolidSource)
        return true;
    const U64 index = U64(sourceWord) - 1;
    if (!tables.sources || index >= tables.sourceCount)
        return false;
    const DrawSource& entry = tables.sources[index];
    if (!entry.pixels || fullLength > entry.count)
        return false;
    source = entry.pixels;
    return true;
}

// The stream numbers of operand A, operand B and the output; bits 23..31 all clear give 0, 1, 1.
struct Routing
{
    U32 a;
    U32 b;
    U32 out;
};

inline Routing Route(U32 opWord)
{
    if ((opWord & SelectorBitsMask) == 0)
        opWord |= DefaultRouting;
    return Routing{(opWord >> ASelectorShift) & 7, (opWord >> BSelectorShift) & 7,
                   (opWord >> OutSelectorShift) & 7};
}

// The stable 32-bit value of the address at which stream 0 first reads.
U32 SeedValue(const StreamSlot& stream0, const ClippedSpan& span);

// The substitute of a transparent B: the second parameter unless its rgb is magic pink.
U32 Substitute(U32 secondParameter, U32 identity);

// Runs a built span through its operation (pipeline or HD loop). `context` is set up for the
// command (its parameter, substitute, flags, seed, and the operation's setup); the pipeline
// keeps its span position current.
void RunJob(const SpanJob& job, CoreContext& context);

// Decodes, clips, checks and runs one draw command (operations 0..162). A command that names
// a source, palette or extension it cannot have, or whose operation is not built, draws
// nothing. Spans that touch a scratch stream are clipped to the scratch rows' width. Returns whether
// the operation ran.
BIT DrawSpan(const DrawCommand& command, const FrameRows& rows, const DrawTables& tables,
             const CommandExtension* extension, const FrameRegisters& registers, CoreContext& context);
} // namespace SpanPipeline
