// The rows a list view makes against the rows its former copy made: two live copies of one window,
// the same random list registered in each, one through the list view and one through the former
// row copy (the whole template copied, then what a row drops released and a snapshot taken at
// once), compared field by field after the registration and after each of many random steps.
#include "ListTagFixture.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/UList.h"
#include "TagTree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
// ---- The former registration of a bound list ---------------------------------------------------

Sx<IQtmlTag> FormerCopy(const Titem& source, IQtmlTag* newParent)
{
    // Copies every field of the template first; the lines that follow undo what must not pass to a
    // row.
    Sx<IQtmlTag> made(new Titem(source));
    Titem& row = static_cast<Titem&>(*made);
    row.parent = newParent;
    // The slot that came with the copy belongs to the template, so the row starts without one and
    // waits to be registered.
    row.registrySlot = -1;
    row.registerPending = true;
    // The copied link would keep the template's own latest clone alive through this row.
    row.lastClone.Release();
    row.children.ReleaseOwned();
    // This handle is still the template's snapshot. The new one is taken after the releases, so it
    // does not hold what the row drops.
    row.snapshot.Release();
    row.Snapshot();
    // The copy has the template's cloneSource, so the markup tag behind the template now points to
    // this row as its latest copy.
    if (row.cloneSource != nullptr)
        row.cloneSource->lastClone = made;
    // Set after the snapshot, which therefore holds the value copied from the template.
    row.rowPending = true;
    return made;
}

Sx<IQtmlTag> FormerTemplate(IQtmlTag& list, const UList& entry)
{
    if (list.IsTmulti()) {
        const Tmulti& multi = static_cast<const Tmulti&>(list);
        // A negative index turns into a very large unsigned one, so the single test against the
        // size covers both ends.
        const U32 at = U32(multi.templateIndex);
        return at < multi.itemTemplates.size() ? multi.itemTemplates[at] : Sx<IQtmlTag>();
    }
    // A list that is not a Tmulti is taken for a Ttree without a check, so callers must pass one
    // of the two.
    const Ttree& tree = static_cast<const Ttree&>(list);
    if (entry.IsBranch())
        return tree.folderTemplate;
    return tree.rowTemplates.empty() ? Sx<IQtmlTag>() : tree.rowTemplates[0];
}

Sx<IQtmlTag> FormerRow(const Sx<IQtmlTag>& list, const Sx<UList>& node, const Sx<UList>& entry, S32 depth,
                       S32 itemIndex, S32 rowNumber)
{
    IQtmlTag& t = *list;
    const Sx<IQtmlTag> source = FormerTemplate(t, *entry);
    if (!source || !source->IsTitem())
        return {};
    Sx<IQtmlTag> made = FormerCopy(static_cast<const Titem&>(*source), &t);
    Titem& row = static_cast<Titem&>(*made);
    row.rowDepth = depth;
    // Multiplied in 64 bits before narrowing. With an indent of 12, an entry at depth 2 gets 24;
    // rows of a Tmulti get 0.
    row.rowIndent = t.IsTtree() ? S32(S64(depth) * static_cast<const Ttree&>(t).indent) : 0;
    row.itemIndex = itemIndex;
    row.rowNumber = rowNumber;
    row.listEntry = entry;
    // A single word, which starts out as the entry's own state.
    row.selectionBits.assign(1, entry->GetState());
    row.popupWindow.Release();
    // Row and entry are linked both ways: the row through listEntry and rowNode, the entry through
    // its row tag and number.
    entry->SetRowTag(made);
    entry->SetRowNumber(rowNumber);
    row.rowTemplate = source;
    // Borrowed, because the list holds its rows; counted handles would let a row keep its own list
    // alive.
    row.rowSource1 = Sx<IQtmlTag>::Borrowed(&t);
    row.rowSource2 = Sx<IQtmlTag>::Borrowed(&t);
    // The node directly above the entry, which for a nested entry is its folder and not the top of
    // the list.
    row.rowRoot = node;
    row.rowNode = entry;
    return made;
}

// Pre-order over the shown entries: a closed folder's entries are left out, and so are those of an
// entry that makes no row.
template <class Visit>
void FormerWalk(const Sx<UList>& node, S32 depth, Visit& visit)
{
    // Applies to the top node as well, so a closed one yields no rows at all.
    if (!node || (node->IsBranch() && !node->IsExpanded()))
        return;
    const std::vector<Sx<UList>>& entries = node->GetChildren();
    // The index passed on counts hidden entries too: with the second of three hidden, visit gets 0
    // and 2. Its answer decides whether the entry's own children are walked.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] && entries[i]->IsShown() && visit(node, entries[i], depth, S32(i)))
            FormerWalk(entries[i], depth + 1, visit);
}

void FormerSettle(IQtmlTag& list)
{
    // A list without a parent is laid out in the area it remembers from its last one.
    const QtmlRect area = list.parent ? list.parent->rect : list.cachedParentRect;
    list.Layout(area.left, area.top, area.right, area.bottom, 1, true, area);
    QtmlRect clip = area;
    U32 flags = 0;
    (void)list.HandleInput(false, clip, 0, &flags);
    // Events raised by this first input pass come from the registration and must not be left
    // standing on the list.
    list.eventRaised = 0;
}

void FormerRegister(const Sx<IQtmlTag>& list, const Sx<UList>& entries)
{
    IQtmlTag& t = *list;
    t.listCallbacks = {};
    t.listBinding = entries;
    // A count that no child list can have.
    t.snapshotChildCount = -1;
    t.children.ReleaseOwned();
    S32 rowNumber = 0, rowIndex = 0;
    const BIT tree = t.IsTtree();
    // Only a Tmulti has a row window, so the cast must stay behind this test.
    if (!tree)
        static_cast<Tmulti&>(t).ReleaseRowWindow();
    // Rows are gathered here and reach the list only after the walk has ended.
    std::vector<Sx<IQtmlTag>> rows;
    // The two kinds of list number differently: a tree's row keeps its depth and gets a running
    // index, a Tmulti's row gets depth 0 and its entry's index in the node above. If the first of
    // two entries is hidden, the second has itemIndex 1 in a Tmulti and 0 in a tree, with
    // rowNumber 0 in both.
    auto make = [&](const Sx<UList>& node, const Sx<UList>& entry, S32 depth, S32 i) {
        Sx<IQtmlTag> made = FormerRow(list, node, entry, tree ? depth : 0, tree ? rowIndex : i, rowNumber);
        // Nothing is counted for an entry without a row, so row numbers have no gaps.
        if (!made)
            return false;
        ++rowIndex;
        ++rowNumber;
        t.popupBuilt = false;
        rows.push_back(made);
        return true;
    };
    FormerWalk(entries, 0, make);
    for (const Sx<IQtmlTag>& row : rows)
        t.children.Append(row);
    // The selection starts empty: through SetState in mode 0, otherwise by zeroing the words and
    // keeping their number.
    if (!tree && static_cast<const Tmulti&>(t).mode == 0)
        t.SetState(-1);
    else
        std::fill(t.selectionBits.begin(), t.selectionBits.end(), 0u);
    // Comes last, so that the layout already covers the new rows.
    FormerSettle(t);
}

// ---- Field by field ----------------------------------------------------------------------------

// Each tag and entry of one side by the place it has there, so that the two sides' links compare.
struct Places
{
    // Numbers objects in the order they are first added. Equal numbers on two sides mean the same
    // place only if both sides were added in the same order.
    std::map<const void*, S32> at;
    void Add(const void* object)
    {
        // An object already known keeps its number and uses up no new one, so shared objects may
        // be added again.
        if (object != nullptr)
            at.emplace(object, S32(at.size()));
    }
    S32 Of(const void* object) const
    {
        // Null gives -1 and an object that was never added gives -2, so a missing link does not
        // pass for a link to something outside the tree.
        if (object == nullptr)
            return -1;
        const auto found = at.find(object);
        return found == at.end() ? -2 : found->second;
    }
    // Templates are not among the children, so they are added on their own, before the children.
    // Both sides follow this fixed order, and a difference in shape shifts the numbers behind it.
    void AddTags(const IQtmlTag& tag)
    {
        Add(&tag);
        if (tag.IsTmulti()) {
            const Tmulti& multi = static_cast<const Tmulti&>(tag);
            for (const Sx<IQtmlTag>& source : multi.itemTemplates)
                AddTags(*source);
        }
        if (tag.IsTtree()) {
            const Ttree& tree = static_cast<const Ttree&>(tag);
            for (const Sx<IQtmlTag>& source : tree.rowTemplates)
                AddTags(*source);
            if (tree.folderTemplate)
                AddTags(*tree.folderTemplate);
        }
        for (const Sx<IQtmlTag>& child : tag.children.Items())
            if (child)
                AddTags(*child);
    }
    void AddEntries(const UList& node)
    {
        Add(&node);
        // GetChildren is not const; the cast is used for reading only.
        for (const Sx<UList>& entry : const_cast<UList&>(node).GetChildren())
            AddEntries(*entry);
    }
};

// Compares one equation field by field. The file is compared by its text.
void ExpectSameExpr(const QtmlExprNode& a, const QtmlExprNode& b, const std::string& where)
{
    EXPECT_EQ(a.kind, b.kind) << where;
    EXPECT_EQ(a.literal, b.literal) << where;
    EXPECT_EQ(a.themeIndex, b.themeIndex) << where;
    EXPECT_EQ(a.line, b.line) << where;
    EXPECT_EQ(a.percent, b.percent) << where;
    EXPECT_EQ(a.percentBase, b.percentBase) << where;
    EXPECT_EQ(a.file.Text(), b.file.Text()) << where;
    // Copies share the template's operands.
    EXPECT_EQ(a.Children().data(), b.Children().data()) << where;
}

// Everything but the snapshot handle, which a list row now makes when first compared.
void ExpectSameTag(IQtmlTag& a, IQtmlTag& b, const Places& pa, const Places& pb, const std::string& where)
{
    // Compares the dynamic types, on which the later casts rely. An assertion leaves only this
    // function, so the test itself asks HasFatalFailure afterwards.
    ASSERT_EQ(typeid(a), typeid(b)) << where;
    // The two windows are different objects, so pointers are compared by place and not by address.
    EXPECT_EQ(pa.Of(a.parent), pb.Of(b.parent)) << where;
    EXPECT_EQ(a.rect, b.rect) << where;
    EXPECT_EQ(a.visualState, b.visualState) << where;
    EXPECT_EQ(a.redrawCountdown, b.redrawCountdown) << where;
    EXPECT_EQ(a.eventRaised, b.eventRaised) << where;
    EXPECT_EQ(a.windowIndex, b.windowIndex) << where;
    EXPECT_EQ(a.tooltipHoverFrames, b.tooltipHoverFrames) << where;
    EXPECT_EQ(a.snapshotChildCount, b.snapshotChildCount) << where;
    // Only whether there is a slot is compared; two tags registered side by side have different
    // numbers.
    EXPECT_EQ(a.registrySlot < 0, b.registrySlot < 0) << where;
    EXPECT_EQ(a.savedDrawColor, b.savedDrawColor) << where;
    EXPECT_EQ(a.passive, b.passive) << where;
    EXPECT_EQ(a.layoutForced, b.layoutForced) << where;
    EXPECT_EQ(a.changed, b.changed) << where;
    EXPECT_EQ(a.hasTooltip, b.hasTooltip) << where;
    EXPECT_EQ(a.hovered, b.hovered) << where;
    EXPECT_EQ(a.leaveRaised, b.leaveRaised) << where;
    EXPECT_EQ(a.firstPassPending, b.firstPassPending) << where;
    EXPECT_EQ(a.registerPending, b.registerPending) << where;
    EXPECT_EQ(pa.Of(a.cloneSource), pb.Of(b.cloneSource)) << where;
    EXPECT_EQ(pa.Of(a.lastClone.Get()), pb.Of(b.lastClone.Get())) << where;
    // The position in these arrays is the number in the failure text: "equation 3" is exprH.
    const QtmlExprNode* ea[] = {&a.exprX, &a.exprY, &a.exprW, &a.exprH, &a.exprL,
                                &a.exprT, &a.exprR, &a.exprB, &a.exprC, &a.exprD};
    const QtmlExprNode* eb[] = {&b.exprX, &b.exprY, &b.exprW, &b.exprH, &b.exprL,
                                &b.exprT, &b.exprR, &b.exprB, &b.exprC, &b.exprD};
    for (std::size_t i = 0; i < std::size(ea); ++i)
        ExpectSameExpr(*ea[i], *eb[i], where + " equation " + std::to_string(i));
    EXPECT_EQ(a.tooltip.literal, b.tooltip.literal) << where;
    EXPECT_EQ(a.tooltip.key, b.tooltip.key) << where;
    EXPECT_EQ(a.tooltip.languageIndex, b.tooltip.languageIndex) << where;
    EXPECT_EQ(a.layoutModeX, b.layoutModeX) << where;
    EXPECT_EQ(a.layoutModeY, b.layoutModeY) << where;
    EXPECT_EQ(a.extraWidth, b.extraWidth) << where;
    EXPECT_EQ(a.extraHeight, b.extraHeight) << where;
    EXPECT_EQ(a.tooltipMouseX, b.tooltipMouseX) << where;
    EXPECT_EQ(a.tooltipMouseY, b.tooltipMouseY) << where;
    EXPECT_EQ(a.tagName, b.tagName) << where;
    EXPECT_EQ(a.path, b.path) << where;
    EXPECT_EQ(a.tagId, b.tagId) << where;
    // Of the popup children, only the number and the sharing are compared.
    EXPECT_EQ(a.popupChildren.Size(), b.popupChildren.Size()) << where;
    EXPECT_EQ(a.popupChildren.IsShared(), b.popupChildren.IsShared()) << where;
    EXPECT_EQ(a.forcedVisualState, b.forcedVisualState) << where;
    EXPECT_EQ(a.lastEvent, b.lastEvent) << where;
    EXPECT_EQ(pa.Of(a.listEntry.Get()), pb.Of(b.listEntry.Get())) << where;
    // The place alone cannot tell a counted handle from a borrowed one, and the difference decides
    // who keeps whom alive.
    EXPECT_EQ(a.listEntry.IsCounted(), b.listEntry.IsCounted()) << where;
    EXPECT_EQ(a.rowIndent, b.rowIndent) << where;
    EXPECT_EQ(a.rowDepth, b.rowDepth) << where;
    EXPECT_EQ(pa.Of(a.listBinding.Get()), pb.Of(b.listBinding.Get())) << where;
    EXPECT_EQ(a.listCallbacks, b.listCallbacks) << where;
    EXPECT_EQ(a.state, b.state) << where;
    EXPECT_EQ(a.auxState, b.auxState) << where;
    EXPECT_EQ(a.selectionBits, b.selectionBits) << where;
    EXPECT_EQ(a.inputIndex, b.inputIndex) << where;
    EXPECT_EQ(a.cachedParentRect, b.cachedParentRect) << where;
    EXPECT_EQ(a.sourceLine, b.sourceLine) << where;
    EXPECT_EQ(a.sourceHash, b.sourceHash) << where;
    EXPECT_EQ(pa.Of(a.popupWindow.Get()), pb.Of(b.popupWindow.Get())) << where;
    EXPECT_EQ(a.rowPending, b.rowPending) << where;
    EXPECT_EQ(a.popupBuilt, b.popupBuilt) << where;
    EXPECT_EQ(a.rowsSupplied, b.rowsSupplied) << where;
    EXPECT_EQ(pa.Of(a.rowTemplate.Get()), pb.Of(b.rowTemplate.Get())) << where;
    EXPECT_EQ(pa.Of(a.rowSource1.Get()), pb.Of(b.rowSource1.Get())) << where;
    EXPECT_EQ(a.rowSource1.IsCounted(), b.rowSource1.IsCounted()) << where;
    EXPECT_EQ(pa.Of(a.rowSource2.Get()), pb.Of(b.rowSource2.Get())) << where;
    EXPECT_EQ(a.rowSource2.IsCounted(), b.rowSource2.IsCounted()) << where;
    EXPECT_EQ(pa.Of(a.rowRoot.Get()), pb.Of(b.rowRoot.Get())) << where;
    EXPECT_EQ(pa.Of(a.rowNode.Get()), pb.Of(b.rowNode.Get())) << where;
    EXPECT_EQ(a.rowNumber, b.rowNumber) << where;
    // Asserted, since the loop indexes both lists by the size of the first.
    ASSERT_EQ(a.properties.size(), b.properties.size()) << where;
    for (std::size_t i = 0; i < a.properties.size(); ++i) {
        EXPECT_EQ(a.properties[i].GetType(), b.properties[i].GetType()) << where << " property " << i;
        EXPECT_EQ(a.properties[i].GetName(), b.properties[i].GetName()) << where << " property " << i;
    }
    // The loop above compares only types and names; of the values, these two are read.
    EXPECT_EQ(a.Enabled(), b.Enabled()) << where;
    EXPECT_EQ(a.Visible(), b.Visible()) << where;
    if (a.IsTitem()) {
        const Titem& ia = static_cast<const Titem&>(a);
        // Valid for b as well, because both types were found equal at the start.
        const Titem& ib = static_cast<const Titem&>(b);
        EXPECT_EQ(ia.mode, ib.mode) << where;
        EXPECT_EQ(ia.itemIndex, ib.itemIndex) << where;
        EXPECT_EQ(ia.held, ib.held) << where;
        EXPECT_EQ(ia.dragEnabled, ib.dragEnabled) << where;
        EXPECT_EQ(ia.pressRect, ib.pressRect) << where;
        EXPECT_EQ(ia.clickArmed, ib.clickArmed) << where;
        EXPECT_EQ(ia.pressX, ib.pressX) << where;
        EXPECT_EQ(ia.pressY, ib.pressY) << where;
    }
    ASSERT_EQ(a.children.Size(), b.children.Size()) << where;
    for (std::size_t i = 0; i < a.children.Size(); ++i) {
        const Sx<IQtmlTag>& ca = a.children.At(i);
        const Sx<IQtmlTag>& cb = b.children.At(i);
        EXPECT_EQ(ca.IsCounted(), cb.IsCounted()) << where;
        // The shares held of each child, but the markup tag's latest-copy link, which both
        // windows' templates share and which goes to whichever side copied last.
        const auto held = [](const Sx<IQtmlTag>& tag) {
            // If one row has three shares, one of them the markup tag's link, and its counterpart
            // has two without that link, both count as two.
            return tag.Count() - (tag->cloneSource && tag->cloneSource->lastClone.Get() == tag.Get() ? 1 : 0);
        };
        EXPECT_EQ(held(ca), held(cb)) << where << "/" << i;
        // A fatal failure inside a child ends that child's comparison only; its siblings are still
        // compared.
        ExpectSameTag(*ca, *cb, pa, pb, where + "/" + std::to_string(i));
    }
}

// What change detection answers, last: asking makes a waiting row's snapshot.
void ExpectSameChangeAnswers(IQtmlTag& a, IQtmlTag& b, const std::string& where)
{
    // Must come before the handles are looked at: a row that is still waiting gets its snapshot
    // from this call.
    EXPECT_EQ(a.DiffersFromSnapshot(), b.DiffersFromSnapshot()) << where;
    ASSERT_EQ(bool(a.snapshot), bool(b.snapshot)) << where;
    if (a.snapshot) {
        EXPECT_EQ(a.snapshot->rect, b.snapshot->rect) << where;
        EXPECT_EQ(a.snapshot->visualState, b.snapshot->visualState) << where;
        EXPECT_EQ(a.snapshot->Enabled(), b.snapshot->Enabled()) << where;
        EXPECT_EQ(a.snapshot->Visible(), b.snapshot->Visible()) << where;
    }
    // Stops at the shorter list, as the sizes are not asserted here.
    for (std::size_t i = 0; i < a.children.Size() && i < b.children.Size(); ++i)
        ExpectSameChangeAnswers(*a.children.At(i), *b.children.At(i), where + "/" + std::to_string(i));
}

// ---- The fixture --------------------------------------------------------------------------------

const std::string Window = "<win=w>\n"
                           "<multi=m x=0 y=0 w=300 h=200>\n"
                           "<item=a l=0 r=0 y=0 h=30>\n<div=a1 l=0 w=100 t=0 b=0>\n<text=name/>\n</div>\n"
                           "<div=a2 l=100 w=100 t=0 b=0>\n<text=size/>\n</div>\n</item>\n"
                           "<item=b l=0 r=0 y=0 h=12>\n</item>\n"
                           "<item=c x=5 w=80% y=0 h=10+4>\n<div=c1 l=0 r=0 t=0 b=0>\n<rectfill=fill l=0 r=0 t=0 b=0/>\n"
                           "</div>\n</item>\n</multi>\n"
                           "<multi=many mode=multi x=0 y=220 w=300 h=200>\n<item=r l=0 r=0 y=0 h=10>\n"
                           "<div=r1 l=0 r=0 t=0 b=0>\n<text=t/>\n</div>\n</item>\n</multi>\n"
                           "<tree=t x=320 y=0 w=300 h=400 indent=12>\n<item=folder l=0 r=0 y=0 h=14>\n"
                           "<div=f1 l=0 r=0 t=0 b=0>\n<text=t/>\n</div>\n</item>\n"
                           "<item=leaf l=0 r=0 y=0 h=10>\n<div=l1 l=0 r=0 t=0 b=0>\n<text=t/>\n</div>\n</item>\n"
                           "</tree>\n</win>\n";

// A random tree of entries: folders open or closed, entries shown or hidden, states and colours.
Sx<UList> RandomList(std::mt19937& rng, S32 depth, S32 count)
{
    // count is the number of entries directly under this node; folders bring further ones.
    Sx<UList> root(new UList(true));
    for (S32 k = 0; k < count; ++k) {
        // Below depth 3 about one entry in six is a folder, so nesting always ends. At depth 3 the
        // left side is false and no number is drawn, which is harmless as equal generators take
        // the same path.
        const BIT folder = depth < 3 && rng() % 6 == 0;
        Sx<UList> entry(new UList(folder));
        // Braces fix the order of the two draws from left to right, so equal generators give equal
        // cells.
        entry->SetCells({"e" + std::to_string(rng() % 1000), std::to_string(rng() % 100)});
        entry->SetState(U32(rng() % 4));
        if (rng() % 3 == 0)
            entry->SetFillColor(0xFF000000u | U32(rng() & 0xFFFFFF));
        // About one entry in nine is hidden.
        entry->SetShown(rng() % 9 != 0);
        root->AddChild(entry, folder);
        if (folder) {
            entry->SetExpanded(rng() % 3 != 0);
            // The contents, 0 to 11 entries, are built under a top node of their own, then taken
            // from it and hung under this folder with their branch flags kept.
            const Sx<UList> inner = RandomList(rng, depth + 1, S32(rng() % 12));
            for (const Sx<UList>& child : inner->TakeChildren())
                entry->AddChild(child, child->IsBranch());
        }
    }
    return root;
}

class ListRowCopyTest : public ListTagTest
{
protected:
    void TearDown() override
    {
        // The clones go first: their cloneSource is a plain pointer into the tree of made.
        for (Sx<IQtmlTag>& win : live)
            win.Release();
        made.Release();
        ListTagTest::TearDown();
    }
    void Show()
    {
        made = Build(Window);
        ASSERT_TRUE(made);
        // By reference, so the clones land in the array. Both come from the same markup window and
        // are laid out in the same area, so they start equal.
        for (Sx<IQtmlTag>& win : live) {
            win = made->Clone(nullptr);
            Lay(*win, area);
        }
    }
    Places PlacesOf(IQtmlTag& win, const Sx<UList>& entries) const
    {
        // The markup window goes in first, for both sides. Links to it, such as cloneSource, then
        // get the same number on each side.
        Places places;
        places.AddTags(*made);
        places.AddTags(win);
        places.AddEntries(*entries);
        return places;
    }

    Sx<IQtmlTag> made;
    // Side 0 goes through the list view, side 1 through the former copy.
    Sx<IQtmlTag> live[2];
    QtmlRect area{0, 0, 800, 600};
};

TEST_F(ListRowCopyTest, RegisteredRowsAreTheFormerCopiesThroughRandomSteps)
{
    Show();
    // A multi in its default mode, one with mode=multi, and a tree. The windows are not rebuilt
    // between seeds, so each seed starts from the state the one before it left on both sides.
    for (const char* id : {"m", "many", "t"}) {
        for (U32 seed = 1; seed <= 6; ++seed) {
            std::mt19937 rng(seed);
            // About a third of the lists have 400 to 799 top entries, the others 0 to 39, so an
            // empty list can occur.
            const S32 count = S32(rng() % 3 == 0 ? 400 + rng() % 400 : rng() % 40);
            // Copied after the count is drawn. The two generators are then in the same state and
            // build equal but separate lists, while rng itself moves on for the steps.
            std::mt19937 same = rng;
            const Sx<UList> entries[2] = {RandomList(rng, 0, count), RandomList(same, 0, count)};
            Sx<IQtmlTag> list[2] = {Sx<IQtmlTag>(Find(*live[0], id)), Sx<IQtmlTag>(Find(*live[1], id))};
            if (list[0]->IsTmulti()) {
                // "m" has three templates, so 0 to 2 all fit. "many" has only one, so 1 and 2 also
                // cover an index without a template, for which no rows are made.
                const S32 view = S32(rng() % 3);
                static_cast<Tmulti&>(*list[0]).templateIndex = view;
                static_cast<Tmulti&>(*list[1]).templateIndex = view;
            }
            CRavenGUI::RegisterListView(list[0], entries[0], {}, -1);
            FormerRegister(list[1], entries[1]);
            const std::string where = std::string(id) + " seed " + std::to_string(seed);
            // Taken after the registration, because the rows are new objects.
            Places places[2] = {PlacesOf(*live[0], entries[0]), PlacesOf(*live[1], entries[1])};
            ExpectSameTag(*live[0], *live[1], places[0], places[1], where);
            ASSERT_FALSE(HasFatalFailure());
            // Rows and entries know each other alike.
            for (S32 side = 0; side < 2; ++side)
                for (std::size_t k = 0; k < list[side]->children.Size(); ++k) {
                    const IQtmlTag& row = *list[side]->children.At(k);
                    // The entry must lead back to this very row and not to one from an earlier
                    // registration.
                    EXPECT_EQ(row.listEntry->GetRowTag().Get(), &row) << where;
                    EXPECT_EQ(row.listEntry->GetRowNumber(), S32(k)) << where;
                }

            // Scrolls, layouts over a moving area, updates with and without force, input passes,
            // row states changed, and the rows made again.
            for (S32 step = 0; step < 40; ++step) {
                // All values are drawn before the loop over the sides. Drawn inside it, the two
                // windows would get different steps.
                const U32 what = rng() % 6;
                const S32 scroll = S32(rng() % 4000);
                const S32 dx = S32(rng() % 40), dy = S32(rng() % 40);
                const BIT force = rng() % 2 == 0;
                const std::size_t pick = rng();
                // From -1 to 3.
                const S32 value = S32(rng() % 5) - 1;
                for (S32 side = 0; side < 2; ++side) {
                    IQtmlTag& win = *live[side];
                    IQtmlTag& t = *list[side];
                    // The scroll view is a separate base, so it can be reached only through the
                    // concrete class and not straight from the tag.
                    QtmlScrollView& view = t.IsTmulti() ? static_cast<QtmlScrollView&>(static_cast<Tmulti&>(t))
                                                        : static_cast<QtmlScrollView&>(static_cast<Ttree&>(t));
                    switch (what) {
                    case 0:
                        view.scrollY = scroll;
                        Lay(win, area);
                        break;
                    case 1:
                        // Moves the area by dx and dy and keeps its size at 800 by 600.
                        win.Layout(dx, dy, 800 + dx, 600 + dy, 1, force, {dx, dy, 800 + dx, 600 + dy});
                        break;
                    case 2:
                        win.Update(force);
                        break;
                    case 3: {
                        // A fresh rectangle and flag word for each side, since the call can write
                        // to both.
                        QtmlRect clip = area;
                        U32 flags = 0;
                        (void)win.HandleInput(force, clip, -1, &flags);
                        break;
                    }
                    case 4:
                        // Also keeps the remainder below from dividing by zero when the list has
                        // no rows.
                        if (t.children.Size() != 0) {
                            IQtmlTag& row = *t.children.At(pick % t.children.Size());
                            row.visualState = value;
                            // One value in five, -1, flips the enabled property as well.
                            if (value < 0)
                                row.Enabled() = !row.Enabled();
                        }
                        break;
                    case 5:
                        // The list view renews the rows from what it was registered with, while
                        // the other side repeats the whole former registration.
                        if (side == 0)
                            CRavenGUI::RefreshListView(list[0]);
                        else
                            FormerRegister(list[1], entries[1]);
                        // The only step here that replaces the row objects; after the others the
                        // old numbers still hold.
                        places[side] = PlacesOf(win, entries[side]);
                        break;
                    }
                }
                ExpectSameTag(*live[0], *live[1], places[0], places[1], where + " step " + std::to_string(step));
                ASSERT_FALSE(HasFatalFailure());
            }
            // Kept until after the last step. Asked earlier, it would make the rows' snapshots and
            // end the waiting state that the steps are meant to run in.
            ExpectSameChangeAnswers(*live[0], *live[1], where);
            // Both lists are let go, so the next seed does not start from bound ones.
            CRavenGUI::ReleaseListView(list[0]);
            CRavenGUI::ReleaseListView(list[1]);
        }
    }
}

// A row's first snapshot, made when first compared, holds what the row held when it was made, and
// a snapshot taken before that starts from the row as it is then.
TEST_F(ListRowCopyTest, ARowComparesAgainstItselfAsItWasMade)
{
    Show();
    const Sx<IQtmlTag> list = Sx<IQtmlTag>(Find(*live[0], "m"));
    // The template of item b, which has no children in the markup.
    const Titem& source = static_cast<const Titem&>(*static_cast<Tmulti&>(*list).itemTemplates[1]);
    std::mt19937 rng(3);
    for (S32 trial = 0; trial < 200; ++trial) {
        // One row by each way from the same template. Both have the list as parent but are never
        // added to its children, so they go at the end of the trial.
        const Sx<IQtmlTag> rows[2] = {const_cast<Titem&>(source).CopyItem(list.Get()), FormerCopy(source, list.Get())};
        EXPECT_EQ(rows[0]->rowPending, rows[1]->rowPending);
        EXPECT_EQ(rows[0]->snapshotChildCount, rows[1]->snapshotChildCount);
        // Changes before the first comparison, with a snapshot taken among them or not.
        const QtmlRect moved{S32(rng() % 9), S32(rng() % 9), S32(rng() % 9) + 10, S32(rng() % 9) + 10};
        // One number drives both rows: the six lowest bits each switch a change on, and the bits
        // from the ninth up choose the visual state.
        const U32 changes = rng();
        for (const Sx<IQtmlTag>& row : rows) {
            if (changes & 1)
                row->rect = moved;
            if (changes & 2)
                row->visualState = S32(changes >> 8) % 4;
            if (changes & 4)
                row->Visible() = !row->Visible();
            // Placed in the middle on purpose: the changes above are in the snapshot, those below
            // are not. With bits 8 and 16 both set, the row's right edge ends up one beyond the
            // right edge of moved.
            if (changes & 8)
                row->Snapshot();
            if (changes & 16)
                row->rect = {moved.left, moved.top, moved.right + 1, moved.bottom};
            // Adds one place to the child list, even if the handle is empty, so the number of
            // children changes too.
            if (changes & 32)
                row->children.Append(source.rowTemplate ? source.rowTemplate : Sx<IQtmlTag>());
        }
        // Has to precede the reads through snapshot, which the first row may not have until it is
        // compared.
        EXPECT_EQ(rows[0]->DiffersFromSnapshot(), rows[1]->DiffersFromSnapshot()) << trial;
        EXPECT_EQ(rows[0]->snapshot->rect, rows[1]->snapshot->rect) << trial;
        EXPECT_EQ(rows[0]->snapshot->visualState, rows[1]->snapshot->visualState) << trial;
        EXPECT_EQ(rows[0]->snapshot->Visible(), rows[1]->snapshot->Visible()) << trial;
        // A copy of a row compares as the former copy's copy.
        const Sx<IQtmlTag> clones[2] = {rows[0]->Clone(nullptr), rows[1]->Clone(nullptr)};
        EXPECT_EQ(clones[0]->DiffersFromSnapshot(), clones[1]->DiffersFromSnapshot()) << trial;
    }
}
} // namespace
