#pragma once
// The fused span loop of the most used operations (the copies and alpha blends, ADD and AMX,
// AVD and SMX, MUL, OVL) under the inversion, text-colour, blend and opacity flags: every stage
// of the pipeline in registers, one pass over the rows, the transparency stages skipped in
// blocks without a transparent pixel, the last pixels of a span in the lanes of one register;
// the copies, ADD, AVD, MUL and the HD copy, add and fast alpha in an AVX-512 or AVX2 form where
// the CPU has it. Equal to the staged pipeline byte for byte; spans it does not cover go the staged way.

#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Engine/Render/SpanFusedAvx2.h"
#include "Main/Engine/Render/SpanPipeline.h"

namespace SpanFused
{
// The forms of the loop, narrowest first.
enum class Form
{
    Sse2,
    Avx2,
    Avx512,
};

// Whether the CPU has the form's instructions (tested once at start-up).
BIT Supported(Form form);
// The forms in use, as a number that changes with them.
U32 FormsInUse();
// Runs the widest form the CPU has up to `widest` (the default: the widest it has); for tests.
void UseForms(Form widest);

// Copies `count` pixels from `from` to `out` in the AVX2 form where the CPU has it, the two do
// not overlap and the span is long enough; false where it copied nothing. The library's copy of
// a row a few hundred pixels long or more is a string move, which on some CPUs runs many times
// slower when the two rows lie at different offsets from a cache line.
BIT CopyPixels(U32* out, const U32* from, U32 count);

// Runs the span fused where the operation, its flags and its streams allow (A forward, mirrored
// or one colour; B and the output forward rows); returns how many pixels it ran: all or none.
// The HD add and fast alpha run here over forward rows in every form, the HD copy in the AVX-512 and
// AVX2 forms.
U32 Run(const SpanJob& job, const CoreContext& context);

// The loop Run runs for the spans of an HD operation of `core` whose A, B and output are forward
// rows: all of such a span, or none of it where A or B overlaps the output other than in place;
// nullptr where Run runs none. Chosen for the forms in use.
using HdLoop = U32 (*)(const SpanJob& job);
HdLoop ChooseHd(OpCore core);

// The fused loops chosen once for the spans of one operation, flags, parameter and substitute
// (A forward, mirrored or one colour; B and the output forward rows): each such span then runs
// straight through them, exactly as Run would run it.
struct Kernel
{
    FusedLoops wide;   // the AVX2 form, where it runs and takes the operation
    FusedLoops narrow; // the SSE2 form, where the wide one does not run
    BIT hasWide = false;
    U32 forms = 0;     // the forms in use when chosen
};

// Chooses the kernel for spans like `job` under `context`'s parameter and substitute; false where
// Run must take them (the operation or its flags are not fused, or the AVX-512 form is in use).
BIT Choose(const SpanJob& job, const CoreContext& context, Kernel& kernel);
// Whether a chosen kernel still gives the forms in use (tests change them).
BIT Current(const Kernel& kernel);

// Runs a span like the one the kernel was chosen for, A read as `source`.
inline void RunChosen(const Kernel& kernel, const SpanJob& job, FusedSource source)
{
    const U32 start = kernel.hasWide ? kernel.wide.For(source)(job, kernel.wide.constants, 0) : 0;
    if (start < job.length)
        kernel.narrow.For(source)(job, kernel.narrow.constants, start);
}
} // namespace SpanFused
