/*
 * Composes random command buffers with the frame interpreter and checks the pixels against the
 * reference compositor, a second interpreter or the scanline blitter. Small generators build the
 * input: pools of source pixels and palettes, single draw commands, and whole scenes with scaling
 * records between the layers. A scene and a pool are then bound by raw pointers into one
 * interpreter call. Draws can change source pixels as well as the target, so each comparison saves
 * the first side's output, puts the inputs back and only then runs the second side.
 */
#include "Main/Engine/Render/DrawOpInterpreter.h"
#include "Main/Engine/Render/ScanlineBlitter.h"
#include "Main/Engine/Render/SpanFused.h"
#include "Reference/RefDrawOps.h"
#include "Reference/RenderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace
{
constexpr U32 Width = 64;
// The pitch is 6 pixels wider than the row. Targets are compared over the full pitch, so a write
// past pixel 63 of a row shows up as a difference in the padding.
constexpr U32 Pitch = 70;
constexpr U32 Height = 10;
constexpr U32 Layers = 3;
constexpr U32 ViewWidth = 48;
constexpr U32 FirstViewRow = 1;
// The end is exclusive: rows 1 to 7 belong to the view, while rows 0, 8 and 9 take only direct
// target drawing.
constexpr U32 EndViewRow = 8;

// Every operation but the "none" operation 0; 143 to 150 carry an extension record behind
// their commands.
const std::vector<U32> BuiltOps = [] {
    std::vector<U32> ops;
    for (U32 op = 1; op < DrawOpCount; ++op)
        ops.push_back(op);
    return ops;
}();

// The entries point into the pixel vectors and the palette pointers into the tables, so sources
// must keep their size and storage while the pool is in use; tests refill them in place. The
// unique_ptr member makes the struct move-only, and a move leaves the heap buffers where they are.
struct Pools
{
    std::vector<std::vector<U32>> sources;
    std::vector<DrawSource> entries;
    std::vector<std::unique_ptr<PaletteTable>> palettes;
    std::vector<const PaletteTable*> palettePointers;
};

// Plain random words would almost never hit the special cases, so three of eight draws force one:
// the colour 0x00FF00FF under a random top byte, a top byte of zero, or a top byte of 0xFF.
U32 RandomPixel(std::mt19937& random)
{
    switch (random() % 8) {
    case 0: return 0x00FF00FF | (random() & 0xFF000000);
    case 1: return random() & 0x00FFFFFF;
    case 2: return 0xFF000000 | random();
    default: return random();
    }
}

// Makes 8 sources of 64 pixels and 2 palettes. RandomCommand draws source numbers modulo 8 and
// palette numbers modulo 2, so these counts and its ranges have to change together.
Pools MakePools(std::mt19937& random)
{
    Pools pools;
    for (U32 i = 0; i < 8; ++i) {
        std::vector<U32> pixels(64);
        for (U32& p : pixels)
            p = RandomPixel(random);
        pools.sources.push_back(std::move(pixels));
    }
    for (auto& pixels : pools.sources)
        pools.entries.push_back(DrawSource{pixels.data(), pixels.size()});
    for (U32 t = 0; t < 2; ++t) {
        auto table = std::make_unique<PaletteTable>();
        for (U32& entry : *table)
            entry = RandomPixel(random);
        pools.palettePointers.push_back(table.get());
        pools.palettes.push_back(std::move(table));
    }
    return pools;
}

// Returns one draw command with random operation, source, span and flags. With viewRow false the
// target-row flag is always set; with viewRow true it is forced only half the time, so that
// commands can also go to the row that is scaled into the target later.
DrawCommand RandomCommand(std::mt19937& random, BIT viewRow)
{
    DrawCommand command;
    U32 op = BuiltOps[random() % BuiltOps.size()];
    const BIT solid = random() % 3 == 0;
    command.source = solid ? SolidSource : SourceWord(random() % 8);
    // A solid span's seed is the frame's own parameter cell, which the model cannot share.
    if (solid && (op == 12 || (op >= 137 && op <= 142)))
        op = 13;
    // Starts run from -16 to 73 and lengths from 0 to 40, so spans are cut at the left edge, cut
    // at pixel 64, empty, or wholly outside. A start of -16 with length 40, for instance, leaves
    // pixels 0 to 23.
    const S32 x = S32(random() % 90) - 16;
    command.span = SpanWord(x, random() % 41, random() % 2);
    // Flags are drawn from bits 10 to 22 only, which keeps them clear of the operation number. The
    // second mask, applied half the time, lowers each bit's chance from one in two to one in four,
    // so that commands with few flags occur too.
    U32 flags = random() & 0x007FFC00;
    if (random() % 2)
        flags &= random();
    if (!viewRow || random() % 2)
        flags |= FlagTargetRow;
    const U32 routing = random() % 3 == 0 ? random() & SelectorBitsMask : 0;
    command.opWord = op | flags | routing;
    // With the palette flag the parameter selects a table and must stay 0 or 1; without it any
    // 32-bit value will do.
    command.parameter = (flags & FlagPalette) ? random() % 2 : random();
    return command;
}

// Owns everything a call points to apart from the pools and the target, so it has to outlive the
// run. There is one parameter block for each target row, indexed by row number.
struct Scene
{
    fixtures::CommandBufferBuilder builder{Height, Layers, 64};
    std::vector<U32> columns;
    std::vector<U32> rowTable;
    std::vector<RowParameterBlock> blocks = std::vector<RowParameterBlock>(Height);
    U32 scaledX = 0;
    U32 scaledWidth = 0;
};

// A frame of the given scaling variant, its records placed as the render mode places them.
Scene MakeScene(U32 variant, std::mt19937& random)
{
    Scene scene;
    // The scaled picture starts at 0 to 7 and is 40 to 54 wide, so it ends at pixel 61 at the
    // latest, inside the 64-pixel row.
    scene.scaledX = random() % 8;
    scene.scaledWidth = 40 + random() % 15;
    // The column count is rounded up to an even number: a scaled width of 41 gets 42 columns, one
    // of 40 keeps 40.
    const U32 n = (scene.scaledWidth + 1) & ~1u;
    const BIT sixTap = variant == 3 || variant == 4;
    for (U32 j = 0; j < n; ++j) {
        if (sixTap) {
            // A six-tap column takes two table words, the other kinds one. The start s is at most
            // 41, so six pixels from there end at 46, still inside the 48-pixel view.
            const U32 s = random() % (ViewWidth - 6);
            scene.columns.push_back(random());
            scene.columns.push_back((4 * s) << 16 | (random() & 0xFFFF));
        } else {
            const U32 s = random() % (ViewWidth - 2);
            // The two weights always add up to 127, and variant 0 puts all of it in the low byte.
            // With s = 3 and w = 27 the word is 12 << 16 | 27 << 8 | 100, or 0x000C1B64.
            const U32 w = variant == 0 ? 0 : random() % 128;
            scene.columns.push_back((4 * s) << 16 | w << 8 | (127 - w));
        }
    }
    // Indexed by variant. Variants 1 and 2 share a record, so they differ only in the random
    // numbers they are seeded with.
    const U32 scaling[] = {ControlOp::NearestRow, ControlOp::InterpolateRow2Tap, ControlOp::InterpolateRow2Tap,
                           ControlOp::AccumulateRow6Tap, ControlOp::InterpolateRow6Tap, ControlOp::AccumulateRow2Tap};
    const U32 record = scaling[variant];
    U32 scalingCount = 0;
    for (U32 row = 0; row < Height; ++row) {
        const BIT viewRow = row >= FirstViewRow && row < EndViewRow;
        for (U32 layer = 0; layer < Layers; ++layer) {
            const U32 commands = random() % 5;
            for (U32 k = 0; k < commands; ++k) {
                const DrawCommand command = RandomCommand(random, viewRow);
                // State records are slipped in before roughly one command in twelve, so later
                // commands of the frame run under a changed second parameter or backdrop colour.
                if (random() % 12 == 0)
                    scene.builder.Add(row, layer, ControlRecord(ControlOp::SetSecondParameter, 0xFFFFFFFF, RandomPixel(random)));
                if (random() % 12 == 0)
                    scene.builder.Add(row, layer, ControlRecord(ControlOp::SetBackdropColor, RandomPixel(random)));
                scene.builder.Add(row, layer, command);
                // The extension has to be added right after its command in the same row and layer,
                // before anything else goes into that cell.
                if (CarriesExtension(command.opWord & OpNumberMask)) {
                    CommandExtension extension;
                    for (U08& byte : extension.bytes)
                        byte = U08(random());
                    scene.builder.AddExtension(row, layer, extension);
                }
            }
            const BIT last = layer + 1 == Layers;
            // The accumulating variants 3 and 5 scale after each layer but the last, so that each
            // layer's row is added in turn.
            if (viewRow && (variant == 3 || variant == 5) && !last) {
                scene.builder.Add(row, layer, ControlRecord(record));
                ++scalingCount;
            }
            if (viewRow && last) {
                // On the last layer the accumulating variants copy first and then place a scaling
                // record for the following row, which the last view row leaves out. The other
                // variants scale once and copy afterwards. That makes 7 * 2 + 6 = 20 scaling
                // records for the seven view rows in the first case and 7 in the second.
                if (variant == 3 || variant == 5) {
                    scene.builder.Add(row, layer, ControlRecord(ControlOp::CopyVisibleSpans, 0xFFFFFFFF, row));
                    if (row + 1 < EndViewRow) {
                        scene.builder.Add(row, layer, ControlRecord(record));
                        ++scalingCount;
                    }
                } else {
                    scene.builder.Add(row, layer, ControlRecord(record));
                    ++scalingCount;
                    scene.builder.Add(row, layer, ControlRecord(ControlOp::CopyVisibleSpans, 0xFFFFFFFF, row));
                }
            }
            // Row 8, the first one below the view, gets the clearing record in every variant.
            if (row == EndViewRow && last)
                scene.builder.Add(row, layer, ControlRecord(ControlOp::ClearAccumulationRow));
        }
        U32 spans = random() % 4;
        for (U32 k = 0; k < spans; ++k) {
            const U32 x = random() % 60;
            // A visible span packs its start in the low half and its length in the high half. The
            // length is at most 64 - x, so a span starting at 10 covers up to 54 pixels and never
            // passes the row's end.
            scene.blocks[row][k] = x | (random() % (Width - x + 1)) << 16;
        }
    }
    // The row table gets exactly one entry for each scaling record placed above, which is why they
    // were counted; adding a record without counting it would leave the table short.
    for (U32 k = 0; k < scalingCount; ++k)
        scene.rowTable.push_back(random() & 0x00FFFFFF);
    return scene;
}

// The call that composes `scene` into `target` (Pitch x Height) from `tables`.
InterpreterCall SceneCall(Scene& scene, std::vector<U32>& target, const DrawTables& tables)
{
    InterpreterCall call;
    // The call stores bare pointers into the builder, the scene's tables and the target. None of
    // them may grow or go away between here and the end of the run.
    const std::vector<DrawCommand>& buffer = scene.builder.Finish();
    call.commandBuffer = buffer.data();
    call.rowStride = scene.builder.RowStride();
    call.bufferSize = scene.builder.Size();
    call.targetRow = target.data();
    call.targetPitch = Pitch;
    call.targetWidth = Width;
    call.targetRows = Height;
    call.viewWidth = ViewWidth;
    call.scaledX = scene.scaledX;
    call.columnTable = scene.columns.data();
    call.columnCount = scene.columns.size();
    call.rowTable = scene.rowTable.data();
    call.rowCount = scene.rowTable.size();
    call.scaledWidth = scene.scaledWidth;
    call.layerStride = scene.builder.LayerStride();
    call.tables = tables;
    return call;
}

// Sources and palettes come from the pool, which lives through all frames, while the row blocks
// belong to one scene. The tables therefore have to be made anew for every frame.
DrawTables PoolTables(const Pools& pools, const Scene& scene)
{
    DrawTables tables;
    tables.sources = pools.entries.data();
    tables.sourceCount = pools.entries.size();
    tables.palettes = pools.palettePointers.data();
    tables.paletteCount = pools.palettePointers.size();
    tables.rowBlocks = scene.blocks.data();
    tables.rowBlockCount = scene.blocks.size();
    return tables;
}
} // namespace

// Seeded random frames in every scaling variant, several in a row on one interpreter, equal
// byte for byte to the model: target rows and (written through stream 0) source pixels.
TEST(DrawOpFrames, RandomFramesMatchTheReferenceCompositor)
{
    for (U32 variant = 0; variant < 6; ++variant) {
        std::mt19937 random(100 + variant);
        // Interpreter and model both live through the twelve frames of a variant, so whatever
        // state one frame leaves behind must affect the next one equally in both.
        auto interpreter = std::make_unique<DrawOpInterpreter>();
        ref::Machine model;
        Pools pools = MakePools(random);
        for (U32 frame = 0; frame < 12; ++frame) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << " frame " << frame);
            Scene scene = MakeScene(variant, random);
            std::vector<U32> target(Pitch * Height);
            for (U32& p : target)
                p = RandomPixel(random);
            const std::vector<U32> targetBefore = target;
            std::vector<std::vector<U32>> sourcesBefore;
            for (auto& pixels : pools.sources) {
                for (U32& p : pixels)
                    p = RandomPixel(random);
                sourcesBefore.push_back(pixels);
            }
            const DrawTables tables = PoolTables(pools, scene);
            const InterpreterCall call = SceneCall(scene, target, tables);
            interpreter->Run(call);
            // The results are copied out here because the restore below overwrites the very
            // buffers the interpreter drew into.
            const std::vector<U32> actualTarget = target;
            const std::vector<std::vector<U32>> actualSources = pools.sources;

            // The model runs on the same memory, so that addresses (and seeds) are the same.
            std::copy(targetBefore.begin(), targetBefore.end(), target.begin());
            for (U32 i = 0; i < pools.sources.size(); ++i)
                std::copy(sourcesBefore[i].begin(), sourcesBefore[i].end(), pools.sources[i].begin());
            ref::Compose(call, model);

            ASSERT_EQ(actualTarget, target);
            ASSERT_EQ(actualSources, pools.sources);
        }
    }
}

// Row buffers widened by a frame of a wide picture compose the narrow frames after it exactly as
// the rows of an interpreter that never drew one: seeded random frames of every scaling variant,
// several in a row on each, the same target rows and source pixels.
TEST(DrawOpFrames, WidenedRowsComposeNarrowFramesAsBefore)
{
    for (U32 variant = 0; variant < 6; ++variant) {
        std::mt19937 random(300 + variant);
        auto narrow = std::make_unique<DrawOpInterpreter>();
        auto widened = std::make_unique<DrawOpInterpreter>();
        {
            // An empty one-row frame is enough to widen the rows: the target stays 64 pixels wide
            // and only the view width of 16384 asks for more.
            fixtures::CommandBufferBuilder builder(1, 1, 4);
            std::vector<U32> row(Width);
            InterpreterCall call;
            call.commandBuffer = builder.Finish().data();
            call.rowStride = call.layerStride = builder.RowStride();
            call.bufferSize = builder.Size();
            call.targetRow = row.data();
            call.targetPitch = call.targetWidth = Width;
            call.targetRows = 1;
            call.viewWidth = 16384;
            widened->Run(call);
        }
        // Confirms the setup. If both interpreters had rows of the same width, the comparison
        // below would prove nothing about widening.
        ASSERT_EQ(narrow->RowWidth(), DrawOpInterpreter::RowPixels);
        ASSERT_GT(widened->RowWidth(), 16384u);
        Pools pools = MakePools(random);
        for (U32 frame = 0; frame < 12; ++frame) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << " frame " << frame);
            Scene scene = MakeScene(variant, random);
            std::vector<U32> target(Pitch * Height);
            for (U32& p : target)
                p = RandomPixel(random);
            const std::vector<U32> targetBefore = target;
            std::vector<std::vector<U32>> sourcesBefore;
            for (auto& pixels : pools.sources) {
                for (U32& p : pixels)
                    p = RandomPixel(random);
                sourcesBefore.push_back(pixels);
            }
            const DrawTables tables = PoolTables(pools, scene);
            const InterpreterCall call = SceneCall(scene, target, tables);
            narrow->Run(call);
            const std::vector<U32> narrowTarget = target;
            const std::vector<std::vector<U32>> narrowSources = pools.sources;
            // On the same memory, so that addresses (and seeds) are the same.
            std::copy(targetBefore.begin(), targetBefore.end(), target.begin());
            for (U32 i = 0; i < pools.sources.size(); ++i)
                std::copy(sourcesBefore[i].begin(), sourcesBefore[i].end(), pools.sources[i].begin());
            widened->Run(call);
            ASSERT_EQ(narrowTarget, target);
            ASSERT_EQ(narrowSources, pools.sources);
        }
    }
}

// The frame interpreter (target row, read target) and the blitter (OPF_DEST) give the same
// pixels for the same operation, flags, routing and operands.
TEST(DrawOpFrames, InterpreterAndBlitterAgree)
{
    std::mt19937 random(77);
    Pools pools = MakePools(random);
    auto interpreter = std::make_unique<DrawOpInterpreter>();
    auto blitter = std::make_unique<ScanlineBlitter>();
    DrawTables tables;
    tables.sources = pools.entries.data();
    tables.sourceCount = pools.entries.size();
    tables.palettes = pools.palettePointers.data();
    tables.paletteCount = pools.palettePointers.size();
    for (U32 round = 0; round < 3000; ++round) {
        DrawCommand command = RandomCommand(random, false);
        command.opWord |= FlagReadTarget;
        // No extension record is supplied to either side here, so operations that need one are
        // passed over.
        if (CarriesExtension(command.opWord & OpNumberMask))
            continue;
        // Three rounds in four use 0x00FF00FF, which RandomPixel produces on purpose, so pixels
        // equal to the key turn up often; the rest try another key.
        const U32 key = random() % 4 == 0 ? RandomPixel(random) : 0x00FF00FF;
        std::vector<U32> row(Width);
        for (U32& p : row)
            p = RandomPixel(random);
        std::vector<std::vector<U32>> sourcesBefore = pools.sources;

        fixtures::CommandBufferBuilder builder(1, 1, 4);
        // The key is set again in every round, since both drawers live through the loop and would
        // otherwise go on with the previous one. The blitter gets the same value through its own
        // record below.
        builder.Add(0, 0, ControlRecord(ControlOp::SetSecondParameter, 0xFFFFFFFF, key));
        builder.Add(0, 0, command);
        InterpreterCall call;
        std::vector<U32> interpreted = row;
        call.commandBuffer = builder.Finish().data();
        call.rowStride = call.layerStride = builder.RowStride();
        call.bufferSize = builder.Size();
        call.targetRow = interpreted.data();
        call.targetPitch = Width;
        call.targetWidth = Width;
        call.targetRows = 1;
        call.tables = tables;
        interpreter->Run(call);
        const auto interpretedSources = pools.sources;

        // Copying element by element keeps the pixel buffers at their addresses, to which the draw
        // sources still point.
        for (U32 i = 0; i < pools.sources.size(); ++i)
            std::copy(sourcesBefore[i].begin(), sourcesBefore[i].end(), pools.sources[i].begin());
        std::vector<U32> blitted = row;
        blitter->Draw(ControlRecord(ScanlineBlitter::SetKeyColour, 0xFFFFFFFF, key), nullptr, 0, {});
        blitter->Draw(command, blitted.data(), Width, {}, tables);
        ASSERT_EQ(interpreted, blitted) << "op " << (command.opWord & OpNumberMask) << " word 0x" << std::hex
                                        << command.opWord;
        ASSERT_EQ(interpretedSources, pools.sources);
    }
}

// Rows of target commands that repeat one op word and parameter (the fused operations under
// each flag set they take and some it leaves, A forward, mirrored and solid, clipped at both
// ends, B the target row or the backdrop colour), broken by a new second parameter or backdrop
// colour and by other commands, in every loop form, give what
// the blitter gives drawing the same commands one by one: the operation resolved once for a run
// draws what each command would. Such runs whose source is missing or too short draw nothing.
TEST(DrawOpFrames, RunsOfOneOperationDrawAsTheirCommandsOneByOne)
{
    const U32 ops[] = {1, 2, 3, 4, 5, 6, 7, 18, 27, 34, 35, 48, 60, 110, 153};
    const U32 flagSets[] = {0, FlagInvertA | FlagInvertB | FlagInvertResult, FlagAlphaBlend,
                            FlagAlphaBlend | FlagOpacity | FlagInvertA, FlagTextColor | FlagAlphaBlend, FlagGreyResult,
                            FlagPalette};
    constexpr U32 Slots = 64;
    std::mt19937 random(5);
    Pools pools = MakePools(random);
    // Entry 8 shows only the first 20 pixels of source 0. It must be appended before the tables
    // take the entries' address and count, because the append may move the array.
    const DrawSource shortEntry{pools.sources[0].data(), 20};
    pools.entries.push_back(shortEntry);
    DrawTables tables;
    tables.sources = pools.entries.data();
    tables.sourceCount = pools.entries.size();
    tables.palettes = pools.palettePointers.data();
    tables.paletteCount = pools.palettePointers.size();
    for (const SpanFused::Form form : {SpanFused::Form::Sse2, SpanFused::Form::Avx2, SpanFused::Form::Avx512}) {
        if (!SpanFused::Supported(form))
            continue;
        // The form is chosen before the interpreter and blitter are made, and both are new for
        // each form, so no state carries over from the previous one.
        SpanFused::UseForms(form);
        auto interpreter = std::make_unique<DrawOpInterpreter>();
        auto blitter = std::make_unique<ScanlineBlitter>();
        for (U32 round = 0; round < 200; ++round) {
            SCOPED_TRACE(testing::Message() << "form " << int(form) << " round " << round);
            const U32 op = ops[random() % std::size(ops)];
            // Word and parameter are drawn once a round and repeated by its commands, which is
            // what makes neighbours form a run. Two rounds in three read the target row as B, the
            // others the backdrop colour.
            const U32 word =
                op | FlagTargetRow | (random() % 3 ? FlagReadTarget : 0) | flagSets[random() % std::size(flagSets)];
            const U32 parameter = (word & FlagPalette) ? random() % 2 : random();
            // The interpreter keeps the second parameter and the backdrop from call to call.
            std::vector<DrawCommand> commands{ControlRecord(ControlOp::SetSecondParameter, 0xFFFFFFFF, 0x00FF00FF),
                                              ControlRecord(ControlOp::SetBackdropColor, RandomPixel(random), 0)};
            for (U32 k = 0; k < 40; ++k) {
                if (random() % 13 == 0)
                    commands.push_back(ControlRecord(ControlOp::SetSecondParameter, 0xFFFFFFFF,
                                                     random() % 2 ? RandomPixel(random) : 0x00FF00FF));
                if (random() % 11 == 0)
                    commands.push_back(ControlRecord(ControlOp::SetBackdropColor, RandomPixel(random), 0));
                // An unrelated command now and then ends the run in the middle; its selector bits
                // are cleared and it always reads the target.
                if (random() % 17 == 0) {
                    DrawCommand other = RandomCommand(random, false);
                    other.opWord = (other.opWord & ~SelectorBitsMask) | FlagReadTarget;
                    if (!CarriesExtension(other.opWord & OpNumberMask))
                        commands.push_back(other);
                }
                // With nine entries, kind 1 names number 9, which does not exist, and kind 2 names
                // number 8, the short one, whose 20 pixels cannot fill the longer of the spans of
                // 1 to 40. Nine kinds in twelve take an ordinary source.
                const U32 kind = random() % 12;
                const U32 source = kind == 0   ? SolidSource
                                   : kind == 1 ? SourceWord(U32(pools.entries.size()))
                                   : kind == 2 ? SourceWord(U32(pools.entries.size() - 1))
                                               : SourceWord(random() % 8);
                const S32 x = S32(random() % 90) - 16;
                if (!CarriesExtension(op))
                    commands.push_back(DrawCommand{source, SpanWord(x, 1 + random() % 40, random() % 2), word, parameter});
            }
            std::vector<U32> row(Width);
            for (U32& p : row)
                p = RandomPixel(random);
            const std::vector<std::vector<U32>> sourcesBefore = pools.sources;

            fixtures::CommandBufferBuilder builder(1, 1, Slots);
            for (const DrawCommand& command : commands)
                builder.Add(0, 0, command);
            std::vector<U32> interpreted = row;
            InterpreterCall call;
            call.commandBuffer = builder.Finish().data();
            call.rowStride = call.layerStride = builder.RowStride();
            call.bufferSize = builder.Size();
            call.targetRow = interpreted.data();
            call.targetPitch = call.targetWidth = Width;
            call.targetRows = 1;
            call.tables = tables;
            interpreter->Run(call);
            const auto interpretedSources = pools.sources;

            pools.sources = sourcesBefore;
            std::vector<U32> blitted = row;
            for (const DrawCommand& command : commands) {
                // Control records only change the blitter's state, so they are passed without a
                // target, in the same place in the sequence as in the interpreter's buffer.
                if (command.source == ControlSource)
                    blitter->Draw(command, nullptr, 0, {});
                else
                    blitter->Draw(command, blitted.data(), Width, {}, tables);
            }
            ASSERT_EQ(interpreted, blitted) << "word 0x" << std::hex << word;
            ASSERT_EQ(interpretedSources, pools.sources);
        }
    }
    // Makes the same final choice of form whichever ones the loop skipped.
    SpanFused::UseForms(SpanFused::Form::Avx512);
}

// Spans over the backdrop colour as long as the interpreter's rows and longer, solid and from a
// source, whole and clipped, give what the blitter gives.
TEST(DrawOpFrames, LongSpansOverTheBackdropDrawAsTheBlitterDraws)
{
    constexpr U32 Wide = 4400;
    std::mt19937 random(7);
    std::vector<U32> pixels(Wide);
    for (U32& p : pixels)
        p = RandomPixel(random);
    const DrawSource entry{pixels.data(), pixels.size()};
    DrawTables tables;
    tables.sources = &entry;
    tables.sourceCount = 1;
    auto interpreter = std::make_unique<DrawOpInterpreter>();
    auto blitter = std::make_unique<ScanlineBlitter>();
    for (const U32 op : {1u, 2u, 4u})
        for (const U32 length : {4090u, 4096u, 4097u, 4400u})
            for (const S32 x : {0, -3, 300}) {
                SCOPED_TRACE(testing::Message() << "op " << op << " length " << length << " x " << x);
                // The read-target flag is left out, so B is the backdrop colour for all three
                // draws.
                const U32 word = op | FlagTargetRow | (op == 4 ? FlagAlphaBlend : 0);
                // The colour changes before the last draw, so both a random backdrop and
                // 0x00FF00FF are covered. Only the length 4097 is odd and sets the first span's
                // last argument.
                const std::vector<DrawCommand> commands{
                    ControlRecord(ControlOp::SetBackdropColor, RandomPixel(random), 0),
                    DrawCommand{SourceWord(0), SpanWord(x, length, length % 2), word, 0},
                    DrawCommand{SolidSource, SpanWord(x + 5, length, 0), word, RandomPixel(random)},
                    ControlRecord(ControlOp::SetBackdropColor, 0x00FF00FF, 0),
                    DrawCommand{SourceWord(0), SpanWord(x, length, 0), word, 0}};
                std::vector<U32> row(Wide);
                for (U32& p : row)
                    p = RandomPixel(random);
                fixtures::CommandBufferBuilder builder(1, 1, 8);
                for (const DrawCommand& command : commands)
                    builder.Add(0, 0, command);
                std::vector<U32> interpreted = row;
                InterpreterCall call;
                call.commandBuffer = builder.Finish().data();
                call.rowStride = call.layerStride = builder.RowStride();
                call.bufferSize = builder.Size();
                call.targetRow = interpreted.data();
                call.targetPitch = call.targetWidth = Wide;
                call.targetRows = 1;
                call.tables = tables;
                interpreter->Run(call);
                std::vector<U32> blitted = row;
                for (const DrawCommand& command : commands) {
                    if (command.source == ControlSource)
                        blitter->Draw(command, nullptr, 0, {});
                    else
                        blitter->Draw(command, blitted.data(), Wide, {}, tables);
                }
                ASSERT_EQ(interpreted, blitted);
            }
}
