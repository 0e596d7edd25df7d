/*
 * Checks that markup text becomes tags of the right classes with the right field values, and that
 * these tags clone, snapshot and release their memory as expected. A test loads a markup string
 * into a record, builds a template tree from that record, and then picks tags out of the tree by
 * id with Find and As. Build gives templates, and Clone(nullptr) turns a template into a live tag,
 * which is where snapshots begin. The class registration and the path map outlive a single tree,
 * so the fixture resets the markup around each test, and the memory test also empties the path map
 * before it counts blocks.
 */
#include "RGUI/TQtmlTags.h"

#include "RGUI/Lexer/CRavenGuiLexer1.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "TagTree.h"
#include "RGUI/QtmlNameTables.h"

#include "Libs/Nvwa/debug_new.h"

#include "Support/QtmlMarkupFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// The class of a tag by its type tests: the position of the one that answers, -1 for none or two.
S32 KindOf(const IQtmlTag& tag)
{
    using Test = BIT (IQtmlTag::*)() const;
// The class list calls this once per class, so the table follows the order of the list. That order
// has to match QtmlClassKind, because callers compare the position found with a kind.
#define QUILM_QTML_TYPE_TEST(cls, ...) &IQtmlTag::Is##cls,
    static constexpr std::array<Test, QtmlClassCount> tests = {QUILM_QTML_TAG_CLASSES(QUILM_QTML_TYPE_TEST)};
#undef QUILM_QTML_TYPE_TEST
    // A first match stores its position and a second one turns it into -2, while no match leaves
    // -1. Both are negative, so neither compares equal to a kind: a tag that answers tests 4 and 9
    // gives -2.
    S32 found = -1;
    for (U32 k = 0; k < QtmlClassCount; ++k)
        if ((tag.*tests[k])())
            found = found < 0 ? S32(k) : -2;
    return found;
}

// Blocks of the counted allocator beside the handle registry's own nodes, which stay for good.
S32 LiveBlocks() { return DebugNewLiveBlocks() - SxRegistryNodeCount(); }

// Goes from text to tag in two steps, Load for the record and Build for the tag, because one
// record can be built more than once.
class TagClassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registration follows the reset, so each test starts from an emptied markup state with
        // just the tag classes in it.
        ResetQtmlMarkup();
        RegisterQtmlTagClasses();
    }
    // Resets again so that nothing loaded here reaches the suites that run later in the same
    // process.
    void TearDown() override { ResetQtmlMarkup(); }

    static LQtmlTagRef Load(const std::string& inner, const char* root = "win")
    {
        return qtmlfixture::Load(inner, root, "RavenGUI\\c.qtml");
    }
    static Sx<IQtmlTag> Build(LQtmlTagRef record) { return qtmlfixture::Build(record); }
};

TEST_F(TagClassTest, TheFactoryBuildsTheRealClasses)
{
    // Whatever message text this markup raises is taken and dropped below, since the test is about
    // classes; the attribute test expects an empty text instead.
    QtmlBoxes shown;
    const LQtmlTagRef record = Load("<win=a>\n<Win=u/>\n<$win=w>\n</$win>\n<$menu=m/>\n<menustrip=s/>\n"
                                    "<lang=l>\n</lang>\n<sub/>\n<next/>\n</win>\n");
    const Sx<IQtmlTag> win = Build(record);
    // An ASSERT and not an EXPECT, because the lines below dereference the tag.
    ASSERT_TRUE(win);
    (void)shown.Take();
    EXPECT_EQ(KindOf(*win), S32(QtmlClassKind::Twin));
    // The tag name is matched with its case, and a leading $ is accepted: Win gives a Tcustom
    // while $win gives a Twin, and $menu gives a Tfolder. menustrip and lang have no class of
    // their own and end as Tcustom too.
    const std::vector<std::pair<std::string, QtmlClassKind>> expected = {
        {"u", QtmlClassKind::Tcustom}, {"w", QtmlClassKind::Twin}, {"m", QtmlClassKind::Tfolder},
        {"s", QtmlClassKind::Tcustom}, {"l", QtmlClassKind::Tcustom},
    };
    for (const auto& [id, kind] : expected)
        EXPECT_EQ(KindOf(*Find(*win, id)), S32(kind)) << id;
    // The path ends in the tag name without its $, not in the id: a.menu and not a.m.
    EXPECT_EQ(Find(*win, "m")->path, "a.menu");
    // Five children with ids plus sub and next, which have none and are therefore reached by
    // position, 5 and 6.
    ASSERT_EQ(win->children.Size(), 7u);
    EXPECT_EQ(KindOf(*win->children.At(5)), S32(QtmlClassKind::Tsub));
    EXPECT_EQ(KindOf(*win->children.At(6)), S32(QtmlClassKind::Tnext));
    // Two calls, two objects.
    EXPECT_NE(Build(record).Get(), win.Get());
}

// One window holds a tag for each case, so given, missing and partly given attributes can be
// compared side by side. Several numeric fields hold QtmlExprNotSet when their attribute is
// absent, which keeps absent apart from a given 0.
TEST_F(TagClassTest, ClassesReadTheirAttributes)
{
    QtmlBoxes shown;
    const Sx<IQtmlTag> root = Build(Load(
        "<win=root dw=320 dh=200 dmode=1>\n"
        "<win=sub mode=submenu>\n</win>\n<win=cap mode=Submenu>\n</win>\n<win=menu mode=menu>\n</win>\n"
        "<item=tabsx mode=tabs_ex>\n</item>\n<item=tabs mode=tabs>\n</item>\n<item=plain>\n</item>\n"
        "<state=s3 mode=menustrip states=3 bit=4>\n</state>\n<state=s5 states=5 mode=easy>\n</state>\n"
        "<state=s1 states=1>\n</state>\n<state=bare>\n</state>\n"
        "<if=f2 state=2,5>\n</if>\n<if=f3 state=2,3,1>\n</if>\n<if=f1 state=7>\n</if>\n"
        "<icon=ic index=3/>\n<icon=ic2 index=1,2 state=5/>\n"
        "<check=c2 act=4,12>\n</check>\n<check=c1 act=4 mode=menu>\n</check>\n<check=c0>\n</check>\n"
        "<radio=r2 act=6,9>\n</radio>\n"
        "<exp=ex xonly=0>\n</exp>\n<exp=none>\n</exp>\n"
        "<rsz=rz xrule=7 yrule=8>\n</rsz>\n<tool=tl docking=2>\n</tool>\n<img=im/>\n"
        "</win>\n"));
    ASSERT_TRUE(root);
    // Any message raised while reading the attributes above would appear here as text.
    EXPECT_EQ(shown.Take(), "");

    const Twin& win = As<Twin>(root.Get());
    EXPECT_EQ(win.dw, 320);
    EXPECT_EQ(win.dh, 200);
    EXPECT_EQ(win.dmode, 1);
    EXPECT_EQ(win.mode, 0);
    EXPECT_EQ(As<Twin>(Find(*root, "sub")).mode, 2);
    // The mode word is compared with its case: Submenu matches nothing and leaves 0, the same as
    // giving no mode.
    EXPECT_EQ(As<Twin>(Find(*root, "cap")).mode, 0);
    EXPECT_EQ(As<Twin>(Find(*root, "menu")).mode, 1);
    EXPECT_EQ(As<Twin>(Find(*root, "menu")).dw, QtmlExprNotSet);

    // tabs_ex and tabs are told apart as whole words, although one begins with the other.
    EXPECT_EQ(As<Titem>(Find(*root, "tabsx")).mode, 5);
    EXPECT_EQ(As<Titem>(Find(*root, "tabs")).mode, 4);
    EXPECT_EQ(As<Titem>(Find(*root, "plain")).mode, 0);
    EXPECT_EQ(As<Titem>(Find(*root, "plain")).visualState, 0);
    EXPECT_EQ(As<Titem>(Find(*root, "plain")).pressRect, (QtmlRect{-1, -1, -1, -1}));

    const Tstate& s3 = As<Tstate>(Find(*root, "s3"));
    EXPECT_EQ(s3.mode, 1);
    EXPECT_EQ(s3.isMenuStrip, 1);
    EXPECT_EQ(s3.states, 3);
    EXPECT_EQ(s3.bit, 4);
    // The mask covers the bits needed to count from 0 to states - 1. Three states reach 2, which
    // takes two bits, so the mask is 3.
    EXPECT_EQ(s3.stateMask, 3);
    // 0x70 shifted right by bit 4 is 7, and the mask 3 keeps the lower two bits, so 3.
    EXPECT_EQ(s3.FieldOf(0x70), 3);
    // Five states reach 4, which takes three bits, so the mask is 7 although 5 to 7 are no valid
    // states.
    EXPECT_EQ(As<Tstate>(Find(*root, "s5")).stateMask, 7);
    EXPECT_EQ(As<Tstate>(Find(*root, "s5")).mode, 7);
    EXPECT_EQ(As<Tstate>(Find(*root, "s5")).isMenuStrip, 0);
    // A single state needs no bits at all, so the mask is 0 and the field always reads as 0.
    EXPECT_EQ(As<Tstate>(Find(*root, "s1")).stateMask, 0);
    const Tstate& bare = As<Tstate>(Find(*root, "bare"));
    EXPECT_EQ(bare.states, QtmlExprNotSet);
    EXPECT_EQ(bare.bit, QtmlExprNotSet);
    // Without a count nothing is masked off: -1 has all bits set and passes the register value
    // through whole.
    EXPECT_EQ(bare.stateMask, -1);
    EXPECT_EQ(bare.FieldOf(0x12345678), 0x12345678); // no shift for a bit not given
    // A count of 0 acts like a missing one. The exact powers of two guard against a mask one bit
    // too wide: 2, 4 and 8 states need 1, 2 and 3 bits.
    EXPECT_EQ(Tstate::MaskFor(0), -1);
    EXPECT_EQ(Tstate::MaskFor(2), 1);
    EXPECT_EQ(Tstate::MaskFor(4), 3);
    EXPECT_EQ(Tstate::MaskFor(8), 7);
    // Works on a copy, so the tag in the tree keeps its own bit and mask.
    Tstate wide = s3;
    wide.bit = 40;
    wide.stateMask = -1;
    // Shifting a 32-bit value by 40 would be undefined, hence the limit. The shift keeps the sign,
    // so 0x80000000 moved by 31 fills the word with ones, and the mask -1 keeps them.
    EXPECT_EQ(wide.FieldOf(S32(0x80000000u)), -1); // shifted by 31 at most

    // The meaning of the numbers in state depends on how many there are: one is the register, two
    // are register and value, three are register, bit and value. So 2,5 leaves the bit at -1,
    // while in 2,3,1 the 3 is the bit.
    const Tif& f2 = As<Tif>(Find(*root, "f2"));
    EXPECT_EQ(f2.stateRegister, 2);
    EXPECT_EQ(f2.stateBit, -1);
    EXPECT_EQ(f2.stateValue, 5);
    EXPECT_EQ(f2.lastMatch, -4);
    const Tif& f3 = As<Tif>(Find(*root, "f3"));
    EXPECT_EQ(f3.stateRegister, 2);
    EXPECT_EQ(f3.stateBit, 3);
    EXPECT_EQ(f3.stateValue, 1);
    const Tif& f1 = As<Tif>(Find(*root, "f1"));
    EXPECT_EQ(f1.stateRegister, 7);
    EXPECT_EQ(f1.stateValue, QtmlExprNotSet);

    // A single index sets indexX and leaves indexY at 0, not at the not-set value. A missing state
    // is -1.
    const Ticon& ic = As<Ticon>(Find(*root, "ic"));
    EXPECT_EQ(ic.indexX, 3);
    EXPECT_EQ(ic.indexY, 0);
    EXPECT_EQ(ic.state, -1);
    EXPECT_EQ(ic.id.GetKind(), QtmlRefNone);
    EXPECT_EQ(As<Ticon>(Find(*root, "ic2")).indexY, 2);
    EXPECT_EQ(As<Ticon>(Find(*root, "ic2")).state, 5);

    // The second number of act is a bit for a check but a value for the radio below, so 4,12 and
    // 6,9 land in different fields.
    const Tcheck& c2 = As<Tcheck>(Find(*root, "c2"));
    EXPECT_EQ(c2.actRegister, 4);
    EXPECT_EQ(c2.actBit, 12);
    EXPECT_EQ(c2.visualState, 0);
    const Tcheck& c1 = As<Tcheck>(Find(*root, "c1"));
    EXPECT_EQ(c1.actRegister, 4);
    EXPECT_EQ(c1.actBit, QtmlExprNotSet);
    EXPECT_EQ(c1.mode, 1);
    // No "act": not set, never register 0.
    EXPECT_EQ(As<Tcheck>(Find(*root, "c0")).actRegister, QtmlExprNotSet);
    EXPECT_EQ(As<Tradio>(Find(*root, "r2")).actRegister, 6);
    EXPECT_EQ(As<Tradio>(Find(*root, "r2")).actValue, 9);

    // Presence: any value counts, "0" too.
    EXPECT_TRUE(As<Texp>(Find(*root, "ex")).xonly);
    EXPECT_FALSE(As<Texp>(Find(*root, "ex")).yonly);
    EXPECT_FALSE(As<Texp>(Find(*root, "none")).xonly);
    EXPECT_FALSE(As<Texp>(Find(*root, "none")).yonly);

    EXPECT_EQ(As<Trsz>(Find(*root, "rz")).xrule, 7);
    EXPECT_EQ(As<Trsz>(Find(*root, "rz")).yrule, 8);
    const Ttool& tool = As<Ttool>(Find(*root, "tl"));
    EXPECT_EQ(tool.docking, 2);
    EXPECT_EQ(tool.areaSlot, -1);
    EXPECT_EQ(tool.areaSplit, -1);
    EXPECT_EQ(As<Timg>(Find(*root, "im")).color.GetKind(), QtmlRefNone);
    // The counter belongs to the class and not to this tree, so the test asks for at least its own
    // four windows, root, sub, cap and menu, and not for an exact number.
    EXPECT_EQ(Twin::Info().instances >= 4, true);
}

// Checks the property name lists and their lookup without building a tag. The three common
// switches hold positions 0, 1 and 2 in each class, so these positions can be used without knowing
// the class.
TEST_F(TagClassTest, PropertyLists)
{
    for (U32 k = 0; k < QtmlClassCount; ++k) {
        const QtmlClassInfo& info = GetQtmlClassInfo(QtmlClassKind(k));
        const auto find = [&](const char* name) { return FindPropertyIndex(name, info.propertyNames, info.propertyIndex); };
        EXPECT_EQ(find("enabled"), 0u) << info.className;
        EXPECT_EQ(find("visible"), 1u) << info.className;
        EXPECT_EQ(find("gpudl"), 2u) << info.className;
        EXPECT_EQ(find("tooltip"), QtmlPropertyIndex::NotFound) << info.className;
        // The lookup respects case, so Enabled is as unknown as a name that is in no list.
        EXPECT_EQ(find("Enabled"), QtmlPropertyIndex::NotFound) << info.className;
        // Both tables are read with the same number, so the creation lists have to stay in the
        // order of QtmlClassKind.
        EXPECT_EQ(info.className, QtmlCreationLists[k].className);
    }
    const auto at = [](QtmlClassKind kind, const char* name) {
        const QtmlClassInfo& info = GetQtmlClassInfo(kind);
        return FindPropertyIndex(name, info.propertyNames, info.propertyIndex);
    };
    // Names past the common ones have positions of their own class: range is 6 in Tbar and absent
    // from Ttrack.
    EXPECT_EQ(at(QtmlClassKind::Ttable, "tw_ex"), 5u);
    EXPECT_EQ(at(QtmlClassKind::Ttable, "th_ex"), 6u);
    EXPECT_EQ(at(QtmlClassKind::Ttext, "keycolor"), 7u);
    EXPECT_EQ(at(QtmlClassKind::Tbar, "range"), 6u);
    EXPECT_EQ(at(QtmlClassKind::Ttrack, "range"), QtmlPropertyIndex::NotFound);
    EXPECT_EQ(at(QtmlClassKind::Tedit, "font"), 5u);
    // Pins the bucket function itself. The lookups above would still pass if building and finding
    // changed in the same way.
    EXPECT_EQ(QtmlPropertyIndex::BucketOf("enabled"), 17u);
    EXPECT_EQ(QtmlPropertyIndex::BucketOf("visible"), 59u);
    EXPECT_EQ(QtmlPropertyIndex::BucketOf("gpudl"), 137u);
    EXPECT_EQ(GetQtmlClassInfo(QtmlClassKind::Tarea).tagName, "area");
    EXPECT_EQ(GetQtmlClassInfo(QtmlClassKind::Tcustom).tagName, "");
    EXPECT_EQ(QtmlFactoryRowOf(QtmlClassKind::Twin), 0u);
    EXPECT_EQ(QtmlFactoryRowOf(QtmlClassKind::Tarea), 27u);
}

// Three div tags give the switches as 0, as a nonzero value and not at all. Any nonzero result
// counts as true, so 2 and 1+1 both switch on; a tag that names none is enabled and visible, with
// gpudl off.
TEST_F(TagClassTest, SwitchesFromMarkup)
{
    const Sx<IQtmlTag> win = Build(Load("<win=w>\n<div=off enabled=0 visible=0>\n</div>\n"
                                        "<div=on enabled=2 visible=1+1 gpudl=1>\n</div>\n<div=plain>\n</div>\n</win>\n"));
    // These refer into the tree, so win has to hold it for as long as they are used.
    IQtmlTag& off = *Find(*win, "off");
    IQtmlTag& on = *Find(*win, "on");
    IQtmlTag& plain = *Find(*win, "plain");
    EXPECT_FALSE(off.Enabled());
    EXPECT_FALSE(off.Visible());
    EXPECT_TRUE(on.Enabled());
    EXPECT_TRUE(on.Visible());
    EXPECT_TRUE(on.Property("gpudl").Access<BIT>());
    EXPECT_TRUE(plain.Enabled());
    EXPECT_TRUE(plain.Visible());
    EXPECT_FALSE(plain.Property("gpudl").Access<BIT>());
    // One boolean, read and written through the reference.
    EXPECT_EQ(&plain.Enabled(), &plain.Enabled());
    plain.Visible() = false;
    EXPECT_FALSE(plain.Property("visible").Access<BIT>());
}

// Follows one snapshot from the clone that takes it, through its reuse, to the fields that the
// comparison looks at.
TEST_F(TagClassTest, Snapshots)
{
    const Sx<IQtmlTag> tmpl = Build(Load("<win=w mode=menu>\n<div=a>\n</div>\n<div=b>\n</div>\n</win>\n"));
    // Templates never take one.
    EXPECT_FALSE(tmpl->snapshot);
    // Cloning takes the first snapshot by itself: nothing has called Snapshot when the pointer is
    // read below.
    const Sx<IQtmlTag> live = tmpl->Clone(nullptr);
    const IQtmlTag* first = live->snapshot.Get();
    ASSERT_NE(first, nullptr);
    // The children a and b are kept as a number, because the snapshot itself holds no children.
    EXPECT_EQ(live->snapshotChildCount, 2);
    EXPECT_FALSE(live->DiffersFromSnapshot());
    live->Snapshot();
    live->Snapshot();
    // Later snapshots refresh the same object and make no new one, so a pointer to it stays good.
    EXPECT_EQ(live->snapshot.Get(), first);
    // The snapshot has the tag's own class but none of the links checked below, so holding it does
    // not hold the rest of the tree.
    const IQtmlTag& snap = *live->snapshot;
    EXPECT_EQ(KindOf(snap), S32(QtmlClassKind::Twin));
    EXPECT_EQ(snap.children.Size(), 0u);
    EXPECT_FALSE(snap.snapshot);
    EXPECT_EQ(snap.registrySlot, -1);
    EXPECT_FALSE(snap.registerPending);
    EXPECT_EQ(snap.parent, nullptr);
    EXPECT_FALSE(snap.lastClone);

    // Each entry changes one compared field, and the loop takes a new snapshot first, so a
    // difference can come from that field alone. For the child count the stored number is set to
    // -1, which no real count equals.
    const std::vector<std::pair<std::string, std::function<void(IQtmlTag&)>>> changes = {
        {"enabled", [](IQtmlTag& t) { t.Enabled() = false; }},
        {"visible", [](IQtmlTag& t) { t.Visible() = false; }},
        {"visual state", [](IQtmlTag& t) { t.visualState = 2; }},
        {"rectangle", [](IQtmlTag& t) { t.rect.right += 1; }},
        {"child count", [](IQtmlTag& t) { t.snapshotChildCount = -1; }},
    };
    for (const auto& [what, change] : changes) {
        live->Snapshot();
        change(*live);
        EXPECT_TRUE(live->DiffersFromSnapshot()) << what;
    }
    // A class field is not compared, and the snapshot's own copy of it keeps its first value.
    live->Snapshot();
    As<Twin>(live.Get()).mode = 2;
    EXPECT_FALSE(live->DiffersFromSnapshot());
    live->Snapshot();
    // Still 1, the value of mode=menu, although a snapshot was taken after the change to 2:
    // refreshing an existing snapshot does not carry class fields over.
    EXPECT_EQ(dynamic_cast<const Twin&>(*live->snapshot).mode, 1);
    // The snapshot's switches do not follow.
    live->Enabled() = true;
    live->Snapshot();
    // Switched off after the snapshot was taken, so a property value shared between the two would
    // turn false there as well.
    live->Enabled() = false;
    EXPECT_TRUE(live->snapshot->Enabled());
}

// Follows the two links between a template and its clones: cloneSource leads back to the tag built
// from markup, and lastClone leads from there to the newest clone. Each further clone moves
// lastClone on.
TEST_F(TagClassTest, Clones)
{
    const Sx<IQtmlTag> tmpl = Build(Load("<win=main>\n<div=a>\n<check=c act=1,2>\n</check>\n</div>\n"
                                         "<img=b/>\n<state=s states=4>\n</state>\n<icon=i index=1,1/>\n</win>\n"));
    tmpl->registrySlot = 7; // a clone never takes its source's slot
    const Sx<IQtmlTag> one = tmpl->Clone(nullptr);
    const Sx<IQtmlTag> two = tmpl->Clone(nullptr);
    // Put back at once, as the template was only given the number and holds no such slot.
    tmpl->registrySlot = -1;
    EXPECT_EQ(tmpl->lastClone.Get(), two.Get());
    EXPECT_EQ(one->parent, nullptr);
    EXPECT_EQ(one->cloneSource, tmpl.Get());
    // A new clone has no slot yet and is marked as pending, while a snapshot has neither.
    EXPECT_EQ(one->registrySlot, -1);
    EXPECT_TRUE(one->registerPending);
    EXPECT_FALSE(one->lastClone);
    // Children in source order, of their own classes, parented by the clone; every child template
    // names the newest clone's child.
    ASSERT_EQ(two->children.Size(), 4u);
    const std::vector<QtmlClassKind> kinds = {QtmlClassKind::Tdiv, QtmlClassKind::Timg, QtmlClassKind::Tstate,
                                              QtmlClassKind::Ticon};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const Sx<IQtmlTag> child = two->children.At(i);
        EXPECT_EQ(KindOf(*child), S32(kinds[i]));
        EXPECT_EQ(child->parent, two.Get());
        EXPECT_EQ(child->path, tmpl->children.At(i)->path);
        EXPECT_EQ(tmpl->children.At(i)->lastClone.Get(), child.Get());
        EXPECT_EQ(child->cloneSource, tmpl->children.At(i).Get());
    }
    // Class fields come along with the clone: states=4 gives the mask 3, index=1,1 the indexY 1,
    // and act=1,2 the bit 2, the last one two levels down.
    EXPECT_EQ(As<Tstate>(two->children.At(2).Get()).stateMask, 3);
    EXPECT_EQ(As<Ticon>(two->children.At(3).Get()).indexY, 1);
    EXPECT_EQ(As<Tcheck>(Find(*two, "c")).actBit, 2);
    EXPECT_EQ(Find(*tmpl, "c")->lastClone.Get(), Find(*two, "c"));

    // A clone of a clone refers to the markup-built tag, which names the newest.
    const Sx<IQtmlTag> three = one->Clone(nullptr);
    EXPECT_EQ(three->cloneSource, tmpl.Get());
    EXPECT_EQ(tmpl->lastClone.Get(), three.Get());
    // one is itself a clone, so cloning it leaves no mark on it.
    EXPECT_FALSE(one->lastClone);
    // Properties are the clone's own.
    three->Enabled() = false;
    EXPECT_TRUE(one->Enabled());
    EXPECT_TRUE(tmpl->Enabled());
    // A childless clone records zero children.
    const Sx<IQtmlTag> leaf = tmpl->children.At(1)->Clone(three.Get());
    EXPECT_EQ(leaf->snapshotChildCount, 0);
    EXPECT_EQ(leaf->parent, three.Get());
}

// Compares the live blocks before and after one round of building, cloning and taking snapshots.
// The record is loaded before the first count because it stays alive through the second.
TEST_F(TagClassTest, BuildingCloningAndReleasingLeavesNothing)
{
    const LQtmlTagRef record = Load(
        "<tag=box>\n<div=in>\n<sub/>\n</div>\n</tag>\n"
        "<win=all>\n<exp=e>\n<div=d>\n</div>\n</exp>\n<state=s>\n<item=i>\n</item>\n</state>\n"
        "<check=c>\n</check>\n<radio=r>\n</radio>\n<if=f state=1,2>\n</if>\n<tool=t>\n</tool>\n"
        "<img=m/>\n<icon=n/>\n<next/>\n<rsz=z>\n</rsz>\n<$menu=g/>\n<box=b>\n<win=inner>\n</win>\n</box>\n"
        "</win>\n");
    ASSERT_TRUE(record);
    // Tags already in the path map would count in the first number and then go with the second
    // reset, so the map is emptied here as well.
    ResetQtmlTagTrees();
    const S32 before = LiveBlocks();
    {
        // The handles and helpers all live in this block, so they are released before the last
        // count.
        const Sx<IQtmlTag> tmpl = Build(record);
        std::vector<S32> seen;
        // A std::function and not a plain lambda, because it calls itself through the captured
        // name.
        std::function<void(IQtmlTag&)> walk = [&](IQtmlTag& tag) {
            seen.push_back(KindOf(tag));
            for (std::size_t i = 0; i < tag.children.Size(); ++i)
                walk(*tag.children.At(i));
        };
        walk(*tmpl);
        // unique drops equal neighbours only, so the kinds have to be sorted first.
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        // Counts distinct kinds, so one that occurs twice, as win does with all and inner, counts
        // once.
        EXPECT_EQ(seen.size(), 16u);
        const Sx<IQtmlTag> live = tmpl->Clone(nullptr);
        // Adds the other ways a tag comes to be: a clone of a clone, a refreshed snapshot and a
        // snapshot on a child.
        const Sx<IQtmlTag> again = live->Clone(nullptr);
        live->Snapshot();
        again->children.At(0)->Snapshot();
        // Shows that the counter sees these objects at all; a counter that never moved would pass
        // the last check.
        EXPECT_GT(LiveBlocks(), before);
    }
    // The path map holds the templates until it is emptied.
    ResetQtmlTagTrees();
    EXPECT_EQ(LiveBlocks(), before);
}
} // namespace
