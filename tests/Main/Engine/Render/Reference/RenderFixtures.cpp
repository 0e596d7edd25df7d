/*
 * Runs draw commands on small in-memory rows and lays out command buffers for the tests. A pair
 * draw sends one call to the production blitter and to the model, each on its own copy of the row.
 * A buffer is filled by adding records, then closed by Finish.
 */
#include "Reference/RenderFixtures.h"

#include <cstring>
#include <stdexcept>

namespace fixtures
{
std::vector<U32> BlitPair::Draw(const DrawCommand& command, const std::vector<U32>& row, std::vector<U32>& expected,
                                const DrawTables& tables, const CommandExtension& extra)
{
    // State set by earlier calls stays in the blitter and the model, so both must see the same
    // sequence.
    std::vector<U32> actual = row;
    expected = row;
    blitter->Draw(command, actual.data(), static_cast<S32>(row.size()), extra, tables);
    ref::Blit(command, expected.data(), static_cast<S32>(row.size()), extra.bytes, tables, model);
    return actual;
}

U32 BlitPixel(U32 op, U32 flags, U32 s, U32 d, U32 p, U32 key)
{
    ScanlineBlitter blitter;
    blitter.Draw(ControlRecord(ScanlineBlitter::SetKeyColour, 0xFFFFFFFF, key), nullptr, 0, {});
    U32 source = s;
    U32 row = d;
    const DrawSource entry{&source, 1};
    DrawTables tables;
    tables.sources = &entry;
    tables.sourceCount = 1;
    blitter.Draw(DrawCommand{SourceWord(0), SpanWord(0, 1), op | FlagTargetRow | OPF_DEST | flags, p}, &row, 1, {},
                 tables);
    return row;
}

CommandBufferBuilder::CommandBufferBuilder(U32 rows, U32 layers, U32 slots)
    : rows_(rows), layers_(layers), slots_(slots), records_(U64(rows) * layers * slots), counts_(U64(rows) * layers)
{
}

void CommandBufferBuilder::Add(U32 row, U32 layer, const DrawCommand& command)
{
    // One slot stays free for the closing record: a block of 4 slots takes 3 records, and the next
    // Add throws.
    U32& count = counts_[U64(row) * layers_ + layer];
    if (count + 1 >= slots_)
        throw std::length_error("layer block full");
    records_[(U64(row) * layers_ + layer) * slots_ + count++] = command;
}

// The extension takes a slot like a command and counts towards the same limit.
void CommandBufferBuilder::AddExtension(U32 row, U32 layer, const CommandExtension& extension)
{
    DrawCommand record;
    std::memcpy(&record, extension.bytes.data(), sizeof record);
    Add(row, layer, record);
}

// Call it once, after the last Add, because closing a block uses up its reserved slot.
const std::vector<DrawCommand>& CommandBufferBuilder::Finish()
{
    for (U32 row = 0; row < rows_; ++row)
        for (U32 layer = 0; layer < layers_; ++layer) {
            U32& count = counts_[U64(row) * layers_ + layer];
            const U32 op = layer + 1 == layers_ ? ControlOp::EndOfRow : ControlOp::EndOfLayer;
            records_[(U64(row) * layers_ + layer) * slots_ + count++] = ControlRecord(op);
        }
    return records_;
}
} // namespace fixtures
