#pragma once
// A plain model of the draw operations, written straight from their formulas: per pixel, per
// step, no tables and no vector code. The tests use it as the oracle of the production
// pipeline, both frames and the scaling records. New operation families add their cases to
// Core (and, for per-command set-up, to Setup).

#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/DrawOpInterpreter.h"
#include "Main/Types/QTypes.h"

#include <array>
#include <vector>

namespace ref
{
constexpr U64 InitialWord = 0x4DE15A6889A1B437;

// The generator in its second description: squaring mix Q and lane pick Z.
U64 Q(U64 y);
U64 Z(U64 y);
U64 Step(U64 y);
U64 Seed(U32 v);
U64 Advance(U64 w);

// Interpreter-wide state of the model.
struct Machine
{
    U32 second = 0x00FF00FF;   // second parameter / key colour
    U32 backdrop = 0x0000FF00; // backdrop / constant colour
    U64 changing = InitialWord;
    U64 working = InitialWord;
    U64 secondWorking = InitialWord;
    std::array<std::vector<U32>, 2> destination{std::vector<U32>(4096), std::vector<U32>(4096)};
    std::array<std::vector<U32>, 6> scratch{};
    std::vector<U32> accumulation = std::vector<U32>(4096);
    Machine()
    {
        for (auto& row : scratch)
            row.assign(4096, 0);
    }
};

// Where every stream of a span is read and written, per pixel in span order.
struct SpanStreams
{
    std::array<std::vector<U32*>, 8> read;
    std::array<std::vector<U32*>, 8> write;
};

struct Span
{
    U32 opWord = 0;
    U32 parameter = 0;
    U32 length = 0;
    BIT solid = false;
    U32 seedValue = 0;                 // low 32 bits of stream 0's first read address
    const PaletteTable* palette = nullptr;
    std::array<U08, 16> extension{};
    SpanStreams streams;
};

// Runs one draw operation (0..162) over a span, step by step. Operations the model does not
// know draw nothing.
void RunSpan(const Span& span, Machine& machine);

// The operations the model knows.
BIT Knows(U32 op);

// Operations 18 to 118: the core on one pixel pair with parameter p, and the identity value.
BIT KnowsChannelOp(U32 op);
U32 ChannelCore(U32 op, U32 a, U32 b, U32 p);
U32 ChannelIdentity(U32 op);

// Operations 119 to 136 on one pixel pair; 137 to 142 with the lane's four noise bytes and its
// dissolve draw; 143 to 150 with the extension record.
U32 ColourCore(U32 op, U32 a, U32 b, U32 p);
U32 DitherCore(U32 op, U32 a, U32 b, U32 p, U32 noise, U32 draw);
U32 ToneCore(U32 op, U32 a, U32 b, const std::array<U08, 16>& extension);

// Per-byte helpers of the scaling records.
U32 SoftProduct(U32 w, U32 p);     // w (x) p
U32 WeightedProduct(U32 w, U32 p); // w (.) p

// The whole frame, as the frame interpreter composes it.
void Compose(const InterpreterCall& call, Machine& machine);

// One blitter call.
void Blit(const DrawCommand& command, U32* row, S32 width, const std::array<U08, 16>& extra,
          const DrawTables& tables, Machine& machine);
} // namespace ref
