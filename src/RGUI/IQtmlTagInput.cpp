// IQtmlTag: the input step, the dispatch over the children with the child windows of menus and
// drop-downs, and the hover tooltip.

#include "RGUI/IQtmlTag.h"

#include "Main/Engine/Input/CInput.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlWalkHints.h"
#include "RGUI/TQtmlTags.h"

#include <algorithm>

namespace
{
constexpr U32 MenuOwner = 0x798E5D00;

BIT Live(const Sx<IQtmlTag>& tag) { return tag && tag.Count() != 0; }

// Sums are made in 64 bits and clamped here, so a coordinate past the S32 range sticks at its
// limit instead of wrapping to the other side of the screen.
S32 Sat(S64 v) { return S32(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// Input switched on for a while, then back as it was.
class InputOn
{
public:
    // Keeps the earlier switch so that the destructor restores it on every way out, early returns
    // included.
    InputOn() : was_(CInput::IsEnabled()) { CInput::SetEnabled(true); }
    ~InputOn() { CInput::SetEnabled(was_); }
    InputOn(const InputOn&) = delete;
    InputOn& operator=(const InputOn&) = delete;

private:
    BIT was_;
};

// Opens a closed window child next to the tag's rectangle r.
void OpenChildWindow(const Sx<IQtmlTag>& child, const QtmlRect& r, U32 flags)
{
    const Twin* win = dynamic_cast<const Twin*>(child.Get());
    if (win == nullptr)
        return;
    // A dw of -1 takes the tag's own width: a tag from 100 to 180 gives 80. A width that is not
    // set counts as 0.
    const S64 w = win->dw == -1 ? S64(r.right) - r.left : (win->dw == QtmlExprNotSet ? 0 : win->dw);
    const S64 h = win->dh == QtmlExprNotSet ? 0 : win->dh;
    const BIT sub = win->mode == QtmlWinSubmenu;
    const BIT above = (flags & QtmlInputAbove) != 0, far = (flags & QtmlInputFarEdge) != 0;
    const S64 yp = sub ? CRavenGUI::GetNamedNumber("menu.yp") : 0;
    // Rows of the placement table: sub-menu, above, far edge.
    const U32 row = (sub ? 4u : 0u) + (above ? 0u : 2u) + (far ? 0u : 1u);
    S64 x, y;
    if (!sub) {
        // For a tag at left 100, top 50, right 180, bottom 70 and a 120 by 200 window, x is 100,
        // or 60 at the far edge; y is 70, or -150 above.
        x = far ? S64(r.right) - w : r.left;
        y = above ? S64(r.top) - h : r.bottom;
    } else {
        // A sub-menu goes beside the tag instead: with the same numbers x is 180, or -20 at the
        // far edge, and yp shifts it vertically.
        x = far ? S64(r.left) - w : r.right;
        y = above ? S64(r.bottom) + yp - h : S64(r.top) - yp;
    }
    const U32 index = CRavenGUI::AddWindowEntry(MenuOwner + row, Sat(x), Sat(y), Sat(w), Sat(h), true,
                                                far ? GuiAnchorRight : 0, false);
    CRavenGUI::BindWindowTag(child, index);
}
} // namespace

BIT IQtmlTag::BeginInput(BIT& visible, QtmlRect& clip, S32& inputCode)
{
    passive = false;
    clip = {std::max(clip.left, rect.left), std::max(clip.top, rect.top), std::min(clip.right, rect.right),
            std::min(clip.bottom, rect.bottom)};
    // A forced layout goes on even with an empty clip, since the rectangle may not be settled yet.
    // The early return leaves the input switch, visual state and tooltip count as they were.
    if (!layoutForced && clip.IsEmpty()) {
        passive = true;
        return true;
    }
    CInput::SetEnabled(visible && Visible());
    visualState = inputCode;
    UpdateTooltip(clip, visible);
    return false;
}

Sx<IQtmlTag> IQtmlTag::DispatchChildInput(BIT& visible, QtmlRect& clip, S32& inputCode, U32& flags)
{
    Sx<IQtmlTag> best;
    // The count is read again before every child: a child's input may change the list.
    for (std::size_t i = 0; i < children.Size(); ++i) {
        // A handle of its own, not a reference into the list, which the child's input may change.
        const Sx<IQtmlTag> child = children.At(i);
        if (!child)
            continue;
        QtmlWalkHints::Note(child);
        if (!child->IsTwin()) {
            // Each child narrows its own copy, so one child's rectangle never cuts the clip of the
            // next.
            QtmlRect childClip = clip;
            Sx<IQtmlTag> answer = child->HandleInput(visible && Visible(), childClip, inputCode, &flags);
            if (Live(answer))
                best = std::move(answer);
            continue;
        }
        if (flags & QtmlInputKeepWindows)
            continue;
        if (child->windowIndex == -1) {
            if (inputCode == QtmlInputOpenWindows)
                OpenChildWindow(child, rect, flags);
            continue;
        }
        // BeginInput may have switched input off for this tag, and the held button must still be
        // read.
        InputOn on;
        const BIT keep = inputCode == QtmlInputOpenWindows ||
                         ((flags & QtmlInputHoldOpen) && !(flags & QtmlInputHoldCancel)) || CInput::KeyState(1, 0) != 0;
        if (!keep)
            child->CloseSubWindows();
    }
    // The tag's own raised event stays set when a child wins, so a later pass can still answer
    // with it.
    if (best)
        return best;
    if (eventRaised) {
        eventRaised = 0;
        return Sx<IQtmlTag>(this);
    }
    return {};
}

void IQtmlTag::CloseSubWindows()
{
    if (IsTwin() && windowIndex >= 0)
        CRavenGUI::CloseWindowAt(U32(windowIndex));
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i))
            child->CloseSubWindows();
}

void IQtmlTag::UpdateTooltip(const QtmlRect& clip, BIT visible)
{
    if (!hasTooltip || !visible)
        return;
    InputOn on;
    const S32 x = CInput::Key(128, 0), y = CInput::Key(129, 0);
    // Zero means no resting place is recorded. The first tick records it and counts 1, so 43 more
    // unmoved ticks reach the delay of 44.
    if (tooltipHoverFrames == 0) {
        tooltipMouseX = x, tooltipMouseY = y;
        tooltipHoverFrames = 1;
    } else if (x == tooltipMouseX && y == tooltipMouseY) {
        if (tooltipHoverFrames < INT32_MAX)
            ++tooltipHoverFrames;
    } else {
        CRavenGUI::CloseTooltipWindow();
        tooltipHoverFrames = 0;
        return;
    }
    if (tooltipHoverFrames < QtmlTooltipDelay)
        return;
    // The count runs wherever the cursor rests; only here must it lie inside both the rectangle
    // and the clip, right and bottom edges excluded.
    const BIT over = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom && x >= clip.left &&
                     x < clip.right && y >= clip.top && y < clip.bottom;
    if (!over)
        return;
    const Sx<IQtmlTag> window = CRavenGUI::FindTag("tooltip");
    // The count stays past the delay while the cursor rests, so this test keeps an open tooltip
    // from being opened again every tick.
    if (!Live(window) || window->windowIndex != -1)
        return;
    // Without a text tag or a "text" property there is nothing to show.
    const Sx<IQtmlTag> text = CRavenGUI::FindTag("tooltip.text");
    if (!Live(text))
        return;
    const U32 at = FindPropertyIndex("text", text->PropertyNames(), text->PropertyIndex());
    if (at >= text->properties.size())
        return;
    text->changed = true;
    text->properties[at].Access<QtmlText>() = tooltip;
    // The owner names the hovered tag by its source (the tooltip's placement is never saved).
    CRavenGUI::OpenTooltipWindow(sourceHash ^ U32(sourceLine), x, y);
}
