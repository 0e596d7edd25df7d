#pragma once
// The draw commands of a row aimed at the target row through the plain streams (A stream 0, B
// the target row read or the backdrop colour, the output the target row) without a palette or an
// extension, whose
// operation, flags and substitute are resolved once for each run of commands that share an op
// word, a parameter and a second parameter, the fused loop chosen once where it takes them: each
// span then costs its clip, its source and the loop. Every command draws exactly what
// SpanPipeline::DrawSpan draws.

#include "Main/Engine/Render/DissolveRandom.h"
#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Engine/Render/SpanFused.h"
#include "Main/Engine/Render/SpanPipeline.h"

class TargetSpans
{
public:
    // `solidCell`: the frame's two-pixel cell that solid spans read (and seed from), as DrawSpan's;
    // `backdrop`: the colour B is where a command does not read the target row.
    TargetSpans(U32* solidCell, U32* backdrop) : solidCell_(solidCell), backdrop_(backdrop) {}

    // Resolves the command's operation for it and those like it; false where DrawSpan must run
    // them.
    BIT Prepare(const DrawCommand& command, U32 secondParameter);
    BIT Holds(const DrawCommand& command, U32 secondParameter) const
    {
        return valid_ && command.opWord == opWord_ && command.parameter == parameter_ &&
               secondParameter == secondParameter_ && command.source != ControlSource;
    }
    // Forgets the chosen loop where the loop forms in use changed since (tests change them).
    void DropIfStale()
    {
        if (valid_ && fused_ && !SpanFused::Current(kernel_))
            valid_ = false;
    }
    // The op word with the operation's forced flags.
    U32 Flags() const { return job_.flags; }
    // Draws one command that Holds into `row` (clipWidth columns); `random` is the frame's noise.
    void Draw(const DrawCommand& command, U32* row, S64 clipWidth, const DrawTables& tables, DissolveState* random);

private:
    BIT valid_ = false;
    BIT fused_ = false; // through the kernel; else through the operation's own span run
    U32 opWord_ = 0;
    U32 parameter_ = 0;
    U32 secondParameter_ = 0;
    U32* solidCell_;
    U32* backdrop_;
    // The backdrop colour as a row, for the fused loop, which reads B from a row: filled as far
    // as spans have needed since the colour last changed.
    U32 backdropColour_ = 0;
    U32 backdropFilled_ = 0;
    alignas(32) U32 backdropRow_[SpanPipeline::RowBufferPixels];
    SpanJob job_; // kept: only the streams and the length change from span to span
    SpanFused::Kernel kernel_;
    CoreContext context_;

    // The backdrop row holding at least `count` pixels of the current backdrop colour, or null
    // where it cannot hold that many.
    const U32* BackdropRow(U32 count)
    {
        return *backdrop_ == backdropColour_ && count <= backdropFilled_ ? backdropRow_ : RefillBackdrop(count);
    }
    const U32* RefillBackdrop(U32 count);
};
