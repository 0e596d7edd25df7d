/*
 * Gathers the selected entries of a list tag, copies them for a paste or move, and reports pasted
 * leaves to a callback. A move marks its sources for removal instead of unlinking them here.
 */
#include "RGUI/QtmlListItems.h"

#include "RGUI/TQtmlTags.h"

#include <algorithm>

namespace {

// Whether the node lies below the item.
BIT IsBelow(const UList& item, const UList* node)
{
    // Starts at the node's parent, so a node is not below itself; a null node gives false.
    for (Sx<UList> up = node ? node->GetParent() : Sx<UList>(); up; up = up->GetParent())
        if (up.Get() == &item)
            return true;
    return false;
}

} // namespace

std::vector<Sx<UList>> SelectedListItems(IQtmlTag& list)
{
    if (list.IsTmulti() && static_cast<const Tmulti&>(list).Windowed()) {
        // Rows of a multi tag have no depth: every selected entry is taken.
        const Tmulti& multi = static_cast<const Tmulti&>(list);
        const std::size_t n = multi.windowEntries.size();
        // The count is capped at 0x7FFFFFFF so the cast to S32 cannot turn negative.
        const std::size_t bits = list.ResizeSelBits(S32(std::min<std::size_t>(n, 0x7FFFFFFF))).size() * 32;
        std::vector<Sx<UList>> items;
        for (std::size_t k = 0; k < n && k < bits; ++k)
            if (list.TestSelBit(S32(k)))
                items.push_back(multi.windowEntries[k].entry);
        return items;
    }
    const QtmlTagVec& rows = list.children;
    (void)list.ResizeSelBits(S32(rows.Size()));
    std::vector<Sx<UList>> items;
    S32 takenDepth = -1;
    for (std::size_t k = 0; k < rows.Size(); ++k) {
        const Sx<IQtmlTag>& row = rows.At(k);
        if (!row || !row->listEntry)
            continue;
        // Deeper rows after a taken row are skipped, selected or not: with depths 0, 1, 0 all
        // selected, only the first and third are taken.
        if (takenDepth >= 0 && row->rowDepth > takenDepth)
            continue;
        takenDepth = -1;
        if (list.TestSelBit(S32(k))) {
            items.push_back(row->listEntry);
            takenDepth = row->rowDepth;
        }
    }
    return items;
}

std::vector<Sx<UList>> CopyListItems(const Sx<UList>& into, const std::vector<Sx<UList>>& items, BIT copy)
{
    // A move into one of the items or below it is refused whole, before any item is marked.
    if (!copy)
        for (const Sx<UList>& item : items)
            if (item && (item.Get() == into.Get() || IsBelow(*item, into.Get())))
                return {};
    std::vector<Sx<UList>> copies;
    copies.reserve(items.size());
    for (const Sx<UList>& item : items) {
        if (!item)
            continue;
        copies.push_back(Sx<UList>(new UList(item)));
        if (!copy)
            item->MarkForRemoval();
    }
    return copies;
}

void TellPastedItems(const Sx<UList>& node, UListCallback callback)
{
    // Children go first, and only nodes that are not branches reach the callback.
    for (const Sx<UList>& child : node->GetChildren())
        if (child)
            TellPastedItems(child, callback);
    if (!node->IsBranch()) {
        Sx<UList> held = node;
        callback(held, node->GetIndex());
    }
}
