// The list views: construction, item templates and layout of multi-column lists and trees.

#include "RGUI/TQtmlTags.h"

#include "RGUI/CRavenGUI.h"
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
    // A null tag is simply not a match, so callers may pass an empty place. The view taken below
    // points into the tag's own string and is used while the tag is held.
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
    // The handle is copied out before the erase, which would otherwise drop the list's reference
    // while the item is still wanted.
    into = children.At(0);
    children.Items().erase(children.Items().begin());
    return true;
}

// Every remaining child, in order, becomes a template; the children are emptied.
void MoveToTemplates(QtmlTagVec& children, std::vector<Sx<IQtmlTag>>& templates)
{
    templates.clear();
    // Copied first, since ReleaseOwned empties the children; the templates then hold the items.
    templates = children.Items();
    children.ReleaseOwned();
}

// A hidden row takes up no room: its height or width counts as 0, so the next row closes up.
S32 VisibleTimes(IQtmlTag& row, S32 value) { return row.Visible() ? value : 0; }

// Item modes of the first row.
constexpr S32 ItemColumns = 2;
constexpr S32 ItemTiles = 3;
constexpr S32 ItemTabs = 4;
constexpr S32 ItemTabsEx = 5;
constexpr S32 ItemVtabs = 6;
// The widest a tab of mode ItemTabs gets, in pixels; ItemTabsEx has no such limit.
constexpr S32 TabLimit = 222;
// The item index that marks the header, which stands as the last child, behind the rows.
constexpr S32 HeaderRow = -2;

// The offset of the row at a position, as the rows' heights summed one by one (wrapping).
S32 Offset(std::size_t position, S32 size) { return S32(U32(U64(position) * U32(size))); }

// The tiles of one line as LayTiles_ places tiles of one size: how many before it breaks the line
// (all of them when it never does), and whether it breaks after them.
struct TileLine
{
    std::size_t tiles = 1;
    BIT breaks = false;
};
// Uses the same break test as LayTiles_, so both agree on the lines. With a view of 100, tiles of
// 30 and no gap, c runs 30, 60, 90, and 90 + 30 >= 100 breaks after 3 tiles. A tile that would end
// exactly at the edge also goes to the next line: a view of 90 takes 2.
TileLine TilesPerLine(S64 viewWidth, S32 w, S32 g, std::size_t count)
{
    TileLine line{0, false};
    for (S64 c = 0; line.tiles < count && !line.breaks;) {
        c += S64(g) + w;
        ++line.tiles;
        line.breaks = c + w + g >= viewWidth;
    }
    // At least 1 even for no tiles, because callers divide by it.
    line.tiles = std::max<std::size_t>(line.tiles, 1);
    return line;
}
} // namespace

const QtmlTagVec& QtmlRowHolder(const IQtmlTag& list)
{
    // Goes down through sub tags for as long as one is the single child, and stops at the first
    // level that holds anything else. The result refers to a member of a tag inside the list, so
    // it is valid no longer than that tag.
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
    // "edit" is multiple selection like "multi", plus the edit flag, which gives tiles a gap of
    // one pixel. An unknown keyword leaves both members at their defaults.
    for (const auto& [word, value] : Modes) {
        if (keyword == word) {
            mode = value;
            edit = word == "edit";
        }
    }
    // Comes last, when mode and edit are already set.
    Instantiate(tracker);
}

void Tmulti::TakeItemTemplates()
{
    // After the first call the children are empty, so a second one returns here and keeps the
    // templates instead of clearing them.
    if (children.Size() == 0)
        return;
    (void)TakeFirstNamed(children, "columns", headerTemplate);
    MoveToTemplates(children, itemTemplates);
}

void Tmulti::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                    const QtmlRect& window)
{
    // Null means there is nothing to lay out. The windowed case is tested before the row count,
    // because a windowed list may have no row tags yet and makes them itself.
    const QtmlTagVec* rows = BeginListLayout_(parentLeft, parentTop, parentRight, parentBottom, flags, force, window);
    if (rows != nullptr && Windowed()) {
        LayWindow_(flags, force, window);
        return;
    }
    if (rows == nullptr || rows->Size() == 0)
        return;
    // The first row's mode decides the layout of the whole list; a first row that is no item gives
    // the plain lines.
    const Sx<IQtmlTag>& first = rows->At(0);
    const S32 itemMode = first && first->IsTitem() ? static_cast<const Titem&>(*first).mode : 0;
    switch (itemMode) {
    case ItemVtabs: {
        // The first row's present height is the pitch for all. The edges are set directly, without
        // a Layout call, and left and right stay as they are: with the list's top at 100 and a
        // height of 20, row 2 spans 140 to 160.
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
    // Column rows count as having a header only if a header template was taken; otherwise the last
    // row is an ordinary one.
    default: LayLines_(*rows, flags, force, window, itemMode == ItemColumns && headerTemplate); break;
    }
}

void Tmulti::LayTabs_(const QtmlTagVec& rows, U32 flags, BIT force, const QtmlRect& window, BIT limited)
{
    // Shares the width evenly: 1000 pixels and 4 tabs give 250 each, cut to 222 when limited. The
    // division needs at least one row, which Layout has checked. An empty place still uses up its
    // slot.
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
    // The header is the last row. Its height is kept free above the first row by shifting `top`
    // down.
    const S32 hHeader = header && last ? VisibleTimes(*last, last->GetInnerHeight()) : 0;
    const S32 left = QtmlMinus(rect.left, scrollX);
    const S32 right = QtmlMinus(rect.right, scrollX);
    const S32 top = QtmlPlus(QtmlMinus(rect.top, scrollY), hHeader);
    S32 a = 0;
    // The loop includes the header, so its height counts in contentHeight, and it is first placed
    // below the rows; the call after the loop then moves it to the top and must therefore come
    // later. Three rows of 15 with a header of 20 give 65.
    for (std::size_t k = 0; k < n; ++k) {
        const Sx<IQtmlTag>& row = rows.At(k);
        if (!row)
            continue;
        const S32 h = VisibleTimes(*row, row->GetInnerHeight());
        // The indent moves the left edge only, so the right edges of all rows stay in line.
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
        // Taken before the line may break and reset c, so the widest line counts.
        m = std::max(m, c);
        // A further tile of this width would not fit.
        if (S64(c) + w + g >= viewWidth) {
            // The line's height is that of the tile that ended it.
            r = QtmlPlus(r, h);
            c = 0;
        }
    }
    contentWidth = m;
    contentHeight = QtmlPlus(r, rows.At(0) ? rows.At(0)->GetInnerHeight() : 0);
}

// ---- Windowed rows -----------------------------------------------------------------------------

std::size_t Tmulti::RowCount() const
{
    // The header is found by its item index, not by the template, so the count is right for any
    // set of children as long as the header stays last.
    const std::size_t n = children.Size();
    const Sx<IQtmlTag>& last = n > 0 ? children.At(n - 1) : Sx<IQtmlTag>();
    const BIT header = last && last->IsTitem() && static_cast<const Titem&>(*last).itemIndex == HeaderRow;
    return header ? n - 1 : n;
}

Sx<UList> Tmulti::EntryAt(std::size_t position) const
{
    // In a windowed list positions refer to all entries, so an entry is found even when no row tag
    // exists for it; otherwise the row tag at that position supplies it. A position past the end
    // gives an empty handle.
    if (Windowed())
        return position < windowEntries.size() ? windowEntries[position].entry : Sx<UList>();
    return position < RowCount() && children.At(position) ? children.At(position)->listEntry : Sx<UList>();
}

void Tmulti::MoveWindow_(std::size_t first, std::size_t last)
{
    // Read before the children change, as it tells which of the old rows can be reused.
    const std::size_t kept = RowCount();
    std::vector<Sx<IQtmlTag>> rows;
    rows.reserve(last - first + 1);
    const Sx<IQtmlTag> self(this);
    for (std::size_t at = first; at < last; ++at) {
        // A row in both the old and the new window is carried over with its state instead of being
        // made again. Going from entries 10 to 29 to entries 20 to 39 reuses 20 to 29 and makes
        // the other ten.
        if (at >= windowFirst && at - windowFirst < kept) {
            rows.push_back(children.At(at - windowFirst));
            continue;
        }
        const QtmlRowEntry& e = windowEntries[at];
        if (Sx<IQtmlTag> row = CRavenGUI::MakeListRow(self, self, e.node, e.entry, 0, e.itemIndex, S32(at)))
            rows.push_back(std::move(row));
    }
    // The header, if there is one, goes back to the end, where RowCount looks for it.
    if (kept < children.Size())
        rows.push_back(children.At(kept));
    // `rows` holds the kept tags by now, so they outlive the release of the children.
    children.ReleaseOwned();
    for (Sx<IQtmlTag>& row : rows)
        children.Append(row);
    windowFirst = first;
    changed = true;
}

void Tmulti::LayWindow_(U32 flags, BIT force, const QtmlRect& window)
{
    const std::size_t count = windowEntries.size();
    // One row is needed to measure from, so the window starts with a single entry, at its old
    // place or at the last entry if the list has become shorter.
    if (RowCount() == 0)
        MoveWindow_(std::min(windowFirst, count - 1), std::min(windowFirst, count - 1) + 1);
    if (RowCount() == 0)
        return;
    // Every row has its template's size: the first one's stands for all. A row not laid out yet
    // is laid out once on its own first, without its content.
    const Sx<IQtmlTag> first = children.At(0);
    if (first->rect.left == QtmlExprNotSet || first->rect.top == QtmlExprNotSet)
        first->Layout(rect.left, rect.top, rect.right, rect.bottom, flags | 2, force, window);
    const S32 itemMode = first->IsTitem() ? static_cast<const Titem&>(*first).mode : 0;
    const BIT tiles = itemMode == ItemTiles;
    const BIT header = itemMode == ItemColumns && headerTemplate && RowCount() < children.Size();
    const Sx<IQtmlTag> last = header ? children.At(children.Size() - 1) : Sx<IQtmlTag>();
    const S32 hHeader = header ? VisibleTimes(*last, last->GetInnerHeight()) : 0;
    const S32 g = tiles && edit ? 1 : 0;
    const S32 w = VisibleTimes(*first, first->GetInnerWidth());
    const S32 h = VisibleTimes(*first, first->GetInnerHeight());
    const S64 viewWidth = S64(rect.right) - rect.left;
    const TileLine line = tiles ? TilesPerLine(viewWidth, w, g, count) : TileLine{1, true};
    const std::size_t perLine = line.tiles;

    // The lines in view, and a view's height more on each side before the window moves again.
    const S64 step = std::max<S64>(h, 1);
    const S64 viewHeight = std::max<S64>(S64(rect.bottom) - rect.top - hHeader, 0);
    // Rounded up, so a last line that is not full counts: 7 tiles at 3 a line make 3 lines.
    const S64 lines = S64((count + perLine - 1) / perLine);
    const S64 top = std::clamp<S64>(S64(scrollY) / step, 0, lines);
    // Two lines more than fit, for those cut off at the top and the bottom. With a view of 100, a
    // height of 30 and scrollY 45, top is 1 and 5 lines are needed, 1 to 5.
    const S64 shown = viewHeight / step + 2;
    const std::size_t needFirst = std::size_t(top) * perLine;
    const std::size_t needLast = std::min(count, std::size_t(std::min(lines, top + shown)) * perLine);
    // The window moves when a needed row is missing, and then takes in the margin on both sides,
    // so small scroll steps go on using the rows already made.
    if (needFirst < windowFirst || needLast > windowFirst + RowCount()) {
        const S64 margin = shown;
        const std::size_t from = std::size_t(std::max<S64>(top - margin, 0)) * perLine;
        const std::size_t to = std::min(count, std::size_t(std::min(lines, top + shown + margin)) * perLine);
        // At least one row, so that the window never becomes empty.
        MoveWindow_(from, std::max(to, from + 1));
    }

    const S32 left = QtmlMinus(rect.left, scrollX);
    const S32 right = QtmlMinus(rect.right, scrollX);
    const S32 rowsTop = QtmlPlus(QtmlMinus(rect.top, scrollY), hHeader);
    for (std::size_t k = 0; k < RowCount(); ++k) {
        const Sx<IQtmlTag> row = children.At(k);
        if (!row)
            continue;
        // The position among all entries, not among the row tags: a row lies where it would if
        // every entry had one.
        const std::size_t at = windowFirst + k;
        if (tiles) {
            const S32 x = QtmlPlus(QtmlPlus(QtmlMinus(QtmlPlus(rect.left, Offset(at % perLine, QtmlPlus(g, w))),
                                                      scrollX), row->rowIndent), g);
            const S32 y = QtmlPlus(rowsTop, Offset(at / perLine, h));
            // The indent is already in x, so it is taken off the width again and the tile's right
            // edge stays put.
            row->Layout(x, y, QtmlPlus(x, QtmlMinus(w, row->rowIndent)), QtmlPlus(y, h), flags, force, window);
        } else {
            const S32 y = QtmlPlus(rowsTop, Offset(at, h));
            row->Layout(QtmlPlus(left, row->rowIndent), y, right, QtmlPlus(y, h), flags, force, window);
        }
    }
    if (tiles) {
        contentWidth = Offset(perLine, QtmlPlus(g, w));
        // The same sum as LayTiles_ makes: the height of the broken lines plus one tile. 7 tiles
        // of height 30, 3 a line, give 2 * 30 + 30 = 90.
        contentHeight = QtmlPlus(Offset(line.breaks ? count / perLine : 0, h), first->GetInnerHeight());
    } else {
        // The header's height counts as a row's, as in LayLines_.
        contentWidth = first->GetInnerWidth();
        contentHeight = QtmlPlus(Offset(count, h), hHeader);
    }
    // Last, and from rect.top without scrollY, so the header stays in place while the rows scroll
    // under it.
    if (header)
        last->Layout(left, rect.top, right, QtmlPlus(rect.top, hHeader), flags, force, window);
}

// ---- Trees -------------------------------------------------------------------------------------

Ttree::Ttree(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    const S32 given = IQtmlTag::ParseExprNode(tracker).EvalValueNode();
    indent = given < 0 ? 16 : given; // a missing value counts as negative
    const std::vector<U32>& backs = ParseThemeRefAttr(tracker, QtmlRefColour).Resolve().backColours;
    // A theme reference without background colours leaves markerEraseColour at its default.
    if (!backs.empty())
        markerEraseColour = backs[0];
    music = GetAttrString(tracker) == "music";
    Instantiate(tracker);
}

void Ttree::TakeItemTemplates()
{
    // Each call looks at the first child only, so the markup has to give "columns" before
    // "folder", and both before the row items; an item out of that order ends up among the row
    // templates. As in Tmulti, a call without children keeps the templates.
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
    // One pixel above the first row and one after each row keep the rows apart: heights of 20 put
    // the tops at 1, 22 and 43, and three rows give a contentHeight of 63. A hidden row still adds
    // its one pixel.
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
    // The first row's width stands for the whole tree; the indents of deeper rows are not added.
    contentWidth = rows->At(0) ? rows->At(0)->GetInnerWidth() : 0;
    contentHeight = y;
}
