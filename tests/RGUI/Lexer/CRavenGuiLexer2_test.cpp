/*
 * Checks the step that turns the flat run of records from the first pass into a linked tree of
 * tags. Check wraps a markup fragment in an envelope, runs the first pass, then calls
 * CheckTagStructure on the resulting run and prints the roots as text through Tree. The tests
 * compare that text, the message boxes and the index of tag definitions that the same step builds.
 * All of it sits in shared stores that Check clears at its start, so lookups and references after
 * a call concern the latest markup only.
 */
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/Lexer/QtmlSources.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// A record and its subtree as "name#marks{children}", marks in hexadecimal, none when 0.
std::string Tree(const LQtmlTag& tag)
{
    std::ostringstream out;
    out << tag.GetName();
    if (tag.GetValue()[0] != '\0')
        out << "=" << tag.GetValue();
    // The closing and self-closing marks are masked out, so expected strings show only the
    // remaining ones. Marks are printed in hexadecimal: 0x200 and 0x20 together read as #220.
    if (const U32 marks = tag.GetFlags() & ~(QtmlTagClosing | QtmlTagSelfClosing))
        out << "#" << std::hex << marks << std::dec;
    // A tag without children prints no braces, so "next#220" is an empty cell and "next#220{a}" a
    // filled one.
    if (!tag.GetFirstChild())
        return out.str();
    out << "{";
    BIT first = true;
    // Stops at the recorded last child, so the printed text depends on both the sibling links and
    // the last-child link.
    for (LQtmlTagRef child = tag.GetFirstChild(); child; child = child->GetNextSibling()) {
        out << (first ? "" : " ") << Tree(*child);
        first = false;
        if (child.Index() == tag.GetLastChild().Index())
            break;
    }
    out << "}";
    return out.str();
}

struct Checked
{
    BIT failed;
    std::string boxes;
    std::string roots;
};

class StructureTest : public testing::Test
{
protected:
    void SetUp() override { ResetQtmlMarkup(); }
    void TearDown() override { ResetQtmlMarkup(); }

    static Checked Check(const std::string& inner)
    {
        // Clears the result of the previous call, so a tag reference taken from an earlier Check
        // must not be used after this point.
        ResetQtmlMarkup();
        const U32 file = AddQtmlFileName("RavenGUI\\s.qtml");
        QtmlFileRun run;
        EXPECT_FALSE(CRavenGuiLexer1::RunPass1("<qtml>\n" + inner + "</qtml>\n", file, run));
        // Declared after the first pass so that it collects the messages of the structure check.
        QtmlBoxes boxes;
        Checked out;
        out.failed = CheckTagStructure(run);
        out.boxes = boxes.Take();
        // The envelope tags are not among the roots, which is why no expected string contains
        // qtml.
        for (LQtmlTagRef root = QtmlTagPool().GetFirstRoot(); root; root = root->GetNextSibling()) {
            out.roots += (out.roots.empty() ? "" : " | ") + Tree(*root);
            if (root.Index() == QtmlTagPool().GetLastRoot().Index())
                break;
        }
        return out;
    }
};
} // namespace

TEST_F(StructureTest, LinksCellsDocksAndRoots)
{
    struct Case
    {
        const char* what;
        std::string markup;
        std::string roots;
    };
    // A dock or a next that acts as a cell takes the tags after it as children, though it is
    // written self-closing: <dock/><a/><dock/><b/> becomes two docks with one child each. In a
    // table, content before the first next goes into an implicit cell, which exists even when
    // nothing fills it. In a use, the row without a dock keeps next as an ordinary child. In the
    // roots row <win=$main> prints as win=main, without the $, and <src="x"/> does not appear as a
    // child.
    const std::vector<Case> cases = {
        {"a table's children in two cells", "<win=w>\n<table>\n<text/>\n<next/>\n<text/>\n</table>\n</win>\n",
         "win=w{table{next#220{text} next#220{text}}}"},
        {"an empty table gets one empty cell", "<win=w>\n<table></table>\n</win>\n", "win=w{table{next#220}}"},
        {"a first next leaves the implicit cell empty", "<win=w>\n<table><next/><a/></table>\n</win>\n",
         "win=w{table{next#220 next#220{a}}}"},
        {"docks and nexts in a custom tag use",
         "<win=w>\n<use>\n<dock left/>\n<a/><b/>\n<next/>\n<c/>\n<next/>\n<d/>\n</use>\n</win>\n",
         "win=w{use{dock#10{a b} next#20{c} next#220{d}}}"},
        {"two docks in one element", "<win=w>\n<div>\n<dock/><a/><dock/><b/>\n</div>\n</win>\n",
         "win=w{div{dock#10{a} dock#10{b}}}"},
        {"roots, their marks and definitions",
         "<lang=English>\n<write=k text=\"t\"/>\n</lang>\n<theme=Carbon>\n</theme>\n<tag=button>\n<sub/>\n</tag>\n"
         "<win=$main>\n<src=\"x\"/>\n</win>\n",
         "lang=English#40{write=k} | theme=Carbon#80 | tag=button#8{sub} | win=main"},
        {"a next inside a plain use is an ordinary child", "<win=w>\n<use><next/></use>\n</win>\n", "win=w{use{next}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Checked checked = Check(c.markup);
        EXPECT_FALSE(checked.failed);
        EXPECT_EQ(checked.boxes, "");
        EXPECT_EQ(checked.roots, c.roots);
    }
    // The implicit cell carries the line and file of the record that opened it.
    (void)Check("<win=w>\n<table>\n\n<text/>\n</table>\n</win>\n");
    const LQtmlTag& cell = *QtmlTagPool().GetFirstRoot()->GetFirstChild()->GetFirstChild();
    EXPECT_EQ(cell.GetLine(), 5u);
    EXPECT_EQ(GetQtmlFileName(cell.GetFile()), "s.qtml");
}

TEST_F(StructureTest, EveryErrorTextWithFileAndLine)
{
    struct Case
    {
        const char* what;
        std::string markup;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"a root that may not stand there", "<div>\n</div>\n",
         "Syntax error: Only <tag>, <win>, <lang>, and <theme> are allowable root tags.\r\n\r\ndiv"},
        {"a closing win at the root", "</win>\n", "In file \"s.qtml\" on line 2:\r\n\r\nSyntax error: Too many closing tags."},
        {"a closing tag of another name at the root", "</div>\n",
         "Syntax error: Only <tag>, <win>, <lang>, and <theme> are allowable root tags.\r\n\r\ndiv"},
        {"an unclosed state in a div", "<win=w>\n<div>\n<state>\n</div>\n</win>\n",
         "In file \"s.qtml\" on line 5:\r\n\r\nSyntax error: Closing tag does not match.\r\nShould be </state> but "
         "got </div> instead."},
        {"missing closing tags", "<win=w>\n<div>\n</div>\n",
         "Syntax error: The QTML script is incomplete, with missing closing tags."},
        {"a root win without a name", "\n<win>\n</win>\n",
         "In file \"s.qtml\" on line 3:\r\n\r\nSyntax error: Undefined name on base tag."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Checked checked = Check(c.markup);
        EXPECT_TRUE(checked.failed);
        EXPECT_EQ(checked.boxes, QtmlBoxes::One(c.box));
    }

    // The root rules run in their order: a closing definition of a reserved name is reported as
    // such first, then as a closing tag too many; a closing definition enters no index.
    const Checked reserved = Check("</tag=table>\n");
    EXPECT_TRUE(reserved.failed);
    // Two boxes in this exact order. The reserved name alone does not fail the check, as the
    // definitions test below shows; the closing form does.
    EXPECT_EQ(reserved.boxes, QtmlBoxes::One("Syntax error: Reserved tag name <table> used as custom tag name.\r\n"
                                             "Modification of built-in tags is NOT allowed.\r\n\r\n"
                                             "The faulty definition will simply be ignored.") +
                                  QtmlBoxes::One("In file \"s.qtml\" on line 2:\r\n\r\nSyntax error: Too many closing tags."));
    const Checked closed = Check("</tag=mine>\n");
    EXPECT_TRUE(closed.failed);
    EXPECT_EQ(closed.boxes, QtmlBoxes::One("In file \"s.qtml\" on line 2:\r\n\r\nSyntax error: Too many closing tags."));
    EXPECT_FALSE(FindTagDefinition("mine"));

    // One record alone cannot come out of pass 1, which needs an envelope.
    {
        QtmlBoxes boxes;
        // First and last are the same index, so the run holds a single record.
        EXPECT_TRUE(CheckTagStructure({0, 0}));
        EXPECT_EQ(boxes.Take(), QtmlBoxes::One("Syntax error: The QTML script is too short to be valid."));
    }

    std::string deep = "<win=w>\n", closing;
    for (U32 i = 0; i < QtmlMaxNesting; ++i)
        deep += "<div>", closing += "</div>";
    const Checked tooDeep = Check(deep + "\n" + closing + "\n</win>\n");
    EXPECT_TRUE(tooDeep.failed);
    EXPECT_EQ(tooDeep.boxes, QtmlBoxes::One("In file \"s.qtml\" on line 3:\r\n\r\nSyntax error: Tags are nested more "
                                            "than 256 deep."));
    // Cutting 5 characters removes the last <div> and cutting 6 removes one </div>. That leaves
    // 255 divs plus the window, exactly 256 levels, which must still pass.
    EXPECT_FALSE(Check(deep.substr(0, deep.size() - 5) + "\n" + closing.substr(6) + "\n</win>\n").failed);
}

TEST_F(StructureTest, DefinitionsAreSortedAndFoundByName)
{
    // Before any markup is checked the index is empty, and a lookup must simply find nothing.
    EXPECT_FALSE(FindTagDefinition("any"));
    const Checked checked = Check("<tag=zeta>\n</tag>\n<tag=table>\n</tag>\n<tag=alpha>\n<a/>\n</tag>\n"
                                  "<tag=alp>\n</tag>\n<tag=alpha>\n</tag>\n<win=w>\n<alpha/><$menu/><text/>\n</win>\n");
    // A reserved name is reported and the walk goes on.
    EXPECT_FALSE(checked.failed);
    EXPECT_EQ(checked.boxes, QtmlBoxes::One("Syntax error: Reserved tag name <table> used as custom tag name.\r\n"
                                            "Modification of built-in tags is NOT allowed.\r\n\r\n"
                                            "The faulty definition will simply be ignored."));
    std::vector<std::string> names;
    for (U32 index : QtmlTagDefinitions())
        names.push_back(QtmlTagPool().Find(index)->GetValue());
    // The written order was zeta, table, alpha, alp, alpha. The index is sorted by name, keeps
    // both definitions of alpha and leaves out the reserved table.
    EXPECT_EQ(names, (std::vector<std::string>{"alp", "alpha", "alpha", "zeta"}));
    EXPECT_STREQ(FindTagDefinition("zeta")->GetValue(), "zeta");
    EXPECT_STREQ(FindTagDefinition("alpha")->GetValue(), "alpha");
    EXPECT_FALSE(FindTagDefinition("table"));
    // "alph" sorts between alp and alpha, so this catches a lookup that accepts a prefix or the
    // nearest entry instead of an exact match.
    EXPECT_FALSE(FindTagDefinition("alph"));
    EXPECT_TRUE(QtmlTagPool().GetByIndex(QtmlTagDefinitions()[0])->GetFlags() & QtmlTagDefinition);

    // Reserved names are compared with case, so Win remains free for a custom tag.
    EXPECT_TRUE(IsReservedTagName("win"));
    EXPECT_FALSE(IsReservedTagName("Win"));
    // The window's children: a use, a region, a built-in tag.
    const LQtmlTag& use = *QtmlTagPool().GetLastRoot()->GetFirstChild();
    EXPECT_TRUE(IsCustomTagUse(use));
    EXPECT_FALSE(IsCustomTagUse(*use.GetNextSibling()));
    EXPECT_FALSE(IsCustomTagUse(*use.GetNextSibling()->GetNextSibling()));
}
