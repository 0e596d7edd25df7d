// The script assembler: deep nesting without the machine stack, and the same words, literals and
// errors as the recursive reader on random scripts, well formed and damaged.
#include "ContainerWriter/ScriptAssembler.h"
#include "tools/ContainerWriter/OldScriptAssembler.h"
#include "_InstanceClasses/EasyScriptFunctions.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

namespace
{
const EasyScriptFunctions& Functions()
{
    static const EasyScriptFunctions* functions = [] {
        InitEngineFunctionTable();
        BuildEngineFunctionRegistry();
        return GetEasyScriptFunctions();
    }();
    return *functions;
}

// The outcome of one assembly: the words and literals, or the error's text.
struct Outcome
{
    AssembledScript script;
    std::string error;
};

template <class Assemble>
Outcome Assembled(Assemble&& assemble, const std::string& source)
{
    Outcome o;
    try {
        o.script = assemble(source, Functions());
    } catch (const std::invalid_argument& e) {
        o.error = e.what();
    } catch (const std::exception& e) {
        o.error = std::string("other: ") + e.what();
    }
    return o;
}

const char* const Heads[] = {"program_sequential", "math_add", "object_get_id", "0x0D10", "0x2F10", "#12",
                             "math_add:2", "nosuchfunction", "0x1510"};
const char* const Atoms[] = {"1", "-7", "2.5", "0x1F", "\"text\"", "'q'", "L:abc", "#3", "x"};

std::string RandomScript(std::mt19937& rng, int depth)
{
    auto pick = [&](int n) { return int(rng() % U32(n)); };
    if (depth == 0 || pick(3) == 0)
        return Atoms[pick(std::size(Atoms))];
    std::string out = "(" + std::string(Heads[pick(std::size(Heads))]);
    const int children = pick(5);
    for (int i = 0; i < children; ++i)
        out += (pick(2) ? " " : "\n  ") + RandomScript(rng, depth - 1);
    return out + (pick(2) ? ")" : " )");
}

TEST(ScriptAssembler, ReadsAsTheRecursiveReaderDid)
{
    std::mt19937 rng(95);
    U32 errors = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string source = RandomScript(rng, 1 + i % 6);
        // Some damaged: a character dropped, doubled or replaced by a parenthesis.
        if (i % 3 == 0 && !source.empty()) {
            const std::size_t at = rng() % source.size();
            switch (rng() % 3) {
            case 0: source.erase(at, 1); break;
            case 1: source.insert(at, 1, source[at]); break;
            default: source[at] = rng() % 2 ? '(' : ')'; break;
            }
        }
        const Outcome a = Assembled(oldassembler::Assemble, source), b = Assembled(AssembleScript, source);
        ASSERT_EQ(a.error, b.error) << source;
        ASSERT_EQ(a.script.words, b.script.words) << source;
        ASSERT_EQ(a.script.literals, b.script.literals) << source;
        errors += !a.error.empty();
    }
    EXPECT_GT(errors, 2000u); // the damaged ones reach the error paths
}

TEST(ScriptAssembler, AnExpressionAHundredThousandDeepOnASmallStack)
{
    const int depth = 100000;
    std::string source;
    for (int i = 0; i < depth; ++i)
        source += "(program_sequential ";
    source += "1";
    source += std::string(depth, ')');
    Outcome outcome;
    // A thread of the default stack size: the recursive reader overflowed it.
    std::thread([&] { outcome = Assembled(AssembleScript, source); }).join();
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.script.words.size(), std::size_t(depth) + 1);
    source.pop_back();
    std::thread([&] { outcome = Assembled(AssembleScript, source); }).join();
    EXPECT_EQ(outcome.error, "unclosed list at " + std::to_string(source.size()));
}
} // namespace
