// Table layout: rows and columns of fixed, measured and shared sizes, spans placed once per
// layout pass.

#include "RGUI/TQtmlTags.h"

#include "Fwk/Geometry/Geometry.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlNameTables.h"
#include "RGUI/QtmlTagValues.h"
#include "RGUI/QtmlThemeEntry.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Reads the tracker's next expression list and reduces each node to a number. Each call moves on
// to the next list, so the order of the calls decides which attribute is read.
std::vector<S32> EvaluatedList(LQtmlTracker& tracker)
{
    std::vector<S32> values;
    for (const QtmlExprNode& node : IQtmlTag::ParseExpressions(tracker))
        values.push_back(node.EvalValueNode());
    return values;
}
} // namespace

Ttable::Ttable(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    for (const char* name : {"tw", "th", "tw_ex", "th_ex"})
        Property(name).Access<std::vector<S32>>().clear();
    const std::vector<S32> columns = EvaluatedList(tracker);
    // tw keeps the sizes as given, and tw_ex gets the same length so that Measure_ can write a
    // measured width at the same index. th and th_ex are paired in the same way.
    Property("tw").Access<std::vector<S32>>() = columns;
    Property("tw_ex").Access<std::vector<S32>>() = columns;
    const std::vector<S32> rows = EvaluatedList(tracker);
    Property("th").Access<std::vector<S32>>() = rows;
    Property("th_ex").Access<std::vector<S32>>() = rows;
    Instantiate(tracker);
}

// Turns a list of sizes into from-to spans between lo and hi. Sizes 50, auto, 30 over 0 to 200
// give 0 to 50, 50 to 170 and 170 to 200: fixed entries gather at their own side and "auto" takes
// what is left.
std::vector<Ttable::Span> Ttable::PlaceSpans(const std::vector<S32>& sizes, const std::vector<S32>& measured, S32 lo,
                                             S32 hi)
{
    enum Anchor : U08 { Near, Far, Middle };
    const std::size_t n = sizes.size();
    const auto size = [&](std::size_t i) {
        // An entry marked QtmlExprRsz takes its measured size, or 0 if the measured list is too
        // short. For "auto" entries the result is not used, as their span comes from the two sums.
        return sizes[i] != QtmlExprRsz ? sizes[i] : i < measured.size() ? measured[i] : 0;
    };
    std::vector<Anchor> anchor(n, Middle);
    std::vector<S32> offset(n, 0);

    // From the near side up to the first "auto".
    std::size_t first = 0;
    S32 nearSum = 0;
    for (; first < n && sizes[first] != QtmlExprAuto; ++first) {
        anchor[first] = Near;
        offset[first] = nearSum;
        nearSum = QtmlPlus(nearSum, size(first));
    }
    // Without an "auto" every entry hangs on the far side.
    if (first == n)
        nearSum = 0;
    // Walks back from the far side. Without an "auto" it passes over the whole list and replaces
    // the near anchors: sizes 50 and 30 over 0 to 200 end at 120 to 170 and 170 to 200.
    std::size_t last = n;
    S32 farSum = 0;
    for (; last > 0 && sizes[last - 1] != QtmlExprAuto; --last) {
        anchor[last - 1] = Far;
        offset[last - 1] = farSum;
        farSum = QtmlPlus(farSum, size(last - 1));
    }
    if (last == 0)
        farSum = 0;
    // Entries from the first "auto" to the last keep the middle.

    std::vector<Span> spans(n);
    for (std::size_t i = 0; i < n; ++i) {
        switch (anchor[i]) {
        case Near: spans[i] = {QtmlPlus(lo, offset[i]), QtmlPlus(QtmlPlus(lo, offset[i]), size(i))}; break;
        case Far: spans[i] = {QtmlMinus(QtmlMinus(hi, offset[i]), size(i)), QtmlMinus(hi, offset[i])}; break;
        // All middle entries share one span and overlap. Sizes 10, auto, 40, auto over 0 to 100
        // give the last three 10 to 100 each.
        case Middle: spans[i] = {QtmlPlus(lo, nearSum), QtmlMinus(hi, farSum)}; break;
        }
    }
    return spans;
}

void Ttable::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                    const QtmlRect& window)
{
    layoutForced = false;
    if (EvalLayout(window, parentLeft, parentTop, parentRight, parentBottom, flags, false, force))
        return;
    const std::vector<S32>& tw = Property("tw").Access<std::vector<S32>>();
    const std::vector<S32>& th = Property("th").Access<std::vector<S32>>();
    std::vector<S32>& twEx = Property("tw_ex").Access<std::vector<S32>>();
    std::vector<S32>& thEx = Property("th_ex").Access<std::vector<S32>>();
    // Without columns or without rows there is no grid, so the children are laid out against the
    // whole table.
    if (tw.empty() || th.empty()) {
        for (std::size_t i = 0; i < children.Size(); ++i)
            if (const Sx<IQtmlTag> child = children.At(i); !IsWindow(child))
                child->Layout(rect.left, rect.top, rect.right, rect.bottom, flags, force, window);
        return;
    }
    // A pass with flags 0 forgets the earlier measurements, so QtmlExprRsz entries take no room
    // until Measure_ has written new ones.
    if (flags == 0) {
        std::fill(twEx.begin(), twEx.end(), 0);
        std::fill(thEx.begin(), thEx.end(), 0);
    }
    const std::vector<Span> columns = PlaceSpans(tw, twEx, rect.left, rect.right);
    const std::vector<Span> rows = PlaceSpans(th, thEx, rect.top, rect.bottom);
    const std::size_t cells = children.Size();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // Children fill the grid row by row: with 3 columns, row 2 and column 1 is child 7. A
            // window child is not laid out here but still uses up its cell.
            const std::size_t at = r * columns.size() + c;
            // Indexes only grow from here, so the first cell without a child ends the whole pass.
            if (at >= cells)
                return;
            if (const Sx<IQtmlTag> child = children.At(at); !IsWindow(child))
                child->Layout(columns[c].from, rows[r].from, columns[c].to, rows[r].to, flags, force, window);
        }
    }
}

// Measures the content of each QtmlExprRsz column, or row if columns is false, and stores it where
// PlaceSpans reads it. Fixed and "auto" entries are left alone.
void Ttable::Measure_(BIT columns)
{
    const std::vector<S32>& tw = Property("tw").Access<std::vector<S32>>();
    const std::vector<S32>& th = Property("th").Access<std::vector<S32>>();
    std::vector<S32>& measured = Property(columns ? "tw_ex" : "th_ex").Access<std::vector<S32>>();
    const std::vector<S32>& along = columns ? tw : th;
    const std::size_t across = columns ? th.size() : tw.size();
    for (std::size_t i = 0; i < along.size(); ++i) {
        if (along[i] != QtmlExprRsz)
            continue;
        // Both values are carried through all cells of the entry, so the scans build up one common
        // extent.
        S32 extent = 0;
        BIT found = false;
        for (std::size_t j = 0; j < across; ++j) {
            // Steps down a column or along a row of the same grid that Layout uses. With 3
            // columns, column 1 is children 1, 4, 7 and row 1 is children 3, 4, 5.
            const std::size_t at = columns ? j * tw.size() + i : i * tw.size() + j;
            if (at >= children.Size())
                continue;
            if (const Sx<IQtmlTag> cell = children.At(at); !IsWindow(cell)) {
                if (columns)
                    cell->ScanExtentX(1, extent, found, false, 0);
                else
                    cell->ScanExtentY(1, extent, found, false, 0);
            }
        }
        // If no cell reported an extent, the former measurement stays.
        if (found && i < measured.size())
            measured[i] = extent;
    }
}

// The base pass runs first and its result is dropped; the useful outcome is the widths left in
// tw_ex for the next Layout, and the return value is 0 in every case. AutoSizeY does the same for
// th_ex.
S32 Ttable::AutoSizeX()
{
    (void)IQtmlTag::AutoSizeX();
    Measure_(true);
    return 0;
}

S32 Ttable::AutoSizeY()
{
    (void)IQtmlTag::AutoSizeY();
    Measure_(false);
    return 0;
}
