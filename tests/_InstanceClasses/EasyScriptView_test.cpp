// The script editor's model: slot captions, styles, argument look-ups, editing a node's text,
// and writing trees back to node and literal words that load into the same trees.
#include "Fwk/Format/Format.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "Support/ScriptFunctions.h"
#include "_InstanceClasses/CEasyScriptRunner.h"

#include <gtest/gtest.h>

namespace {

// Assembles the source against the test function table and parses the result from the first word
// and first literal. The check is an EXPECT because gtest's ASSERT macros need a void function;
// after a failed parse the caller still gets the node as Parse left it, with the source in the
// message.
EasyScriptNode Load(std::string_view source)
{
    const AssembledScript script = AssembleScript(source, TestScriptFunctions());
    EasyScriptNode root;
    U32 position = 0, literalPosition = 0;
    EXPECT_TRUE(root.Parse(script.words, script.literals, position, literalPosition)) << source;
    return root;
}

// Shape, functions, kinds, labels and values of two trees, walked side by side.
void ExpectSameTree(const EasyScriptNode& a, const EasyScriptNode& b)
{
    // An explicit stack takes the place of recursion. Each pair is copied out before it is popped,
    // so adding the children cannot disturb it.
    std::vector<std::pair<const EasyScriptNode*, const EasyScriptNode*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        EXPECT_EQ(x->entry.label, y->entry.label);
        EXPECT_EQ(x->entry.kind, y->entry.kind);
        EXPECT_EQ(x->entry.descriptor, y->entry.descriptor);
        EXPECT_EQ(x->entry.literals, y->entry.literals);
        // Has to end the walk on a mismatch: the loop below indexes both trees with the count of
        // the first.
        ASSERT_EQ(x->GetChildCount(), y->GetChildCount()) << x->entry.label;
        for (U32 i = 0; i < x->GetChildCount(); ++i)
            pending.emplace_back(&x->GetChild(i), &y->GetChild(i));
    }
}

TEST(EasyScriptView, SlotCaptionsByFunction)
{
    ScriptFunctionsScope functions;
    struct Row
    {
        const char* source;
        S32 slot;
        std::string caption;
    };
    // Numbered slots count from 1 in the caption, so slot 9 reads 10. Functions with fixed
    // arguments answer the argument's name. The error captions tell three cases apart: A for a
    // node without a descriptor, whatever the slot, B for a negative slot and C for one past the
    // last argument.
    const std::vector<Row> rows = {
        {"(program_sequential)", 0, Format("Script %3id:", 1)},
        {"(program_simultaneous)", 9, Format("Script %3id:", 10)},
        {"(0x3710)", 0, "ERROR A"}, // the id has no descriptor in the table
        {"(program_constant_array)", 2, Format("Value %3id:", 3)},
        {"(program_constant_array_flo)", 0, Format("Value %3id:", 1)},
        {"(program_if)", 1, "code_true"},
        {"(program_if)", 5, "ERROR C"},
        {"(program_if)", -1, "ERROR B"},
        {"(0x0777)", 0, "ERROR A"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.source) + " " + std::to_string(row.slot));
        EXPECT_EQ(Load(row.source).GetSlotCaption(row.slot), row.caption);
    }
}

TEST(EasyScriptView, StylesAndDescriptorQueries)
{
    ScriptFunctionsScope functions;
    struct Row
    {
        const char* source; // one child of test_record
        S32 style;
    };
    const std::vector<Row> rows = {
        {"#002A", ScriptStyle::Function}, {"'AB'", ScriptStyle::Special},  {"\"text\"", ScriptStyle::String},
        {"12", ScriptStyle::Int},         {"0x1F", ScriptStyle::Hex},      {"0.5", ScriptStyle::Float},
        {"L:0123456789ABCDEFGHIJKLMNOPQRSTUV", ScriptStyle::Lucid},        {"(program_wait 1)", ScriptStyle::Function},
        {"(0x0777)", ScriptStyle::NoType},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        // The row's source becomes an argument of test_record, so the style is read from child 0
        // and not from the root.
        const EasyScriptNode root = Load(std::string("(test_record ") + row.source + ")");
        EXPECT_EQ(root.GetChild(0).entry.GetStyle(), row.style);
    }

    // Binding the reference to a member of the returned temporary keeps the whole node alive to
    // the end of the test. That holds only for direct member access; a reference returned by a
    // function of the temporary would dangle.
    const EasyScriptEntry& loop = Load("(program_while 1 (program_wait 1))").entry;
    EXPECT_TRUE(loop.IsFunction());
    EXPECT_EQ(loop.GetArgumentTypeCount(), 2u);
    EXPECT_EQ(loop.GetArgumentType(1), ValueType::Code);
    // Indices start at 0, so with two arguments index 2 is the first past the end and answers -1.
    EXPECT_EQ(loop.GetArgumentType(2), -1);
    EXPECT_EQ(loop.GetResultTypeCount(), 0u);
    EXPECT_FALSE(loop.HasNumberedSlots());
    EXPECT_FALSE(loop.IsArray());
    const EasyScriptEntry unknown = Load("(0x0777)").entry;
    EXPECT_FALSE(unknown.IsFunction());
    EXPECT_EQ(unknown.GetArgumentTypeCount(), 0u);
    EXPECT_EQ(unknown.GetArgumentType(0), -1);
    // A function missing from the table still counts one result, though it has no arguments; the
    // known program_while above has two arguments and no result.
    EXPECT_EQ(unknown.GetResultTypeCount(), 1u);
    EXPECT_FALSE(unknown.HasNumberedSlots());
    for (const char* numbered : {"(program_simultaneous)", "(program_sequential)", "(program_constant_array)",
                                 "(program_constant_array_flo)"})
        EXPECT_TRUE(Load(numbered).entry.HasNumberedSlots()) << numbered;
    EXPECT_TRUE(Load("(program_constant_array_flo)").entry.IsArray());
    EXPECT_FALSE(Load("(test_record 1)").GetChild(0).entry.IsFunction()); // a constant
}

TEST(EasyScriptView, EditingTheTextKeepsOrDropsChildren)
{
    ScriptFunctionsScope functions;
    // The steps below all work on this one node, so their order matters: each starts from the text
    // and children the previous one left.
    EasyScriptNode node = Load("(program_while 1 (program_wait 1))");
    // Narrowing the candidates keeps the children; naming a function removes them.
    EXPECT_TRUE(node.SetText("program_", -1, false));
    // These are still the children of program_while, although the node names no function at this
    // point and its descriptor is null.
    EXPECT_EQ(node.GetChildCount(), 2u);
    EXPECT_FALSE(node.GetCandidates().empty());
    EXPECT_EQ(node.GetDescriptor(), nullptr);
    EXPECT_FALSE(node.SetText("program_", -1, false)); // the same text changes nothing
    EXPECT_TRUE(node.SetText("program_repeat", -1, false));
    EXPECT_EQ(node.GetChildCount(), 0u);
    EXPECT_EQ(node.GetDescriptor()->id, 0xB10u);
    EXPECT_EQ(node.entry.GetLabel(), "program_repeat");

    EasyScriptNode list = Load("(program_sequential (program_wait 1) (program_wait (program_add 1 2)))");
    EXPECT_EQ(list.FirstChild().GetChildCount(), 1u);
    EXPECT_EQ(list.LastChild().GetChild(0).entry.label, "program_add");
    list.RemoveLastChild();
    EXPECT_EQ(list.GetChildCount(), 1u);
    // Planted so that the last check can show what Reset does with literals.
    list.entry.literals = {7};
    // Reset does not empty the node's function: it turns the program_sequential into a
    // program_simultaneous of kind 0 without children.
    list.Reset();
    EXPECT_EQ(list.GetChildCount(), 0u);
    EXPECT_EQ(list.GetDescriptor()->id, 0x110u);
    EXPECT_EQ(list.entry.label, "program_simultaneous");
    EXPECT_EQ(list.entry.kind, 0u);
    EXPECT_EQ(list.GetLiterals(), std::vector<U64>{7}); // literals stay
}

TEST(EasyScriptView, CompiledTreesLoadBackEqual)
{
    ScriptFunctionsScope functions;
    const std::vector<std::string> sources = {
        "(program_while (program_constant_value 1) (program_sequential (program_wait 3) 'AB' \"hello world\"))",
        "(program_sequential (test_record 1 \"a text\" 0x10) (test_record L:0123456789ABCDEFGHIJKLMNOPQRSTUV 0.5))",
        "(program_for_each_object (test_ids 1 2) (program_simultaneous (program_wait 100)))",
        "(test_record \"12345678\" \"\" -5 0xFFFFFFFFFFFFFFFF #002A)",
        "(program_if (test_less (test_get) 3) (program_repeat 2 (test_set (program_add (test_get) 1))))",
        "(program_constant_array 1 2 3)",
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        const AssembledScript assembled = AssembleScript(source, TestScriptFunctions());
        const EasyScriptNode tree = Load(source);
        // The literals start empty on purpose. A word records where its literal lies, counted from
        // the start of the vector, so literals already there would shift the offsets and the words
        // would no longer match the assembler's.
        std::vector<U64> words{0x1234}, literals; // words are appended behind what is there
        ASSERT_TRUE(tree.Compile(words, literals));
        ASSERT_EQ(words.front(), 0x1234u);
        // The words are the assembler's, word for word, behind what was there.
        EXPECT_EQ(std::vector<U64>(words.begin() + 1, words.end()), assembled.words);
        EXPECT_EQ(literals, assembled.literals);
        EasyScriptNode again;
        // Starts at 1 to step over the 0x1234 placed in front; the literals have nothing in front,
        // so they start at 0.
        U32 position = 1, literalPosition = 0;
        ASSERT_TRUE(again.Parse(words, literals, position, literalPosition));
        // Parse moves the position past what it read, so ending at the size shows that the tree
        // accounts for all the words.
        EXPECT_EQ(position, words.size());
        ExpectSameTree(tree, again);
    }

    // Words whose kind or function the loader normalises come back as it reads them.
    for (const char* source : {"(test_record (test_get:1) (program_constant_value_flo 1))"}) {
        SCOPED_TRACE(source);
        const EasyScriptNode tree = Load(source);
        std::vector<U64> words, literals;
        ASSERT_TRUE(tree.Compile(words, literals));
        EasyScriptNode again;
        U32 position = 0, literalPosition = 0;
        ASSERT_TRUE(again.Parse(words, literals, position, literalPosition));
        // Only the trees are compared here. The assembler's words may differ from the compiled
        // ones, because loading has already changed a kind or a function.
        ExpectSameTree(tree, again);
    }

    // A node without a function writes END; a six-character text stores length 7 in one word.
    EasyScriptNode text = Load("(test_record \"abcdef\" (0x0777))");
    std::vector<U64> words, literals;
    ASSERT_TRUE(text.Compile(words, literals));
    // One word each for test_record, the text and the node without a function.
    ASSERT_EQ(words.size(), 3u);
    // Bits 32 to 47 hold the stored length, one more than the six characters. Seven bytes fit one
    // 64-bit literal, hence the single literal below.
    EXPECT_EQ(words[1] >> 32 & 0xFFFF, 7u);
    EXPECT_EQ(literals.size(), 1u);
    // The top 16 bits are all ones and the rest zero; the id 0x0777 from the source is not
    // written.
    EXPECT_EQ(words[2], U64(0xFFFF) << 48);
}

TEST(EasyScriptView, CompileRefusesWhatAWordCannotHold)
{
    ScriptFunctionsScope functions;
    EasyScriptNode root = Load("(program_sequential)");
    for (int i = 0; i < 255; ++i)
        root.children.emplace_back().SetText("program_wait", -1, false);
    std::vector<U64> words{1}, literals{2};
    EXPECT_TRUE(root.Compile(words, literals));
    // The word already there, one for the root and one for each of the 255 children, which have no
    // arguments: 1 + 1 + 255.
    EXPECT_EQ(words.size(), 257u);
    root.children.emplace_back();
    words = {1};
    EXPECT_FALSE(root.Compile(words, literals)); // 256 children do not fit in eight bits
    // A refused Compile leaves both vectors as they were, so a caller never sees half a tree.
    EXPECT_EQ(words, std::vector<U64>{1});
    EXPECT_EQ(literals, std::vector<U64>{2});

    // A text longer than 65 535 characters, and a literal offset beyond 65 535.
    EasyScriptNode longText;
    // The quotes belong to the text that is set.
    longText.SetText('"' + std::string(70000, 'x') + '"', ValueType::Text, false);
    EXPECT_FALSE(longText.Compile(words, literals));
    EasyScriptNode number;
    number.SetText("5", ValueType::Integer, false);
    // With 65 536 literals present the next one would lie at offset 65 536, which needs 17 bits.
    std::vector<U64> many(65536);
    EXPECT_FALSE(number.Compile(words, many));
    // Leaves 65 535 literals, so the new one gets the last offset that fits. This also relies on
    // the refused call having added nothing: one literal more and the offset would again be too
    // large.
    many.pop_back();
    EXPECT_TRUE(number.Compile(words, many));
}

} // namespace
