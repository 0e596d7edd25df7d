// Draw-operation throughput. Megapixels per second of one span per call through the blitter per
// operation and flag set (1024-pixel spans in cache, 1920-pixel rows of a 1080-row frame from
// memory), the fixed cost of a command, and milliseconds per frame of synthetic scenes through
// the interpreter; beside them the same work by pixman, by Allegro's memory-bitmap blitters,
// and memcpy as the bandwidth limit. bench/README.md holds a run's table.
#include "Main/Engine/Render/DrawOpInterpreter.h"
#include "Main/Engine/Render/ScanlineBlitter.h"
#include "Main/Engine/Render/SpanFused.h"

#include <allegro.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
std::vector<U32> Pixels(std::size_t count, U32 seed)
{
    std::vector<U32> pixels(count);
    for (U32& p : pixels) {
        seed = seed * 1664525 + 1013904223;
        p = seed;
    }
    return pixels;
}

// Pixels at a chosen offset from a 4 KiB boundary. Loads and stores whose addresses agree in
// their low 12 bits stall on one another; rows placed by the allocator would be fast in one run
// and slow in the next, for every peer alike.
class PlacedPixels
{
public:
    PlacedPixels(std::vector<U32> pixels, U32 offsetBytes) : store_(pixels.size() + 2048)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(store_.data());
        const std::uintptr_t wanted = ((address + 4095) & ~std::uintptr_t(4095)) + offsetBytes;
        data_ = store_.data() + (wanted - address) / sizeof(U32);
        size_ = pixels.size();
        std::copy(pixels.begin(), pixels.end(), data_);
    }
    PlacedPixels(const PlacedPixels&) = delete;
    PlacedPixels& operator=(const PlacedPixels&) = delete;

    U32* data() { return data_; }
    const U32* data() const { return data_; }
    U64 size() const { return size_; }

private:
    std::vector<U32> store_;
    U32* data_ = nullptr;
    U64 size_ = 0;
};

std::vector<U32> Opaque(std::vector<U32> pixels, BIT opaque)
{
    if (opaque)
        for (U32& p : pixels) {
            p |= 0x01000000;
            if ((p & 0x00FFFFFF) == 0x00FF00FF)
                p ^= 1;
        }
    return pixels;
}

// Source and destination rows: one 1024-pixel row that stays in cache, or a 1920 x 1080 frame
// that does not. The source starts 2 KiB past a 4 KiB boundary, the destination 1 KiB past one,
// the blitter's scratch rows on one.
struct Surface
{
    U32 width, rows;
    PlacedPixels source, target;
    std::vector<DrawSource> entries;

    // `cachedRows`: rows of the in-cache surface (a block for pixman's multi-row calls); `opaque`:
    // no pixel transparent (alpha 0 or magic pink), where the noise has one in about 150.
    explicit Surface(BIT memory, U32 cachedRows = 1, BIT opaque = false)
        : width(memory ? 1920 : 1024), rows(memory ? 1080 : cachedRows),
          source(Opaque(Pixels(U64(width) * rows, 1), opaque), 2048),
          target(Opaque(Pixels(U64(width) * rows, 2), opaque), 1024)
    {
        for (U32 r = 0; r < rows; ++r)
            entries.push_back(DrawSource{source.data() + U64(r) * width, width});
    }
    DrawTables Tables() const
    {
        DrawTables tables;
        tables.sources = entries.data();
        tables.sourceCount = entries.size();
        return tables;
    }
};

// The blitter on a 4 KiB boundary, and with it its scratch rows (its first member).
struct alignas(4096) PlacedBlitter
{
    ScanlineBlitter blitter;
};

// range(0): op, range(1): op-word flags, range(2): 0 in cache, 1 from memory. The destination
// keeps its generated pixels: a result drawn over its own result again and again would drift
// (products toward alpha 0, sums toward 255), and the transparency stages depend on the data.
// In cache the result goes to a scratch row of the blitter; from memory it goes back into the
// frame, which is restored, untimed, after each pass over its rows.
void SpanOn(benchmark::State& state, BIT opaque)
{
    const U32 op = static_cast<U32>(state.range(0));
    const U32 flags = static_cast<U32>(state.range(1));
    const BIT memory = state.range(2) != 0;
    Surface surface(memory, 1, opaque);
    const std::vector<U32> generated(surface.target.data(), surface.target.data() + surface.target.size());
    const DrawTables tables = surface.Tables();
    auto placed = std::make_unique<PlacedBlitter>();
    ScanlineBlitter* blitter = &placed->blitter;
    const U32 routing = memory ? 0 : Routing(0, 1, 2);
    U32 row = 0;
    for (auto _ : state) {
        const DrawCommand command{SourceWord(row), SpanWord(0, surface.width), op | OPF_DEST | flags | routing,
                                  0x80FF8040};
        blitter->Draw(command, surface.target.data() + U64(row) * surface.width, S32(surface.width), {}, tables);
        benchmark::ClobberMemory();
        if (++row == surface.rows) {
            row = 0;
            if (memory) {
                state.PauseTiming();
                std::copy(generated.begin(), generated.end(), surface.target.data());
                state.ResumeTiming();
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * surface.width);
}
void Span(benchmark::State& state) { SpanOn(state, false); }

constexpr U32 SubInvert = FlagInvertB | FlagInvertResult;        // ADD run as SUB
constexpr U32 Screen = FlagInvertA | FlagInvertB | FlagInvertResult; // MUL run as SCR

void SpanArguments(benchmark::internal::Benchmark* b)
{
    const std::pair<U32, U32> sets[] = {
        {1, 0},   {2, 0},        {2, FlagMaskOperand}, {3, 0},   {4, 0},   {5, 0},   {18, 0},
        {18, SubInvert}, {48, 0}, {48, Screen},        {27, 0},  {60, 0},  {84, 0},  {105, 0},
        {110, 0}, {115, 0},      {117, 0},             {151, 0}, {152, 0}, {153, 0}, {161, 0},
        {119, 0}, {137, 0},      {143, 0},
    };
    for (const S64 memory : {0, 1})
        for (const auto& [op, flags] : sets)
            b->Args({op, flags, memory});
}
BENCHMARK(Span)->ArgNames({"op", "flags", "mem"})->Apply(SpanArguments);

// Span with the fused loop's widest form limited: range(3) 0 SSE2, 1 AVX2, 2 AVX-512 (skipped
// where the CPU lacks it); the ops of the fused loop's wide forms, so that a CPU with AVX-512
// measures the AVX2 and SSE2 forms too.
void SpanInFormOn(benchmark::State& state, BIT opaque)
{
    const auto form = static_cast<SpanFused::Form>(state.range(3));
    if (!SpanFused::Supported(form)) {
        state.SkipWithError("the CPU lacks the form");
        return;
    }
    SpanFused::UseForms(form);
    SpanOn(state, opaque);
    SpanFused::UseForms(SpanFused::Form::Avx512);
}
void SpanInForm(benchmark::State& state) { SpanInFormOn(state, false); }
void SpanInFormOpaque(benchmark::State& state) { SpanInFormOn(state, true); }
void SpanInFormArguments(benchmark::internal::Benchmark* b)
{
    const std::pair<U32, U32> sets[] = {{1, 0},  {2, 0},   {18, 0},  {48, 0},  {48, Screen},
                                        {151, 0}, {152, 0}, {153, 0}};
    for (const S64 form : {0, 1, 2})
        for (const S64 memory : {0, 1})
            for (const auto& [op, flags] : sets)
                b->Args({op, flags, memory, form});
}
BENCHMARK(SpanInForm)->ArgNames({"op", "flags", "mem", "form"})->Apply(SpanInFormArguments);
// ADD in each form on rows without a transparent pixel: its transparency tests' cost apart from
// the blocks that hold one.
BENCHMARK(SpanInFormOpaque)
    ->ArgNames({"op", "flags", "mem", "form"})
    ->ArgsProduct({{18}, {0}, {0, 1}, {0, 1, 2}});

// The fixed cost of a command: spans of 1 and 8 pixels; range(2) 1: the parameter changes from
// command to command, so that none repeats the one before (a caller drawing mixed commands).
void ShortSpan(benchmark::State& state)
{
    const U32 op = static_cast<U32>(state.range(0));
    const U32 length = static_cast<U32>(state.range(1));
    const BIT mixed = state.range(2) != 0;
    auto source = Pixels(length, 1);
    auto row = Pixels(length, 2);
    const DrawSource entry{source.data(), source.size()};
    DrawTables tables;
    tables.sources = &entry;
    tables.sourceCount = 1;
    auto blitter = std::make_unique<ScanlineBlitter>();
    DrawCommand command{SourceWord(0), SpanWord(0, length), op | OPF_DEST, 0x80FF8040};
    for (auto _ : state) {
        blitter->Draw(command, row.data(), static_cast<S32>(length), {}, tables);
        benchmark::ClobberMemory();
        if (mixed)
            command.parameter ^= 0x00010000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ShortSpan)
    ->ArgNames({"op", "px", "mixed"})
    ->ArgsProduct({{1, 2, 3, 18, 151, 153}, {1, 8}, {0, 1}});

// pixman on the same rows: range(0) the pixman operator, range(1) as for Span; range(2) 0 one
// row per call, 1 a block of rows per call: 16 rows of 1024 in cache (128 KiB of source and
// destination), the whole frame from memory. The block spreads pixman's set-up per call, which the
// one-row form pays for every row. From memory the frame is restored, untimed, after each pass
// over its rows, as for Span: both start every pass with the destination where that copy left it.
void Pixman(benchmark::State& state)
{
    const auto op = static_cast<pixman_op_t>(state.range(0));
    const BIT memory = state.range(1) != 0;
    const BIT block = state.range(2) != 0;
    Surface surface(memory, block ? 16 : 1);
    const std::vector<U32> generated(surface.target.data(), surface.target.data() + surface.target.size());
    const int stride = int(surface.width * 4);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(surface.width), int(surface.rows),
                                                   surface.source.data(), stride);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(surface.width), int(surface.rows),
                                                   surface.target.data(), stride);
    int row = 0;
    const int rows = block ? int(surface.rows) : 1;
    for (auto _ : state) {
        pixman_image_composite32(op, src, nullptr, dst, 0, row, 0, 0, 0, row, int(surface.width), rows);
        row = block || row + 1 == int(surface.rows) ? 0 : row + 1;
        benchmark::ClobberMemory();
        if (memory && row == 0) {
            state.PauseTiming();
            std::copy(generated.begin(), generated.end(), surface.target.data());
            state.ResumeTiming();
        }
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * surface.width * U64(rows));
}
void PixmanArguments(benchmark::internal::Benchmark* b)
{
    const pixman_op_t ops[] = {PIXMAN_OP_SRC,      PIXMAN_OP_OVER,       PIXMAN_OP_ADD,     PIXMAN_OP_MULTIPLY,
                               PIXMAN_OP_SCREEN,   PIXMAN_OP_DIFFERENCE, PIXMAN_OP_LIGHTEN, PIXMAN_OP_DARKEN,
                               PIXMAN_OP_OVERLAY};
    for (const S64 memory : {0, 1})
        for (const pixman_op_t op : ops)
            b->Args({op, memory, 0});
    for (const S64 memory : {0, 1})
        for (const pixman_op_t op : {PIXMAN_OP_SRC, PIXMAN_OP_OVER, PIXMAN_OP_ADD})
            b->Args({op, memory, 1});
}
BENCHMARK(Pixman)->ArgNames({"op", "mem", "block"})->Apply(PixmanArguments);

// Allegro's memory-bitmap blitters, one row per call: range(0) 0 blit, 1 masked sprite, 2 alpha
// sprite (translucent 32-bit source), 3 additive sprite.
void AllegroBlit(benchmark::State& state)
{
    static const BIT started = install_allegro(SYSTEM_NONE, &errno, nullptr) == 0;
    if (!started) {
        state.SkipWithError("Allegro did not start");
        return;
    }
    set_color_depth(32);
    const S64 kind = state.range(0);
    Surface surface(state.range(1) != 0);
    BITMAP* src = create_bitmap_ex(32, int(surface.width), int(surface.rows));
    BITMAP* dst = create_bitmap_ex(32, int(surface.width), int(surface.rows));
    for (U32 r = 0; r < surface.rows; ++r) {
        std::memcpy(src->line[r], surface.source.data() + U64(r) * surface.width, surface.width * 4);
        std::memcpy(dst->line[r], surface.target.data() + U64(r) * surface.width, surface.width * 4);
    }
    std::vector<BITMAP*> rows;
    for (U32 r = 0; r < surface.rows; ++r)
        rows.push_back(create_sub_bitmap(src, 0, int(r), int(surface.width), 1));
    if (kind == 2)
        set_alpha_blender();
    if (kind == 3)
        set_add_blender(0, 0, 0, 255);
    U32 row = 0;
    for (auto _ : state) {
        if (kind == 0)
            blit(src, dst, 0, int(row), 0, int(row), int(surface.width), 1);
        else if (kind == 1)
            draw_sprite(dst, rows[row], 0, int(row));
        else
            draw_trans_sprite(dst, rows[row], 0, int(row));
        row = row + 1 == surface.rows ? 0 : row + 1;
        benchmark::ClobberMemory();
    }
    for (BITMAP* b : rows)
        destroy_bitmap(b);
    destroy_bitmap(src);
    destroy_bitmap(dst);
    state.SetItemsProcessed(state.iterations() * surface.width);
}
BENCHMARK(AllegroBlit)->ArgNames({"kind", "mem"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

// memcpy of the same rows: the bandwidth limit. range(1) 1: from memory the frame is restored,
// untimed, after each pass over its rows, as for Span and Pixman, so that the row copies meet the
// caches as theirs do (the restore's 8 MiB pass evicts much of the source frame).
void Memcpy(benchmark::State& state)
{
    Surface surface(state.range(0) != 0);
    const BIT restore = state.range(1) != 0;
    const std::vector<U32> generated(surface.target.data(), surface.target.data() + surface.target.size());
    U32 row = 0;
    for (auto _ : state) {
        std::memcpy(surface.target.data() + U64(row) * surface.width, surface.source.data() + U64(row) * surface.width,
                    surface.width * 4);
        row = row + 1 == surface.rows ? 0 : row + 1;
        benchmark::ClobberMemory();
        if (restore && row == 0) {
            state.PauseTiming();
            std::copy(generated.begin(), generated.end(), surface.target.data());
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * surface.width);
}
BENCHMARK(Memcpy)->ArgNames({"mem", "restore"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

// The plain copy of a 1024-pixel row in cache and memcpy of it, the source 4 bytes past a 4 KiB
// boundary and the target range(1) bytes past the source's offset from one: range(0) 0 the span,
// 1 memcpy. The library's string move slows down many times where the target lies a little
// ahead of the source modulo 4 KiB (its loads then wait on the stores before them).
void CopyAtOffset(benchmark::State& state)
{
    const BIT peer = state.range(0) != 0;
    const U32 ahead = static_cast<U32>(state.range(1));
    PlacedPixels source(Pixels(1024, 1), 4), target(Pixels(1024, 2), 4 + ahead);
    const DrawSource entry{source.data(), 1024};
    DrawTables tables;
    tables.sources = &entry;
    tables.sourceCount = 1;
    auto placed = std::make_unique<PlacedBlitter>();
    const DrawCommand command{SourceWord(0), SpanWord(0, 1024), 1 | OPF_DEST, 0};
    for (auto _ : state) {
        if (peer)
            std::memcpy(target.data(), source.data(), 1024 * sizeof(U32));
        else
            placed->blitter.Draw(command, target.data(), 1024, {}, tables);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(CopyAtOffset)->ArgNames({"memcpy", "ahead"})->ArgsProduct({{0, 1}, {12, 16, 64, 1024}});

void FrameMemcpy(benchmark::State& state)
{
    Surface surface(true);
    for (auto _ : state) {
        std::memcpy(surface.target.data(), surface.source.data(), surface.target.size() * sizeof(U32));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FrameMemcpy)->Unit(benchmark::kMillisecond);

// A frame's command buffer, one layer block per row, each ended by an end-of-row record.
struct Scene
{
    U32 width = 1920, height = 1080;
    std::vector<std::vector<DrawCommand>> rows;
    std::vector<DrawCommand> buffer;
    std::vector<U32> target, columns, rowTable;
    std::vector<std::vector<U32>> sources;
    std::vector<DrawSource> entries;
    std::vector<RowParameterBlock> blocks = std::vector<RowParameterBlock>(1);
    InterpreterCall call;

    Scene(U32 w, U32 h) : width(w), height(h), rows(h), target(U64(w) * h) {}

    U32 AddSource(U32 length, U32 seed)
    {
        sources.push_back(Pixels(length, seed));
        return static_cast<U32>(sources.size() - 1);
    }

    void Finish()
    {
        U64 slots = 1;
        for (const auto& row : rows)
            slots = std::max<U64>(slots, row.size() + 1);
        buffer.assign(slots * height, DrawCommand{});
        for (U32 r = 0; r < height; ++r) {
            std::copy(rows[r].begin(), rows[r].end(), buffer.begin() + S64(r * slots));
            buffer[r * slots + rows[r].size()] = ControlRecord(ControlOp::EndOfRow);
        }
        for (auto& pixels : sources)
            entries.push_back(DrawSource{pixels.data(), pixels.size()});
        blocks[0][0] = width << 16;
        call.commandBuffer = buffer.data();
        call.rowStride = call.layerStride = slots * sizeof(DrawCommand);
        call.bufferSize = buffer.size() * sizeof(DrawCommand);
        call.targetRow = target.data();
        call.targetPitch = width;
        call.targetWidth = width;
        call.targetRows = height;
        call.columnTable = columns.data();
        call.columnCount = columns.size();
        call.rowTable = rowTable.data();
        call.rowCount = rowTable.size();
        call.tables.sources = entries.data();
        call.tables.sourceCount = entries.size();
        call.tables.rowBlocks = blocks.data();
        call.tables.rowBlockCount = blocks.size();
    }
};

void RunScene(benchmark::State& state, Scene& scene)
{
    scene.Finish();
    auto interpreter = std::make_unique<DrawOpInterpreter>();
    for (auto _ : state) {
        interpreter->Run(scene.call);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * scene.width * scene.height);
}

// Straight to the target: nothing but the end-of-row records.
void EmptyFrame(benchmark::State& state)
{
    Scene scene(1920, 1080);
    RunScene(state, scene);
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond);

// One layer: every target row copied from its own source row.
void OneLayerFrame(benchmark::State& state)
{
    Scene scene(1920, 1080);
    for (U32 r = 0; r < scene.height; ++r)
        scene.rows[r].push_back(DrawCommand{SourceWord(scene.AddSource(1920, r)), SpanWord(0, 1920), 1 | FlagTargetRow, 0});
    RunScene(state, scene);
}
BENCHMARK(OneLayerFrame)->Unit(benchmark::kMillisecond);

// A 320 x 240 game view resampled to the target: range(0) 0 nearest x4 (1280 x 960), 1 fitted
// (1440 x 1080, two taps), 2 stretched (1920 x 1080, two taps). Each view row is drawn with one
// command at the first target row that shows it.
void ScaledView(benchmark::State& state)
{
    const S64 kind = state.range(0);
    const U32 width = kind == 0 ? 1280 : kind == 1 ? 1440 : 1920, height = kind == 0 ? 960 : 1080;
    Scene scene(width, height);
    U32 viewRows[240];
    for (U32 v = 0; v < 240; ++v)
        viewRows[v] = scene.AddSource(320, 9 + v);
    scene.call.viewWidth = 320;
    scene.call.scaledWidth = width;
    for (U32 j = 0; j < width; ++j) {
        const U32 s = std::min<U32>(318, j * 320 / width);
        const U32 c1 = (j * 320 % width) * 127 / width;
        scene.columns.push_back((4 * s) << 16 | c1 << 8 | (127 - c1));
    }
    const U32 record = kind == 0 ? ControlOp::NearestRow : ControlOp::InterpolateRow2Tap;
    U32 shown = ~0u;
    for (U32 y = 0; y < height; ++y) {
        const U32 v = y * 240 / height;
        const BIT fresh = v != shown;
        if (fresh) {
            scene.rows[y].push_back(DrawCommand{SourceWord(viewRows[v]), SpanWord(0, 320), 1, 0});
            shown = v;
        }
        const U32 r = (y * 240 % height) * 127 / height;
        scene.rowTable.push_back((kind == 0 ? 0xFF : (127 - r) | (127 - r) << 8) | (fresh ? 1u << 17 : 0u) |
                                 (kind == 0 && !fresh ? 1u << 16 : 0u));
        scene.rows[y].push_back(ControlRecord(record));
        scene.rows[y].push_back(ControlRecord(ControlOp::CopyVisibleSpans));
    }
    RunScene(state, scene);
}
BENCHMARK(ScaledView)->ArgNames({"kind"})->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 2000 alpha-blended sprites of 32 x 32 over a copied background, straight to the target.
void Sprites(benchmark::State& state)
{
    Scene scene(1920, 1080);
    const U32 background = scene.AddSource(1920, 5);
    const U32 sprite = scene.AddSource(32, 6);
    for (U32 y = 0; y < scene.height; ++y)
        scene.rows[y].push_back(DrawCommand{SourceWord(background), SpanWord(0, 1920), 1 | FlagTargetRow, 0});
    U32 seed = 12345;
    for (U32 k = 0; k < 2000; ++k) {
        seed = seed * 1664525 + 1013904223;
        const U32 x = (seed >> 8) % (1920 - 32), y = (seed >> 20) % (1080 - 32);
        for (U32 r = 0; r < 32; ++r)
            scene.rows[y + r].push_back(
                DrawCommand{SourceWord(sprite), SpanWord(S32(x), 32), 3 | FlagTargetRow | OPF_DEST, 0});
    }
    RunScene(state, scene);
}
BENCHMARK(Sprites)->Unit(benchmark::kMillisecond);

// A page of text: 200 x 60 glyphs of 8 x 16 in the text colour, over a copied background.
void TextPage(benchmark::State& state)
{
    Scene scene(1920, 1080);
    const U32 background = scene.AddSource(1920, 7);
    const U32 glyph = scene.AddSource(8, 8);
    for (U32 y = 0; y < scene.height; ++y) {
        scene.rows[y].push_back(DrawCommand{SourceWord(background), SpanWord(0, 1920), 1 | FlagTargetRow, 0});
        if (y < 60 * 16 + 40 && y >= 40)
            for (U32 c = 0; c < 200; ++c)
                scene.rows[y].push_back(DrawCommand{SourceWord(glyph), SpanWord(S32(160 + 8 * c), 8),
                                                    5 | FlagTargetRow | OPF_DEST, 0xFFFFFFFF});
    }
    RunScene(state, scene);
}
BENCHMARK(TextPage)->Unit(benchmark::kMillisecond);

// pixman's bilinear scaling of the 320 x 240 view to 1920 x 1080.
void PixmanBilinear(benchmark::State& state)
{
    auto view = Pixels(320 * 240, 9);
    std::vector<U32> target(1920 * 1080);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 320, 240, view.data(), 320 * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1920, 1080, target.data(), 1920 * 4);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(320.0 / 1920), pixman_double_to_fixed(240.0 / 1080));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 1920, 1080);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(PixmanBilinear)->Unit(benchmark::kMillisecond);
} // namespace
