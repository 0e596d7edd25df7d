/*
 * Puts a test class into each row of the tag class table and builds trees from markup with them,
 * to check which row a name picks, what a built tag holds, and how refusals and exceptions behave.
 * Building looks up a record's row and calls its Make; the constructor reads the common
 * attributes, then the class's own, and then builds the children, which repeats the path one level
 * down. The table and the markup store are shared by the whole process, so SetUp fills them and
 * TearDown clears them.
 */
#include "RGUI/Lexer/QtmlTagFactory.h"

#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/QtmlNameTables.h"

#include "Fwk/CanThrow.h"

#include "Support/QtmlMarkupFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// The part of a test class that does not depend on its row number, so that one cast reaches it for
// any row.
struct RowInfo
{
    RowInfo() { ++live; }
    // Written out so that copies are counted too; an implicit copy would skip the increment and
    // the destructor would then drive the count below zero.
    RowInfo(const RowInfo& other) : own(other.own) { ++live; }
    virtual ~RowInfo() { --live; }
    // Objects constructed minus objects destroyed, over all rows together.
    static inline int live = 0;
    virtual U32 Row() const = 0;
    std::vector<std::string> own; // the class's creation attributes as read
};

// The creation list of the class a row builds.
QtmlNameList CreationNames(U32 row)
{
    // The folder and custom rows are named here and not looked up in the kind table. For the
    // others the kind name gets a T in front, so "text" gives "Ttext".
    const std::string className = row == QtmlFolderRow   ? "Tfolder"
                                  : row == QtmlCustomRow ? "Tcustom"
                                                         : "T" + std::string(QtmlTagKindTable[row]);
    // Only the first count names of a list are in use.
    for (const QtmlCreationList& list : QtmlCreationLists)
        if (list.className == className)
            return QtmlNameList(list.names.begin(), list.names.begin() + list.count);
    // One empty name, not an empty list, so a class without a list still reads one string into
    // own.
    return {""};
}

// A test class for one row of the factory, built from markup as every class is: the base from
// the record, its own attributes in order, then its children.
template <U32 K>
class RowTag : public QtmlTagImpl<RowTag<K>>, public RowInfo
{
public:
    RowTag(LQtmlTagRef record, IQtmlTag* parent, LQtmlTracker tracker)
    {
        // The tracker moves along as attributes are read, so the order of these three steps is
        // fixed: common attributes, own attributes, children. The record's id and path are also in
        // place before any child asks for them.
        this->InitFromMarkup(record, parent, tracker, Names(), PropIndex(), Creation(), CreationIndex(), counter);
        // One read for each name in the creation list; the values arrive in the order of that
        // list, which is why the tests can look at own[0].
        for (std::size_t i = 0; i < Creation().size(); ++i)
            own.push_back(IQtmlTag::GetAttrString(tracker));
        // "enabled" holds a BIT, so writing an integer to it raises the type error that one test
        // expects.
        if (this->tagId == "clash")
            (void)this->SetIntProperty("enabled", 1); // a programming error inside construction
        // Runs inside the constructor, so a whole subtree is finished, or has thrown, before its
        // parent's constructor ends.
        this->Instantiate(tracker);
    }
    RowTag(const RowTag&) = default;

    U32 Row() const override { return K; }
    BIT IsTwin() const override { return K == 0; }
    const QtmlNameList& PropertyNames() const override { return Names(); }
    const QtmlPropertyIndex& PropertyIndex() const override { return PropIndex(); }

    // A local static in a class template: each row has its own list, made on first use.
    static const QtmlNameList& Names()
    {
        static const QtmlNameList names = {"enabled", "visible", "gpudl"};
        return names;
    }
    static QtmlPropertyIndex& PropIndex()
    {
        static QtmlPropertyIndex index;
        return index;
    }
    static const QtmlNameList& Creation()
    {
        static const QtmlNameList names = CreationNames(K);
        return names;
    }
    static QtmlPropertyIndex& CreationIndex()
    {
        static QtmlPropertyIndex index;
        return index;
    }
    // One counter for each row. It keeps growing from test to test, so tests compare differences.
    static inline U32 counter = 0;

    // The function stored in the table. The constructor takes the tracker by value and reads from
    // that copy.
    static Sx<IQtmlTag> Make(LQtmlTagRef record, IQtmlTag* parent, const LQtmlTracker& tracker)
    {
        return Sx<IQtmlTag>(new RowTag(record, parent, tracker));
    }
};

// The fold makes one SetTagClassRow call for each number in the sequence, from 0 up.
template <std::size_t... K>
void FillRows(std::index_sequence<K...>)
{
    (SetTagClassRow(U32(K), &RowTag<U32(K)>::Make), ...);
}

// A cross cast between two unrelated bases of RowTag, which works only because both are
// polymorphic. It throws if the tag is not one of the test classes.
U32 RowOf(const Sx<IQtmlTag>& tag) { return dynamic_cast<const RowInfo&>(*tag).Row(); }
const std::vector<std::string>& OwnOf(const Sx<IQtmlTag>& tag) { return dynamic_cast<const RowInfo&>(*tag).own; }

class FactoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetQtmlMarkup();
        FillRows(std::make_index_sequence<QtmlClassRows>());
    }
    void TearDown() override
    {
        ResetQtmlMarkup();
        // Leaves no test class behind in the table for a later test.
        for (U32 row = 0; row < QtmlClassRows; ++row)
            SetTagClassRow(row, nullptr);
    }

    static LQtmlTagRef Load(const std::string& inner, const char* root = "win")
    {
        return qtmlfixture::Load(inner, root, "RavenGUI\\f.qtml");
    }
    static Sx<IQtmlTag> Build(LQtmlTagRef record) { return qtmlfixture::Build(record); }
};

TEST_F(FactoryTest, KindNamesPickTheRows)
{
    const U32 file = AddQtmlFileName("RavenGUI\\k.qtml");
    QtmlFileRun run;
    ASSERT_FALSE(CRavenGuiLexer1::RunPass1("<qtml>\n<win=a>\n<Win/>\n<$win>\n</$win>\n<$menu/>\n<menustrip/>\n"
                                           "<lang=x>\n</lang>\n<theme=y>\n</theme>\n<text/>\n<area>\n</area>\n"
                                           "</win>\n</qtml>\n",
                                           file, run));
    // Matching is by case and by whole name: "Win" and "menustrip" fall to the custom row. A
    // leading $ is not part of the name; $win still finds row 0, while $menu, which is no kind,
    // goes to the folder row.
    const std::vector<std::pair<std::string, U32>> expected = {
        {"qtml", QtmlCustomRow}, {"win", 0},  {"Win", QtmlCustomRow}, {"win", 0},
        {"menu", QtmlFolderRow}, {"menustrip", QtmlCustomRow}, {"lang", QtmlCustomRow},
        {"theme", QtmlCustomRow}, {"text", 18}, {"area", 27},
    };
    std::vector<std::pair<std::string, U32>> rows;
    for (LQtmlTagRef at = QtmlTagPool().GetByIndex(run.first); at; at = at->GetNextInStore()) {
        // Closing tags have records of their own and would be listed a second time.
        if (!(at->GetFlags() & QtmlTagClosing))
            rows.emplace_back(at->GetName(), FindTagClassRow(*at));
        if (at.Index() == run.last)
            break;
    }
    EXPECT_EQ(rows, expected);
}

TEST_F(FactoryTest, BuildsTheTreeWithPathsAndCommonAttributes)
{
    const LQtmlTagRef root = Load("<win=main dw=320>\n"
                                  "<div=panel x=4 w=50%>\n"
                                  "<div y=2>\n<text=title text=\"Hi\" tooltip=\"Tip\" enabled=0/>\n</div>\n"
                                  "<text=same/>\n<text=same/>\n"
                                  "</div>\n"
                                  "</win>\n");
    ASSERT_TRUE(root);
    // Taken before the build, because earlier tests may have raised the counter.
    const U32 texts = RowTag<18>::counter;
    const Sx<IQtmlTag> win = Build(root);
    ASSERT_TRUE(win);
    EXPECT_EQ(RowOf(win), 0u);
    EXPECT_EQ(win->path, "main");
    EXPECT_EQ(OwnOf(win)[0], "320"); // dw
    ASSERT_EQ(win->children.Size(), 1u);

    const Sx<IQtmlTag> panel = win->children.At(0);
    EXPECT_EQ(panel->path, "main.panel");
    EXPECT_EQ(panel->parent, win.Get());
    EXPECT_EQ(panel->layoutModeX, 5);
    EXPECT_EQ(panel->layoutModeY, 0);
    EXPECT_EQ(panel->exprX.EvalValueNode(), 4);
    EXPECT_TRUE(panel->exprW.percent);
    ASSERT_EQ(panel->children.Size(), 3u);
    EXPECT_EQ(panel->snapshotChildCount, 3);

    // The unnamed div adds no part to the path, so the title inside it becomes main.panel.title,
    // although it lies one level deeper.
    const Sx<IQtmlTag> plain = panel->children.At(0);
    EXPECT_EQ(plain->path, "main.panel"); // no value: the parent's path
    const Sx<IQtmlTag> title = plain->children.At(0);
    EXPECT_EQ(title->path, "main.panel.title");
    EXPECT_EQ(OwnOf(title)[0], "Hi");
    EXPECT_FALSE(title->Enabled());
    EXPECT_TRUE(title->Visible());
    EXPECT_FALSE(title->Property("gpudl").Access<BIT>());
    EXPECT_TRUE(title->hasTooltip);
    EXPECT_EQ(title->tooltip.GetString(), "Tip");
    // The title is on the fourth line of the inner text, and the loader puts one line in front of
    // it.
    EXPECT_EQ(title->sourceLine, 5);
    // Equal names under one parent are kept; paths are not made unique.
    EXPECT_EQ(panel->children.At(1)->path, "main.panel.same");
    EXPECT_EQ(panel->children.At(2)->path, "main.panel.same");
    EXPECT_EQ(RowTag<18>::counter, texts + 3);

    // A tag without attributes.
    const Sx<IQtmlTag> same = panel->children.At(1);
    EXPECT_FALSE(same->exprX.IsSet());
    EXPECT_EQ(same->layoutModeX, 0);
    EXPECT_EQ(same->layoutModeY, 0);
    EXPECT_TRUE(same->Enabled());
    EXPECT_FALSE(same->hasTooltip);
    // A tag built from markup is its own clone source.
    EXPECT_EQ(same->cloneSource, same.Get());
    EXPECT_EQ(same->snapshotChildCount, 0);

    // Two calls, two trees.
    const Sx<IQtmlTag> again = Build(root);
    EXPECT_NE(again.Get(), win.Get());
}

TEST_F(FactoryTest, RegionsAndCustomTags)
{
    // The children of a use go where the definition has its <sub/>: inner ends up under body's
    // second child, and as that child has no value, the path reads main.f.body.inner.
    const LQtmlTagRef root = Load("<tag=framed>\n<div=body>\n<$caption=anything/>\n<sub/>\n</div>\n</tag>\n"
                                  "<tag=loop>\n<loop=again/>\n</tag>\n"
                                  "<win=main>\n<framed=f>\n<text=inner/>\n</framed>\n<loop=l/>\n</win>\n");
    ASSERT_TRUE(root);
    QtmlBoxes shown;
    const Sx<IQtmlTag> win = Build(root);
    // The line is that of the use inside the definition, the eighth of the inner text plus one,
    // not that of the use in the window.
    EXPECT_EQ(shown.Take(), QtmlBoxes::One("On line 9 of f.qtml:\r\nThe custom tag \"loop\" uses itself."));
    ASSERT_EQ(win->children.Size(), 2u);
    const Sx<IQtmlTag> framed = win->children.At(0);
    EXPECT_EQ(RowOf(framed), QtmlCustomRow);
    EXPECT_EQ(framed->path, "main.f");
    const Sx<IQtmlTag> body = framed->children.At(0);
    EXPECT_EQ(body->path, "main.f.body");
    ASSERT_EQ(body->children.Size(), 2u);
    EXPECT_EQ(RowOf(body->children.At(0)), QtmlFolderRow);
    // A folder tag takes its path from its name, not from its value "anything".
    EXPECT_EQ(body->children.At(0)->path, "main.f.body.caption");
    EXPECT_EQ(body->children.At(1)->children.At(0)->path, "main.f.body.inner");
    // The self-using tag stops at its second level.
    const Sx<IQtmlTag> loop = win->children.At(1);
    ASSERT_EQ(loop->children.Size(), 1u);
    EXPECT_EQ(loop->children.At(0)->children.Size(), 0u);
}

TEST_F(FactoryTest, AKindWithoutAClassIsRefused)
{
    const LQtmlTagRef root = Load("<win=main>\n<bar=b/>\n<text=t/>\n</win>\n");
    // Emptied after the load and before the build, so the refusal comes from building and not from
    // reading.
    SetTagClassRow(19, nullptr);
    QtmlBoxes shown;
    const Sx<IQtmlTag> win = Build(root);
    EXPECT_EQ(shown.Take(), QtmlBoxes::One("On line 3 of f.qtml:\r\nNo tag class builds the tag \"bar\"."));
    // The refused tag leaves no gap: its sibling moves up to place 0.
    ASSERT_EQ(win->children.Size(), 1u);
    EXPECT_EQ(win->children.At(0)->path, "main.t");
}

TEST_F(FactoryTest, ATypeErrorLeavesThroughTheConstructors)
{
    // The clash comes last, so a finished div with a finished text inside it already hangs on the
    // unfinished window when the error is thrown.
    const LQtmlTagRef root = Load("<win=main>\n<div=ok>\n<text=t/>\n</div>\n<text=clash/>\n</win>\n");
    // Other objects may be alive, so the count is compared with this one and not with zero.
    const int live = RowInfo::live;
    QtmlBoxes shown;
    try {
        (void)Build(root);
        ADD_FAILURE() << "no exception";
    } catch (exception& e) {
        EXPECT_EQ(e.message, "INVALID TYPE REQUESTED.");
    }
    EXPECT_EQ(shown.Take(), "Message box: Type Manipulation Error!!\nINVALID TYPE REQUESTED.\n");
    // Everything built before the error was freed on the way out.
    EXPECT_EQ(RowInfo::live, live);
}
} // namespace
