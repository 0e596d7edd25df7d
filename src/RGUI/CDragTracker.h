#pragma once
// Moves or resizes a rectangle with the mouse: bound, when button 1 goes down over a hot zone, to
// the four edge variables of a rectangle and the edges that follow the mouse, it moves them by
// the distance the mouse travelled since the press until the button is released, and keeps the
// matching resize cursor meanwhile. Main thread only.
//
// The edge variables are the owner's: they must outlive the drag, or the owner ends it first.

#include "Main/Types/QTypes.h"

class CDragTracker
{
public:
    // Edge flags: which edges follow the mouse.
    static constexpr U32 Move = 16;
    static constexpr U32 Left = 8;
    static constexpr U32 Top = 4;
    static constexpr U32 Right = 2;
    static constexpr U32 Bottom = 1;

    CDragTracker() = default;

    // Shows the cursor for the flags; starts a drag when button 1 was pressed this tick. Whether a
    // drag is running. A resize never makes the rectangle narrower than minWidth or lower than
    // minHeight (0: no limit); an edge that would cross that stops there.
    BIT Begin(S32* left, S32* top, S32* right, S32* bottom, U32 flags, S32 minWidth = 0, S32 minHeight = 0);
    // While a drag runs, moves the bound edges; true when a drag was running at the call. The
    // tick in which the button is released still applies the last movement, then ends the drag.
    BIT Update();
    // Ends a running drag where it stands.
    void End();
    BIT IsActive() const { return active_; }
    U32 Flags() const { return flags_; }
    // Whether the drag moves these edge variables.
    BIT IsBoundTo(const S32* left) const { return active_ && left_ == left; }

    // Selects the resize cursor for an edge combination; nothing for 0 or a move alone.
    static void ShowCursorForFlags(U32 flags);

private:
    BIT active_ = false;
    S32 startLeft_ = 0, startTop_ = 0, startRight_ = 0, startBottom_ = 0;
    S32 startX_ = 0, startY_ = 0;
    U32 flags_ = 0;
    S32 minWidth_ = 0, minHeight_ = 0;
    S32* left_ = nullptr;
    S32* top_ = nullptr;
    S32* right_ = nullptr;
    S32* bottom_ = nullptr;
};
