#include "Main/Engine/Render/ScanlineBlitter.h"

#include <algorithm>

U32 ScanlineBlitter::Draw(const DrawCommand& command, U32* destinationRow, S32 width,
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
        return 0;
    }

    const S32 x = static_cast<std::int16_t>(command.span & 0xFFFF);
    const S32 length = static_cast<S32>((command.span >> 16) & 0x7FFF);
    if (x + length <= 0 || x >= width || !destinationRow)
        return 0;
    if (op == SetKeyColour || op == SetConstantColour) {
        setRegister();
        return 0;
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
    return 0;
}
