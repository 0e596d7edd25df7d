#pragma once
// The scanline blitter: draws one span into one row of a 32-bit bitmap with a draw operation,
// or sets one of its two colour registers. The render mode owns one blitter for the program's
// run and calls it once per destination row, on the main thread; calls must not overlap. Its
// registers, scratch rows and random word persist from call to call.

#include "Main/Engine/Render/DissolveRandom.h"
#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Engine/Render/SpanFused.h"
#include "Main/Engine/Render/SpanPipeline.h"
#include "Main/Types/QTypes.h"

class ScanlineBlitter
{
public:
    static constexpr U32 SetKeyColour = ControlOp::SetSecondParameter;     // 506: the key colour := P
    static constexpr U32 SetConstantColour = ControlOp::SetBackdropColor;  // 507: := the span word

    // Draws `command` into the `width` pixels at `destinationRow`; `extra` is the 16-byte block
    // of the tone operations. The source word and a palette parameter index `tables`. Always
    // returns 0; what cannot be drawn draws nothing.
    U32 Draw(const DrawCommand& command, U32* destinationRow, S32 width, const CommandExtension& extra,
             const DrawTables& tables = {});

private:
    // What the commands of one op word and parameter under one key colour share, resolved on the
    // first of them: a row-by-row caller sends many such commands in a row. Where their spans
    // run whole through a fused loop (A from a source row or the solid cell, B and the output the
    // destination row or scratch rows), the next ones go straight to it; other operations without
    // an extension or palette run their staged job straight away; the general path takes the rest.
    struct Resolved
    {
        enum class Path : U08
        {
            General,
            Fused,  // the chosen kernel of a fused operation
            Hd,     // an HD operation's fused loop, A a forward row
            Staged, // the span pipeline's run of the job, set up as for any command
        };
        U32 opWord = 0;
        U32 parameter = 0;
        U32 keyColour = 0;
        U32 forms = ~0u; // SpanFused::FormsInUse() when resolved; ~0: nothing resolved
        Path path = Path::General;
        U32 bStream = 1; // 1: the destination row; 2..7: a scratch row
        U32 outStream = 1;
        S64 clipWidth = 0; // the scratch rows' width where B or the output is one
        U32 substitute = 0;
        SpanJob job; // its operation and flags, B and the output forward rows; the rest per command
        SpanFused::HdLoop hd = nullptr;
        SpanFused::Kernel kernel;
    };

    // Every command but those the resolved loop draws: registers, clipping and the span pipeline.
    [[gnu::noinline]] void DrawGeneral_(const DrawCommand& command, U32* destinationRow, S32 width,
                                        const CommandExtension& extra, const DrawTables& tables);
    void Resolve_(const DrawCommand& command);
    // Draws the command through the resolved loop; false where the general path must draw it.
    BIT DrawResolved_(const DrawCommand& command, U32* destinationRow, S32 width, const DrawTables& tables);

    U32 scratch_[6][SpanPipeline::RowBufferPixels]{};
    U32 keyColour_ = 0x00FF00FF;
    U32 constantColour_ = 0x0000FF00;
    U32 solidCell_[2]{};
    DissolveState random_;
    CoreContext context_;
    Resolved resolved_;
};
