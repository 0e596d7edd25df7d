// The list views: construction, item templates and layout of multi-column lists and trees.

#include "RGUI/TQtmlTags.h"

#include "RGUI/QtmlThemeEntry.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace
{
// An item tag of that name; a leading "$" of the markup does not count.
BIT IsItemNamed(const Sx<IQtmlTag>& tag, std::string_view name)
{
    if (!tag || tag->tagName != "item")
        return false;
    std::string_view id = tag->tagId;
    if (!id.empty() && id.front() == '$')
        id.remove_prefix(1);
    return id == name;
}

// Takes the first child when it is an item of that name.
BIT TakeFirstNamed(QtmlTagVec& children, std::string_view name, Sx<IQtmlTag>& into)
{
    if (children.Size() == 0 || !IsItemNamed(children.At(0), name))
        return false;
    into = children.At(0);
    children.Items().erase(children.Items().begin());
    return true;
}

// Every remaining child, in order, becomes a template; the children are emptied.
void MoveToTemplates(QtmlTagVec& children, std::vector<Sx<IQtmlTag>>& templates)
{
    templates.clear();
    templates = children.Items();
    children.ReleaseOwned();
}

S32 VisibleTimes(IQtmlTag& row, S32 value) { return row.Visible() ? value : 0; }

// Item modes of the first row.
constexpr S32 ItemColumns = 2;
constexpr S32 ItemTiles = 3;
constexpr S32 ItemTabs = 4;
constexpr S32 ItemTabsEx = 5;
constexpr S32 ItemVtabs = 6;
constexpr S32 TabLimit = 222;
} // namespace

const QtmlTagVec& QtmlRowHolder(const IQtmlTag& list)
{
    const QtmlTagVec* holder = &list.children;
    while (holder->Size() == 1 && holder->At(0) && holder->At(0)->IsTsub())
        holder = &holder->At(0)->children;
    return *holder;
}

// ---- Multi-column lists ------------------------------------------------------------------------

Tmulti::Tmulti(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    const std::string keyword = GetAttrString(tracker);
    static constexpr std::array<std::pair<std::string_view, S32>, 4> Modes = {{
        {"select", 0}, {"multi", 1}, {"edit", 1}, {"toggle", 2}}};
    for (const auto& [word, value] : Modes) {
        if (keyword == word) {
            mode = value;
            edit = word == "edit";
        }
    }
    Instantiate(tracker);
}

void Tmulti::TakeItemTemplates()
{
    if (children.Size() == 0)
        return;
    (void)TakeFirstNamed(children, "columns", headerTemplate);
    MoveToTemplates(children, itemTemplates);
}

void Tmulti::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                    const QtmlRect& window)
{
    const QtmlTagVec* rows = BeginListLayout_(parentLeft, parentTop, parentRight, parentBottom, flags, force, window);
    if (rows == nullptr || rows->Size() == 0)
        return;
    const Sx<IQtmlTag>& first = rows->At(0);
    const S32 itemMode = first && first->IsTitem() ? static_cast<const Titem&>(*first).mode : 0;
    switch (itemMode) {
    case ItemVtabs: {
        const S32 h0 = first->rect.bottom - first->rect.top;
        for (std::size_t k = 0; k < rows->Size(); ++k) {
            if (const Sx<IQtmlTag>& row = rows->At(k)) {
                row->rect.top = S32(S64(rect.top) + S64(k) * h0);
                row->rect.bottom = S32(S64(rect.top) + S64(k + 1) * h0);
            }
        }
        break;
    }
    case ItemTabs: LayTabs_(*rows, flags, force, window, true); break;
    case ItemTabsEx: LayTabs_(*rows, flags, force, window, false); break;
    case ItemTiles: LayTiles_(*rows, flags, force, window); break;
    default: LayLines_(*rows, flags, force, window, itemMode == ItemColumns && headerTemplate); break;
    }
}

void Tmulti::LayTabs_(const QtmlTagVec& rows, U32 flags, BIT force, const QtmlRect& window, BIT limited)
{
    const S64 width = S64(rect.right) - rect.left;
    S64 w = (width < 0 ? -width : width) / S64(rows.Size());
    if (limited)
        w = std::min<S64>(w, TabLimit);
    for (std::size_t k = 0; k < rows.Size(); ++k)
        if (const Sx<IQtmlTag>& row = rows.At(k))
            row->Layout(S32(rect.left + S64(k) * w), rect.top, S32(rect.left + S64(k + 1) * w), rect.bottom, flags,
                        force, window);
}

void Tmulti::LayLines_(const QtmlTagVec& rows, U32 flags, BIT force, const QtmlRect& window, BIT header)
{
    const std::size_t n = rows.Size();
    const Sx<IQtmlTag>& last = rows.At(n - 1);
    const S32 hHeader = header && last ? VisibleTimes(*last, last->GetInnerHeight()) : 0;
    const S32 left = QtmlMinus(rect.left, scrollX);
    const S32 right = QtmlMinus(rect.right, scrollX);
    const S32 top = QtmlPlus(QtmlMinus(rect.top, scrollY), hHeader);
    S32 a = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const Sx<IQtmlTag>& row = rows.At(k);
        if (!row)
            continue;
        const S32 h = VisibleTimes(*row, row->GetInnerHeight());
        row->Layout(QtmlPlus(left, row->rowIndent), QtmlPlus(top, a), right, QtmlPlus(QtmlPlus(top, a), h), flags,
                    force, window);
        a = QtmlPlus(a, h);
    }
    contentWidth = rows.At(0) ? rows.At(0)->GetInnerWidth() : 0;
    contentHeight = a;
    // The header scrolls sideways with the rows but stays at the top.
    if (header && last)
        last->Layout(left, rect.top, right, QtmlPlus(rect.top, hHeader), flags, force, window);
}

void Tmulti::LayTiles_(const QtmlTagVec& rows, U32 flags, BIT force, const QtmlRect& window)
{
    const S32 g = edit ? 1 : 0;
    const S64 viewWidth = S64(rect.right) - rect.left;
    S32 c = 0, r = 0, m = 0;
    for (std::size_t k = 0; k < rows.Size(); ++k) {
        const Sx<IQtmlTag>& row = rows.At(k);
        if (!row)
            continue;
        const S32 w = VisibleTimes(*row, row->GetInnerWidth());
        const S32 h = VisibleTimes(*row, row->GetInnerHeight());
        const S32 left = QtmlPlus(QtmlMinus(QtmlPlus(QtmlPlus(rect.left, c), row->rowIndent), scrollX), g);
        const S32 top = QtmlMinus(QtmlPlus(rect.top, r), scrollY);
        row->Layout(left, top, QtmlPlus(QtmlMinus(QtmlPlus(QtmlPlus(rect.left, c), w), scrollX), g),
                    QtmlPlus(top, h), flags, force, window);
        c = QtmlPlus(c, QtmlPlus(g, w));
        m = std::max(m, c);
        // A further tile of this width would not fit.
        if (S64(c) + w + g >= viewWidth) {
            r = QtmlPlus(r, h);
            c = 0;
        }
    }
    contentWidth = m;
    contentHeight = QtmlPlus(r, rows.At(0) ? rows.At(0)->GetInnerHeight() : 0);
}

// ---- Trees -------------------------------------------------------------------------------------

Ttree::Ttree(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    const S32 given = IQtmlTag::ParseExprNode(tracker).EvalValueNode();
    indent = given < 0 ? 16 : given; // a missing value counts as negative
    const std::vector<U32>& backs = ParseThemeRefAttr(tracker, QtmlRefColour).Resolve().backColours;
    if (!backs.empty())
        markerEraseColour = backs[0];
    music = GetAttrString(tracker) == "music";
    Instantiate(tracker);
}

void Ttree::TakeItemTemplates()
{
    if (children.Size() == 0)
        return;
    (void)TakeFirstNamed(children, "columns", columnTemplate);
    (void)TakeFirstNamed(children, "folder", folderTemplate);
    MoveToTemplates(children, rowTemplates);
}

void Ttree::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                   const QtmlRect& window)
{
    const QtmlTagVec* rows = BeginListLayout_(parentLeft, parentTop, parentRight, parentBottom, flags, force, window);
    if (rows == nullptr || rows->Size() == 0)
        return;
    const S32 left = QtmlMinus(rect.left, scrollX);
    const S32 right = QtmlMinus(rect.right, scrollX);
    const S32 top = QtmlPlus(QtmlMinus(rect.top, scrollY), 1);
    S32 y = 0;
    for (std::size_t k = 0; k < rows->Size(); ++k) {
        const Sx<IQtmlTag>& row = rows->At(k);
        if (!row)
            continue;
        const S32 h = VisibleTimes(*row, row->GetInnerHeight());
        row->Layout(QtmlPlus(left, row->rowIndent), QtmlPlus(top, y), right, QtmlPlus(QtmlPlus(top, y), h), flags,
                    force, window);
        y = QtmlPlus(y, QtmlPlus(h, 1));
    }
    contentWidth = rows->At(0) ? rows->At(0)->GetInnerWidth() : 0;
    contentHeight = y;
}
