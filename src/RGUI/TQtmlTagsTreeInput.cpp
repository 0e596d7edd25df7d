// The input of trees: the scroll bars' ranges, the rows' input in multiple selection, expanding
// and collapsing folders, the folder re-read after a rename, and copy, cut, paste, drag and
// drop and delete on the bound item tree, with the insertion marker and autoscroll.

#include "Fwk/Geometry/Geometry.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/Input/CInput.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlListItems.h"
#include "RGUI/TQtmlTags.h"
#include "RGUI/UList.h"

#include <algorithm>

namespace
{
constexpr U32 KeyButton1 = 1, KeyCtrl = 46, KeyC = 76, KeyV = 95, KeyX = 97, KeyDelete = 59;
constexpr U32 CursorX = 128, CursorY = 129;

// One flag word carries messages both ways: TreeRowMode and DropShown go down to the rows, and the
// four bits after them are read back once the rows have had their input.
constexpr U32 TreeRowMode = 0x400; // multiple selection for the rows
constexpr U32 DropShown = 0x8000;
constexpr U32 RowDragged = 0x4000;
constexpr U32 CellRenamed = 0x10000;
constexpr U32 FolderToggled = 0x20000;
constexpr U32 RowPressed = 0x40000;

constexpr S32 AutoscrollStep = 8;

BIT Live(const Sx<IQtmlTag>& tag) { return tag && tag.Count() != 0; }
BIT Pressed(U32 key) { return CInput::KeyState(key, 0) == 1; }
} // namespace

// Scrolls the tree while the cursor is near an edge, then finds the row under it and the half it
// is in. False means there is no place to drop at, because the tree has no rows or the row found
// is null; dropRow and the marker then stay as HandleInput set them.
BIT Ttree::TrackDropPlace_(S32 cursorY, BIT& after)
{
    const QtmlTagVec& rows = children;
    const S32 h = rows.Size() != 0 && rows.At(0) ? QtmlMinus(rows.At(0)->rect.bottom, rows.At(0)->rect.top) : 1;
    // Autoscroll: above or below the tree it keeps going.
    S64 y = scrollY;
    if (S64(cursorY) - rect.top < h)
        y -= AutoscrollStep;
    if (S64(rect.bottom) - cursorY < h)
        y += AutoscrollStep;
    y = std::max<S64>(y, 0);
    const S64 last = S64(contentHeight) - (S64(rect.bottom) - rect.top);
    if (y >= last)
        y = last;
    scrollY = S32(std::clamp<S64>(y, INT32_MIN, INT32_MAX));
    if (Live(yBar))
        (void)yBar->SetIntProperty("pos", scrollY);

    ++markerTicks;
    dropShown = true;
    if (rows.Size() == 0)
        return false;
    // Rows of h pixels, each followed by a gap of one; a row of height -1 counts as one pixel.
    const S64 pitch = std::max<S64>(S64(h) + 1, 1);
    // Distance from the top of the content, with this pass's autoscroll already in scrollY. With
    // the top at 100, scrollY 40 and h 20 the pitch is 21: a cursor at 165 gives 105, row 5 with
    // remainder 0, so before it; a cursor at 180 gives 120, row 5 with remainder 15, so after it.
    const S64 v = std::max<S64>(S64(cursorY) - rect.top + scrollY, 0);
    U64 index = U64(v / pitch);
    const S64 remainder = v % pitch;
    after = remainder >= h / 2;
    if (index >= rows.Size()) {
        index = rows.Size() - 1;
        after = true;
    }
    const Sx<IQtmlTag>& row = rows.At(std::size_t(index));
    if (!row)
        return false;
    markerX = row->rect.left;
    // Both sides of a gap give the same line: a row at 121 with h 20 puts it at 141 when after,
    // and the next row at 142 puts it at 141 when before.
    markerY = QtmlPlus(row->rect.top, after ? h : -1);
    dropRow = row;
    return true;
}

// Turns a row and a side into a list and a position in it. False when the row has no list entry,
// which leaves into and index alone, or when the entry has no parent, which leaves into null.
BIT Ttree::DropTarget_(const Sx<IQtmlTag>& row, BIT after, Sx<UList>& into, S32& index)
{
    const Sx<UList> item = row ? row->listEntry : Sx<UList>();
    if (!item)
        return false;
    // The rows below an open folder belong to it, so its lower half means the front of that
    // folder. Otherwise the place is among the siblings: an entry with index 3 gives 3 before it
    // and 4 after it.
    if (after && item->IsBranch() && item->IsExpanded()) {
        into = item;
        index = 0;
    } else {
        into = item->GetParent();
        index = S32(item->GetIndex()) + (after ? 1 : 0);
    }
    return bool(into);
}

Sx<IQtmlTag> Ttree::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    if (BeginInput(active, clip, stateWord))
        return {};
    U32 none = 0;
    U32& flags = inputFlags ? *inputFlags : none;
    // The caller's word is reused for the rows, so its value is kept here and put back at the end.
    const U32 callerFlags = flags;
    auxState = -1;
    FeedScrollBars(*this);

    const SIntRect area{clip.left, clip.top, clip.right, clip.bottom};
    const S32 pressX = CInput::PositionX(0), pressY = CInput::PositionY(0);
    const BIT pressInside = PointInRectClipped(pressX, pressY, rect.left, rect.top, rect.right, rect.bottom, area);
    if (!music)
        TakeClipboardKeys_(pressInside);

    // The rows' pass: multiple selection, and whether an insertion point shows.
    flags = TreeRowMode | (dropShown ? DropShown : 0);
    Sx<IQtmlTag> answer;
    Sx<IQtmlTag> renamed, toggled;
    for (std::size_t k = 0; k < children.Size(); ++k) {
        const Sx<IQtmlTag> row = children.At(k);
        if (!row)
            continue;
        QtmlRect rowClip = clip;
        Sx<IQtmlTag> got = row->HandleInput(active && Visible(), rowClip, stateWord, &flags);
        if (Live(got))
            answer = std::move(got);
        // The word runs on from row to row, so a bit may still be set after later rows; the first
        // row after which it is seen is taken as its source.
        if ((flags & CellRenamed) && !renamed)
            renamed = row;
        if ((flags & FolderToggled) && !toggled)
            toggled = row;
    }
    const U32 rowFlags = flags;
    const S32 button = CInput::KeyStateEx(KeyButton1, 0);
    const S32 cursorX = CInput::Key(CursorX, 0), cursorY = CInput::Key(CursorY, 0);
    markerX = markerY = -1;
    if (!music) {
        if (toggled && toggled->listEntry) {
            toggled->listEntry->SetExpanded(!toggled->listEntry->IsExpanded());
            RefreshRows_(); // lays the rows out again, which resets the marker
            markerX = markerY = -2;
        }
        if (renamed && renamed->listEntry)
            if (const Sx<UList> folder = renamed->listEntry->GetParent(); folder && folder->RereadFolder()) {
                RefreshRows_();
                markerX = markerY = -2;
            }
    }
    // A press inside the tree that no row reported clears the whole selection.
    if (pressInside && (button & 3) == 1 && !(rowFlags & RowPressed))
        std::fill(selectionBits.begin(), selectionBits.end(), 0u);

    BIT after = false;
    BIT placed = false;
    dropRow.Release();
    if ((rowFlags & RowDragged) || copyPending || cutPending) {
        placed = TrackDropPlace_(cursorY, after);
        if (placed && !music)
            (void)DropTarget_(dropRow, after, dropParent, dropIndex);
        // The selection is collected once for a pending copy or cut; selecting other rows before
        // the paste does not change what is pasted.
        if (!music && (copyPending || cutPending) && !clipboardTaken) {
            clipboard = CollectSelectedItems();
            clipboardTaken = true;
        }
        const BIT cursorInside =
            PointInRectClipped(cursorX, cursorY, rect.left, rect.top, rect.right, rect.bottom, area);
        if (!music && dropParent && CInput::Key(KeyCtrl, 0) != 0 && Pressed(KeyV) && cursorInside)
            PasteClipboard_();
    } else {
        dropShown = false;
    }

    // The drop, at the place the pass found before any paste rebuilt the rows.
    Sx<UList> into;
    S32 at = 0;
    // The target is worked out afresh instead of reusing dropIndex, as a paste in this same pass
    // may have shifted the entry's index.
    if (button == 3 && (rowFlags & RowDragged) && placed && DropTarget_(dropRow, after, into, at))
        DropItems_(into, at, CollectSelectedItems());
    dropRow.Release();

    if (Pressed(KeyDelete) && pressInside)
        DeleteSelected_();
    flags = callerFlags;
    return answer;
}

// Only raises a pending flag and notes the source list. HandleInput collects the items later in
// the pass, and PasteClipboard_ finishes the job and clears the flag.
void Ttree::TakeClipboardKeys_(BIT pressInside)
{
    const BIT anySelected = std::any_of(selectionBits.begin(), selectionBits.end(), [](U32 w) { return w != 0; });
    if (!pressInside || !anySelected || CInput::Key(KeyCtrl, 0) == 0)
        return;
    if (Pressed(KeyC)) {
        clipboardSource = listBinding;
        copyPending = true;
    }
    if (Pressed(KeyX)) {
        clipboardSource = listBinding;
        cutPending = true;
    }
}

std::vector<Sx<UList>> Ttree::CollectSelectedItems() { return SelectedListItems(*this); }

std::vector<Sx<UList>> Ttree::CopyItemsInto(const Sx<UList>& target, const std::vector<Sx<UList>>& items, BIT copy)
{
    return CopyListItems(target, items, copy);
}

// InsertChild throws for a position past the children, hence the clamp: -1 becomes 0, and 9 in a
// list of 4 becomes 4. The copies go in one after another, so two copies at 2 are inserted at 2
// and 3.
void Ttree::Insert_(const Sx<UList>& into, S32 index, const std::vector<Sx<UList>>& copies)
{
    U32 at = std::min<U32>(U32(std::max(index, 0)), into->CountEntries());
    for (const Sx<UList>& made : copies)
        into->InsertChild(made, at++);
}

void Ttree::CallChange_(const Sx<UList>& list)
{
    if (const UListCallback change = listCallbacks[0]) {
        Sx<UList> held = list;
        change(held, 0);
    }
}

void Ttree::PasteClipboard_()
{
    if (copyPending) {
        const std::vector<Sx<UList>> copies = CopyItemsInto(dropParent, clipboard, true);
        Insert_(dropParent, dropIndex, copies);
        if (const UListCallback pasted = listCallbacks[1])
            for (const Sx<UList>& made : copies)
                TellPastedItems(made, pasted);
        copyPending = clipboardTaken = false;
        clipboardSource.Release();
        RefreshRows_();
    }
    if (cutPending) {
        const std::vector<Sx<UList>> copies = CopyItemsInto(dropParent, clipboard, false);
        if (copies.empty()) {
            cutPending = clipboardTaken = false;
            clipboardSource.Release();
            PlaySystemSound(".Default", ".Default");
            return;
        }
        // The copies go in before the marked originals leave, because dropIndex was counted with
        // the originals in place: moving A to 3 in A B C D gives A B C A D, then B C A D.
        Insert_(dropParent, dropIndex, copies);
        RemoveMarkedRows();
        cutPending = clipboardTaken = false;
        RefreshRows_();
        CallChange_(listBinding);
        // A cut between two lists reports the change to both; within one list it is reported once.
        if (clipboardSource && clipboardSource.Get() != listBinding.Get())
            CallChange_(clipboardSource);
        clipboardSource.Release();
    }
}

void Ttree::DropItems_(const Sx<UList>& into, S32 index, const std::vector<Sx<UList>>& items)
{
    const std::vector<Sx<UList>> copies = CopyItemsInto(into, items, false);
    if (copies.empty()) {
        PlaySystemSound(".Default", ".Default");
        return;
    }
    Insert_(into, index, copies);
    RemoveMarkedRows();
    RefreshRows_();
    CallChange_(listBinding);
}

void Ttree::DeleteSelected_()
{
    // The tree removes nothing by itself here: without this callback the delete key has no effect.
    const UListCallback remove = listCallbacks[3];
    if (remove == nullptr)
        return;
    (void)ResizeSelBits(S32(children.Size()));
    // Last row first; each row's subtree deepest first. The callback may change the rows.
    for (std::size_t k = children.Size(); k-- > 0;)
        if (k < children.Size() && TestSelBit(S32(k)))
            if (const Sx<IQtmlTag> row = children.At(k); row && row->listEntry)
                row->listEntry->Walk(remove);
}

// The rows again from the bound list, after a toggle, paste or drop changed it.
void Ttree::RefreshRows_() { CRavenGUI::RefreshListView(Sx<IQtmlTag>(this)); }
