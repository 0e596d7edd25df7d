// The input of the interactive tag classes: state buttons and menus, radios and check boxes, list
// and menu items, windows and conditionals.

#include "RGUI/TQtmlTags.h"

#include "Fwk/Geometry/Geometry.h"
#include "Main/Engine/Input/CInput.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlTagRegistry.h"

#include <algorithm>

namespace
{
// Input flags of menus and check-box groups.
constexpr U32 FlagGroupSet = 0x1;     // down: a clicked master became set
constexpr U32 FlagGroupClear = 0x2;   // down: a clicked master became clear
constexpr U32 FlagMemberClear = 0x4;  // up: a member below is clear
constexpr U32 FlagMemberSet = 0x8;    // up: a member below is set
constexpr U32 FlagMemberMixed = 0x10; // up: a member below is mixed
constexpr U32 FlagMemberBits = FlagMemberClear | FlagMemberSet | FlagMemberMixed;
constexpr U32 FlagInStrip = QtmlInputKeepWindows; // 0x20: no child window opens
constexpr U32 FlagPointerInMenu = QtmlInputHoldCancel; // 0x40
constexpr U32 FlagInMenu = QtmlInputHoldOpen;        // 0x80
// Input flags of list items.
constexpr U32 FlagRangeMark = 0x1000;
constexpr U32 FlagHeld = 0x2000;
constexpr U32 FlagOverPressPlace = 0x4000;
constexpr U32 FlagLocked = 0x8000;
constexpr U32 FlagBranchDoubleClick = 0x20000;
constexpr U32 FlagItemPressed = 0x40000;

// Modifier and button keys of player 0.
constexpr U32 KeyLeft = 1, KeyRight = 2, KeyShift = 45, KeyCtrl = 46, KeyAlt = 47;

// The value of Tstate::mode, which picks a branch of Tstate::HandleInput. Modes 1 to 5 build menus
// and talk through the pointer and state bits handed from parent to child, 6 steps a bit field
// kept in the enclosing row, and 0 and 7 are push buttons that differ in the mouse key they answer
// to.
enum StateMode : S32
{
    PlainButton = 0,
    MenuStrip = 1,
    MenuStripItem = 2,
    MenuFrame = 3,
    MenuItem = 4,
    MenuSubItem = 5,
    Cycler = 6,
    EasyButton = 7,
};

// A handle that does not count references passes by being non-null; a counting one also needs a
// count other than zero, so an object already let go is treated as absent.
BIT Live(const Sx<IQtmlTag>& tag) { return tag && (!tag.IsCounted() || tag.Count() != 0); }
BIT Live(const Sx<UList>& node) { return node && (!node.IsCounted() || node.Count() != 0); }

SIntRect ClipOf(const QtmlRect& clip) { return {clip.left, clip.top, clip.right, clip.bottom}; }

// The point must lie in the rectangle and in the clip, so the part of a tag that is scrolled out
// of view takes no hits.
BIT InsideClipped(S32 x, S32 y, const QtmlRect& r, const QtmlRect& clip)
{
    return PointInRectClipped(x, y, r.left, r.top, r.right, r.bottom, ClipOf(clip));
}

// A tag holds one event at a time: a second Raise in the same pass replaces the first one's name.
void Raise(IQtmlTag& tag, const char* event)
{
    tag.lastEvent = event;
    tag.eventRaised = 1;
}

// The flags word of a call, or a scratch word when the caller gave none.
U32& FlagsOf(U32* inputFlags, U32& scratch) { return inputFlags ? *inputFlags : scratch; }

// The bit field shift of a cycler: a bit not given counts as 0, one beyond the word as 31.
U32 ShiftOf(S32 bit) { return bit == QtmlExprNotSet || bit < 0 ? 0u : U32(std::min(bit, 31)); }

// The tag of the open window that holds the tag; null when that window is not open.
IQtmlTag* WindowTagOf(IQtmlTag& tag)
{
    const S32 index = tag.GetWindowIndex();
    if (index < 0)
        return nullptr;
    const Sx<IQtmlTag> window = CRavenGUI::GetWindowTag(index);
    return Live(window) ? window.Get() : nullptr;
}

// Where a radio or a check box keeps its value: a GUI register (0 and up), the enclosing item's
// row (-1) or the window (-2). Any other place reads 0 and stores nothing.
IQtmlTag* StorageTag(IQtmlTag& tag, S32 reg)
{
    // The search starts at the tag itself and takes the nearest item, so a box in a nested row
    // stores into that inner row.
    if (reg == -1)
        return FindEnclosingItem(tag);
    if (reg == -2)
        return WindowTagOf(tag);
    return nullptr;
}

// The item's row receives word 0 of the item's bit words (its change callback runs on a change).
void StoreRowWord(IQtmlTag& item)
{
    // An item without bit words, or without a live entry, leaves the row state as it was.
    const std::vector<U32>& words = item.ResizeSelBits(-1);
    if (!words.empty() && Live(item.listEntry))
        item.listEntry->SetState(words[0]);
}

// One of the owner's seven list callbacks (numbered from 1) with the item's entry; skipped when
// either is missing.
void CallRowCallback(const IQtmlTag* owner, const Sx<UList>& entry, U32 number)
{
    if (owner == nullptr || !Live(entry))
        return;
    // The numbers count from 1 while the array counts from 0; at() throws for a number outside the
    // array instead of reading past it.
    const UListCallback callback = owner->listCallbacks.at(number - 1);
    if (callback == nullptr)
        return;
    // `entry` refers to the item's own listEntry member, so the callback gets a separate handle
    // and cannot replace the item's through it.
    Sx<UList> node = entry;
    callback(node, node->GetIndex());
}
} // namespace

Titem* FindEnclosingItem(IQtmlTag& tag)
{
    // The walk begins with the tag itself: called on an item, it returns that item, not one
    // further out.
    for (IQtmlTag* at = &tag; at != nullptr; at = at->parent)
        if (at->IsTitem())
            return static_cast<Titem*>(at);
    return nullptr;
}

// ---- State buttons and menus -----------------------------------------------------------------

Sx<IQtmlTag> Tstate::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    U32 scratch = 0;
    U32& flags = FlagsOf(inputFlags, scratch);
    // Done ahead of the clip test, so the tooltip is brought up to date even on a pass where the
    // tag is clipped away.
    UpdateTooltip(clip, active);
    if (clip.IsEmpty())
        return {};
    const U32 entry = flags;
    const BIT shown = active && Visible();
    // Bit 1 of a state word means open for the menu modes: 3 >> 1 & 1 is 1, while state 1 gives 0.
    // Strips and frames look at their own bit, entries at their parent's.
    const BIT parentOpen = ((stateWord >> 1) & 1) != 0;
    const BIT ownOpen = ((visualState >> 1) & 1) != 0;
    // An open menu must go on taking input although its tag is no longer active, or it could not
    // be closed or used; hence the open bit is or-ed in for the menu modes, and plain buttons and
    // cyclers go by `shown` alone.
    BIT e = shown;
    if (mode == MenuStrip || mode == MenuFrame)
        e = shown || ownOpen;
    else if (mode == MenuStripItem || mode == MenuItem || mode == MenuSubItem)
        e = shown || parentOpen;
    CInput::SetEnabled(e);
    // Records that the tag takes input on this pass, not that the pointer lies over it; that is
    // `over` below.
    hovered = e;

    const S32 x = CInput::Key(128, 0), y = CInput::Key(129, 0);
    const S32 ax = CInput::PositionX(0), ay = CInput::PositionY(0);
    // Two points are tested against the same rectangle and clip. `over` drives the hover look, and
    // a click on a button or cycler also needs `pressedOver`.
    const BIT over = InsideClipped(x, y, rect, clip);
    const BIT pressedOver = InsideClipped(ax, ay, rect, clip);
    const BIT enabled = Enabled();
    // The children get a word of their own, so what the menu branches add to or take from it does
    // not change the `flags` tests in this method. The strip bit is dropped here and put back by a
    // strip alone.
    U32 childFlags = flags & ~FlagInStrip;

    switch (mode) {
    case MenuStrip: {
        // A state left in isMenuStrip is taken over once and the field set back to -1, so later
        // passes go by the pointer again.
        if (isMenuStrip != -1) {
            visualState = isMenuStrip;
            isMenuStrip = -1;
        }
        // This comes after the pending state and therefore wins over it: during the cooldown the
        // strip is closed. A press over it further down can still flip the open bit.
        if (CRavenGUI::IsCloseCooldown())
            visualState = 1;
        childFlags = flags | FlagInStrip;
        if (!enabled)
            visualState = 0;
        else if (over) {
            // Flips the open bit and leaves the rest: a closed strip goes from 1 to 3, and the
            // next press takes it back to 1.
            if (CInput::KeyState(KeyLeft, 0) == 1)
                visualState ^= 2;
            childFlags |= FlagPointerInMenu;
        }
        break;
    }
    case MenuStripItem:
        // Taken from the children's word only; the test below still reads the strip's bit from
        // `flags`.
        childFlags &= ~FlagPointerInMenu;
        // A parent state of 0 disables the entry as well. When the strip is open and the pointer
        // has left it, none of the branches applies and the entry keeps its state, so an entry at
        // 3 stays open while the pointer moves into its menu. Back on the strip but over another
        // entry, this one falls to 1.
        if (stateWord == 0 || !enabled)
            visualState = 0;
        else if (over)
            visualState = parentOpen ? 3 : 2;
        else if ((flags & FlagPointerInMenu) || !parentOpen)
            visualState = 1;
        break;
    case MenuFrame:
        // The pointer bit of an outer menu is removed first, so the entries learn whether the
        // pointer is in this frame and not in the one around it.
        childFlags = (flags & ~FlagPointerInMenu) | FlagInMenu;
        if (!enabled)
            visualState = 0;
        else {
            visualState = 3;
            if (over)
                childFlags |= FlagPointerInMenu;
        }
        break;
    case MenuItem:
    case MenuSubItem:
        // Starts idle on every pass, so unlike a strip entry it loses its highlight as soon as the
        // pointer leaves. The highlight also needs the pointer bit from the frame above, not just
        // a hit on the entry itself.
        visualState = 1;
        if (stateWord == 0 || !enabled)
            visualState = 0;
        else if (over && (flags & FlagPointerInMenu)) {
            visualState = parentOpen ? 3 : 2;
            // A menu entry acts on the press.
            if (mode == MenuItem && CInput::KeyState(KeyLeft, 0) == 1) {
                // The event is recorded before the menu windows are closed. A MenuSubItem gets the
                // same highlight but raises nothing on a press.
                Raise(*this, "click");
                CRavenGUI::CloseTransientWindows();
            }
        }
        break;
    case Cycler: {
        // Without a row, or a row without a flag word, the cycler does nothing.
        Titem* row = FindEnclosingItem(*this);
        if (row == nullptr || row->ResizeSelBits(-1).empty())
            break;
        const U32 word = row->ResizeSelBits(-1)[0];
        // Read back from the row on every pass, so a change made to the row elsewhere shows
        // without the cycler being told.
        visualState = FieldOf(S32(word));
        if (!enabled)
            visualState = 0;
        else if (over && pressedOver && CInput::KeyState(KeyLeft, 0) == 3) {
            // Steps to the next state and wraps at `states`: with 3 states, 2 goes to 3 % 3 = 0.
            // Without a positive count there is no wrap here, and just the mask below bounds what
            // is stored.
            U32 next = U32(visualState) + 1;
            if (states > 0)
                next %= U32(states);
            visualState = S32(next);
            Raise(*this, "click");
        }
        const U32 shift = ShiftOf(bit), mask = U32(stateMask);
        // Replaces the cycler's own field and keeps the neighbouring bits. With shift 4, mask 3,
        // state 2 and word 0x35, clearing 0x30 leaves 0x05, and or-ing 0x20 gives 0x25.
        const U32 written = (word & ~(mask << shift)) | ((U32(visualState) & mask) << shift);
        row->SetSelBits({written});
        // Must follow SetSelBits, since it copies the item's word 0 on to the list entry.
        StoreRowWord(*row);
        break;
    }
    default: {
        // Plain and "easy" buttons: a click needs the press and the release on the button.
        const U32 key = mode == EasyButton ? KeyRight : KeyLeft;
        // Edge 0 shows the hover state and edges 1 and 2 the pressed look. Other values, 3 among
        // them, reach the last two branches, where a press that began elsewhere gives no click and
        // the button goes back to 1.
        const S32 edge = CInput::KeyState(key, 0);
        if (!enabled)
            visualState = 0;
        else if (!over)
            visualState = 1;
        else if (edge == 1 || edge == 2)
            visualState = pressedOver ? 3 : 2;
        else if (edge == 0)
            visualState = 2;
        else if (pressedOver) {
            visualState = 2;
            Raise(*this, "click");
        } else
            visualState = 1;
        // The right click is reported on the press, with no wait for the release. An easy button
        // is left out because the right key is already its click key.
        if (mode != EasyButton && enabled && over && CInput::KeyState(KeyRight, 0) == 1)
            Raise(*this, "rclick");
        break;
    }
    }

    // The dispatch gets copies, so it cannot alter this tag's state through these arguments.
    BIT visible = active;
    S32 code = visualState;
    Sx<IQtmlTag> result = DispatchChildInput(visible, clip, code, childFlags);
    flags = entry;
    return result;
}

// ---- Radios and check boxes ------------------------------------------------------------------

namespace
{
// What a radio or a check box reads of the pointer: over the tag (and the clip), and the left
// button's edge state.
struct ToggleInput
{
    BIT over = false;
    S32 edge = 0;
};

// Their common start: the tooltip, nothing for an empty clip, the input switch, the pointer.
BIT BeginToggleInput(IQtmlTag& tag, BIT active, const QtmlRect& clip, ToggleInput& read)
{
    // Returns true when the caller has nothing more to do. For an empty clip the tooltip is still
    // updated, but the input switch and `read` stay untouched.
    tag.UpdateTooltip(clip, active);
    if (clip.IsEmpty())
        return true;
    tag.hovered = active && tag.Visible();
    CInput::SetEnabled(tag.hovered);
    read.over = InsideClipped(CInput::Key(128, 0), CInput::Key(129, 0), tag.rect, clip);
    read.edge = CInput::KeyState(KeyLeft, 0);
    return false;
}
} // namespace

Sx<IQtmlTag> Tradio::HandleInput(BIT active, QtmlRect& clip, S32, U32* inputFlags)
{
    U32 scratch = 0;
    U32& flags = FlagsOf(inputFlags, scratch);
    ToggleInput read;
    if (BeginToggleInput(*this, active, clip, read))
        return {};
    const BIT over = read.over;
    const S32 edge = read.edge;

    // Null for a GUI register, which is read through CRavenGUI instead. With neither a register
    // nor a place the value counts as 0, so a radio whose actValue is 0 then shows selected.
    IQtmlTag* place = StorageTag(*this, actRegister);
    const S32 cur = actRegister >= 0 ? CRavenGUI::GetGuiState(actRegister) : place ? place->GetState() : 0;
    // Bit 2 of the state is the selection and the low two bits are the look: 1 idle, 2 hover, 3
    // pressed. A selected radio under the pointer is thus 4 | 2 = 6.
    const S32 sel = cur == actValue ? 4 : 0;
    if (!Enabled())
        visualState &= ~3;
    else if (!over)
        visualState = sel | 1;
    else {
        // Joins the old look with the selection just read, so the click below flips the stored
        // value and not one remembered from an earlier pass.
        const S32 s = (visualState & 3) | sel;
        BIT click = edge == 3;
        if (edge == 0)
            visualState = sel | 2;
        else if (edge == 1 || edge == 2) {
            visualState = s | 3;
            click = edge == 1 && mode == 1;
        }
        if (click) {
            // A radio that was selected shows unselected for this pass.
            visualState = ((s & ~3) | 2) ^ 4;
            Raise(*this, "click");
        }
        // Nothing is stored for an unselected look, so clicking a selected radio cannot empty the
        // group: the place still holds actValue and the next pass shows the radio selected again.
        // The others in the group drop out by themselves, as their value no longer matches.
        if (visualState & 4) {
            if (actRegister >= 0)
                (void)CRavenGUI::SetGuiState(actRegister, actValue);
            else if (place)
                place->SetState(actValue);
        }
    }
    BIT visible = active;
    S32 code = visualState;
    return DispatchChildInput(visible, clip, code, flags);
}

Sx<IQtmlTag> Tcheck::HandleInput(BIT active, QtmlRect& clip, S32, U32* inputFlags)
{
    U32 scratch = 0;
    U32& flags = FlagsOf(inputFlags, scratch);
    ToggleInput read;
    if (BeginToggleInput(*this, active, clip, read))
        return {};
    const U32 entry = flags;
    const BIT over = read.over;
    const S32 edge = read.edge;
    // A box with bit -1 is a master: it has no value of its own and takes its look from the boxes
    // below it.
    const BIT own = actBit != -1;

    IQtmlTag* place = StorageTag(*this, actRegister);
    S32 cur = 0;
    if (actRegister >= 0)
        cur = CRavenGUI::GetGuiBit(actRegister, actBit);
    else if (place)
        cur = S32(place->TestSelBit(actBit));

    if (!Enabled())
        visualState &= ~3;
    else if (!over) {
        // The stored bit is loaded first, so that a group order from a clicked master, tested
        // next, can override it. Setting gives 5 (selected, idle) and clearing gives 1, and `cur`
        // follows so that the new value gets stored.
        if (own)
            visualState = (cur << 2) | (visualState & 3);
        if (entry & FlagGroupClear)
            cur = 0, visualState = 1;
        else if (entry & FlagGroupSet)
            cur = 1, visualState = 5;
        else
            visualState = (visualState & ~3) | 1;
    } else {
        // Under the pointer the box goes by its own click; the group flags from above are not
        // looked at in this branch.
        if (own)
            visualState = (cur << 2) | (visualState & 3);
        BIT click = edge == 3;
        if (edge == 0)
            visualState = (visualState & ~3) | 2;
        else if (edge == 1 || edge == 2) {
            visualState |= 3;
            click = edge == 1 && mode == 1;
        }
        if (click) {
            // Flips the selected bit and shows hover: 1 becomes 6 and 5 becomes 2.
            visualState = ((visualState & ~3) | 2) ^ 4;
            Raise(*this, "click");
            // Any order from a master further out is replaced by this box's new state, so the
            // boxes below follow the nearest clicked one. They see it in this same pass, because
            // the dispatch comes later.
            flags = (flags & ~(FlagGroupSet | FlagGroupClear)) | ((visualState & 4) ? FlagGroupSet : FlagGroupClear);
        }
        if (own)
            cur = (visualState >> 2) & 1;
    }

    // Written on every pass; a master's bit -1 stores nothing.
    if (actRegister >= 0)
        (void)CRavenGUI::SetGuiBit(actRegister, actBit, cur);
    else if (place && actBit >= 0) {
        place->SetSelBit(U32(actBit), U32(cur));
        // A box kept in its row also hands the new word to the list entry; a window has no such
        // entry to update.
        if (actRegister == -1)
            StoreRowWord(*place);
    }

    // Cleared before the dispatch so that the bits found afterwards come from this box's own
    // subtree and not from siblings handled earlier.
    flags &= ~FlagMemberBits;
    BIT visible = active;
    S32 code = visualState;
    Sx<IQtmlTag> result = DispatchChildInput(visible, clip, code, flags);
    const U32 members = flags;
    // Back to the caller's word, which drops the group order for the siblings that follow but
    // keeps the member bits they reported before. This box then adds its own result to them.
    flags = entry;
    // One set member and one clear member leave 0x8 | 0x4, which counts as mixed and gives state
    // 9. When members reported anything, their sum replaces the look worked out above; a box with
    // no members below reports its own state through the last branch.
    if ((members & FlagMemberMixed) || ((members & FlagMemberSet) && (members & FlagMemberClear))) {
        visualState = 9;
        flags |= FlagMemberMixed;
    } else if (members & FlagMemberSet) {
        visualState = 5;
        flags |= FlagMemberSet;
    } else if (members & FlagMemberClear) {
        visualState = 1;
        flags |= FlagMemberClear;
    } else
        flags |= (visualState & 8) ? FlagMemberMixed : (visualState & 4) ? FlagMemberSet : FlagMemberClear;
    return result;
}

// ---- List and menu items ---------------------------------------------------------------------

namespace
{
// The delayed right press: a hold of ten ticks or a move of two pixels makes it a drag gesture.
void TestArmedPress(Titem& item)
{
    // The differences are taken in 64 bits, so that far-apart coordinates cannot overflow.
    if (CInput::KeyTime(KeyRight, 0) > 9 || std::abs(S64(item.pressX) - CInput::PositionX(0)) > 1 ||
        std::abs(S64(item.pressY) - CInput::PositionY(0)) > 1) {
        // Disarmed before the callback, so one press reports the gesture once.
        item.clickArmed = false;
        CallRowCallback(item.parent, item.listEntry, 6);
    }
}

// The right button over the item: a press arms the delayed test, a double press reports at once.
void HandleRightPress(Titem& item, S32 right)
{
    // The place of the press is kept in the item, because the test runs again on later passes and
    // measures the move from there.
    if (right == 1) {
        item.clickArmed = true;
        item.pressX = CInput::PositionX(0);
        item.pressY = CInput::PositionY(0);
    } else if (right == 5) {
        item.clickArmed = false;
        CallRowCallback(item.parent, item.listEntry, 7);
    }
    if (item.clickArmed)
        TestArmedPress(item);
}

// An exact match of all three keys: with Ctrl and Shift both down, neither the Ctrl case nor the
// Shift case applies.
BIT ModifiersAre(BIT ctrl, BIT shift, BIT alt)
{
    return (CInput::Key(KeyCtrl, 0) != 0) == ctrl && (CInput::Key(KeyShift, 0) != 0) == shift &&
           (CInput::Key(KeyAlt, 0) != 0) == alt;
}
} // namespace

Sx<IQtmlTag> Titem::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    U32 scratch = 0;
    U32& flags = FlagsOf(inputFlags, scratch);
    IQtmlTag* const owner = parent;

    // Runs before every early return, so a right press started on the item can still become a drag
    // after the row was clipped away or the pointer left it.
    if (clickArmed)
        TestArmedPress(*this);

    passive = false;
    // `clip` belongs to the caller: it is narrowed in place to the item's rectangle, and the
    // children are dispatched with the narrowed one.
    clip = {std::max(clip.left, rect.left), std::max(clip.top, rect.top), std::min(clip.right, rect.right),
            std::min(clip.bottom, rect.bottom)};
    // An item with nothing in view is marked passive and stops here, unless the list is locked.
    // One with a forced layout goes on in any case and is not marked.
    if (!layoutForced && clip.IsEmpty()) {
        passive = true;
        if (!(flags & FlagLocked))
            return {};
    }
    BIT en = active && Visible();
    hovered = en;
    CInput::SetEnabled(en);
    // The state starts from the parent's word on each pass. The selection is then read again from
    // the owner below, not carried over in the item.
    visualState = stateWord;
    UpdateTooltip(clip, active);

    // The word is passed along from row to row, so the held bit of another item is replaced with
    // this one's.
    flags &= ~FlagHeld;
    if (held)
        flags |= FlagHeld;
    // Bits 10 and 11 give the selection mode: 0x400 is 1 (multiple), 0x800 is 2 (toggled), neither
    // is 0 (single). With both set the item takes no input and its children get none.
    const U32 mode = (flags >> 10) & 3;
    if (mode == 3)
        return {};

    const S32 x = CInput::Key(128, 0), y = CInput::Key(129, 0);
    const S32 left = CInput::KeyStateEx(KeyLeft, 0), right = CInput::KeyStateEx(KeyRight, 0);
    const BIT over = InsideClipped(x, y, rect, clip);
    // Captures by reference, so it sends the state as it stands at the call; visualState has to be
    // final before that.
    const auto dispatch = [&] {
        S32 code = visualState;
        return DispatchChildInput(en, clip, code, flags);
    };
    // From 30 ticks on the item counts as held, in the item for later passes and in the flags for
    // the children.
    const auto holdTest = [&] {
        if (CInput::KeyTime(KeyLeft, 0) > 29) {
            flags |= FlagHeld;
            held = true;
        }
    };

    if (mode == 0) {
        const S32 cur = owner ? owner->GetState() : -1;
        // Index -2 is the header row of a list: it passes input to its children but cannot be
        // selected.
        if (itemIndex == -2) {
            visualState = 0;
            return dispatch();
        }
        BIT hold = false;
        if (!Enabled()) {
            visualState &= ~3;
            hold = (visualState & 4) && left == 0;
        } else if (!over) {
            // Single selection lives in the owner's state as one index. The current item stays
            // selected when the pointer leaves it, while any other goes idle and loses its hold on
            // a left-button event.
            if (cur == itemIndex) {
                visualState = 5;
                hold = left == 0;
            } else {
                visualState = 1;
                if (left != 0) {
                    flags &= ~FlagHeld;
                    held = false;
                }
                return dispatch();
            }
        } else {
            // Tells the owner which item the pointer is over, apart from which one is selected.
            if (owner)
                owner->SetAuxState(itemIndex);
            visualState = (visualState & 3) | (cur == itemIndex ? 4 : 0);
            HandleRightPress(*this, right);
            switch (left) {
            // A double press also selects, by falling through to the press case. An item already
            // held raises no "dclick".
            case 5:
                if (!held)
                    Raise(*this, "dclick");
                [[fallthrough]];
            case 1:
                // Pressing an unselected item gives 6. A selected one gives 2 and leaves at the
                // test below without touching the owner, so a press cannot clear a single
                // selection and the next pass shows it selected again.
                visualState = ((visualState & ~3) | 2) ^ 4;
                flags |= FlagItemPressed;
                break;
            case 7:
                CallRowCallback(owner, listEntry, 5);
                visualState = (visualState & ~3) | 2;
                break;
            case 4: break;
            default: visualState = (visualState & ~3) | 2; break;
            }
            if (!(visualState & 4))
                return dispatch();
            if (owner)
                owner->SetState(itemIndex);
            hold = left == 0;
        }
        if (hold)
            holdTest();
        return dispatch();
    }

    // Multiple and toggled selection: the owner's selection bits.
    if (left == 1)
        pressRect = rect;
    if (itemIndex == -2) {
        visualState = 0;
        return dispatch();
    }
    // An item with index -1 has no bit in the owner; its selected look comes from the state word
    // and is not stored.
    const BIT counted = itemIndex != -1;
    U32 sel = owner && counted ? owner->TestSelBit(itemIndex) : 0;
    if (!Enabled()) {
        visualState &= ~3;
    } else if (!over) {
        visualState = counted ? S32(sel << 2) | 1 : (visualState & 4) | 1;
        const BIT inOwner = owner && PointInRect(x, y, owner->rect.left, owner->rect.top, owner->rect.right,
                                                 owner->rect.bottom);
        // One end of a Shift range. The anchor, the owner's inputIndex, and the clicked row each
        // flip FlagRangeMark, and a row that finds it set selects itself. With anchor 2 and a
        // click on 5, row 2 turns it on, 3 and 4 join, and 5 turns it off. With the ends swapped
        // the same flips still enclose the range. It relies on the rows sharing one flags word and
        // being handled in order.
        if (inOwner && left == 3 && ModifiersAre(false, true, false)) {
            if (owner->inputIndex == itemIndex) {
                visualState = 6;
                flags ^= FlagRangeMark;
            } else if (flags & FlagRangeMark)
                visualState = 6;
            dragEnabled = false;
            held = false;
        }
        if (left == 3 && ModifiersAre(true, false, false)) {
            dragEnabled = false;
            held = false;
        }
        if ((!(visualState & 4) && left != 0) || (flags & FlagLocked)) {
            flags &= ~FlagHeld;
            held = false;
        }
        // The pointer is no longer over the row but is where the row lay at the press, so the row
        // still counts as hit. It is selected if that place is inside the clip and the list is not
        // locked.
        if (PointInRect(x, y, pressRect.left, pressRect.top, pressRect.right, pressRect.bottom) &&
            (left == 2 || left == 3)) {
            flags |= FlagOverPressPlace;
            if (InsideClipped(x, y, pressRect, clip) && !(flags & FlagLocked))
                visualState = 6;
        }
        // Takes over whatever the branches above decided, so the write at the end stores the new
        // selection.
        if (counted)
            sel = (visualState >> 2) & 1;
    } else {
        if (owner)
            owner->SetAuxState(itemIndex);
        if (counted)
            visualState = (visualState & ~4) | S32(sel << 2);
        HandleRightPress(*this, right);
        BIT release = left == 3;
        switch (left) {
        case 1:
        case 5:
            visualState = (visualState & ~3) | 2;
            flags |= FlagItemPressed;
            break;
        case 7:
            // For a branch the double click is left in the flags word instead of going to callback
            // 5. In both cases the selection below treats it as a release.
            if (Live(listEntry) && listEntry->IsBranch())
                flags |= FlagBranchDoubleClick;
            else
                CallRowCallback(owner, listEntry, 5);
            release = true;
            break;
        case 4: break;
        default: visualState = (visualState & ~3) | 2; break;
        }
        if (release)
            visualState = (visualState & ~3) | 2;
        if (release && owner) {
            if (mode == 1) {
                // A plain click selects this row alone. The fill clears what earlier rows wrote in
                // this pass, and later rows read the cleared bits; this row's own bit is written
                // after it. The row becomes the anchor of the next Shift range.
                if (ModifiersAre(false, false, false)) {
                    std::fill(owner->selectionBits.begin(), owner->selectionBits.end(), 0u);
                    visualState = 6;
                    owner->inputIndex = itemIndex;
                    dragEnabled = true;
                }
                // Ctrl flips this row and leaves the others alone. The anchor moves just when the
                // row ends up selected.
                if (ModifiersAre(true, false, false)) {
                    visualState ^= 4;
                    if (visualState & 4)
                        owner->inputIndex = itemIndex;
                    dragEnabled = false;
                }
                // The other end of the Shift range described above. The anchor row itself is left
                // out, as it would be both ends at once.
                if (ModifiersAre(false, true, false) && itemIndex != owner->inputIndex) {
                    visualState = 6;
                    flags ^= FlagRangeMark;
                    dragEnabled = false;
                }
            } else {
                // In toggle mode a release flips the row and keeps the rest, whatever modifiers
                // are down.
                visualState ^= 4;
                if (visualState & 4)
                    owner->inputIndex = itemIndex;
                if (ModifiersAre(false, true, false) && (visualState & 4))
                    flags ^= FlagRangeMark;
            }
        }
        // A locked list shows no hover or press; the selected bit is kept.
        if (flags & FlagLocked)
            visualState = (visualState & ~3) | 1;
        if (counted)
            sel = (visualState >> 2) & 1;
    }
    // Written on every pass, also for a disabled row, whose bit goes back as it was read. The test
    // keeps the negative indexes out of the unsigned conversion.
    if (owner && counted && itemIndex >= 0)
        owner->SetSelBit(U32(itemIndex), sel);
    // A hold needs dragEnabled, which a plain click sets and a Ctrl or Shift click clears, so
    // changing a selection with modifiers does not start a drag.
    if ((visualState & 4) && left == 0 && dragEnabled)
        holdTest();
    Sx<IQtmlTag> result = dispatch();
    if (!result)
        return {};
    // Callback 3 is for a held row, and only when the dispatch returned a live tag.
    if (Live(result) && held)
        CallRowCallback(owner, listEntry, 3);
    return result;
}

// ---- Windows and conditionals ----------------------------------------------------------------

Sx<IQtmlTag> Twin::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    // Only an open window takes input: its index names its entry.
    if (windowIndex < 0 || U32(windowIndex) >= CRavenGUI::CountWindows())
        return {};
    if (BeginInput(active, clip, stateWord))
        return {};
    U32 scratch = 0;
    U32& flags = FlagsOf(inputFlags, scratch);
    // Saved because the anchor bits set next are meant for this window's content; the word is put
    // back after the dispatch so that they do not reach tags outside it.
    const U32 caller = flags;
    const U32 anchors = CRavenGUI::GetWindow(U32(windowIndex)).anchors;
    if (anchors & 4)
        flags |= QtmlInputFarEdge;
    if (anchors & 8)
        flags |= QtmlInputAbove;
    S32 code = visualState;
    Sx<IQtmlTag> result = DispatchChildInput(active, clip, code, flags);
    flags = caller;
    return result;
}

Sx<IQtmlTag> Tif::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    // The slot is taken on the first input pass and not at construction. The pending mark is
    // cleared whatever the call returns, so it is not tried again on each pass.
    if (registerPending) {
        (void)RegisterTagSlot(*this);
        registerPending = false;
    }
    return IQtmlTag::HandleInput(active, clip, stateWord, inputFlags);
}
