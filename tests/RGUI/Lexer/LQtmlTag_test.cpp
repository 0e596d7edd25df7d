/*
 * Feeds the inner texts of tags to the parser and checks the records, links and texts that come
 * out. The fixture owns a tag pool, an attribute store and a string pool; its Parse helper writes
 * a tag into them and hands back an index, and its Pairs helper reads that tag's attributes back
 * as plain strings. Tests address records by index, and the indexes they expect follow from the
 * order of the Parse calls.
 */
#include "RGUI/Lexer/LQtmlTagPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Pair
{
    std::string name, value;
    U32 flags;
    std::string bracket = "";
    BIT operator==(const Pair&) const = default;
};

// Lets gtest print a readable pair on a mismatch; std::dec puts the stream back, because std::hex
// would stick to later numbers.
std::ostream& operator<<(std::ostream& out, const Pair& p)
{
    return out << "(" << p.name << ", " << p.value << ", 0x" << std::hex << p.flags << std::dec << ", [" << p.bracket
               << "])";
}

// Fresh stores per test: the program-wide ones are for the loader.
class LQtmlTagTest : public testing::Test
{
protected:
    // Gives the stored index, or QtmlNone when the text has no token. A caller that passes
    // `running` sees how many quoted texts were used up; otherwise each call counts from 0.
    U32 Parse(const std::string& text, const QtmlQuotedTexts& quoted = {}, U32* running = nullptr, U32 line = 7)
    {
        U32 local = 0;
        U32& index = running ? *running : local;
        LQtmlTag tag;
        const U32 stored = tag.Parse(pool_, attrs_, strings_, quoted, index, text, line, 3);
        // Kept in the fixture because the local tag ends here and a text without tokens leaves no
        // record to ask.
        lastFlags_ = tag.GetFlags();
        return stored;
    }

    // Walks the tag's own chain from its first to its last attribute. `index` must name a stored
    // record, since the lookup is dereferenced unchecked.
    std::vector<Pair> Pairs(U32 index)
    {
        std::vector<Pair> out;
        const LQtmlTag& tag = *pool_.GetByIndex(index);
        for (LQtmlAttrRef a = tag.GetFirstAttr(); a; a = a->GetNextInTag()) {
            out.push_back({a->GetName(), a->GetValue(), a->GetFlags(), a->GetBracketText() ? a->GetBracketText() : ""});
            if (a.Index() == tag.GetLastAttr().Index())
                break;
        }
        return out;
    }

    LQtmlTagPool pool_;
    LQtmlAttrStore attrs_;
    LQtmlStringPool strings_;
    U32 lastFlags_ = 0;
};
} // namespace

TEST_F(LQtmlTagTest, ParsesTheInnerTextsOfTags)
{
    // Each marker in a text stands for one quoted text, taken from `quoted` in order. In the case
    // with two markers, v gets "" and w gets "$a[b]".
    const std::string q(1, QtmlQuoteMarker);
    struct Case
    {
        std::string text;
        QtmlQuotedTexts quoted;
        U32 flags;
        std::vector<Pair> pairs;
        std::string markup;
    };
    // The flag numbers add up from single marks: 0x21 is a "$" name (0x20) without a value (1),
    // 0xA0 a "$" name with a bracket (0x80), 0x24 a "$" name with a quoted value (4).
    const std::vector<Case> cases = {
        {"value = form.top.h               is = 24 /", {}, QtmlTagSelfClosing,
         {{"value", "form.top.h", 0}, {"is", "24", 0}}, "<value=form.top.h is=24/>"},
        {"/table", {}, QtmlTagClosing, {{"table", "", QtmlAttrEmptyValue}}, "</table>"},
        {"next/", {}, QtmlTagSelfClosing, {{"next", "", QtmlAttrEmptyValue}}, "<next/>"},
        {"$caption", {}, 0, {{"caption", "", 0x21}}, "<$caption>"},
        {"/$caption", {}, QtmlTagClosing, {{"caption", "", 0x21}}, "</$caption>"},
        {"trackbar_y=$volume_global c=-64-12  y=32 /", {}, QtmlTagSelfClosing,
         {{"trackbar_y", "volume_global", QtmlAttrDollarValue}, {"c", "-64-12", 0}, {"y", "32", 0}},
         "<trackbar_y=$volume_global c=-64-12 y=32/>"},
        {"check $act[bit]=0,-1 x=0 y=0 w=checkbox.size h=checkbox.size", {}, 0,
         {{"check", "", 1}, {"act", "0,-1", 0xA0, "bit"}, {"x", "0", 0}, {"y", "0", 0}, {"w", "checkbox.size", 0},
          {"h", "checkbox.size", 0}},
         "<check $act[bit]=0,-1 x=0 y=0 w=checkbox.size h=checkbox.size>"},
        {"text=text $text=" + q + "      x=0 font=T20 gpudl=1 /", {"Title"}, QtmlTagSelfClosing,
         {{"text", "text", 0}, {"text", "Title", 0x24}, {"x", "0", 0}, {"font", "T20", 0}, {"gpudl", "1", 0}},
         "<text=text $text=\"Title\" x=0 font=T20 gpudl=1/>"},
        {"src=" + q + "           /", {"lang.qtml"}, QtmlTagSelfClosing, {{"src", "lang.qtml", QtmlAttrQuotedValue}},
         "<src=\"lang.qtml\"/>"},
        {"exp l=2 r=0 t=0 b=0 xonly", {}, 0,
         {{"exp", "", 1}, {"l", "2", 0}, {"r", "0", 0}, {"t", "0", 0}, {"b", "0", 0}, {"xonly", "", 1}},
         "<exp l=2 r=0 t=0 b=0 xonly>"},
        // Names split by "/" alone are two bare names, no closing or self-closing mark.
        {"a/b", {}, 0, {{"a", "", 1}, {"b", "", 1}}, "<a b>"},
        {"a=", {}, 0, {{"a", "", 1}}, "<a>"},
        {"a === b", {}, 0, {{"a", "b", 0}}, "<a=b>"},
        {"a=b=c", {}, 0, {{"a", "b", 0}, {"c", "", 1}}, "<a=b c>"},
        // An unquoted path splits at its "/".
        {"img src=img/win.png", {}, 0, {{"img", "", 1}, {"src", "img", 0}, {"win.png", "", 1}},
         "<img src=img win.png>"},
        {"img id=form.topleft /", {}, QtmlTagSelfClosing, {{"img", "", 1}, {"id", "form.topleft", 0}},
         "<img id=form.topleft/>"},
        // A quoted name; a quoted empty value is quoted, not empty; "$" and "[" inside quotes stay.
        {q + "  =x", {"na me"}, 0, {{"na me", "x", QtmlAttrQuotedName}}, "<\"na me\"=x>"},
        {"t v=" + q + "  w=" + q + " ", {"", "$a[b]"}, 0,
         {{"t", "", 1}, {"v", "", QtmlAttrQuotedValue}, {"w", "$a[b]", QtmlAttrQuotedValue}},
         "<t v=\"\" w=\"$a[b]\">"},
        // A "[" without a later "]" leaves the name alone; text after "]" is dropped.
        {"a[b=1 c[d]e=2", {}, 0, {{"a[b", "1", 0}, {"c", "2", 0x80, "d"}}, "<a[b=1 c[d]=2>"},
        {"\r\n/ qtml \r", {}, QtmlTagClosing, {{"qtml", "", 1}}, "</qtml>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        U32 running = 0;
        const U32 index = Parse(c.text, c.quoted, &running);
        ASSERT_NE(index, QtmlNone);
        const LQtmlTag& tag = *pool_.GetByIndex(index);
        EXPECT_EQ(tag.GetFlags(), c.flags);
        EXPECT_EQ(tag.GetLine(), 7u);
        EXPECT_EQ(tag.GetFile(), 3u);
        EXPECT_EQ(Pairs(index), c.pairs);
        // The text is rebuilt from the stored records, not copied from the input, so extra blanks
        // and repeated "=" are gone: "a === b" comes back as "<a=b>".
        EXPECT_EQ(tag.ToText(0), c.markup);
        // Each marker moves the index on by one, so after starting at 0 it ends at the size of the
        // list.
        EXPECT_EQ(running, c.quoted.size());
        EXPECT_STREQ(tag.GetName(), c.pairs[0].name.c_str());
        EXPECT_STREQ(tag.GetValue(), c.pairs[0].value.c_str());
    }
}

TEST_F(LQtmlTagTest, TextsWithoutTokensStoreNothing)
{
    // With no name on either side, a "/" counts as closing and not as self-closing; blanks and "="
    // alone set no mark beyond QtmlTagNoToken.
    const std::vector<std::pair<std::string, U32>> cases = {
        {"", QtmlTagNoToken}, {"   ", QtmlTagNoToken}, {"/", QtmlTagNoToken | QtmlTagClosing},
        {" = /\t", QtmlTagNoToken | QtmlTagClosing}, {"==", QtmlTagNoToken}};
    for (const auto& [text, flags] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Parse(text), QtmlNone);
        EXPECT_EQ(lastFlags_, flags);
    }
    EXPECT_EQ(pool_.Count(), 0u);
    EXPECT_EQ(attrs_.Count(), 0u);
}

TEST_F(LQtmlTagTest, AttributeChainsFollowTheirTags)
{
    EXPECT_FALSE(attrs_.GetFirst());
    // The name counts as an attribute too: this tag takes attributes 0 to 2 and the next one 3 and
    // 4.
    const U32 a = Parse("a x=1 y=2");
    const U32 b = Parse("b z=3");
    const LQtmlAttr& first = *attrs_.GetFirst();
    EXPECT_EQ(first.GetIndex(), 0u);
    EXPECT_FALSE(first.GetPrevInStore());
    EXPECT_FALSE(first.GetPrevInTag());
    // Exactly the three pairs of the first tag, then the second tag starts a chain of its own.
    const LQtmlTag& tagA = *pool_.GetByIndex(a);
    EXPECT_EQ(tagA.GetFirstAttr().Index(), 0u);
    EXPECT_EQ(tagA.GetLastAttr().Index(), 2u);
    // At the border between tags the two chains part: attribute 2 ends its tag's chain but still
    // leads to 3 in the store.
    EXPECT_FALSE(attrs_.GetByIndex(2)->GetNextInTag());
    EXPECT_EQ(attrs_.GetByIndex(2)->GetNextInStore().Index(), 3u);
    const LQtmlTag& tagB = *pool_.GetByIndex(b);
    EXPECT_EQ(tagB.GetFirstAttr().Index(), 3u);
    EXPECT_FALSE(tagB.GetFirstAttr()->GetPrevInTag());
    EXPECT_EQ(tagB.GetFirstAttr()->GetPrevInStore().Index(), 2u);
    EXPECT_EQ(tagB.GetLastAttr()->GetPrevInTag().Index(), 3u);

    // Unlinking joins the neighbours; the record keeps its links.
    LQtmlAttr& middle = *attrs_.GetByIndex(1);
    attrs_.Unlink(middle);
    EXPECT_EQ(attrs_.GetByIndex(0)->GetNextInStore().Index(), 2u);
    EXPECT_EQ(attrs_.GetByIndex(2)->GetPrevInStore().Index(), 0u);
    EXPECT_EQ(middle.GetNextInStore().Index(), 2u);
    attrs_.Unlink(*attrs_.GetByIndex(0));
    EXPECT_EQ(attrs_.GetFirst().Index(), 2u);
    // Unlinking takes a record out of the chain, not out of the count: 3 + 2 attributes are still
    // 5.
    EXPECT_EQ(attrs_.Count(), 5u);
}

TEST_F(LQtmlTagTest, StoresGrowInStepsAndKeepIndexes)
{
    for (U32 i = 0; i < LQtmlAttrStore::GrowthStep; ++i)
        (void)Parse("t" + std::to_string(i));
    EXPECT_EQ(attrs_.Capacity(), LQtmlAttrStore::GrowthStep);
    EXPECT_EQ(pool_.Capacity(), LQtmlTagPool::GrowthStep);
    const U32 last = Parse("last");
    // The stores were exactly full with one attribute and one tag per text, so this record, at
    // index 8192, forces the second step in both.
    EXPECT_EQ(last, 8192u);
    EXPECT_EQ(attrs_.Capacity(), 2 * LQtmlAttrStore::GrowthStep);
    EXPECT_EQ(pool_.Capacity(), 2 * LQtmlTagPool::GrowthStep);
    EXPECT_STREQ(pool_.GetByIndex(0)->GetName(), "t0");
    EXPECT_STREQ(pool_.GetByIndex(8191)->GetName(), "t8191");
    EXPECT_EQ(pool_.GetByIndex(8191)->GetNextInStore().Index(), 8192u);

    // Indexes between the count in use and the capacity are no records.
    EXPECT_FALSE(pool_.GetByIndex(8193));
    EXPECT_FALSE(attrs_.GetByIndex(8193));
    EXPECT_FALSE(pool_.GetByIndex(QtmlNone));
}

TEST_F(LQtmlTagTest, StringPoolOffsetsAndGrowth)
{
    EXPECT_EQ(strings_.Get(QtmlNone), nullptr);
    // Offset 0 gives null only while the pool is empty. The first string appended is stored there,
    // and from then on Get finds it.
    EXPECT_EQ(strings_.Get(0), nullptr);
    const U32 empty = strings_.Append("");
    ASSERT_NE(strings_.Get(empty), nullptr);
    EXPECT_STREQ(strings_.Get(empty), "");
    EXPECT_EQ(strings_.Capacity(), LQtmlStringPool::GrowthStep);

    (void)strings_.Append(std::string(16000, 'a'));
    const std::string big(40000, 'b'); // the pool then needs 56,003 bytes: four steps
    // The empty string takes 1 byte and the next one 16,000 and its zero, so this one starts at 1
    // + 16,001 = 16,002 and fills the pool up to 16,002 + 40,001 = 56,003.
    const U32 at = strings_.Append(big);
    EXPECT_EQ(at, 16002u);
    EXPECT_EQ(strings_.Capacity(), 4 * LQtmlStringPool::GrowthStep);
    EXPECT_EQ(std::string(strings_.Get(at)), big);
    EXPECT_EQ(strings_.Used(), 56003u);
}

TEST_F(LQtmlTagTest, PoolListsAndRemoval)
{
    const U32 only = Parse("only");
    EXPECT_EQ(only, 0u);
    EXPECT_EQ(pool_.GetFirst().Index(), 0u);
    EXPECT_EQ(pool_.GetLast().Index(), 0u);
    EXPECT_FALSE(pool_.GetByIndex(0)->GetFirstChild());
    EXPECT_FALSE(pool_.GetByIndex(1));

    pool_.AppendRoot(*pool_.GetByIndex(0));
    EXPECT_EQ(pool_.GetFirstRoot().Index(), 0u);
    // Leaving the root list does not remove the record from the pool, so the count stays 1.
    pool_.RemoveRoot(*pool_.GetByIndex(0));
    EXPECT_FALSE(pool_.GetFirstRoot());
    EXPECT_FALSE(pool_.GetLastRoot());
    EXPECT_EQ(pool_.Count(), 1u);

    // Removing the only record frees the pool: the next record is index 0 again.
    pool_.Remove(*pool_.GetByIndex(0));
    EXPECT_EQ(pool_.Count(), 0u);
    EXPECT_FALSE(pool_.GetFirst());
    EXPECT_EQ(Parse("again"), 0u);
    EXPECT_STREQ(pool_.GetByIndex(0)->GetName(), "again");

    // Roots chain through the sibling links; a middle root leaves, its own links stay.
    for (const char* name : {"r1", "r2", "r3"})
        pool_.AppendRoot(*pool_.GetByIndex(Parse(name)));
    // "again" has index 0 and is no root, so the roots r1, r2 and r3 are 1, 2 and 3.
    LQtmlTag& r2 = *pool_.GetByIndex(2);
    pool_.RemoveRoot(r2);
    EXPECT_EQ(pool_.GetFirstRoot()->GetNextSibling().Index(), 3u);
    EXPECT_EQ(pool_.GetLastRoot()->GetPrevSibling().Index(), 1u);
    EXPECT_EQ(r2.GetNextSibling().Index(), 3u);
}

TEST_F(LQtmlTagTest, MoveAfterMovesARunBehindTheAnchor)
{
    for (U32 i = 0; i < 8; ++i)
        (void)Parse("n" + std::to_string(i));
    // Spells the store chain as digits, one per record, which is unambiguous because the indexes
    // stay below 10. MoveAfter changes links only; a record keeps its index.
    const auto order = [&] {
        std::string out;
        for (LQtmlTagRef t = pool_.GetFirst(); t; t = t->GetNextInStore())
            out += std::to_string(t.Index());
        return out;
    };
    // Run 4..6 behind anchor 1: the run's old neighbours 3 and 7 meet.
    EXPECT_FALSE(pool_.MoveAfter(*pool_.GetByIndex(1), 4, 6));
    EXPECT_EQ(order(), "01456237");
    EXPECT_EQ(pool_.GetByIndex(7)->GetPrevInStore().Index(), 3u);
    EXPECT_EQ(pool_.GetByIndex(2)->GetPrevInStore().Index(), 6u);
    // Already in place.
    EXPECT_FALSE(pool_.MoveAfter(*pool_.GetByIndex(1), 4, 6));
    EXPECT_EQ(order(), "01456237");
    // Refused without a record before the run, after it, or after the anchor.
    EXPECT_TRUE(pool_.MoveAfter(*pool_.GetByIndex(3), 0, 1));
    // The chain now reads 01456237, so the run 3..7 is just those two records, and 7 is the last.
    EXPECT_TRUE(pool_.MoveAfter(*pool_.GetByIndex(1), 3, 7));
    EXPECT_TRUE(pool_.MoveAfter(*pool_.GetByIndex(7), 2, 3));
    EXPECT_TRUE(pool_.MoveAfter(*pool_.GetByIndex(1), 2, 99));
    EXPECT_EQ(order(), "01456237");
}

TEST_F(LQtmlTagTest, DumpWritesEveryRecordBetweenRules)
{
    const std::string rule(53, '$');
    testing::internal::CaptureStderr();
    pool_.Dump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), rule + "\n" + rule + "\n");

    (void)Parse("a x=1 /");
    (void)Parse("/b");
    pool_.AppendRoot(*pool_.GetByIndex(0));
    pool_.AppendRoot(*pool_.GetByIndex(1));
    testing::internal::CaptureStderr();
    pool_.Dump();
    // Each line holds the index, the link before and the link after as eight hex digits, with
    // FFFFFFFF for none, then the tag's text.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), rule + "\n" + "00000000:   FFFFFFFF 00000001   <a x=1/>\n" +
                                                         "00000001:   00000000 FFFFFFFF   </b>\n" + rule + "\n");
}

TEST_F(LQtmlTagTest, TreeTextIndentsChildrenAndClosesParents)
{
    const U32 root = Parse("tag=checkbox");
    const U32 a = Parse("a");
    const U32 b = Parse("b v=1 /");
    const U32 c = Parse("c /");
    LQtmlTag& r = *pool_.GetByIndex(root);
    r.AppendChild(*pool_.GetByIndex(a));
    r.AppendChild(*pool_.GetByIndex(c));
    pool_.GetByIndex(a)->AppendChild(*pool_.GetByIndex(b));
    r.SetFlags(r.GetFlags() | QtmlTagDefinition);
    // Siblings follow the order of the AppendChild calls, not of the pool: b was parsed between a
    // and c but is a child of a.
    EXPECT_EQ(pool_.GetByIndex(c)->GetPrevSibling().Index(), a);
    // The argument is the indent of the root in blanks, and each level adds one. A tag with
    // children is closed by "</>" at its own indent; one without gets no closing line.
    EXPECT_EQ(r.ToTreeText(1), " <tag=checkbox> [CUSTOM_TAG]\r\n"
                               "  <a>\r\n"
                               "   <b v=1/>\r\n"
                               "  </>\r\n"
                               "  <c/>\r\n"
                               " </>\r\n");
    // An indent below zero counts as none.
    EXPECT_EQ(pool_.GetByIndex(c)->ToTreeText(-2), "<c/>\r\n");
    r.ClearChildren();
    EXPECT_EQ(r.ToTreeText(0), "<tag=checkbox> [CUSTOM_TAG]\r\n");
}
