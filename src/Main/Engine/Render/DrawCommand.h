#pragma once
// The draw-command format that the render mode writes and the two span interpreters read:
// 16-byte commands and control records, the op-word fields and modifier flags, the extension
// record of the tone operations, and the per-frame tables that stand in for the 32-bit
// addresses of the original format (sources, palettes, row parameter blocks).

#include "Main/Types/QTypes.h"

#include <array>
#include <cstddef>

// One span of one row, or a control record. Four little-endian 32-bit words.
struct DrawCommand
{
    U32 source = 0;    // 0: solid span; 0xFFFFFFFF: control record; else 1 + index into DrawTables::sources
    U32 span = 0;      // x (signed 16 bits) | (length & 0x7FFF) << 16 | mirror << 31
    U32 opWord = 0;    // operation, FlagTargetRow, modifier flags, stream selectors
    U32 parameter = 0; // a colour, mask or shift; with FlagPalette an index into DrawTables::palettes
};
static_assert(sizeof(DrawCommand) == 16);

// The 16 bytes behind each command of operations 143 to 150.
struct CommandExtension
{
    std::array<U08, 16> bytes{};
};
static_assert(sizeof(CommandExtension) == 16);

constexpr U32 SolidSource = 0;
constexpr U32 ControlSource = 0xFFFFFFFF;

// The source word that names entry `index` of the frame's source table.
constexpr U32 SourceWord(U32 index) { return index + 1; }

// Span word from its three fields.
constexpr U32 SpanWord(S32 x, U32 length, BIT mirror = false)
{
    return (static_cast<U32>(x) & 0xFFFF) | ((length & 0x7FFF) << 16) | (mirror ? 0x80000000u : 0u);
}

// Op-word layout.
constexpr U32 OpNumberMask = 0x1FF;
constexpr U32 OutSelectorShift = 23;
constexpr U32 BSelectorShift = 26;
constexpr U32 ASelectorShift = 29;
constexpr U32 SelectorBitsMask = 0xFF800000;
// Bits 23..31 all clear mean: A from stream 0, B from stream 1, output to stream 1.
constexpr U32 DefaultRouting = (1u << OutSelectorShift) | (1u << BSelectorShift);

constexpr U32 Routing(U32 aStream, U32 bStream, U32 outStream)
{
    return (aStream << ASelectorShift) | (bStream << BSelectorShift) | (outStream << OutSelectorShift);
}

// Op-word flags under the frame interpreter's names.
constexpr U32 FlagTargetRow = 1u << 9;
constexpr U32 FlagReadTarget = 1u << 10;
constexpr U32 FlagSwap = 1u << 11;
constexpr U32 FlagInvertResult = 1u << 12;
constexpr U32 FlagInvertB = 1u << 13;
constexpr U32 FlagInvertA = 1u << 14;
constexpr U32 FlagMaskOperand = 1u << 15;
constexpr U32 FlagInvertMask = 1u << 16;
constexpr U32 FlagPalette = 1u << 17;
constexpr U32 FlagGreyResult = 1u << 18;
constexpr U32 FlagRecolor = 1u << 19;
constexpr U32 FlagTextColor = 1u << 20;
constexpr U32 FlagOpacity = 1u << 21;
constexpr U32 FlagAlphaBlend = 1u << 22;

// The same bits under the scanline blitter's names.
constexpr U32 OPF_DEST = FlagReadTarget;
constexpr U32 OPF_SWAP = FlagSwap;
constexpr U32 OPF_INV_R = FlagInvertResult;
constexpr U32 OPF_INV_D = FlagInvertB;
constexpr U32 OPF_INV_S = FlagInvertA;
constexpr U32 OPF_MASK = FlagMaskOperand;
constexpr U32 OPF_INV_A = FlagInvertMask;
constexpr U32 OPF_PALETTE = FlagPalette;
constexpr U32 OPF_GREY = FlagGreyResult;
constexpr U32 OPF_COLOURISE = FlagRecolor;
constexpr U32 OPF_TINT = FlagTextColor;
constexpr U32 OPF_OPACITY = FlagOpacity;
constexpr U32 OPF_BLEND = FlagAlphaBlend;

// Bits 11..22: the modifier flags of the span pipeline.
constexpr U32 PipelineFlagsMask = 0x007FF800;

// Draw operations are 0..162; the control records follow.
constexpr U32 DrawOpCount = 163;
constexpr U32 FirstToneOp = 143; // 143..150 carry a CommandExtension
constexpr U32 LastToneOp = 150;
constexpr U32 FirstHdOp = 151;

constexpr BIT CarriesExtension(U32 op) { return op >= FirstToneOp && op <= LastToneOp; }

namespace ControlOp
{
constexpr U32 AccumulateRow2Tap = 501;
constexpr U32 InterpolateRow6Tap = 502;
constexpr U32 EndOfLayer = 503;
constexpr U32 AccumulateRow6Tap = 504;
constexpr U32 NearestRow = 505;
constexpr U32 SetSecondParameter = 506;
constexpr U32 SetBackdropColor = 507;
constexpr U32 ClearAccumulationRow = 508;
constexpr U32 InterpolateRow2Tap = 509;
constexpr U32 CopyVisibleSpans = 510;
constexpr U32 EndOfRow = 511;
} // namespace ControlOp

// A control record: source 0xFFFFFFFF, word 1 0xFFFFFFFF and word 3 0 unless the record reads them.
constexpr DrawCommand ControlRecord(U32 op, U32 word1 = 0xFFFFFFFF, U32 word3 = 0)
{
    return DrawCommand{ControlSource, word1, op, word3};
}

// Pixels a source table entry holds from the span's first source pixel on. A span whose
// unclipped length exceeds `count` is refused. Stream 0 is writable, as the output selector
// may name it.
struct DrawSource
{
    U32* pixels = nullptr;
    U64 count = 0;
};

// A colour table of operand A's palette lookup, indexed by blue + 256 x green.
using PaletteTable = std::array<U32, 65536>;

// The visible spans of one target row: x | length << 16 per word, ended by a 0 word.
using RowParameterBlock = std::array<U32, 32>;

// The per-frame tables that command words index. Entries are only read.
struct DrawTables
{
    const DrawSource* sources = nullptr;
    U64 sourceCount = 0;
    const PaletteTable* const* palettes = nullptr;
    U64 paletteCount = 0;
    const RowParameterBlock* rowBlocks = nullptr;
    U64 rowBlockCount = 0;
};
