/*
 * Turns mouse movement into new positions for four edge variables that belong to the caller. Begin
 * notes the edges and the mouse position at the press; while the drag runs, Update writes start
 * plus distance travelled, applies the least size and ends the drag once the button is up. Nothing
 * is summed up tick by tick, so an edge held at the least size follows again when the mouse comes
 * back.
 */
#include "RGUI/CDragTracker.h"

#include "Fwk/SystemUtils.h"
#include "Main/Engine/Input/CInput.h"

namespace
{
// The mouse of player 0: position keys 128 and 129, button 1's edge state.
constexpr U32 MouseX = 128, MouseY = 129, Button1 = 1;
constexpr S32 Idle = 0, Pressed = 1, Released = 3;

// Cursor shapes: north-south, west-east, north-east-south-west, north-west-south-east.
constexpr S32 CursorNS = 5, CursorWE = 6, CursorNESW = 7, CursorNWSE = 8;
} // namespace

BIT CDragTracker::Begin(S32* left, S32* top, S32* right, S32* bottom, U32 flags, S32 minWidth, S32 minHeight)
{
    ShowCursorForFlags(flags);
    // A running drag answers true whatever pointers are passed, so a caller with several
    // rectangles has to ask IsBoundTo.
    if (active_ || flags == 0)
        return active_;
    // Only the press itself starts a drag; a button that is already held does not.
    if (CInput::KeyState(Button1, 0) != Pressed)
        return false;
    active_ = true;
    startLeft_ = *left, startTop_ = *top, startRight_ = *right, startBottom_ = *bottom;
    startX_ = CInput::Key(MouseX, 0);
    startY_ = CInput::Key(MouseY, 0);
    flags_ = flags;
    minWidth_ = minWidth > 0 ? minWidth : 0;
    minHeight_ = minHeight > 0 ? minHeight : 0;
    left_ = left, top_ = top, right_ = right, bottom_ = bottom;
    return true;
}

BIT CDragTracker::Update()
{
    if (!active_)
        return false;
    (void)SetCursorShape(-1);
    // 64-bit sums: mouse keys and edges are outside values.
    const S64 dx = S64(CInput::Key(MouseX, 0)) - startX_;
    const S64 dy = S64(CInput::Key(MouseY, 0)) - startY_;
    const S32 button = CInput::KeyState(Button1, 0);
    const auto at = [](S64 v) { return S32(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    if (flags_ & Move) {
        // The size is taken before the edges change and added back after, so a move keeps it.
        const S64 width = S64(*right_) - *left_, height = S64(*bottom_) - *top_;
        *left_ = at(startLeft_ + dx);
        *top_ = at(startTop_ + dy);
        *right_ = at(*left_ + width);
        *bottom_ = at(*top_ + height);
    }
    if (flags_ & Left)
        *left_ = at(startLeft_ + dx);
    if (flags_ & Top)
        *top_ = at(startTop_ + dy);
    if (flags_ & Right)
        *right_ = at(startRight_ + dx);
    if (flags_ & Bottom)
        *bottom_ = at(startBottom_ + dy);
    // A resized edge stops where the rectangle reaches its least size.
    if (minWidth_ > 0 && S64(*right_) - *left_ < minWidth_) {
        // With right at 200, a least width of 50 and left dragged to 180, left goes back to 150.
        if (flags_ & Left)
            *left_ = at(S64(*right_) - minWidth_);
        else if (flags_ & Right)
            *right_ = at(S64(*left_) + minWidth_);
    }
    if (minHeight_ > 0 && S64(*bottom_) - *top_ < minHeight_) {
        if (flags_ & Top)
            *top_ = at(S64(*bottom_) - minHeight_);
        else if (flags_ & Bottom)
            *bottom_ = at(S64(*top_) + minHeight_);
    }
    if (button == Idle || button == Released)
        End();
    return true;
}

// Clears the bound pointers too, so the owner's variables are not touched after this.
void CDragTracker::End() { *this = CDragTracker(); }

void CDragTracker::ShowCursorForFlags(U32 flags)
{
    if (flags == 0)
        return;
    // Corners need an exact match; other combinations take the first edge found, so Left with
    // Right shows west-east.
    if (flags == (Left | Top) || flags == (Right | Bottom))
        (void)SetCursorShape(CursorNWSE);
    else if (flags == (Top | Right) || flags == (Left | Bottom))
        (void)SetCursorShape(CursorNESW);
    else if (flags & Left)
        (void)SetCursorShape(CursorWE);
    else if (flags & Top)
        (void)SetCursorShape(CursorNS);
    else if (flags & Right)
        (void)SetCursorShape(CursorWE);
    else if (flags & Bottom)
        (void)SetCursorShape(CursorNS);
}
