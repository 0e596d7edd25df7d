// The scrolling canvas, and what it shares with the list views: the bars found beside a view,
// told the content's size and the view's, and read back as the scroll offsets.

#include "RGUI/TQtmlTags.h"

#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlTagRegistry.h"

#include <algorithm>

namespace
{
BIT Live(const Sx<IQtmlTag>& tag) { return tag && (!tag.IsCounted() || tag.Count() != 0); }

void StoreInt(IQtmlTag& tag, const char* name, S32 value)
{
    if (tag.GetIntProperty(name) != value)
        (void)tag.SetIntProperty(name, value);
}

// The extent from an edge to a far edge, kept within 32 bits.
S32 Extent(S32 from, S32 to) { return S32(std::clamp<S64>(S64(to) - from, INT32_MIN, INT32_MAX)); }

// The bar at a path; a tag of another class there is no bar.
Sx<IQtmlTag> FindBar(const std::string& path)
{
    Sx<IQtmlTag> found = CRavenGUI::FindTag(path);
    return Live(found) && found->IsTbar() ? found : Sx<IQtmlTag>();
}
} // namespace

void FeedScrollBar(IQtmlTag& bar, S32& content, S32 view)
{
    if (content < view) {
        content = view;
        StoreInt(bar, "pos", 0);
    }
    StoreInt(bar, "beg", 0);
    StoreInt(bar, "end", content);
    StoreInt(bar, "range", view);
}

BIT QtmlScrollView::ReadScrollBars()
{
    if (Live(xBar))
        scrollX = xBar->GetIntProperty("pos");
    if (Live(yBar))
        scrollY = yBar->GetIntProperty("pos");
    return contentWidth != lastContentWidth || contentHeight != lastContentHeight || scrollX != lastScrollX ||
           scrollY != lastScrollY;
}

void QtmlScrollView::FeedScrollBars(const IQtmlTag& view)
{
    if (barsPending) {
        barsPending = false;
        const std::string base = view.parent != nullptr ? view.parent->path : std::string();
        xBar = FindBar(base + ".scroll.xs");
        yBar = FindBar(base + ".scroll.ys");
    }
    if (Live(xBar))
        FeedScrollBar(*xBar, contentWidth, Extent(view.rect.left, view.rect.right));
    if (Live(yBar))
        FeedScrollBar(*yBar, contentHeight, Extent(view.rect.top, view.rect.bottom));
}

Tbig::Tbig(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    Instantiate(tracker);
}

Tbig::~Tbig() { Unregister(); }

void Tbig::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                  const QtmlRect& window)
{
    if (registerPending) {
        (void)RegisterTagSlot(*this);
        registerPending = false;
    }
    layoutForced = false;
    const BIT moved = ReadScrollBars();
    if (EvalLayout(window, parentLeft, parentTop, parentRight, parentBottom, flags, moved, force))
        return;
    const QtmlRect box = rect;
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin())
            child->Layout(box.left, box.top, box.right, box.bottom, flags | 2, force, window);

    const QtmlTagVec& content = QtmlRowHolder(*this);
    S32 width = 0, height = 0;
    // The content's parent rectangle has no height: its tags place themselves from the top.
    const S32 left = QtmlMinus(box.left, scrollX), top = QtmlMinus(box.top, scrollY);
    const S32 right = QtmlMinus(box.right, scrollX);
    for (std::size_t i = 0; i < content.Size(); ++i) {
        const Sx<IQtmlTag> child = content.At(i);
        if (!child || child->IsTwin())
            continue;
        width = std::max(width, Extent(box.left, child->rect.right));
        height = std::max(height, Extent(box.top, child->rect.bottom));
        child->Layout(left, top, right, top, flags, force, window);
    }
    contentWidth = width;
    contentHeight = height;
}

Sx<IQtmlTag> Tbig::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32*)
{
    if (BeginInput(active, clip, stateWord))
        return {};
    FeedScrollBars(*this);
    // The content sees a flags word of its own.
    U32 flags = 0;
    S32 code = visualState;
    return DispatchChildInput(active, clip, code, flags);
}
