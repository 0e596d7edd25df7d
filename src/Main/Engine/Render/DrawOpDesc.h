#pragma once
// The descriptor of each of the 163 draw operations: its name string, forced flags, identity
// value, how it runs, and its kernels. Both interpreters dispatch through one table of these.
// A family of operations is added as one kernel file and its rows in DrawOpTable.cpp.

#include "Main/Engine/Render/DissolveRandom.h"
#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Types/QTypes.h"

#include <string_view>

// What a kernel may see of its command besides its operands. Set up once per command.
struct CoreContext
{
    U32 parameter = 0;                          // P
    U32 substitute = 0;                         // F: the second parameter, or the identity value
    U32 flags = 0;                              // op-word bits 9..31 with the forced flags
    const CommandExtension* extension = nullptr; // operations 143..150 only
    DissolveState* random = nullptr;
    U32 seedValue = 0;   // stable 32-bit value of the address at which stream 0 first reads
    U32 spanIndex = 0;   // span position of the current chunk's first pixel
    BIT oddFirst = false; // the span's first step handles one pixel alone
    alignas(16) U08 state[256]{}; // an operation's own per-command state, written by its setup
};

// One chunk of a span, in span order. `background` is Bs, which a core may change (MEA).
struct CoreChunk
{
    const U32* a = nullptr;
    const U32* b = nullptr;
    const U32* alphaSource = nullptr; // S: A, or the mask operand with FlagMaskOperand
    U32* background = nullptr;
    U32* result = nullptr;
    U32 count = 0;
};

using OpCore = void (*)(CoreContext& context, const CoreChunk& chunk);
using OpSetup = void (*)(CoreContext& context);

enum class OpKind : U08
{
    Nop,      // consumes the command, draws nothing
    Pipeline, // the span pipeline around the core
    Hd,       // the short loop of the HD operations: load, core, store
};

struct OpDesc
{
    const char* name = "";         // mnemonic, " -- ", description
    U32 forcedFlags = 0;           // op-word bits ORed into every command of the operation
    U32 identity = 0;              // substitute for a transparent B while no second parameter is set
    OpKind kind = OpKind::Pipeline;
    BIT noTransparency = false;    // skips the transparency test, substitution and merge
    OpSetup setup = nullptr;       // once per command before the first step
    OpCore core = nullptr;         // nullptr: not built yet; such a command draws nothing
};

// The row of operation `op`, 0..162.
const OpDesc& DrawOpDescriptor(U32 op);

// The mnemonic: the name string up to " -- ".
std::string_view DrawOpMnemonic(U32 op);

// The position of pixel `index` of a span within its step: 0 or 1.
constexpr U32 StepLane(U32 index, BIT oddFirst) { return oddFirst ? (index == 0 ? 0 : (index - 1) & 1) : index & 1; }
