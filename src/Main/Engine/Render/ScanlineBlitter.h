#pragma once
// The scanline blitter: draws one span into one row of a 32-bit bitmap with a draw operation,
// or sets one of its two colour registers. The render mode owns one blitter for the program's
// run and calls it once per destination row, on the main thread; calls must not overlap. Its
// registers, scratch rows and random word persist from call to call.

#include "Main/Engine/Render/DissolveRandom.h"
#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/DrawOpDesc.h"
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
    U32 scratch_[6][SpanPipeline::RowBufferPixels]{};
    U32 keyColour_ = 0x00FF00FF;
    U32 constantColour_ = 0x0000FF00;
    U32 solidCell_[2]{};
    DissolveState random_;
    CoreContext context_;
};
