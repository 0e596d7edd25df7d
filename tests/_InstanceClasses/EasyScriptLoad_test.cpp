// Compiled scripts: the assembler against hand-packed bytes, loading each kind of node word,
// labels and the descriptor search, malformed lists and trees too deep to hold.
#include "Fwk/Format/Format.h"
#include "Fwk/StringUtils.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "Support/ScriptFunctions.h"
#include "_InstanceClasses/CEasyScriptRunner.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

AssembledScript Assemble(std::string_view source)
{
    return AssembleScript(source, TestScriptFunctions());
}

// The bytes of the words as they lie in memory.
std::vector<U08> Bytes(const std::vector<U64>& words)
{
    std::vector<U08> bytes(words.size() * 8);
    // Shifting takes the low byte of each word first, so the result is little-endian whatever the
    // machine's own byte order.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = U08(words[i / 8] >> (8 * (i % 8)));
    return bytes;
}

// A missing descriptor needs a value of its own. Zero would not do, because the END function
// really has id 0.
U32 IdOf(const EasyScriptEntry& entry)
{
    return entry.descriptor ? entry.descriptor->id : 0xFFFFFFFF;
}

constexpr U32 NoDescriptor = 0xFFFFFFFF;

TEST(ScriptAssembler, PacksNodeWordsAndLiteralsAsStored)
{
    // The function table must be in place while scripts are assembled and loaded;
    // WithoutATableNodesHaveNoFunction shows what loading gives without it.
    ScriptFunctionsScope functions;
    // Nodes are written parent first, then each child with its whole subtree, which is why
    // program_wait is followed at once by its own constant. The literals follow in the order in
    // which their constants appear.
    const AssembledScript script =
        Assemble("(program_while (program_constant_value 1) (program_sequential (program_wait 3) 'AB' \"hello world\"))");
    // Node words: function id, kind, child count, text length, extra; little-endian.
    const std::vector<U08> words = {
        0x10, 0x03, 0x00, 0x02, 0x00, 0x00, 0xFF, 0xFF, // program_while, 2 children
        0x10, 0x0D, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, // integer "+1", literal 0
        0x10, 0x02, 0x00, 0x03, 0x00, 0x00, 0xFF, 0xFF, // program_sequential, 3 children
        0x10, 0x2B, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, // program_wait, 1 child
        0x10, 0x0D, 0x01, 0x00, 0x03, 0x00, 0x01, 0x00, // integer "+3", literal 1
        0x10, 0x0D, 0x1F, 0x00, 0x03, 0x00, 0x02, 0x00, // characters 'AB', literal 2
        0x10, 0x2F, 0x03, 0x00, 0x0C, 0x00, 0x03, 0x00, // text of 11 characters, literal 3
    };
    // A text takes as many words as it needs with its zero byte: 11 characters and the zero are 12
    // bytes, so literal 3 covers two words. The text length in the node word counts that zero too,
    // hence 0x0C there and 3 for "+1".
    const std::vector<U08> literals = {
        0x01, 0, 0, 0, 0, 0, 0, 0,                     //
        0x03, 0, 0, 0, 0, 0, 0, 0,                     //
        'A', 'B', 0, 0, 0, 0, 0, 0,                    //
        'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o',        //
        'r', 'l', 'd', 0, 0, 0, 0, 0,                  //
    };
    EXPECT_EQ(Bytes(script.words), words);
    EXPECT_EQ(Bytes(script.literals), literals);

    // A text that fills its last word exactly is followed by a word of zeros.
    const AssembledScript eight = Assemble("\"12345678\"");
    // Eight characters fill one word and leave no room for the closing zero, so a second word has
    // to carry it.
    ASSERT_EQ(eight.literals.size(), 2u);
    EXPECT_EQ(eight.literals[1], 0u);
    EXPECT_THROW(Assemble("(no_such_function)"), std::invalid_argument);
    EXPECT_THROW(Assemble("(program_wait 3"), std::invalid_argument);
}

struct KindRow
{
    std::string source; // the constant under a test_record node
    std::string label;
    U32 kind;
    U32 id;
    // What the entry holds after loading, which is empty for nodes that are not constants.
    std::vector<U64> literals;
};

TEST(EasyScriptLoad, EachKindOfWordLoadsItsLabelKindValueAndFunction)
{
    ScriptFunctionsScope functions;
    // Exactly 32 characters, which fill four words; the closing zero makes the fifth literal word
    // in the row below.
    const std::string lucid = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    // Texts and characters are packed from the low byte up, so "hi" is 0x6968 and 'AB' is 0x4241.
    // Zero is a special case of the label format: the sign stays and no digit follows. An "L:"
    // constant that is not 32 characters long keeps its label but gets no kind, function or
    // literal.
    const std::vector<KindRow> rows = {
        {"42", "+42", 1, 0xD10, {42}},
        {"-5", "-5", 1, 0xD10, {U64(-5)}},
        {"0", "+", 1, 0xD10, {0}},
        {"-9223372036854775808", "-9223372036854775808", 1, 0xD10, {0x8000000000000000ull}},
        {"0x1f", "0x000000000000001F", 16, 0xD10, {0x1F}},
        {"0xFFFFFFFFFFFFFFFF", "0xFFFFFFFFFFFFFFFF", 16, 0xD10, {~0ull}},
        {"\"hi\"", "\"hi\"", 3, 0x2F10, {0x6968}},
        {"\"\"", "\"\"", 3, 0x2F10, {0}},
        {"'AB'", "'AB'", 31, 0xD10, {0x4241}},
        {"L:" + lucid, lucid, 15, 0x2E10,
         {0x3736353433323130, 0x4645444342413938, 0x4E4D4C4B4A494847, 0x565554535251504F, 0}},
        {"L:short", "short", 0, NoDescriptor, {}},
        {"#2A", "#002A (Global Call)", 30, NoDescriptor, {}},
        {"(program_constant_value_flo 1)", "+1", 1, 0xD10, {1}},
        {"(program_constant_value:5)", "", 0, NoDescriptor, {}},
        {"(program_constant_value:0)", "", 0, NoDescriptor, {}},
        {"(test_get:1)", "test_get", 0, 0x01F0, {}},
        {"(program_wait 3)", "program_wait", 0, 0x2B10, {}},
        {"(END)", "END", 0, 0, {}},
    };
    for (const KindRow& row : rows) {
        SCOPED_TRACE(row.source);
        // The constant goes under a test_record node, so it is always read as child 0 and never as
        // the root.
        const AssembledScript script = Assemble("(test_record " + row.source + ")");
        CEasyScriptRunner runner;
        ASSERT_TRUE(runner.Load(script.words, script.literals));
        ASSERT_EQ(runner.GetRoot().GetChildCount(), 1u);
        const EasyScriptEntry& entry = runner.GetRoot().GetChild(0).entry;
        EXPECT_EQ(entry.label, row.label);
        EXPECT_EQ(entry.kind, row.kind);
        EXPECT_EQ(IdOf(entry), row.id);
        EXPECT_EQ(entry.literals, row.literals);
        // Candidates belong to a search for a function; neither a constant nor a known function
        // starts one.
        EXPECT_TRUE(entry.candidates.empty());
    }
}

TEST(EasyScriptLoad, FloatConstantKeepsWhatItsLabelShows)
{
    ScriptFunctionsScope functions;
    for (F64 value : {0.5, -0.1, 1.0 / 3.0, 123456.789, 0.0, -2.0}) {
        SCOPED_TRACE(value);
        const AssembledScript script = Assemble("(test_record " + Format("%+9.9d", value) + ")");
        // The stored bits differ from the value the label reads back as, except where exact.
        std::vector<U64> literals = script.literals;
        // Puts the full-precision bits in place of what the assembler read from the text. For 1/3
        // the label shows +.333333333 while the stored literal has more digits, so the two sources
        // can be told apart.
        literals[0] = std::bit_cast<U64>(value);
        CEasyScriptRunner runner;
        ASSERT_TRUE(runner.Load(script.words, literals));
        const EasyScriptEntry& entry = runner.GetRoot().GetChild(0).entry;
        EXPECT_EQ(entry.kind, 2u);
        EXPECT_EQ(IdOf(entry), 0x1510u);
        EXPECT_EQ(entry.label, Format("%+9.9d", value));
        ASSERT_EQ(entry.literals.size(), 1u);
        const F64 loaded = std::bit_cast<F64>(entry.literals[0]);
        // The value comes from the label, not from the stored bits. For 1/3 that loses about
        // 3.3e-10, well inside the 1e-8 allowed below.
        EXPECT_EQ(loaded, TextToF64(entry.label));
        EXPECT_NEAR(loaded, value, 1e-8);
    }
    // The format writes no digit before the point for values under one, just as integer zero
    // becomes a bare sign.
    EXPECT_EQ(Format("%+9.9d", 0.5), "+.500000000");
}

TEST(EasyScriptLoad, UnknownFunctionOffersEveryNonConstantFunction)
{
    ScriptFunctionsScope functions;
    // An id that the table does not know, with a known child, to show that the rest of the tree
    // still loads around it.
    const AssembledScript script = Assemble("(0x0777 (test_record 1))");
    CEasyScriptRunner runner;
    ASSERT_TRUE(runner.Load(script.words, script.literals));
    const EasyScriptEntry& entry = runner.GetRoot().entry;
    EXPECT_EQ(entry.label, "Type here to search...");
    EXPECT_EQ(entry.descriptor, nullptr);
    EXPECT_EQ(entry.kind, 0u);
    // Built by walking the test table in order, and compared as a whole, so the candidates must
    // keep the table's order as well as leave out the constants.
    std::vector<const EngineFunctionDescriptor*> expected;
    for (const EngineFunctionDescriptor* d : TestScriptDescriptors())
        if (!IsScriptConstantId(d->id))
            expected.push_back(d);
    EXPECT_EQ(entry.candidates, expected);
    EXPECT_EQ(runner.GetRoot().GetChildCount(), 1u);
    EXPECT_EQ(runner.GetRoot().flag, 1);
    EXPECT_EQ(runner.GetRoot().GetChild(0).flag, 1);
}

TEST(EasyScriptEntry, SetTextNamesSearchesAndRewritesGlobalCalls)
{
    ScriptFunctionsScope functions;
    EasyScriptEntry entry;
    // SetText takes the string by reference and may rewrite it, as the global call below shows, so
    // each text needs a variable of its own.
    std::string text = "program_wait";
    // The results seen in this test are 3 when a function was found by its full name, 1 when the
    // label changed without finding one, and 0 when nothing changed.
    EXPECT_EQ(entry.SetText(text, -1, false), 3u);
    EXPECT_EQ(IdOf(entry), 0x2B10u);
    EXPECT_EQ(entry.SetText(text, -1, false), 0u); // the same label changes nothing

    // A part of a name lists every function containing it; the slot's kind filters them.
    std::string part = "wait";
    EXPECT_EQ(entry.SetText(part, -1, false), 1u);
    // The search also clears the function found before, so the entry does not keep running
    // program_wait under a label that no longer names it.
    EXPECT_EQ(entry.descriptor, nullptr);
    ASSERT_EQ(entry.candidates.size(), 3u);
    EXPECT_EQ(entry.candidates[0]->id, 0x2B10u);
    part = "test_";
    // Only one of the functions with "test_" in the name passes the filter for text values; with
    // -1, as above, the filter is off.
    entry.SetText(part, ValueType::Text, false);
    ASSERT_EQ(entry.candidates.size(), 1u);
    EXPECT_EQ(entry.candidates[0]->id, 0x07F0u);
    std::string none = "+12";
    entry.SetText(none, -1, false);
    EXPECT_TRUE(entry.candidates.empty());

    std::string global = "#12abXYZ";
    EXPECT_EQ(entry.SetText(global, -1, false), 1u);
    // Four hex digits are kept as typed and everything behind them is replaced by the suffix, in
    // the caller's own string as well as in the label.
    EXPECT_EQ(global, "#12ab (Global Call)");
    EXPECT_EQ(entry.kind, 30u);
    EXPECT_EQ(entry.descriptor, nullptr);

    // A kind that the text does not give is taken only when forced.
    std::string number = "7";
    entry.SetText(number, 2, false);
    EXPECT_EQ(entry.kind, 0u);
    EXPECT_EQ(entry.descriptor, nullptr);
    // A new text is needed here: setting "7" again would count as the same label and change
    // nothing.
    std::string again = "8";
    entry.SetText(again, 2, true);
    // Kind 2 was asked for, but the entry ends up as kind 1: forcing makes the text be read as a
    // constant, and "8" reads as an integer.
    EXPECT_EQ(entry.kind, 1u);
    EXPECT_EQ(IdOf(entry), 0xD10u);
    EXPECT_EQ(entry.literals, std::vector<U64>{8});
}

// Captures the log while loading.
struct LoadResult
{
    BIT loaded;
    std::string log;
    U32 threads;
    U32 children;
};

LoadResult LoadCapturing(const std::vector<U64>& words, const std::vector<U64>& literals)
{
    CEasyScriptRunner runner;
    testing::internal::CaptureStderr();
    const BIT loaded = runner.Load(words, literals);
    // Taken before Run, so the log holds only what loading wrote.
    const std::string log = testing::internal::GetCapturedStderr();
    // Run is called after a failed load too; the runner must then be empty and start no thread,
    // which the counts returned here let the tests check.
    runner.Run();
    return {loaded, log, runner.GetThreadCount(), runner.GetRoot().GetChildCount()};
}

S32 Lines(const std::string& text)
{
    return S32(std::count(text.begin(), text.end(), '\n'));
}

TEST(EasyScriptLoad, MalformedListsGiveAnEmptyRunnerAndOneLogLine)
{
    ScriptFunctionsScope functions;
    // Covers an integer, a text, a hex value, a 32-character id and a float, so the cuts below
    // fall inside constants of one word and of several. It makes 8 node words and 9 literals.
    const AssembledScript script =
        Assemble("(program_sequential (test_record 1 \"a text\" 0x10) (test_record L:0123456789ABCDEFGHIJKLMNOPQRSTUV 0.5))");
    ASSERT_TRUE(LoadCapturing(script.words, script.literals).loaded);
    // Every cut of either list is missing a word the parse needs.
    for (std::size_t cut = 0; cut < script.words.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A cut of 0 passes an empty list. Any longer cut leaves some parent short of a child it
        // has announced.
        const LoadResult result = LoadCapturing({script.words.begin(), script.words.begin() + cut}, script.literals);
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(Lines(result.log), 1);
        EXPECT_EQ(result.threads, 0u);
        EXPECT_EQ(result.children, 0u);
    }
    for (std::size_t cut = 0; cut < script.literals.size(); ++cut) {
        SCOPED_TRACE(cut);
        const LoadResult result =
            LoadCapturing(script.words, {script.literals.begin(), script.literals.begin() + cut});
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(Lines(result.log), 1);
    }
    // A text whose zero byte is missing from the list.
    const AssembledScript text = Assemble("(test_record \"1234567\")");
    std::vector<U64> literals = text.literals;
    // "1234567" and its zero byte fill one word exactly, with the zero on top. Overwriting that
    // byte leaves a text with no end inside the list, and loading must refuse it instead of
    // reading on.
    literals.back() |= 0xFFull << 56;
    EXPECT_FALSE(LoadCapturing(text.words, literals).loaded);
    // Words behind the root's subtree and literals behind the last constant are not read.
    std::vector<U64> longer = text.words, moreLiterals = text.literals;
    longer.push_back(~0ull);
    moreLiterals.push_back(~0ull);
    EXPECT_TRUE(LoadCapturing(longer, moreLiterals).loaded);
}

// A chain of test_record nodes, each the only child of the one before.
std::vector<U64> Chain(std::size_t depth)
{
    // The 1 in the fourth byte is the child count, so each word announces the next as its only
    // child. `depth` counts the links below the root, which makes depth + 1 nodes.
    std::vector<U64> words(depth + 1, 0xFFFF0000'01000000ull | TestFunctionId::Record);
    // The last node has a child count of 0; otherwise the parse would look for a word behind the
    // end and fail for that reason instead of for the depth.
    words.back() = 0xFFFF0000'00000000ull | TestFunctionId::Record;
    return words;
}

TEST(EasyScriptLoad, DepthIsCappedAndDeepTreesCopyAndDieWithoutRecursion)
{
    ScriptFunctionsScope functions;
    // The cap itself is still allowed and logs nothing; one more level is refused.
    const LoadResult atCap = LoadCapturing(Chain(EasyScriptNode::MaxDepth), {});
    EXPECT_TRUE(atCap.loaded);
    EXPECT_TRUE(atCap.log.empty());
    for (std::size_t depth : {std::size_t(EasyScriptNode::MaxDepth) + 1, std::size_t(100000)}) {
        const LoadResult deep = LoadCapturing(Chain(depth), {});
        EXPECT_FALSE(deep.loaded);
        EXPECT_EQ(Lines(deep.log), 1);
        EXPECT_EQ(deep.threads, 0u);
    }

    // A tree built by hand has no cap: copying and destroying it must not recurse.
    const std::vector<U64> words = Chain(100000);
    EasyScriptNode root(1);
    U32 position = 0, literalPosition = 0;
    // Parse takes its depth limit as an argument, so this call gets past the cap that the runner
    // applies. The two positions are passed by reference and move on as words and literals are
    // read.
    ASSERT_TRUE(root.Parse(words, {}, position, literalPosition, 1000000));
    EXPECT_EQ(position, words.size());
    EasyScriptNode copy = root;
    std::size_t depth = 0;
    // Walks down by a loop, since a recursive count would itself run into the depth that this test
    // is about.
    for (const EasyScriptNode* n = &copy; n->GetChildCount(); n = &n->GetChild(0))
        ++depth;
    EXPECT_EQ(depth, 100000u);
    EXPECT_EQ(copy.GetChild(0).entry.label, "test_record");
    // Both trees are destroyed when the test ends, so a destructor that recursed through 100000
    // levels would show up there.
    EXPECT_EQ(copy.GetChild(0).flag, 1);
}

TEST(EasyScriptLoad, WithoutATableNodesHaveNoFunction)
{
    // The table is needed to assemble but must be gone before loading, so the scope ends inside
    // this lambda.
    const AssembledScript script = [] {
        ScriptFunctionsScope functions;
        return Assemble("(program_wait 3)");
    }();
    SetEasyScriptFunctions(nullptr);
    CEasyScriptRunner runner;
    ASSERT_TRUE(runner.Load(script.words, script.literals));
    EXPECT_EQ(runner.GetRoot().entry.descriptor, nullptr);
    // Without a table a known id is treated like an unknown one: the load succeeds and the node
    // shows the search label.
    EXPECT_EQ(runner.GetRoot().entry.label, "Type here to search...");
    // A root without a function is not an error, but there is nothing to run, so no thread is
    // started.
    EXPECT_EQ(runner.Run(), 0);
    EXPECT_EQ(runner.GetThreadCount(), 0u);
}

} // namespace
