// Draw-operation throughput: pixels per second of one span through the blitter per operation
// and flag set, the fixed cost of short spans, and a whole frame through the interpreter.
#include "Main/Engine/Render/DrawOpInterpreter.h"
#include "Main/Engine/Render/ScanlineBlitter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

std::vector<U32> Pixels(std::size_t count, U32 seed)
{
    std::vector<U32> pixels(count);
    for (U32& p : pixels) {
        seed = seed * 1664525 + 1013904223;
        p = seed;
    }
    return pixels;
}

// range(0): op, range(1): op-word flags, range(2): span length.
void Span(benchmark::State& state)
{
    const U32 op = static_cast<U32>(state.range(0));
    const U32 flags = static_cast<U32>(state.range(1));
    const U32 length = static_cast<U32>(state.range(2));
    auto source = Pixels(length, 1);
    auto row = Pixels(length, 2);
    const DrawSource entry{source.data(), source.size()};
    DrawTables tables;
    tables.sources = &entry;
    tables.sourceCount = 1;
    auto blitter = std::make_unique<ScanlineBlitter>();
    const DrawCommand command{SourceWord(0), SpanWord(0, length), op | OPF_DEST | flags, 0x80FF8040};
    for (auto _ : state) {
        blitter->Draw(command, row.data(), static_cast<S32>(length), {}, tables);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(Span)
    ->ArgNames({"op", "flags", "px"})
    ->Args({1, 0, 1024})
    ->Args({2, 0, 1024})
    ->Args({3, 0, 1024})
    ->Args({3, FlagOpacity, 1024})
    ->Args({5, 0, 1024})
    ->Args({2, FlagMaskOperand, 1024})
    ->Args({2, FlagInvertA | FlagInvertB | FlagInvertResult, 1024})
    ->Args({12, 0, 1024})
    ->Args({18, 0, 1024})
    ->Args({48, 0, 1024})
    ->Args({60, 0, 1024})
    ->Args({84, 0, 1024})
    ->Args({105, 0, 1024})
    ->Args({110, 0, 1024})
    ->Args({115, 0, 1024})
    ->Args({117, 0, 1024})
    ->Args({152, 0, 1024})
    ->Args({153, 0, 1024})
    ->Args({2, 0, 1920})
    ->Args({2, 0, 8})
    ->Args({3, 0, 8});

// A 640 x 480 target: a 320 x 240 view magnified twice (nearest) under 20 sprite rows of 32
// pixels per view row.
void Frame(benchmark::State& state)
{
    constexpr U32 Width = 640, Height = 480, ViewWidth = 320, Slots = 64;
    std::vector<DrawCommand> buffer(U64(Height) * Slots);
    auto sprite = Pixels(32, 3);
    const DrawSource entry{sprite.data(), sprite.size()};
    std::vector<RowParameterBlock> blocks(1);
    blocks[0][0] = Width << 16;
    std::vector<U32> columns(Width);
    for (U32 j = 0; j < Width; ++j)
        columns[j] = (4 * (j / 2)) << 16;
    std::vector<U32> rows(Height);
    for (U32 r = 0; r < Height; ++r) {
        rows[r] = 0xFF | (r % 2 == 0 ? 1u << 17 : 1u << 16);
        DrawCommand* slot = &buffer[U64(r) * Slots];
        U32 n = 0;
        if (r % 2 == 0)
            for (U32 k = 0; k < 20; ++k)
                slot[n++] = DrawCommand{SourceWord(0), SpanWord(S32(k * 16), 32), 3, 0};
        slot[n++] = ControlRecord(ControlOp::NearestRow);
        slot[n++] = ControlRecord(ControlOp::CopyVisibleSpans);
        slot[n++] = ControlRecord(ControlOp::EndOfRow);
    }
    std::vector<U32> target(U64(Width) * Height);
    InterpreterCall call;
    call.commandBuffer = buffer.data();
    call.rowStride = call.layerStride = Slots * sizeof(DrawCommand);
    call.bufferSize = buffer.size() * sizeof(DrawCommand);
    call.targetRow = target.data();
    call.targetPitch = Width;
    call.targetWidth = Width;
    call.targetRows = Height;
    call.viewWidth = ViewWidth;
    call.columnTable = columns.data();
    call.columnCount = columns.size();
    call.rowTable = rows.data();
    call.rowCount = rows.size();
    call.scaledWidth = Width;
    call.tables.sources = &entry;
    call.tables.sourceCount = 1;
    call.tables.rowBlocks = blocks.data();
    call.tables.rowBlockCount = blocks.size();
    auto interpreter = std::make_unique<DrawOpInterpreter>();
    for (auto _ : state) {
        interpreter->Run(call);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(Frame)->Unit(benchmark::kMillisecond);

} // namespace
