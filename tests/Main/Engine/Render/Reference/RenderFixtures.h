#pragma once
// Helpers of the render tests: one-row blits through the production blitter and the model, and
// the command-buffer builder that stands in for the render mode.

#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/DrawOpInterpreter.h"
#include "Main/Engine/Render/ScanlineBlitter.h"
#include "Reference/RefDrawOps.h"

#include <memory>
#include <vector>

namespace fixtures
{
// A production blitter and the model, fed the same calls.
struct BlitPair
{
    std::unique_ptr<ScanlineBlitter> blitter = std::make_unique<ScanlineBlitter>();
    ref::Machine model;

    // Runs the call on both; returns the production row, and the model's row in `expected`.
    std::vector<U32> Draw(const DrawCommand& command, const std::vector<U32>& row, std::vector<U32>& expected,
                          const DrawTables& tables = {}, const CommandExtension& extra = {});
};

// One pixel S over one pixel D with the given op word bits, through the production blitter
// only: returns the written pixel. `key` is set with a 506 first.
U32 BlitPixel(U32 op, U32 flags, U32 s, U32 d, U32 p = 0, U32 key = 0x00FF00FF);

// Rows x layers x slots records, each layer block closed with 503, the last with 511.
class CommandBufferBuilder
{
public:
    CommandBufferBuilder(U32 rows, U32 layers, U32 slots);

    void Add(U32 row, U32 layer, const DrawCommand& command);
    void AddExtension(U32 row, U32 layer, const CommandExtension& extension);

    // The buffer with every layer block closed.
    const std::vector<DrawCommand>& Finish();

    U64 RowStride() const { return U64(layers_) * slots_ * sizeof(DrawCommand); }
    U64 LayerStride() const { return U64(slots_) * sizeof(DrawCommand); }
    U64 Size() const { return U64(rows_) * RowStride(); }
    U32 Rows() const { return rows_; }

private:
    U32 rows_, layers_, slots_;
    std::vector<DrawCommand> records_;
    std::vector<U32> counts_;
};
} // namespace fixtures
