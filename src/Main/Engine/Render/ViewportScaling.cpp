#include "Main/Engine/Render/ViewportScaling.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ViewportScaling
{
namespace
{
constexpr S32 MaxBoxColumns = 6;
constexpr S32 MaxBoxRows = 32;
constexpr U64 BoxColumnWords = 16; // words allocated per picture column
constexpr U64 BoxRowEntries = 32;  // entries allocated per picture row
constexpr S32 MaxTableSize = 0xFFFF; // picture rows sit in 16 bits of the game-row map

// The game pixel that position p of a t-pixel picture takes from a g-pixel game axis.
S64 SourceOf(S64 p, S32 g, S32 t)
{
    return std::clamp<S64>(S64(std::trunc(F64(p) * g / t + 0.001)), 0, g - 1);
}

// Share of picture pixel p (of t) that lies in game pixel c + 1 (of g), scaled to m.
U32 CoverageWeight(S64 p, S64 c, S32 g, S32 t, U32 m)
{
    const F64 edge = F64(c + 1) / g;
    if (edge < F64(p) / t || edge >= F64(p + 1) / t)
        return 0;
    return std::min<U32>(m, U32(std::trunc((F64(p + 1) / t - edge) * t * m)));
}

// The box weights of picture pixel p: the first game pixel and up to `cap` byte weights.
struct Box
{
    S64 first = 0;
    S32 count = 0;
    std::array<U32, MaxBoxRows> weights{};
};

Box BoxOf(S64 p, S32 g, S32 t, S32 cap)
{
    Box box;
    const S64 start = p * g, end = start + g;
    box.first = start / t;
    const S64 last = end / t;
    box.count = S32(std::clamp<S64>(last - box.first + 1, 1, cap));
    std::array<F64, MaxBoxRows> w{};
    F64 sum = 0;
    for (S32 k = 0; k < box.count; ++k) {
        const S64 r = box.first + k;
        w[k] = F64(std::min(end, (r + 1) * t) - std::max(start, r * t)) / t;
        sum += w[k];
    }
    for (S32 k = 0; k < box.count; ++k)
        box.weights[k] = sum > 0 ? U32(std::trunc(w[k] / sum * 255 + 0.5)) : 0;
    return box;
}

U64 Even(S32 n) { return (U64(n) + 1) & ~U64(1); }

BIT Unchanged(const Tables& tables, U64 columns, U64 rows, S32 gh, BIT changed, BIT singleLayer)
{
    return !changed && tables.columnTable.size() == columns && tables.rowTable.size() == rows &&
           tables.gameRowMap.size() == U64(gh) + 1 && (!singleLayer || tables.layers == 1);
}

// Tables for a picture without a column or a row: empty, so composition shows no picture.
BIT Degenerate(S32 gw, S32 gh, S32 tw, S32 th, Tables& tables)
{
    if (gw > 0 && gh > 0 && tw > 0 && th > 0)
        return false;
    tables.columnTable.clear();
    tables.rowTable.clear();
    tables.gameRowMap.clear();
    tables.layers = 1;
    return true;
}

void NearestColumns(S32 gw, S32 tw, Tables& tables)
{
    tables.columnTable.resize(Even(tw));
    for (U64 j = 0; j < tables.columnTable.size(); ++j)
        tables.columnTable[j] = U32(SourceOf(S64(j), gw, tw)) << 18;
}

void CoverageColumns(S32 gw, S32 tw, Tables& tables)
{
    tables.columnTable.resize(Even(tw));
    for (U64 j = 0; j < tables.columnTable.size(); ++j) {
        const S64 c = SourceOf(S64(j), gw, tw);
        const U32 w = CoverageWeight(S64(j), c, gw, tw, 127);
        tables.columnTable[j] = (127 - w) | (w << 8) | (U32(c) << 18);
    }
}

void BoxColumns(S32 gw, S32 tw, Tables& tables)
{
    tables.columnTable.assign(U64(tw) * BoxColumnWords, 0);
    for (S64 j = 0; j < tw; ++j) {
        const Box box = BoxOf(j, gw, tw, MaxBoxColumns);
        const auto& b = box.weights;
        const U32 s = U32((j * gw) / tw);
        tables.columnTable[2 * j] = b[0] | (b[1] << 8) | (b[2] << 16) | (b[3] << 24);
        tables.columnTable[2 * j + 1] = b[4] | (b[5] << 8) | (s << 18);
    }
}

// One entry per picture row with two blend weights of scale m, the repeat and new bits; a
// game row is drawn into the list of the picture row at which the next one first needs it, but
// never into the list of the game row before it: a list draws into one destination row, so at a
// scale of 1, where picture row 0 already needs game row 1, each game row is drawn in its own.
void CoverageRows(S32 gh, S32 th, U32 m, Tables& tables)
{
    tables.rowTable.resize(U64(th));
    tables.gameRowMap.assign(U64(gh) + 1, U32(th));
    tables.gameRowMap[0] = 0;
    tables.layers = 1;
    U32 parity = 0, u = 0;
    S64 q = 0;
    S32 next = 1;
    for (S64 i = 0; i < th; ++i) {
        const S64 s0 = SourceOf(i, gh, th), s1 = SourceOf(i + 1, gh, th);
        const BIT changed = s1 != q;
        const U32 w = CoverageWeight(i, s0, gh, th, m);
        const U32 b = parity == 0 ? m - w : w;
        const U32 fresh = i == 0 || changed, repeat = !changed && u > 1;
        tables.rowTable[i] = b | (b << 8) | (repeat << 16) | (fresh << 17);
        if (changed) {
            u = 0;
            parity ^= 1;
            if (next < gh) {
                tables.gameRowMap[next] = std::max(U32(i), tables.gameRowMap[next - 1] + 1);
                ++next;
            }
        }
        ++u;
        q = s1;
    }
}

// Every contributing game row of every picture row, in order; game row k of a picture row is
// drawn in layer k of that row, except the row shared with the previous picture row.
void BoxRows(S32 gh, S32 th, Tables& tables)
{
    tables.rowTable.assign(U64(th) * BoxRowEntries, 0);
    tables.gameRowMap.assign(U64(gh) + 1, 0);
    const U64 rowSize = tables.rowTable.size(), mapSize = tables.gameRowMap.size();
    U64 cursor = 0;
    S32 layers = 1;
    for (S64 i = 0; i < th; ++i) {
        const Box box = BoxOf(i, gh, th, MaxBoxRows);
        layers = std::max(layers, box.count);
        for (S32 k = 0; k < box.count; ++k) {
            const U32 b = box.weights[k];
            tables.rowTable[cursor++ % rowSize] = b | (b << 8) | (k >= 1 ? 0xFF0000u : 0u);
            if (k >= 1 || i == 0)
                tables.gameRowMap[U64(box.first + k) % mapSize] = (U32(k) << 16) | U32(i);
        }
    }
    tables.gameRowMap[U64(gh)] = U32(th);
    tables.layers = std::max(tables.layers, layers);
}
} // namespace

Placement Place(S32 gw, S32 gh, S32 viewX, S32 viewY, S32 viewW, S32 viewH, S32 scaleMode)
{
    Placement p;
    // A view without a column or a row (a window smaller than its borders) shows no picture.
    if (gw <= 0 || gh <= 0 || viewW <= 0 || viewH <= 0)
        return p;
    const auto centre = [&](S32 tw, S32 th) {
        p.tableWidth = p.pictureWidth = tw;
        p.tableHeight = th;
        p.pictureX = viewX + ((viewW - tw) >> 1);
        p.top = viewY + ((viewH - th) >> 1);
    };
    if (scaleMode == 1) {
        F64 h = viewH;
        S32 tw = viewW, th = viewH;
        if (F64(viewW) > F64(gw) * viewH / gh)
            tw = S32(std::trunc(F64(gw) / gh * viewH));
        else
            th = S32(std::trunc(h = F64(gh) / gw * viewW));
        for (S64 k = 1; tw >= k * gw || th >= k * gh; ++k) {
            if (k * gw == tw && k * gh == th) {
                p.variant = 0;
                centre(tw, th);
                return p;
            }
            if (k * gw == tw || k * gh == th)
                break;
        }
        p.variant = gw > tw ? 3 : 1;
        if (p.variant == 3 && gw / 5 > tw) {
            tw = gw / 5;
            h = th = gh / 5;
        }
        p.tableWidth = p.pictureWidth = tw;
        p.tableHeight = th;
        p.pictureX = viewX + ((viewW - tw) >> 1);
        p.top = viewY + S32(std::trunc((viewH - h) / 2));
        return p;
    }
    if (scaleMode == 2) {
        p.pictureX = viewX;
        p.pictureWidth = viewW;
        p.top = viewY;
        p.tableHeight = viewH;
        if (viewW >= gw) {
            p.variant = viewH >= gh ? 2 : 5;
            p.tableWidth = viewW;
        } else {
            p.variant = viewH < gh ? 3 : 4;
            p.tableWidth = std::max(viewW, S32(std::trunc(gw / 5.0)));
        }
        return p;
    }
    const S32 k = std::min(viewW / gw, viewH / gh);
    if (k >= 1) {
        p.variant = 0;
        centre(k * gw, k * gh);
        return p;
    }
    // When not even one fifth fits, the smallest reduction is used as modes 1 and 2 do.
    constexpr std::array<std::array<S32, 2>, 6> Reductions{{{3, 4}, {2, 3}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}};
    p.variant = 3;
    for (const auto& [num, den] : Reductions) {
        const S32 tw = S32(S64(gw) * num / den), th = S32(S64(gh) * num / den);
        centre(tw, th);
        if (tw <= viewW && th <= viewH)
            break;
    }
    return p;
}

namespace
{
enum class ColumnKind { Nearest, Coverage, Box };
enum class RowKind { Nearest, Coverage, Box };

BIT BuildWith(ColumnKind columns, RowKind rows, S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed)
{
    if (Degenerate(gw, gh, tw, th, tables))
        return true;
    const U64 columnSize = columns == ColumnKind::Box ? U64(tw) * BoxColumnWords : Even(tw);
    const U64 rowSize = rows == RowKind::Box ? U64(th) * BoxRowEntries : U64(th);
    if (Unchanged(tables, columnSize, rowSize, gh, changed, rows != RowKind::Box))
        return false;
    switch (columns) {
    case ColumnKind::Nearest: NearestColumns(gw, tw, tables); break;
    case ColumnKind::Coverage: CoverageColumns(gw, tw, tables); break;
    case ColumnKind::Box: BoxColumns(gw, tw, tables); break;
    }
    if (rows == RowKind::Box)
        BoxRows(gh, th, tables);
    else
        CoverageRows(gh, th, rows == RowKind::Nearest ? 255 : 127, tables);
    return true;
}
} // namespace

BIT BuildNearest(S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed)
{
    return BuildWith(ColumnKind::Nearest, RowKind::Nearest, gw, gh, tw, th, tables, changed);
}

BIT BuildCoverage(S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed)
{
    return BuildWith(ColumnKind::Coverage, RowKind::Coverage, gw, gh, tw, th, tables, changed);
}

BIT BuildBox(S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed)
{
    return BuildWith(ColumnKind::Box, RowKind::Box, gw, gh, tw, th, tables, changed);
}

BIT BuildBoxColumns(S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed)
{
    return BuildWith(ColumnKind::Box, RowKind::Coverage, gw, gh, tw, th, tables, changed);
}

BIT BuildBoxRows(S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed)
{
    return BuildWith(ColumnKind::Coverage, RowKind::Box, gw, gh, tw, th, tables, changed);
}

BIT Build(S32 variant, S32 gw, S32 gh, S32 tw, S32 th, Tables& tables, BIT changed)
{
    tw = std::min(tw, MaxTableSize);
    th = std::min(th, MaxTableSize);
    switch (variant) {
    case 0: return BuildNearest(gw, gh, tw, th, tables, changed);
    case 1:
    case 2: return BuildCoverage(gw, gh, tw, th, tables, changed);
    case 3: return BuildBox(gw, gh, tw, th, tables, changed);
    case 4: return BuildBoxColumns(gw, gh, tw, th, tables, changed);
    default: return BuildBoxRows(gw, gh, tw, th, tables, changed);
    }
}
} // namespace ViewportScaling
