// Fuzzes compiled scripts: loading arbitrary node and literal words, then a few passes of the
// interpreter against the recording test table. An input that starts with '(' is a readable
// script for the assembler; any other input is byte 0 flags (bit 0: map every function id onto
// the test table), byte 1 the number of node words, those words, then the literal words.
#include "ContainerWriter/ScriptAssembler.h"
#include "Support/ScriptFunctions.h"
#include "_InstanceClasses/CEasyScriptRunner.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

std::vector<U64> Words(const std::uint8_t* data, std::size_t count)
{
    std::vector<U64> words(count);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(&words[i], data + 8 * i, 8);
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ScriptFunctionsScope functions;
    AssembledScript script;
    if (size && data[0] == '(') {
        try {
            script = AssembleScript({reinterpret_cast<const char*>(data), size}, TestScriptFunctions());
        } catch (const std::exception&) {
            return 0;
        }
    } else {
        if (size < 2)
            return 0;
        const BIT mapIds = data[0] & 1;
        const std::size_t count = std::min<std::size_t>(data[1], (size - 2) / 8);
        script.words = Words(data + 2, count);
        const std::size_t rest = size - 2 - 8 * count;
        script.literals = Words(data + 2 + 8 * count, rest / 8);
        if (mapIds) {
            const auto& all = TestScriptDescriptors();
            for (U64& word : script.words)
                if ((word & 0xFFFF) != 0xFFFF)
                    word = (word & ~0xFFFFull) | (all[(word & 0xFFFF) % all.size()]->id & 0xFFFF);
        }
    }
    CEasyScriptRunner runner;
    runner.SetStepBudgets(2000, 8000);
    const BIT loaded = runner.Load(script.words, script.literals);
    if (!loaded && runner.GetThreadCount() != 0)
        __builtin_trap();
    for (int pass = 0; pass < 6 && runner.GetThreadCount(); ++pass)
        if (runner.Run() != 0)
            __builtin_trap();
    // A copy of the tree is as deep as the original and dies with it.
    EasyScriptNode copy = runner.GetRoot();
    if (copy.GetChildCount() != runner.GetRoot().GetChildCount())
        __builtin_trap();
    return 0;
}
