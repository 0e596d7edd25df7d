// The input of multi-column lists: the scroll bars' ranges, the rows' input with the list's mode,
// the rubber band, the clipboard keys, and in edit mode the insertion marker with paste, drop
// and delete on the bound list.

#include "Fwk/Geometry/Geometry.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/Input/CInput.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlListItems.h"
#include "RGUI/TQtmlTags.h"
#include "RGUI/UList.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr U32 KeyButton1 = 1;
constexpr U32 KeyCtrl = 46;
constexpr U32 KeyC = 76;
constexpr U32 KeyV = 95;
constexpr U32 KeyX = 97;
constexpr U32 KeyDelete = 59;
constexpr U32 CursorX = 128;
constexpr U32 CursorY = 129;

// Bits of the word shared with the rows. HandleInput sends DropShown down to them, and reads
// RowDragged and RowPressed back once the row loop has ended.
constexpr U32 RowDragged = 0x4000;
constexpr U32 DropShown = 0x8000;
constexpr U32 RowPressed = 0x40000;

// Values of the button state after masking with 3. The remaining value 3 is what EditStep_ takes
// as the moment to drop a dragged selection.
constexpr S32 Pressed = 1;
constexpr S32 Held = 2;

BIT Live(const Sx<IQtmlTag>& tag) { return tag && tag.Count() != 0; }
BIT KeyPressed(U32 key) { return CInput::KeyState(key, 0) == Pressed; }
} // namespace

std::vector<Sx<UList>> Tmulti::GetSelectedItems() { return SelectedListItems(*this); }

std::vector<Sx<UList>> Tmulti::CopyItems(const Sx<UList>& into, const std::vector<Sx<UList>>& items, BIT copy)
{
    return CopyListItems(into, items, copy);
}

// Turns the cursor into a cell number using the first row's size, then into a marker position and
// a place in the list. With a view 200 wide and rows 99 by 19, cells are 100 by 20 and two fit on
// a line, so dx 160 and dy 25 give cell 1 + 1 * 2 = 3. It returns true only when dropParent is
// set, which InsertDropped_ needs.
BIT Tmulti::FindDropPlace_(S32 cursorX, S32 cursorY)
{
    const QtmlTagVec& rows = children;
    if (rows.Size() == 0 || !rows.At(0))
        return false;
    const IQtmlTag& first = *rows.At(0);
    const S32 w0 = first.rect.right - first.rect.left;
    const S32 h0 = first.rect.bottom - first.rect.top;
    // A row of width or height -1 gives cells of size 0: counted as 1.
    const S64 cw = std::max<S64>(S64(w0) + 1, 1);
    const S64 ch = std::max<S64>(S64(h0) + 1, 1);
    const S64 dx = std::max<S64>(S64(cursorX) - rect.left + scrollX, 0);
    const S64 dy = std::max<S64>(S64(cursorY) - rect.top + scrollY, 0);
    // At least one cell per line: rows as wide as the view are one per line.
    const S64 perLine = std::max<S64>((S64(rect.right) - rect.left) / cw, 1);
    S64 i = dx / cw + (dy / ch) * perLine;
    BIT after = false;
    const S64 n = Windowed() ? S64(windowEntries.size()) : S64(rows.Size());
    // Past the last entry the place becomes "after the last one".
    if (i >= n) {
        i = n - 1;
        after = true;
    } else {
        // The right half of a cell means after the row, the left half before it. In the example
        // above 160 % 100 = 60 is at least 99 >> 1 = 49, so the place is after.
        after = dx % cw >= (w0 >> 1);
    }
    // A place beyond the window's rows has no row to mark.
    const std::size_t k = std::size_t(i) - (Windowed() ? windowFirst : 0);
    // k is unsigned, so an entry before windowFirst would wrap to a huge number; the first test
    // catches that case by itself.
    if (std::size_t(i) < windowFirst || k >= rows.Size())
        return false;
    const Sx<IQtmlTag>& row = rows.At(k);
    if (!row || !row->listEntry)
        return false;
    markerX = after ? QtmlPlus(row->rect.left, w0) : QtmlMinus(row->rect.left, 1);
    markerY = row->rect.top;
    ++markerTicks;
    dropShown = true;
    const Sx<UList>& item = row->listEntry;
    // Below an expanded branch the next place on screen is ahead of its first child, so the drop
    // goes inside the branch at index 0. Otherwise it goes beside the row: for an item at index 4,
    // before gives 4 and after gives 5.
    if (after && item->IsBranch() && item->IsExpanded()) {
        dropParent = item;
        dropIndex = 0;
    } else {
        dropParent = item->GetParent();
        dropIndex = S32(item->GetIndex()) + (after ? 1 : 0);
    }
    return bool(dropParent);
}

void Tmulti::InsertDropped_(const std::vector<Sx<UList>>& copies)
{
    // Keeps the start within the parent's present entries: index 7 in a list of 5 becomes 5.
    // Counting up from there keeps the copies in their order.
    U32 at = std::min<U32>(U32(std::max(dropIndex, 0)), dropParent->CountEntries());
    for (const Sx<UList>& made : copies)
        dropParent->InsertChild(made, at++);
}

// Feeds the scroll bars, notes the clipboard keys, passes input to the rows, draws the selection
// from the rubber band and last runs EditStep_. The order matters: the band and the edit step
// depend on bits that the rows set in rowFlags.
Sx<IQtmlTag> Tmulti::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    if (BeginInput(active, clip, stateWord))
        return {};
    U32 none = 0;
    U32& flags = inputFlags ? *inputFlags : none;
    const U32 callerFlags = flags;
    auxState = -1;
    FeedScrollBars(*this);

    const SIntRect area{clip.left, clip.top, clip.right, clip.bottom};
    const S32 pressX = CInput::PositionX(0), pressY = CInput::PositionY(0);
    const BIT pressInside = PointInRectClipped(pressX, pressY, rect.left, rect.top, rect.right, rect.bottom, area);
    // Without a selection the copy and cut keys are ignored, and a copy or cut already pending
    // stays as it was.
    const BIT anySelected = std::any_of(selectionBits.begin(), selectionBits.end(), [](U32 w) { return w != 0; });
    if (pressInside && anySelected && CInput::Key(KeyCtrl, 0) != 0) {
        const BIT copyKey = KeyPressed(KeyC), cutKey = KeyPressed(KeyX);
        // The request is kept in a member because the paste comes in a later pass; EditStep_
        // clears it once the paste has been handled.
        copyPending = copyPending || copyKey;
        cutPending = cutPending || cutKey;
        // Remembers the list the items come from, so that a cut pasted into another list can
        // report the change to both.
        if (copyKey || cutKey)
            clipboardSource = listBinding;
    }

    // The rows' pass, with the list's mode for them.
    U32 rowFlags = U32(mode) * 1024 | (edit && dropShown ? DropShown : 0);
    Sx<IQtmlTag> answer;
    const BIT rowsActive = active && Visible();
    for (std::size_t k = 0; k < children.Size(); ++k) {
        const Sx<IQtmlTag> row = children.At(k);
        if (!row)
            continue;
        // A row takes the clip by reference and may narrow it, so each row gets its own copy of
        // the view's clip.
        QtmlRect rowClip = clip;
        Sx<IQtmlTag> got = row->HandleInput(rowsActive, rowClip, stateWord, &rowFlags);
        // When several rows answer, the last live one wins.
        if (Live(got))
            answer = std::move(got);
    }
    const BIT rowDragged = (rowFlags & RowDragged) != 0;

    const S32 cursorX = CInput::Key(CursorX, 0), cursorY = CInput::Key(CursorY, 0);
    const S32 button = CInput::KeyStateEx(KeyButton1, 0) & 3;
    // The band starts only from a press inside the view that no row has reported through
    // RowPressed.
    if (pressInside && !(rowFlags & RowPressed)) {
        if (button == Pressed) {
            std::fill(selectionBits.begin(), selectionBits.end(), 0u);
            dragArmed = 1;
        } else if (button == Held && (std::abs(S64(cursorX) - pressX) >= 2 || std::abs(S64(cursorY) - pressY) >= 2)) {
            // In edit mode the band also needs the press that armed it in an earlier pass; outside
            // edit mode holding the button is enough.
            if (!edit || dragArmed) {
                // The selection is rebuilt from nothing in each pass, so rows that the shrinking
                // band has left are deselected again.
                std::fill(selectionBits.begin(), selectionBits.end(), 0u);
                const S32 l = std::min(pressX, cursorX), t = std::min(pressY, cursorY);
                const S32 r = std::max(pressX, cursorX), b = std::max(pressY, cursorY);
                const std::size_t bits = selectionBits.size() * 32;
                const std::size_t rows = Windowed() ? RowCount() : children.Size();
                // PositionOf turns a child's index into its selection bit. The loop ends at the
                // first position beyond the stored words; three words hold bits 0 to 95.
                for (std::size_t k = 0; k < rows && PositionOf(k) < bits; ++k)
                    if (const Sx<IQtmlTag>& row = children.At(k);
                        row && RectsOverlap(row->rect.left, row->rect.top, row->rect.right, row->rect.bottom, l, t, r, b))
                        SetSelBit(U32(PositionOf(k)), 1);
            }
        } else if (button != Held) {
            dragArmed = 0;
        }
    }

    if (edit)
        EditStep_(pressInside, rowDragged, button, cursorX, cursorY, area);
    flags = callerFlags;
    return answer;
}

// Carries out paste, drop and delete on the bound list. It runs after the row loop, since
// refreshing the list can replace the rows.
void Tmulti::EditStep_(BIT pressInside, BIT rowDragged, S32 button, S32 cursorX, S32 cursorY, const SIntRect& area)
{
    // The marker is cleared in each pass and comes back only if FindDropPlace_ finds a row.
    markerX = markerY = -1;
    const Sx<IQtmlTag> self(this);
    if (rowDragged || copyPending || cutPending) {
        const BIT placed = FindDropPlace_(cursorX, cursorY);
        // The selection is captured once for a pending request, so selecting other rows before the
        // paste does not change what is pasted.
        if ((copyPending || cutPending) && !clipboardTaken) {
            clipboard = GetSelectedItems();
            clipboardTaken = true;
        }
        const BIT cursorInside =
            PointInRectClipped(cursorX, cursorY, rect.left, rect.top, rect.right, rect.bottom, area);
        if (placed && CInput::Key(KeyCtrl, 0) != 0 && KeyPressed(KeyV) && cursorInside) {
            if (copyPending) {
                const std::vector<Sx<UList>> copies = CopyItems(dropParent, clipboard, true);
                InsertDropped_(copies);
                if (const UListCallback pasted = listCallbacks[1])
                    for (const Sx<UList>& made : copies)
                        TellPastedItems(made, pasted);
                copyPending = clipboardTaken = false;
                clipboardSource.Release();
                CRavenGUI::RefreshListView(self);
            }
            if (cutPending) {
                const std::vector<Sx<UList>> copies = CopyItems(dropParent, clipboard, false);
                // No copies means nothing was inserted, so the originals must stay: the request is
                // dropped and only a sound is played.
                if (copies.empty()) {
                    cutPending = clipboardTaken = false;
                    clipboardSource.Release();
                    PlaySystemSound(".Default", ".Default");
                } else {
                    // Insert before removing: dropIndex was counted with the old rows still in the
                    // list, and taking out rows ahead of it first would shift the place.
                    InsertDropped_(copies);
                    RemoveMarkedRows();
                    cutPending = clipboardTaken = false;
                    CRavenGUI::RefreshListView(self);
                    CallChange_(listBinding);
                    if (clipboardSource && clipboardSource.Get() != listBinding.Get())
                        CallChange_(clipboardSource);
                    clipboardSource.Release();
                }
            }
        }
        // The rows may have been rebuilt above: the place is found again among the new ones.
        if (button == 3 && rowDragged && FindDropPlace_(cursorX, cursorY)) {
            // A drop moves the current selection and leaves the clipboard and its pending requests
            // alone.
            const std::vector<Sx<UList>> copies = CopyItems(dropParent, GetSelectedItems(), false);
            if (copies.empty()) {
                PlaySystemSound(".Default", ".Default");
            } else {
                InsertDropped_(copies);
                RemoveMarkedRows();
                CRavenGUI::RefreshListView(self);
                CallChange_(listBinding);
            }
        }
    } else {
        // With nothing dragged or pending, the rows no longer get the DropShown bit in the next
        // pass.
        dropShown = false;
    }

    const UListCallback remove = listCallbacks[3];
    if (KeyPressed(KeyDelete) && pressInside && remove != nullptr) {
        (void)ResizeSelBits(S32(std::min<std::size_t>(EntryCount(), 0x7FFFFFFF)));
        // Goes from the last entry to the first, so a callback that removes entry 5 leaves
        // selected entry 2 at its index. The count is read again because one callback may take out
        // several entries.
        for (std::size_t k = EntryCount(); k-- > 0;)
            if (k < EntryCount() && TestSelBit(S32(k)))
                if (const Sx<UList> entry = EntryAt(k))
                    entry->Walk(remove);
    }
}

void Tmulti::CallChange_(const Sx<UList>& list)
{
    if (const UListCallback change = listCallbacks[0]) {
        // The argument can be a member such as listBinding; the local handle keeps its value even
        // if the callback reassigns that member.
        Sx<UList> held = list;
        change(held, 0);
    }
}
