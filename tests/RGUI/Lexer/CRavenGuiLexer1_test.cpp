/*
 * Feeds small markup texts to the first lexer pass and checks what comes out: the stored tag
 * records with their line numbers, the message boxes and the failure result. The fixture's Lex
 * registers a file name, runs the pass and then walks the shared tag pool from the run's first
 * record to its last, so a table row can compare plain strings. Records and attributes live in
 * stores that outlast a call, so they are reset around each test and before each table row. The
 * two string helpers of the pass are also called directly to pin down their exact output.
 */
#include "RGUI/Lexer/CRavenGuiLexer1.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/Lexer/QtmlBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One record as "line:markup".
struct Lexed
{
    BIT failed;
    std::string boxes;
    std::vector<std::string> records;
};

class Pass1Test : public testing::Test
{
protected:
    // The stores are reached through global accessors, so without the resets one test would see
    // the records and attributes of another.
    void SetUp() override { ResetQtmlMarkup(); }
    void TearDown() override { ResetQtmlMarkup(); }

    static Lexed Lex(const std::string& text)
    {
        // The folder part does not show up in messages: the expected boxes name the file as
        // t.qtml.
        const U32 file = AddQtmlFileName("RavenGUI\\t.qtml");
        QtmlFileRun run;
        // Must exist before the pass runs, because Take afterwards returns the boxes raised in
        // between.
        QtmlBoxes boxes;
        Lexed out;
        out.failed = CRavenGuiLexer1::RunPass1(text, file, run);
        out.boxes = boxes.Take();
        LQtmlTagPool& pool = QtmlTagPool();
        // Follows the store order, not the tree, since only the sequence matters here. The last
        // record is added before the test for run.last, so both ends of the run are included; a
        // failed lookup ends the walk as well.
        for (U32 at = run.first; LQtmlTag* tag = pool.Find(at); at = tag->GetNextInStore().Index()) {
            out.records.push_back(std::to_string(tag->GetLine()) + ":" + tag->ToText(0));
            if (at == run.last)
                break;
        }
        return out;
    }

    // The value of the attribute `name` of the first record that has one.
    static std::string Value(const std::string& name)
    {
        // Scans in store order, so the first match wins. A missing attribute gives "(none)", which
        // shows up readably in a failed comparison.
        for (U32 i = 0; i < QtmlAttrStore().Count(); ++i)
            if (const LQtmlAttr* a = QtmlAttrStore().Find(i); a->GetName() == name)
                return a->GetValue();
        return "(none)";
    }
};

std::string Envelope(const std::string& inner) { return "<qtml>\n" + inner + "</qtml>\n"; }
} // namespace

TEST_F(Pass1Test, QuotedTextsCommentsAndJoinsKeepLineNumbers)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {"blanks around the envelope", "  \t<qtml>\n<a/>\n</qtml>\n\n\n", {"1:<qtml>", "2:<a/>", "3:</qtml>"}},
        {"empty tags before the first and between others", "<> </ >\n<qtml><>\n<a/>\n</qtml>\n",
         {"2:<qtml>", "3:<a/>", "4:</qtml>"}},
        {"line comments", Envelope("// <b/>\n<a/> // </qtml>\n<c/>\n"), {"1:<qtml>", "3:<a/>", "4:<c/>", "5:</qtml>"}},
        {"nested block comments over lines", Envelope("/* <x/>\n /* inner */ <y/>\n */ <a/>\n"),
         {"1:<qtml>", "4:<a/>", "5:</qtml>"}},
        {"a block comment's end outside comments stays text", Envelope("*/ <a/>\n"), {"1:<qtml>", "2:<a/>", "3:</qtml>"}},
        {"a quoted text over lines", Envelope("<a v=\"x\ny\nz\"/>\n<b/>\n"),
         {"1:<qtml>", "2:<a v=\"x\ny\nz\"/>", "5:<b/>", "6:</qtml>"}},
        {"// inside a quoted text", Envelope("<a v=\"http://x\"/>\n<b/>\n"),
         {"1:<qtml>", "2:<a v=\"http://x\"/>", "3:<b/>", "4:</qtml>"}},
        {"a quote inside a comment swallows up to the next", Envelope("// it\"s\n<a/> \"\n<b/>\n"),
         {"1:<qtml>", "4:<b/>", "5:</qtml>"}},
        {"a quoted text in a comment is dropped from the list", Envelope("/* \"gone\" */<a v=\"kept\"/>\n"),
         {"1:<qtml>", "2:<a v=\"kept\"/>", "3:</qtml>"}},
        {"three quoted texts joined over lines", Envelope("<t v=\"a\"\n  \"b\"  \r\n \"c\"/>\n<n/>\n"),
         {"1:<qtml>", "2:<t v=\"abc\"/>", "5:<n/>", "6:</qtml>"}},
        {"a tag over three lines", Envelope("<a\nx=1\ny=2/> <b/>\n<c/>\n"),
         {"1:<qtml>", "2:<a x=1 y=2/>", "4:<b/>", "5:<c/>", "6:</qtml>"}},
        {"CR LF line ends", "<qtml>\r\n<a x=1/>\r\n</qtml>\r\n", {"1:<qtml>", "2:<a x=1/>", "3:</qtml>"}},
        {"an unterminated comment runs to the end", "<qtml>\n</qtml>\n/* <a/>\n", {"1:<qtml>", "2:</qtml>"}},
        {"text after the last line feed is dropped", "<qtml>\n</qtml>\n<a", {"1:<qtml>", "2:</qtml>"}},
        {"NUL-free UTF-8 passes through", Envelope("<a v=\"\xC3\xA9\" w=\xE2\x82\xAC/>\n"),
         {"1:<qtml>", "2:<a v=\"\xC3\xA9\" w=\xE2\x82\xAC/>", "3:</qtml>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetQtmlMarkup();
        const Lexed lexed = Lex(c.text);
        EXPECT_FALSE(lexed.failed);
        EXPECT_EQ(lexed.boxes, "");
        // Compares the whole list, so an extra, missing or reordered record fails too.
        EXPECT_EQ(lexed.records, c.records);
    }
}

TEST_F(Pass1Test, EscapesInQuotedTexts)
{
    // The shipped label: the backslash and the space after it become one space.
    ASSERT_FALSE(Lex(Envelope("<text v=\"\\  0x5C:\"/>\n")).failed);
    // The markup holds a backslash and two spaces. The backslash and first space give one space
    // and the second stays, hence two spaces before 0x5C.
    EXPECT_EQ(Value("v"), "  0x5C:");

    // Covers the known escapes, then the edges. An unknown one such as \x becomes a single space,
    // and a lone backslash at the end stays. Output is not scanned again: two backslashes and an n
    // give one backslash and an n, not a line feed. Three backslashes give two, one from the pair
    // and one left over.
    QtmlQuotedTexts texts = {"\\\"\\'\\?\\\\\\a\\b\\f\\n\\r\\t\\v\\x\\", "\\\\n", "a\\", "\\\\\\"};
    EXPECT_FALSE(CRavenGuiLexer1::UnescapeQuotedTexts(texts));
    EXPECT_EQ(texts, (QtmlQuotedTexts{"\"'?\\\a\b\f\n\r\t\v \\", "\\n", "a\\", "\\\\"}));

    // A quote after a backslash never closes, even after two backslashes.
    std::string text = "x=\"a\\\"b\" y=\"c\\\\\" d\"";
    QtmlQuotedTexts quoted;
    (void)CRavenGuiLexer1::ExtractQuotedTexts(text, quoted);
    EXPECT_EQ(quoted, (QtmlQuotedTexts{"a\\\"b", "c\\\\\" d"}));
    // Each quoted text is replaced by one marker byte padded with spaces to its old length. The
    // first takes 6 characters with its quotes, so 5 spaces follow the marker, plus the one that
    // stood before y; the second takes 8, so 7 follow.
    EXPECT_EQ(text, "x=\x01" + std::string(6, ' ') + "y=\x01" + std::string(7, ' '));
}

TEST_F(Pass1Test, EveryErrorTextWithFileAndLine)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string box;
    };
    // Shared by the rows where the first or last tag is wrong. The row without a final line feed
    // belongs here because text after the last line feed is dropped, and the closing tag goes with
    // it.
    const std::string envelope = "The file \"t.qtml\" is not a valid QTML script!\r\n"
                                 "The file doesn't start with <qtml> and end in </qtml>.";
    const std::vector<Case> cases = {
        {"> on the first line", "a > b\n<qtml>\n</qtml>\n", "On line 1 of t.qtml:\r\nUsed > before a tag has been started."},
        {"< inside a tag", Envelope("/* x\n*/\n<a <b/>\n"),
         "On line 4 of t.qtml:\r\nUsed < when a tag has already been started."},
        {"< in a tag spread over lines", Envelope("<a\nx=1\n<b/>\n"),
         "On line 4 of t.qtml:\r\nUsed < when a tag has already been started."},
        {"no final line feed", "<qtml>\n</qtml>", envelope},
        {"capital envelope", "<QTML>\n</QTML>\n", envelope},
        {"envelope with a value", "<qtml=x>\n</qtml>\n", envelope},
        {"envelope with an attribute", "<qtml a=1>\n</qtml>\n", envelope},
        {"self-closing first tag", "<qtml/>\n</qtml>\n", envelope},
        {"closing tag that closes itself", "<qtml>\n</qtml/>\n", envelope},
        {"an empty last tag", "<qtml>\n</qtml>\n<>\n", envelope},
        {"no tag at all", "just text\n", envelope},
        {"a container written self-closing", Envelope("\n<win=$main dw=512 dh=512/>\n"),
         "In file \"t.qtml\" on line 3:\r\n\r\nSyntax error: Tag should be of the form <win> and </win> in the script."},
        {"a self-closing tag written open", Envelope("<a\n\n/><next>\n"),
         "In file \"t.qtml\" on line 4:\r\n\r\nSyntax error: Tag should be of the form <next/> in the script."},
        {"a self-closing tag closed by a closing tag", Envelope("<rect/>\n</rect>\n"),
         "In file \"t.qtml\" on line 3:\r\n\r\nSyntax error: Tag should be of the form <rect/> in the script."},
        {"a quoted text between tags", Envelope("<a/>\n\"stray\" <b v=\"x\"/>\n"),
         "On line 3 of t.qtml:\r\nA quoted text stands where no name or value takes it."},
        {"a quoted text inside a name", Envelope("<a v=x\"y\"/>\n"),
         "On line 2 of t.qtml:\r\nA quoted text stands where no name or value takes it."},
        {"a raw marker byte", Envelope("<a v=\x01 w=\"x\"/>\n"),
         "On line 2 of t.qtml:\r\nThe byte 0x01 stands for no quoted text."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetQtmlMarkup();
        const Lexed lexed = Lex(c.text);
        EXPECT_TRUE(lexed.failed);
        // Matching against exactly one box also proves that no second message follows the first.
        EXPECT_EQ(lexed.boxes, QtmlBoxes::One(c.box));
    }
}

TEST_F(Pass1Test, FormTestSkipsUnknownNamesAndAcceptsBothForms)
{
    // Custom names pass unexamined; a closing container and case variants of built-in names too.
    const Lexed lexed = Lex(Envelope("<win=$main>\n<Tree/><mytag x=1>\n</win>\n<next/><src=\"a\"/>\n"));
    EXPECT_FALSE(lexed.failed) << lexed.boxes;
    // The eight are the two envelope tags, <win>, <Tree/>, <mytag>, </win>, <next/> and <src/>.
    // The open <mytag> has no closing tag, which this pass lets through.
    EXPECT_EQ(lexed.records.size(), 8u);
}
