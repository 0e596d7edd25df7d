/*
 * Checks what the construction of a window reads from markup once custom tags are expanded.
 * `Windows` lexes and links a piece of markup, then hands each window root to `Build`, which
 * drives the tracker in order: Begin, one TakeValue for each slot, Next over the children, End.
 * The result is one string per window, compared with an expected text. Markup is program-wide
 * state, so it is reset around each test and before a further markup within one.
 */
#include "RGUI/Lexer/LQtmlTracker.h"

#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/QtmlNameTables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
struct NamedList
{
    QtmlNameList names;
    QtmlPropertyIndex index;
    // The index is built from the member, as `list` has already been moved from.
    explicit NamedList(QtmlNameList list) : names(std::move(list)) { index.Build(names); }
};

const NamedList& Common()
{
    static const NamedList list(QtmlNameList(QtmlCommonAttrNames.begin(), QtmlCommonAttrNames.end()));
    return list;
}

// The creation attributes of the class a record is built as (the custom-use list otherwise).
const NamedList& Own(const LQtmlTag& tag)
{
    // Filled on demand. A std::map keeps its entries in place when others are added, which `Build`
    // relies on: it holds a reference to one entry while its children may add more.
    static std::map<std::string, NamedList> lists;
    const std::string name = tag.GetName();
    std::string className = "Tcustom";
    if (FindQtmlTagKind(name) >= 0)
        className = "T" + name;
    auto it = lists.find(className);
    if (it == lists.end()) {
        QtmlNameList names = {""};
        for (const QtmlCreationList& list : QtmlCreationLists)
            if (list.className == className)
                names.assign(list.names.begin(), list.names.begin() + list.count);
        it = lists.emplace(className, NamedList(names)).first;
    }
    return it->second;
}

// What the construction of one record read, as "name=value{slot:value ...}[children]".
std::string Build(LQtmlTagRef tag, LQtmlTracker tracker)
{
    const NamedList& own = Own(*tag);
    (void)tracker.Begin(tag, Common().names, Common().index, own.names, own.index);
    std::string out = std::string(tag->GetName()) + "=" + tag->GetValue() + "{";
    const QtmlNameList& common = Common().names;
    for (U32 slot = 0; slot < tracker.CountSlots(); ++slot) {
        // Slots run through the common names first, then the record's own: with n common names,
        // slot n is own.names[0].
        const std::string name = slot < common.size() ? common[slot] : own.names[slot - common.size()];
        // One call per slot keeps the cursor level with `slot`. Null means no value and prints
        // nothing, while a quoted empty text is not null and prints as "text: ".
        if (const char* value = tracker.TakeValue())
            out += name + ":" + value + " ";
    }
    out += "}[";
    // Each child gets a copy of the tracker as it stands, and this one then goes on with Next.
    for (LQtmlTagRef child = tracker.GetCurrent(); child; child = tracker.Next())
        out += Build(child, tracker) + " ";
    tracker.End();
    return out + "]";
}

class TrackerTest : public testing::Test
{
protected:
    void SetUp() override { ResetQtmlMarkup(); }
    void TearDown() override { ResetQtmlMarkup(); }

    // Lexes and links the markup, then builds every window root; one line per root.
    static std::vector<std::string> Windows(const std::string& inner, std::string* boxes = nullptr)
    {
        const U32 file = AddQtmlFileName("RavenGUI\\t.qtml");
        QtmlFileRun run;
        EXPECT_FALSE(CRavenGuiLexer1::RunPass1("<qtml>\n" + inner + "</qtml>\n", file, run));
        EXPECT_FALSE(CheckTagStructure(run));
        QtmlBoxes shown;
        std::vector<std::string> out;
        for (LQtmlTagRef root = QtmlTagPool().GetFirstRoot(); root; root = root->GetNextSibling()) {
            if (std::string(root->GetName()) == "win") {
                LQtmlTracker tracker;
                tracker.Reset();
                out.push_back(Build(root, tracker));
            }
            if (root.Index() == QtmlTagPool().GetLastRoot().Index())
                break;
        }
        const std::string text = shown.Take();
        // A test that passes no `boxes` thereby expects no message at all.
        if (boxes)
            *boxes = text;
        else
            EXPECT_EQ(text, "");
        return out;
    }
};

TEST_F(TrackerTest, ExpandsCustomTags)
{
    // In the first case the use's bit=3,1 replaces the default of `$act[bit]`, so c00 builds
    // act:3,1, while c01 names no bit and keeps 0,-1.
    const struct
    {
        const char* markup;
        const char* built;
    } cases[] = {
        // A use's parameters reach the body once; a quoted empty text is a value.
        {"<tag=checkbox>\n<check $act[bit]=0,-1 x=0 y=0 w=checkbox.size>\n</check>\n<text $text=\"Item\"/>\n"
         "</tag>\n<win=main>\n<checkbox=c00 x=17 y=0 text=\"\" bit=3,1/>\n<checkbox=c01 x=17 y=20/>\n</win>\n",
         "win=main{}["
         "checkbox=c00{x:17 y:0 }[check={x:0 y:0 w:checkbox.size act:3,1 }[] text={text: }[] ] "
         "checkbox=c01{x:17 y:20 }[check={x:0 y:0 w:checkbox.size act:0,-1 }[] text={text:Item }[] ] ]"},
        // The use's attributes come after the definition's; sub groups split at "next".
        {"<tag=button>\n<div=face w=80 h=20>\n<sub/>\n</div>\n</tag>\n"
         "<tag=pair>\n<div=a>\n<sub/>\n</div>\n<div=b>\n<sub/>\n</div>\n</tag>\n"
         "<win=main>\n<button=ok w=100/>\n<pair=p>\n<text=one/>\n<text=two/>\n<next/>\n<text=three/>\n</pair>\n"
         "</win>\n",
         "win=main{}[button=ok{w:100 }[div=face{w:80 h:20 }[sub={}[] ] ] "
         "pair=p{}[div=a{}[sub={}[text=one{}[] text=two{}[] ] ] div=b{}[sub={}[text=three{}[] ] ] ] ]"},
        // Two body tags, one parameter: the second keeps its default.
        {"<tag=twice>\n<text=first $text=\"A\"/>\n<text=second $text=\"B\"/>\n</tag>\n"
         "<win=main>\n<twice=t text=\"X\"/>\n</win>\n",
         "win=main{}[twice=t{}[text=first{text:X }[] text=second{text:B }[] ] ]"},
    };
    // The windows of the case before would otherwise still be among the roots, and more than one
    // would be built.
    for (const auto& c : cases) {
        ResetQtmlMarkup();
        const auto windows = Windows(c.markup);
        ASSERT_EQ(windows.size(), 1u) << c.markup;
        EXPECT_EQ(windows[0], c.built);
    }
}

TEST_F(TrackerTest, SelfUseAndStraySubAreMarkupErrors)
{
    std::string boxes;
    const auto windows = Windows("<tag=loop>\n<div=in>\n<loop=again/>\n</div>\n</tag>\n"
                                 "<win=main>\n<loop=l/>\n<sub/>\n</win>\n",
                                 &boxes);
    ASSERT_EQ(windows.size(), 1u);
    // The inner use is built without its body, which ends the recursion, and the stray sub is
    // built without children.
    EXPECT_EQ(windows[0], "win=main{}[loop=l{}[div=in{}[loop=again{}[] ] ] sub={}[] ]");
    EXPECT_EQ(boxes, QtmlBoxes::One("On line 4 of t.qtml:\r\nThe custom tag \"loop\" uses itself.") +
                         QtmlBoxes::One("On line 9 of t.qtml:\r\nA sub tag outside the body of a custom tag has "
                                        "no children to take."));
}

// A use written among the children of another use of the same tag is built in the place it was
// written, not inside the definition: boxes nest in boxes, to any depth, each taking its own
// children and parameters. A definition that reaches itself through another one's body is still
// a self-use.
TEST_F(TrackerTest, UsesNestInUsesOfTheSameTag)
{
    const auto windows = Windows("<tag=box>\n<div=frame $text=\"none\">\n<sub/>\n</div>\n</tag>\n"
                                 "<win=main>\n<box=outer text=\"A\">\n<box=middle>\n<box=inner text=\"C\">\n"
                                 "<text=leaf/>\n</box>\n</box>\n</box>\n</win>\n");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], "win=main{}[box=outer{}[div=frame{}[sub={}["
                          "box=middle{}[div=frame{}[sub={}["
                          "box=inner{}[div=frame{}[sub={}[text=leaf{}[] ] ] ] ] ] ] ] ] ] ]");

    ResetQtmlMarkup();
    std::string boxes;
    const auto looped = Windows("<tag=ping>\n<pong=p/>\n</tag>\n<tag=pong>\n<div=d>\n<ping=q/>\n</div>\n</tag>\n"
                                "<win=main>\n<ping=x/>\n<pong=y>\n<ping=z/>\n</pong>\n</win>\n",
                                &boxes);
    ASSERT_EQ(looped.size(), 1u);
    EXPECT_EQ(looped[0], "win=main{}[ping=x{}[pong=p{}[div=d{}[ping=q{}[] ] ] ] "
                         "pong=y{}[div=d{}[ping=q{}[pong=p{}[] ] ] ] ]");
    EXPECT_EQ(boxes, QtmlBoxes::One("On line 7 of t.qtml:\r\nThe custom tag \"ping\" uses itself.") +
                         QtmlBoxes::One("On line 3 of t.qtml:\r\nThe custom tag \"pong\" uses itself."));
}

TEST_F(TrackerTest, CursorPastTheEnd)
{
    LQtmlTracker tracker;
    tracker.Reset();
    // Nothing has begun, so there is no slot to read: TakeValue gives null and leaves the cursor,
    // while Skip moves it even here.
    EXPECT_EQ(tracker.TakeValue(), nullptr);
    EXPECT_EQ(tracker.GetCursor(), 0u);
    tracker.Skip();
    EXPECT_EQ(tracker.GetCursor(), 1u);
    EXPECT_EQ(tracker.PeekFlags(), 0u);
    tracker.SetParam("a", "1", 4);
    tracker.SetParam("a", "2", 0);
    ASSERT_NE(tracker.FindParam("a"), nullptr);
    // The first value set under a name stays; a second SetParam does not replace it.
    EXPECT_EQ(tracker.FindParam("a")->value, "1");
    EXPECT_EQ(tracker.FindParam("b"), nullptr);
}
} // namespace
