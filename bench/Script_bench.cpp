// Compiled scripts. Peers and targets:
// - CounterLoop: a counter incremented to 100 000 through a test "add" function, script steps
//   per second, against SwitchLoop, a plain C++ switch interpreter over the same node array
//   doing the same work with plain integers. Target: the runner within 10x of the switch.
// - Load: loading (and releasing) a 10 000-node script against a table of 357 descriptors.
//   Peers: HashedSearch, the words decoded into a flat array as DecodeOnly does and each node's
//   descriptor found by its label in an unordered_map of the 357 names (the decode and the search
//   at their least, without the tree); DecodeOnly, the decode alone, for scale.
#include "ContainerWriter/ScriptAssembler.h"
#include "_InstanceClasses/CEasyScriptRunner.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace ValueType;

constexpr U32 While = 0x310, Sequential = 0x210, Constant = 0xD10, Add = 0xE10, Get = 0x01F0, Set = 0x02F0,
              Less = 0x03F0;

S64 counter = 0;

void Dispatch(CValuePacket& a, CValuePacket& r)
{
    switch (U32(a.GetCategory()) | U32(a.GetIndex()) << 8) {
    case Add: {
        S64 sum = 0;
        for (U32 i = 0; i < a.GetCount(); ++i)
            sum += a.GetInt(i);
        r.SetResultInt(sum);
        break;
    }
    case Get:
        r.SetResultInt(counter);
        break;
    case Set:
        counter = a.GetInt(0);
        break;
    case Less:
        r.SetResultInt(a.GetInt(0) < a.GetInt(1));
        break;
    default:
        break;
    }
}

// The functions the scripts use, then padding to the real table's 357 records.
const EasyScriptFunctions& Functions()
{
    static std::vector<EngineFunctionDescriptor> records = [] {
        std::vector<EngineFunctionDescriptor> r = {
            {While, {}, "program_while", {Integer, Code}, {"condition", "code"}},
            {Sequential, {}, "program_sequential", {Code}, {"code"}},
            {Constant, {Integer}, "program_constant_value", {}, {}},
            {Add, {Integer}, "program_add", {IntegerList}, {"values"}},
            {0x1510, {Float}, "program_constant_value_flo", {}, {}},
            {0x2E10, {Lucid}, "program_constant_value_lucid", {}, {}},
            {0x2F10, {Text}, "program_constant_value_text", {}, {}},
            {Get, {Integer}, "test_get", {}, {}},
            {Set, {}, "test_set", {Integer}, {"value"}},
            {Less, {Integer}, "test_less", {Integer, Integer}, {"a", "b"}},
        };
        static std::vector<std::string> names;
        names.reserve(357);
        while (r.size() < 356) {
            names.push_back("pad_function_" + std::to_string(r.size()));
            r.push_back({U32(0x20 + r.size() / 200) | U32(1 + r.size() % 200) << 8, {Integer}, names.back().c_str(),
                         {Integer}, {"x"}});
        }
        r.push_back({0, {}, "END", {}, {}});
        return r;
    }();
    static const EasyScriptFunctions table = [] {
        std::vector<const EngineFunctionDescriptor*> all;
        for (const auto& d : records)
            all.push_back(&d);
        return EasyScriptFunctions(all, Dispatch);
    }();
    return table;
}

constexpr S64 Target = 100000;
const char* LoopSource = "(program_while (test_less (test_get) 100000) (test_set (program_add (test_get) 1)))";

void CounterLoop(benchmark::State& state)
{
    SetEasyScriptFunctions(&Functions());
    const AssembledScript script = AssembleScript(LoopSource, Functions());
    U64 nodes = 0;
    for (auto _ : state) {
        counter = 0;
        CEasyScriptRunner runner;
        runner.SetStepBudgets(~0u, ~0u);
        runner.Load(script.words, script.literals);
        runner.Run();
        if (counter != Target)
            state.SkipWithError("the loop did not count to its end");
        nodes += U64(Target) * 8 + 5; // nodes evaluated: 8 per round and the last test
    }
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
    SetEasyScriptFunctions(nullptr);
}
BENCHMARK(CounterLoop)->Unit(benchmark::kMillisecond);

// The peer: the same node words decoded into a flat array and evaluated by a switch.
struct FlatNode
{
    U32 id;
    U32 children;
    S64 value;
    U32 next; // index after this node's subtree
};

std::vector<FlatNode> Flatten(const AssembledScript& script)
{
    std::vector<FlatNode> nodes;
    std::size_t literal = 0;
    for (U64 w : script.words)
        nodes.push_back({U32(w & 0xFFFF), U32(w >> 24 & 0xFF),
                         (w & 0xFFFF) == Constant ? S64(script.literals[literal++]) : 0, 0});
    std::vector<U32> ends(nodes.size());
    for (std::size_t i = nodes.size(); i-- > 0;) {
        U32 at = U32(i + 1);
        for (U32 c = 0; c < nodes[i].children; ++c)
            at = nodes[at].next;
        nodes[i].next = at;
    }
    return nodes;
}

S64 Evaluate(const std::vector<FlatNode>& nodes, U32 at, S64& count)
{
    const FlatNode& n = nodes[at];
    ++count;
    const U32 first = at + 1;
    switch (n.id) {
    case Constant:
        return n.value;
    case Get:
        return counter;
    case Set:
        counter = Evaluate(nodes, first, count);
        return 0;
    case Less: {
        const S64 a = Evaluate(nodes, first, count);
        return a < Evaluate(nodes, nodes[first].next, count);
    }
    case Add: {
        S64 sum = 0;
        for (U32 c = 0, child = first; c < n.children; ++c, child = nodes[child].next)
            sum += Evaluate(nodes, child, count);
        return sum;
    }
    case While:
        while (Evaluate(nodes, first, count))
            Evaluate(nodes, nodes[first].next, count);
        return 0;
    default:
        return 0;
    }
}

void SwitchLoop(benchmark::State& state)
{
    const std::vector<FlatNode> nodes = Flatten(AssembleScript(LoopSource, Functions()));
    U64 total = 0;
    for (auto _ : state) {
        counter = 0;
        S64 count = 0;
        Evaluate(nodes, 0, count);
        benchmark::DoNotOptimize(count);
        if (counter != Target)
            state.SkipWithError("the loop did not count to its end");
        total += U64(count);
    }
    state.counters["nodes/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}
BENCHMARK(SwitchLoop)->Unit(benchmark::kMillisecond);

// 10 000 nodes: sequences of counter updates with integer, text and float constants.
AssembledScript LargeScript()
{
    std::string source = "(program_sequential";
    U32 nodes = 1;
    while (nodes + 6 <= 10000) {
        std::string block = "(program_sequential";
        for (int i = 0; i < 40 && nodes + 6 <= 10000; ++i, nodes += 6)
            block += " (test_set (program_add (test_get) " + std::to_string(i) + " \"t\" 0.5))";
        source += " " + block + ")";
        ++nodes;
    }
    return AssembleScript(source + ")", Functions());
}

void Load(benchmark::State& state)
{
    SetEasyScriptFunctions(&Functions());
    const AssembledScript script = LargeScript();
    for (auto _ : state) {
        CEasyScriptRunner runner;
        benchmark::DoNotOptimize(runner.Load(script.words, script.literals));
    }
    state.counters["nodes"] = double(script.words.size());
    SetEasyScriptFunctions(nullptr);
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond);

void DecodeOnly(benchmark::State& state)
{
    const AssembledScript script = LargeScript();
    for (auto _ : state)
        benchmark::DoNotOptimize(Flatten(script));
}
BENCHMARK(DecodeOnly)->Unit(benchmark::kMillisecond);

void HashedSearch(benchmark::State& state)
{
    const AssembledScript script = LargeScript();
    std::unordered_map<std::string_view, const EngineFunctionDescriptor*> byName;
    for (const EngineFunctionDescriptor* d : Functions().All())
        byName.emplace(d->name, d);
    // The labels the nodes load with: function names and constants' texts.
    std::vector<std::string> labels;
    for (U64 w : script.words) {
        const EngineFunctionDescriptor* d = Functions().FindById(U32(w & 0xFFFF));
        labels.push_back(d && (w & 0xFFFF) != Constant ? d->name : "+" + std::to_string(w >> 48));
    }
    for (auto _ : state) {
        std::vector<FlatNode> nodes = Flatten(script);
        std::size_t found = 0;
        for (const std::string& label : labels)
            found += byName.find(label) != byName.end();
        benchmark::DoNotOptimize(nodes.data());
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(HashedSearch)->Unit(benchmark::kMillisecond);

} // namespace
