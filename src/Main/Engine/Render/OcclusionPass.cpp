#include "Main/Engine/Render/OcclusionPass.h"

#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/PixelMath.h"
#include "Main/Engine/Render/SpanPipeline.h"
#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>

#include <algorithm>
#include <bit>

namespace
{
constexpr U32 OpNormal = 1;
constexpr U32 OpMagicPink = 2;

BIT DrawsPixels(U32 kind)
{
    using namespace CRender;
    switch (kind) {
    case KindPutPixel:
    case KindLine:
    case KindRect:
    case KindRectFill:
    case KindSpriteFrame:
    case KindBitmap:
    case KindGradientH:
    case KindGradientV:
    case KindBarH:
    case KindBarV:
    case KindArc:
    case KindCircle: return true;
    default: return false;
    }
}

// The kinds whose pixels the pass can bound, and so leave out or cut. The sources of the operations
// above the first HD one are prepared copies, which the pass does not look at.
BIT Bounded(const RenderRequest& r)
{
    if (r.screen || r.op >= DrawOpCount)
        return false;
    if (r.kind == CRender::KindRectFill)
        return true;
    return (r.kind == CRender::KindBitmap || r.kind == CRender::KindSpriteFrame) && r.op <= FirstHdOp;
}

// The dissolves and dithers: their noise runs along each span and on from command to command, so
// a span left out or cut would change the pixels of others.
BIT Patterned(U32 op) { return op == 12 || op == 13 || (op >= 137 && op <= 142); }

SpanPipeline::Routing RoutingOf(const RenderRequest& r)
{
    return SpanPipeline::Route((r.op & OpNumberMask) | (r.opFlags << 10));
}

BIT Usable(const BITMAP* b)
{
    return b && b->w > 0 && b->h > 0 && bitmap_color_depth(const_cast<BITMAP*>(b)) == 32;
}

const BITMAP* FrameBitmap(const RenderRequest& r)
{
    // As the mode looks the frame up when it draws the request.
    const Sx<DSprite> sprite = CGameDataMaster::Get<DSprite>(r.a3);
    const Sx<DGraphic> graphic = sprite ? sprite->GetFrame(r.a4, r.a5) : Sx<DGraphic>();
    return graphic ? graphic->GetBitmap() : nullptr;
}

// The bytes a bitmap's rows lie in.
std::array<const U08*, 2> PixelRange(const BITMAP* b)
{
    const U08* first = b->line[0];
    const U08* last = b->line[b->h - 1];
    return {std::min(first, last), std::max(first, last) + U64(b->w) * sizeof(U32)};
}

BIT SharesPixels(const BITMAP* a, const BITMAP* b)
{
    if (!a || !b || a->h < 1 || b->h < 1)
        return false;
    const auto ra = PixelRange(a), rb = PixelRange(b);
    return ra[0] < rb[1] && rb[0] < ra[1];
}

// Bits [from, to) of one 64-bit word, 0 <= from < to <= 64.
U64 WordBits(S64 from, S64 to)
{
    const U64 high = to >= 64 ? ~U64(0) : (U64(1) << to) - 1;
    return high & (~U64(0) << from);
}

// The first clear bit in [x0, x1), or x1.
S64 FirstClear(const U64* row, S64 x0, S64 x1)
{
    for (S64 w = x0 >> 6, last = (x1 - 1) >> 6; w <= last; ++w) {
        const U64 clear = ~row[w] & WordBits(w == x0 >> 6 ? x0 & 63 : 0, 64);
        if (clear) {
            const S64 x = (w << 6) + std::countr_zero(clear);
            return std::min(x, x1);
        }
    }
    return x1;
}

// One past the last clear bit in [x0, x1), where bit x0 is clear.
S64 LastClearEnd(const U64* row, S64 x0, S64 x1)
{
    for (S64 w = (x1 - 1) >> 6, first = x0 >> 6; w >= first; --w) {
        const S64 top = w == (x1 - 1) >> 6 ? x1 - (w << 6) : 64;
        const U64 clear = ~row[w] & WordBits(0, top);
        if (clear)
            return std::max((w << 6) + 64 - std::countl_zero(clear), x0 + 1);
    }
    return x0 + 1;
}
} // namespace

RowCut OcclusionPass::CutOf(U64 i) const
{
    if (VerdictOf(i) != Cut)
        return {};
    const CutRecord& c = cuts_[cutSlot_[i]];
    return {columns_.data() + c.first, c.firstRow, c.rows};
}

void OcclusionPass::Run(const RenderRequest* requests, U64 count, const CPhazon& mode, const BITMAP* target)
{
    verdicts_.assign(count, Whole);
    cutSlot_.resize(count);
    cuts_.clear();
    columns_.clear();
    hidden_ = cutCount_ = 0;
    opaqueBitmaps_.clear();
    lastBitmap_ = nullptr;
    target_ = target;
    // Game spans draw only while the view is live.
    const S64 gameW = mode.GameWidth(), gameH = mode.GameHeight();
    if (!mode.ViewportActive() || gameW < 1 || gameH < 1 || gameW > MaxWidth || gameH > MaxRows)
        return;
    // Bits are set only behind the first request the pass may change. A request that writes into
    // its own source (output stream 0) changes pixels other requests read: nothing is changed then.
    U64 first = count;
    for (U64 i = 0; i < count; ++i) {
        const RenderRequest& r = requests[i];
        if (!DrawsPixels(r.kind) || r.op >= DrawOpCount)
            continue;
        if (RoutingOf(r).out == 0)
            return;
        if (first == count && Bounded(r))
            first = i;
    }
    if (first == count)
        return;
    width_ = gameW;
    rows_ = gameH;
    // The cuts hold a column pair per row they cut; beyond as many pairs as the mode's lists hold
    // spans, a request is drawn whole (a frame of many requests cut in part must not make the
    // cuts outgrow the lists).
    maxColumns_ = U64(std::max(mode.Rows(), 1)) * U64(std::max(mode.ListCap(), 1));
    words_ = (width_ + 63) >> 6;
    Clear_();

    for (U64 i = count; i-- > first;) {
        const RenderRequest& r = requests[i];
        if (r.screen || !DrawsPixels(r.kind) || r.op >= DrawOpCount)
            continue;
        const SpanPipeline::Routing routing = RoutingOf(r);
        if (routing.a != 0 || routing.b != 1 || routing.out != 1) {
            // It may read game pixels into a scratch row: those it reads must stay as they are.
            Clear_();
            continue;
        }
        if (Patterned(r.op))
            continue;
        Area area{};
        BIT opaque = false;
        if (!AreaOf_(r, area, opaque))
            continue;
        Decide_(i, area);
        if (opaque && i > first && verdicts_[i] != Hidden)
            Cover_(area);
    }
}

BIT OcclusionPass::AreaOf_(const RenderRequest& r, Area& a, BIT& opaque)
{
    if (!Bounded(r))
        return false;
    const std::array<S32, 4>& clip = r.clip;
    // The plain copy without modifier flags writes its source's pixel (NRM) or, where that pixel
    // is not transparent, the same (MPK).
    const BIT plain = (r.op == OpNormal || r.op == OpMagicPink) && ((r.opFlags << 10) & PipelineFlagsMask) == 0;
    opaque = false;
    if (r.kind == CRender::KindRectFill) {
        // As the mode fills it: corners included, the length held in 31 bits.
        if (r.x2 < r.x1 || r.y2 < r.y1)
            return false;
        const S64 left = std::max(r.x1, clip[0]), right = std::min<S64>(r.x2, S64(clip[2]) - 1);
        if (right < left)
            return false;
        a = {left, left + std::min<S64>(right - left + 1, 0x7FFFFFFF), std::max({r.y1, clip[1], 0}),
             std::min<S64>(S64(r.y2) + 1, clip[3])};
        opaque = plain && (r.op == OpNormal || !PixelMath::IsTransparent(r.colour));
    } else {
        const BITMAP* b = r.kind == CRender::KindBitmap ? r.bitmap : FrameBitmap(r);
        if (!Usable(b))
            return false;
        a = {std::max<S64>(r.x1, clip[0]), std::min<S64>(S64(r.x1) + b->w, clip[2]), std::max<S64>(r.y1, clip[1]),
             std::min<S64>(S64(r.y1) + b->h, clip[3])};
        // MPK's pixels are read as the rows compose: a source that shares the target's pixels may
        // have changed by then.
        opaque = plain && (r.op == OpNormal || (!SharesPixels(b, target_) && BitmapOpaque_(b)));
    }
    a = {std::max<S64>(a.x0, 0), std::min(a.x1, width_), std::max<S64>(a.y0, 0), std::min(a.y1, rows_)};
    return true;
}

BIT OcclusionPass::BitmapOpaque_(const BITMAP* b)
{
    if (b == lastBitmap_)
        return lastOpaque_;
    auto [at, made] = opaqueBitmaps_.try_emplace(b, true);
    if (made) {
        for (S32 y = 0; y < b->h && at->second; ++y) {
            const U32* row = reinterpret_cast<const U32*>(b->line[y]);
            at->second = std::none_of(row, row + b->w, PixelMath::IsTransparent);
        }
    }
    lastBitmap_ = b;
    lastOpaque_ = at->second;
    return lastOpaque_;
}

void OcclusionPass::Decide_(U64 i, const Area& a)
{
    // Nothing of it within the picture's bits: it draws no pixel that shows.
    if (a.x0 >= a.x1 || a.y0 >= a.y1 || fullRows_ == rows_) {
        verdicts_[i] = Hidden;
        ++hidden_;
        return;
    }
    if (!covered_)
        return;
    const S64 rows = a.y1 - a.y0;
    rowColumns_.resize(U64(rows));
    BIT shown = false, cut = false;
    for (S64 k = 0; k < rows; ++k) {
        const S64 y = a.y0 + k;
        S64 lo = a.x0, hi = a.x1;
        if (rowTouched_[y]) {
            const U64* row = &bits_[U64(y * words_)];
            lo = FirstClear(row, a.x0, a.x1);
            hi = lo < a.x1 ? LastClearEnd(row, lo, a.x1) : lo;
        }
        shown |= lo < hi;
        cut |= lo != a.x0 || hi != a.x1;
        rowColumns_[k] = {S32(lo), S32(hi)};
    }
    if (!shown) {
        verdicts_[i] = Hidden;
        ++hidden_;
    } else if (cut && columns_.size() + U64(rows) <= maxColumns_) {
        // Only the rows from the first to the last that show.
        S64 first = 0, end = rows;
        while (rowColumns_[U64(first)][0] >= rowColumns_[U64(first)][1])
            ++first;
        while (rowColumns_[U64(end - 1)][0] >= rowColumns_[U64(end - 1)][1])
            --end;
        verdicts_[i] = Cut;
        ++cutCount_;
        cutSlot_[i] = U32(cuts_.size());
        cuts_.push_back({columns_.size(), S32(a.y0 + first), S32(end - first)});
        columns_.insert(columns_.end(), rowColumns_.begin() + first, rowColumns_.begin() + end);
    }
}

void OcclusionPass::Cover_(const Area& a)
{
    covered_ = true;
    const S64 firstWord = a.x0 >> 6, lastWord = (a.x1 - 1) >> 6;
    for (S64 y = a.y0; y < a.y1; ++y) {
        U64* row = &bits_[U64(y * words_)];
        U32 filled = 0;
        rowTouched_[y] = 1;
        for (S64 w = firstWord; w <= lastWord; ++w) {
            const U64 bits = WordBits(w == firstWord ? a.x0 & 63 : 0, w == lastWord ? a.x1 - (w << 6) : 64);
            filled += row[w] != ~U64(0) && (row[w] | bits) == ~U64(0);
            row[w] |= bits;
        }
        if (filled && (rowFullWords_[y] += filled) == U64(words_))
            ++fullRows_;
    }
}

void OcclusionPass::Clear_()
{
    // The bits past the picture's right edge are set: a row is covered when its words are full.
    bits_.assign(U64(rows_ * words_), 0);
    if (const S64 rest = width_ & 63)
        for (S64 y = 0; y < rows_; ++y)
            bits_[U64(y * words_ + words_ - 1)] = ~WordBits(0, rest);
    rowFullWords_.assign(U64(rows_), 0);
    rowTouched_.assign(U64(rows_), 0);
    fullRows_ = 0;
    covered_ = false;
}
