// Dock areas: docked windows laid out along an edge or as tabs, and their input.

#include "RGUI/TQtmlTags.h"

#include "Fwk/Geometry/Geometry.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlNameTables.h"
#include "RGUI/QtmlTagValues.h"
#include "RGUI/QtmlThemeEntry.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace
{
// Each keyword's index plus one becomes mode, so "left" is 1 and "ytabs" is 6. The two constants
// below, the switch in Layout and the marks in HandleInput all depend on this order.
constexpr std::array<std::string_view, 6> DockModes = {"left", "top", "right", "bottom", "xtabs", "ytabs"};
constexpr S32 DockXtabs = 5;
constexpr S32 DockYtabs = 6;
} // namespace

Tdock::Tdock(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    mode = 0;
    Property("max").Set<S32>(100);
    // The loop does not stop at a match, so the last keyword given wins. With none given, mode
    // stays 0.
    for (std::size_t k = 0; k < DockModes.size(); ++k)
        if (HasAttrValue(tracker))
            mode = S32(k) + 1;
    // Without a value the default of 100 set above remains.
    if (const S32 max = FirstValue(tracker); max != QtmlExprNotSet)
        Property("max").Set<S32>(max);
    Instantiate(tracker);
}

void Tdock::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                   const QtmlRect& window)
{
    layoutForced = false;
    if (EvalLayout(window, parentLeft, parentTop, parentRight, parentBottom, flags, false, force))
        return;
    // A custom tag's insertion point stands for the tags it holds.
    const QtmlTagVec* docked = &children;
    // Goes down through nested insertion points until a list holds several tags, none, or a single
    // tag of another kind.
    while (docked->Size() == 1 && docked->At(0) && docked->At(0)->IsTsub())
        docked = &docked->At(0)->children;
    const QtmlRect box = rect;
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); !IsWindow(child))
            child->Layout(box.left, box.top, box.right, box.bottom, flags | 2, force, window);

    std::vector<IQtmlTag*> tags;
    for (std::size_t i = 0; i < docked->Size(); ++i)
        if (const Sx<IQtmlTag>& tag = docked->At(i); !IsWindow(tag))
            tags.push_back(tag.Get());
    if (mode == DockXtabs || mode == DockYtabs) {
        // Leaving here also keeps the division by the tag count below from dividing by zero.
        if (tags.empty())
            return;
        const BIT across = mode == DockXtabs;
        const S64 extent = across ? S64(box.right) - box.left : S64(box.bottom) - box.top;
        // The tags share the extent equally, but none gets more than "max" pixels. With 500 pixels
        // and "max" 100, four tags get 100 each and the rest stays free; eight get 62 each.
        const S64 tab = std::min<S64>((extent < 0 ? -extent : extent) / S64(tags.size()), GetIntProperty("max"));
        const S32 start = across ? box.left : box.top;
        for (std::size_t k = 0; k < tags.size(); ++k) {
            const S32 from = S32(S64(start) + S64(k) * tab);
            const S32 to = S32(S64(start) + S64(k + 1) * tab);
            // Only the edges along the tab direction are written; the other two keep the values
            // they already had.
            if (across)
                tags[k]->rect.left = from, tags[k]->rect.right = to;
            else
                tags[k]->rect.top = from, tags[k]->rect.bottom = to;
        }
        return;
    }
    // The distance from the docking edge used up so far. A hidden tag adds nothing, so the next
    // one takes its place.
    S32 a = 0;
    for (IQtmlTag* tag : tags) {
        const S32 w = tag->Visible() ? tag->GetInnerWidth() : 0;
        const S32 h = tag->Visible() ? tag->GetInnerHeight() : 0;
        QtmlRect place;
        switch (mode) {
        case 1: place = {QtmlPlus(box.left, a), box.top, QtmlPlus(QtmlPlus(box.left, a), w), box.bottom}, a = QtmlPlus(a, w); break;
        case 2: place = {box.left, QtmlPlus(box.top, a), box.right, QtmlPlus(QtmlPlus(box.top, a), h)}, a = QtmlPlus(a, h); break;
        // Stacks leftwards from the right edge: with box.right 300, widths 40 and 60 give 260..300
        // and then 200..260.
        case 3: place = {QtmlMinus(QtmlMinus(box.right, a), w), box.top, QtmlMinus(box.right, a), box.bottom}, a = QtmlPlus(a, w); break;
        case 4: place = {box.left, QtmlMinus(QtmlMinus(box.bottom, a), h), box.right, QtmlMinus(box.bottom, a)}, a = QtmlPlus(a, h); break;
        default: return;
        }
        tag->Layout(place.left, place.top, place.right, place.bottom, flags, force, window);
    }
}

// Right and bottom docks add a mark to the flags word while the base class passes input on. Other
// modes, or a null word, go straight to the base class.
Sx<IQtmlTag> Tdock::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    const U32 mark = mode == 3 ? 0x100 : mode == 4 ? 0x200 : 0;
    if (mark == 0 || inputFlags == nullptr)
        return IQtmlTag::HandleInput(active, clip, stateWord, inputFlags);
    const U32 caller = *inputFlags;
    *inputFlags |= mark;
    Sx<IQtmlTag> result = IQtmlTag::HandleInput(active, clip, stateWord, inputFlags);
    *inputFlags = caller;
    // By now the whole word is back to the caller's value, so neither the mark nor a bit set
    // during the pass stays in it.
    return result;
}
