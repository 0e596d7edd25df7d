// The GUI manager's list views: a UList tree bound to a multi or tree tag, turned into one light
// row per shown entry (a copy of an item template's outer tag), and the cells of a row filled
// from its entry when the row first comes on screen.

#include "Fwk/Log.h"
#include "Fwk/StringUtils.h"
#include "Main/Engine/Input/CInput.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/TQtmlTags.h"
#include "RGUI/TQtmlTagsEdit.h"
#include "RGUI/UList.h"

#include <algorithm>
#include <vector>

namespace
{
U32 RowLimit = 16384;
} // namespace

U32 WindowedRowLimit() { return RowLimit; }
void SetWindowedRowLimit_(U32 limit) { RowLimit = limit; }

namespace
{
BIT Live(const Sx<UList>& list) { return list && list.Count() != 0; }

BIT IsListTag(const Sx<IQtmlTag>& tag) { return tag && (tag->IsTmulti() || tag->IsTtree()); }

constexpr S32 ItemColumns = 2;
constexpr S32 HeaderRow = -2;

// Lays the list tag out again within its parent and runs one input pass on it as for an
// inactive window, so that new rows take their places at once; the event it may raise is
// dropped and the input switch left as it was.
void Settle(IQtmlTag& list)
{
    const QtmlRect area = list.parent ? list.parent->rect : list.cachedParentRect;
    list.Layout(area.left, area.top, area.right, area.bottom, 1, true, area);
    const BIT enabled = CInput::IsEnabled();
    QtmlRect clip = area;
    U32 flags = 0;
    (void)list.HandleInput(false, clip, 0, &flags);
    list.eventRaised = 0;
    CInput::SetEnabled(enabled);
}

// The template a row of the entry is made from; empty when there is none.
Sx<IQtmlTag> TemplateFor(IQtmlTag& list, const UList& entry)
{
    if (list.IsTmulti()) {
        const Tmulti& multi = static_cast<const Tmulti&>(list);
        const U32 at = U32(multi.templateIndex);
        return at < multi.itemTemplates.size() ? multi.itemTemplates[at] : Sx<IQtmlTag>();
    }
    const Ttree& tree = static_cast<const Ttree&>(list);
    if (entry.IsBranch())
        return tree.folderTemplate;
    return tree.rowTemplates.empty() ? Sx<IQtmlTag>() : tree.rowTemplates[0];
}

// Whether the entry's template makes a row: only item templates copy themselves.
BIT MakesRow(IQtmlTag& list, const UList& entry)
{
    const Sx<IQtmlTag> source = TemplateFor(list, entry);
    return source && source->IsTitem();
}

// The item mode of a multi tag's rows: its first row's, or while its rows are a window, its row
// template's.
S32 RowModeOf(const Tmulti& multi)
{
    const Sx<IQtmlTag>& first = multi.children.Size() > 0 ? multi.children.At(0) : Sx<IQtmlTag>();
    if (first)
        return first->IsTitem() ? static_cast<const Titem&>(*first).mode : 0;
    const U32 at = U32(multi.templateIndex);
    if (!multi.Windowed() || at >= multi.itemTemplates.size())
        return 0;
    const Sx<IQtmlTag>& source = multi.itemTemplates[at];
    return source && source->IsTitem() ? static_cast<const Titem&>(*source).mode : 0;
}

void ClearSelection(IQtmlTag& list) { std::fill(list.selectionBits.begin(), list.selectionBits.end(), 0u); }

// The row bookkeeping every cell of a row shares.
void KeepRowLinks(IQtmlTag& tag, const Sx<IQtmlTag>& list, const Sx<UList>& entry, S32 rowNumber)
{
    tag.rowNumber = rowNumber;
    tag.rowSource1 = Sx<IQtmlTag>::Borrowed(list.Get());
    tag.listEntry = entry;
}
} // namespace

namespace CRavenGUI
{
void RegisterListView(const Sx<IQtmlTag>& tag, const Sx<UList>& list, const QtmlListCallbacks& callbacks, S32 state)
{
    if (!IsListTag(tag)) {
        DebugBox("Error registering list. Incompatible tag type.");
        return;
    }
    tag->listCallbacks = callbacks;
    tag->listBinding = list;
    if (state != -1)
        tag->SetState(state);
    RebuildListView(tag, {});
}

void RebuildListView(const Sx<IQtmlTag>& tag, const Sx<UList>& list) { FillListView(tag, tag, list); }

void RefreshListView(const Sx<IQtmlTag>& tag) { RebuildListView(tag, {}); }

void UpdateListView(const Sx<IQtmlTag>& tag, S32 view)
{
    if (!IsListTag(tag)) {
        DebugBox("Error updating list view. Incompatible tag type.");
        return;
    }
    if (tag->IsTmulti())
        static_cast<Tmulti&>(*tag).templateIndex = view;
    else
        static_cast<Ttree&>(*tag).viewValue = view;
    RefreshListView(tag);
}

S32 GetListViewIndex(const Sx<IQtmlTag>& tag)
{
    if (!IsListTag(tag)) {
        DebugBox("Error getting list view. Incompatible tag type.");
        return 0;
    }
    return tag->IsTmulti() ? static_cast<const Tmulti&>(*tag).templateIndex : static_cast<const Ttree&>(*tag).viewValue;
}

void ReleaseListView(Sx<IQtmlTag>& tag)
{
    if (!tag)
        return;
    tag->listBinding.Release();
    tag->children.ReleaseOwned();
    if (tag->IsTmulti())
        static_cast<Tmulti&>(*tag).ReleaseRowWindow();
}

namespace
{
// The rows of a list view in place of the last ones, whose blocks the new rows take.
void MakeRowsAgain(const Sx<IQtmlTag>& list, const Sx<IQtmlTag>& parent, Sx<UList> entries)
{
    IQtmlTag& t = *list;
    const Titem::BlockReuse reuse;
    BIT shared = false;
    if (Live(entries)) {
        parent->popupChildren.ReleaseOwned();
        shared = true;
    } else {
        entries = t.listBinding;
        parent->children.ReleaseOwned();
    }
    if (!shared && t.IsTmulti()) {
        // The shown entries once: a row for each, or for a long list the entries, whose rows
        // come with the layout for those in view.
        Tmulti& multi = static_cast<Tmulti&>(t);
        multi.ReleaseRowWindow();
        std::vector<QtmlRowEntry> shown;
        CollectShownEntries(t, entries, 0, shown);
        if (!shown.empty())
            t.popupBuilt = false;
        if (shown.size() > WindowedRowLimit() && parent.Get() == list.Get()) {
            multi.windowEntries = std::move(shown);
        } else {
            parent->children.Items().reserve(parent->children.Size() + shown.size());
            for (std::size_t k = 0; k < shown.size(); ++k)
                if (Sx<IQtmlTag> made = MakeListRow(list, parent, shown[k].node, shown[k].entry, 0, shown[k].itemIndex,
                                                    S32(k)))
                    parent->children.Append(made);
        }
        if (multi.headerTemplate && RowModeOf(multi) == ItemColumns) {
            const Sx<IQtmlTag> header = multi.headerTemplate->Clone(&t);
            if (header && header->IsTitem())
                static_cast<Titem&>(*header).itemIndex = HeaderRow;
            t.children.Append(header);
        }
    } else {
        S32 rowIndex = 0, rowNumber = 0;
        MakeListRows(list, parent, entries, 0, rowIndex, rowNumber, shared);
    }
}
} // namespace

void FillListView(Sx<IQtmlTag> list, Sx<IQtmlTag> parent, Sx<UList> entries)
{
    if (!IsListTag(list) || !parent)
        return;
    IQtmlTag& t = *list;
    t.snapshotChildCount = -1;
    if (!Live(entries) && !Live(t.listBinding))
        return;
    MakeRowsAgain(list, parent, entries);
    if (t.IsTmulti() && static_cast<const Tmulti&>(t).mode == 0)
        t.SetState(-1);
    else
        ClearSelection(t);
    Settle(t);
}

namespace
{
// The nodes of the walk from the root down to the node whose rows are being made: a node that
// holds one of them again makes no rows, so a list that contains itself ends.
thread_local std::vector<const UList*> WalkPath;
} // namespace

Sx<IQtmlTag> MakeListRow(const Sx<IQtmlTag>& list, const Sx<IQtmlTag>& parent, const Sx<UList>& node,
                         const Sx<UList>& entry, S32 depth, S32 itemIndex, S32 rowNumber)
{
    IQtmlTag& t = *list;
    const Sx<IQtmlTag> source = TemplateFor(t, *entry);
    Sx<IQtmlTag> made = source ? source->CopyItem(&t) : Sx<IQtmlTag>();
    if (!made || !made->IsTitem())
        return {};
    Titem& row = static_cast<Titem&>(*made);
    row.rowDepth = depth;
    row.rowIndent = t.IsTtree() ? S32(S64(depth) * static_cast<const Ttree&>(t).indent) : 0;
    row.itemIndex = itemIndex;
    row.rowNumber = rowNumber;
    row.listEntry = entry;
    row.selectionBits.assign(1, entry->GetState());
    row.popupWindow.Release();
    entry->SetRowTag(made);
    entry->SetRowNumber(rowNumber);
    row.rowTemplate = source;
    row.rowSource1 = Sx<IQtmlTag>::Borrowed(&t);
    row.rowSource2 = Sx<IQtmlTag>::Borrowed(parent.Get());
    row.rowRoot = node;
    row.rowNode = entry;
    return made;
}

// What a visit of the walk below answers.
enum class Walk
{
    Skip,    // the entry made no row: its own entries are not visited
    Descend, // its own entries follow it
    Stop,
};

// Walks the shown entries below the node in row order, as the row builder does: an entry's own
// entries follow it unless it is a folder that is not expanded. `visit` takes the node, the
// entry, its depth and its index among the node's entries; false when a visit stopped the walk.
template <class Visit>
BIT WalkShownEntries(const Sx<UList>& node, S32 depth, Visit& visit)
{
    if (!node || (node->IsBranch() && !node->IsExpanded()))
        return true;
    if (std::find(WalkPath.begin(), WalkPath.end(), node.Get()) != WalkPath.end())
        return true;
    WalkPath.push_back(node.Get());
    struct Leave
    {
        ~Leave() { WalkPath.pop_back(); }
    } leave;
    const std::vector<Sx<UList>>& entries = node->GetChildren();
    constexpr std::size_t Ahead = 16; // a long list's nodes are no longer in the cache
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + Ahead < entries.size())
            if (const UList* ahead = entries[i + Ahead].Get())
                ahead->PrefetchWalked();
        // Held by the node, which no visit changes: a reference spares a count per entry.
        const Sx<UList>& entry = entries[i];
        if (!entry || !entry->IsShown())
            continue;
        const Walk next = visit(node, entry, depth, S32(i));
        if (next == Walk::Stop || (next == Walk::Descend && !WalkShownEntries(entry, depth + 1, visit)))
            return false;
    }
    return true;
}

void MakeListRows(const Sx<IQtmlTag>& list, const Sx<IQtmlTag>& parent, const Sx<UList>& node, S32 depth,
                  S32& rowIndex, S32& rowNumber, BIT shared)
{
    IQtmlTag& t = *list;
    const BIT tree = t.IsTtree();
    auto make = [&](const Sx<UList>& owner, const Sx<UList>& entry, S32 at, S32 i) {
        const Sx<IQtmlTag> made = MakeListRow(list, parent, owner, entry, tree ? at : 0, tree ? rowIndex : i, rowNumber);
        if (!made)
            return Walk::Skip;
        if (tree)
            ++rowIndex;
        t.popupBuilt = false;
        (shared ? parent->popupChildren : parent->children).Append(made);
        ++rowNumber;
        return Walk::Descend;
    };
    (void)WalkShownEntries(node, depth, make);
}

void CollectShownEntries(IQtmlTag& list, const Sx<UList>& root, S32 depth, std::vector<QtmlRowEntry>& into)
{
    into.clear();
    // At least the root's own entries, in one block: a long list grew through every size on the way.
    if (root && !(root->IsBranch() && !root->IsExpanded()))
        into.reserve(root->GetChildren().size());
    auto collect = [&](const Sx<UList>& node, const Sx<UList>& entry, S32, S32 i) {
        if (!MakesRow(list, *entry))
            return Walk::Skip;
        entry->SetRowNumber(S32(into.size()));
        into.push_back({node, entry, i});
        return Walk::Descend;
    };
    (void)WalkShownEntries(root, depth, collect);
}

void FillListRowCells(Sx<IQtmlTag> row, Sx<IQtmlTag> list, Sx<IQtmlTag>, Sx<UList> node, Sx<UList> entry,
                      S32 rowNumber)
{
    if (!row || !list || !entry)
        return;
    UList& e = *entry;
    const QtmlBitmapList* vector = e.GetBitmapSet();
    const Sx<CSpriteInstance> icon = e.GetIcon();
    const BIT iconLive = icon && icon.Count() != 0;
    const std::vector<std::string>& texts = e.GetCells();
    const std::vector<BITMAP*> images = e.GetImages();
    e.cellTags.assign(texts.size(), nullptr);
    std::size_t t = 0, b = 0;

    for (std::size_t k = 0; k < row->children.Size(); ++k) {
        const Sx<IQtmlTag> div = row->children.At(k);
        if (!div || !div->IsTdiv() || div->children.Size() == 0)
            continue;
        KeepRowLinks(*div, list, entry, rowNumber);
        const Sx<IQtmlTag> cell = div->children.At(0);
        if (!cell)
            continue;
        IQtmlTag& c = *cell;
        if (c.IsTcustom() && c.tagName == "colorbox") {
            const U64 value = e.GetColorValue();
            const U32 low = U32(value);
            if (c.children.Size() > 1 && c.children.At(1) && c.children.At(1)->IsTrectfill())
                static_cast<Trectfill&>(*c.children.At(1)).SetColorValue(value);
            if (c.children.Size() > 2 && c.children.At(2) && c.children.At(2)->IsTtext()) {
                Ttext& text = static_cast<Ttext&>(*c.children.At(2));
                text.SetText("0x" + IntToHexText(low, 8));
                text.SetContrastColor(low);
            }
        } else if (c.IsTcustom() && c.tagName == "dropdownbox") {
            IQtmlTag& owner = *list;
            if (!owner.popupBuilt) {
                if (node && Live(node->GetChoiceList()))
                    if (const Sx<IQtmlTag> choices = FindTag(node->GetChoiceListPath()))
                        FillListView(choices, list, node->GetChoiceList());
                owner.popupBuilt = true;
            }
            if (const Sx<IQtmlTag> popup = FindTag(c.path + ".list")) {
                popup->children.Borrow(owner.popupChildren);
                popup->rowsSupplied = true;
                popup->SetState(e.GetChoice());
                row->popupWindow = popup;
                Settle(*popup);
            }
        } else if (c.IsTbmp()) {
            Tbmp& image = static_cast<Tbmp&>(c);
            if (iconLive) {
                image.SetSprite(icon);
            } else if (b == 0 && vector != nullptr) {
                image.SetSprite({});
                image.SetVec(vector);
                vector = nullptr;
            } else {
                image.SetSprite({});
                if (e.IsBranch()) {
                    const std::size_t shown = e.IsExpanded() ? 1 : 0;
                    if (shown < images.size())
                        image.SetBmp(images[shown]);
                    b = images.size();
                } else {
                    if (b < images.size())
                        image.SetBmp(images[b]);
                    ++b;
                }
            }
        } else if (c.IsTtext() || c.IsTedit()) {
            // Text and edit cells take the texts in turn; an edit cell stays bound to its text,
            // so that editing the field writes into the entry.
            if (t < texts.size()) {
                e.cellTags[t] = &c;
                if (c.IsTtext()) {
                    static_cast<Ttext&>(c).SetText(texts[t]);
                } else {
                    Tedit& edit = static_cast<Tedit&>(c);
                    edit.SetText(texts[t]);
                    edit.BindCell(entry, U32(t));
                }
            }
            ++t;
        } else if (c.IsTrect()) {
            if (e.GetLineColor() != QtmlNoColourOverride)
                static_cast<Trect&>(c).SetColor(e.GetLineColor());
        } else if (c.IsTrectfill()) {
            if (e.GetFillColor() != QtmlNoColourOverride)
                static_cast<Trectfill&>(c).SetColor(e.GetFillColor());
        }
        KeepRowLinks(c, list, entry, rowNumber);
    }
}
} // namespace CRavenGUI
