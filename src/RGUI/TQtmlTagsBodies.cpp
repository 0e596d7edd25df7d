// The bodies tag classes put in place of the base where they differ: window, button and
// conditional layouts, auto-size and extent scans, the update and dirty tests, button, icon,
// list and tree drawing, image input, item reports and insertion, and the scroll geometry.

#include "RGUI/TQtmlTags.h"

#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlThemeEntry.h"

#include <algorithm>
#include <cmath>

namespace
{
// A hidden Tif gives its children this value for all four edges, which leaves them an empty
// rectangle.
constexpr S32 OffScreen = -32768;
constexpr U32 MarkerBlack = 0xFF000000;
constexpr U32 MarkerWhite = 0xFFFFFFFF;
constexpr U32 MarkerWhiteFlag = 8;

void LayChildrenIn(IQtmlTag& tag, const QtmlRect& r, U32 flags, BIT force, const QtmlRect& window)
{
    for (std::size_t i = 0; i < tag.children.Size(); ++i)
        if (const Sx<IQtmlTag> child = tag.children.At(i); child && !child->IsTwin())
            child->Layout(r.left, r.top, r.right, r.bottom, flags, force, window);
}

// A button's layout: its own rectangle evaluated, its children reaching to the parent's far edges.
void LayButton(IQtmlTag& tag, S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
               const QtmlRect& window)
{
    // The flag is cleared before EvalLayout, so it is down even when the layout returns early and
    // the children keep their rectangles.
    tag.layoutForced = false;
    if (tag.EvalLayout(window, parentLeft, parentTop, parentRight, parentBottom, flags, false, force))
        return;
    // With a parent reaching to 200 and a button from 10 to 26, the children are given 10 to 200,
    // so a label can run on past the button.
    LayChildrenIn(tag, {tag.rect.left, tag.rect.top, parentRight, parentBottom}, flags, force, window);
}

// The draw step of tags that draw on the clip they are given, unnarrowed: the draw colour kept,
// the clip set; false when nothing is to be drawn.
BIT BeginClipDraw(IQtmlTag& tag, const QtmlRect& clip, BIT parentVisible)
{
    // The colour is kept before the visibility test, so it is current even when nothing is drawn.
    tag.savedDrawColor = CRender::GetDrawColor();
    if (!tag.Visible() || !parentVisible)
        return false;
    CRender::SetClip(clip.left, clip.top, clip.right, clip.bottom);
    return !clip.IsEmpty();
}

// The input step of images, icons and bitmaps in place of the base one: the tooltip, then, with
// a clip left, the input switch and the state; the tag never turns passive and keeps the clip.
BIT BeginImageInput(IQtmlTag& tag, BIT active, const QtmlRect& clip, S32 state)
{
    // The tooltip comes before the clip test, so it is updated for a tag that is clipped away too.
    // True tells the caller to stop, the reverse of BeginClipDraw, where true means go on.
    tag.UpdateTooltip(clip, active);
    if (clip.IsEmpty())
        return true;
    tag.hovered = active && tag.Visible();
    // This switch belongs to CInput, not to the tag, so it has to be set before the children are
    // dispatched.
    CInput::SetEnabled(tag.hovered);
    tag.visualState = tag.forcedVisualState != -1 ? tag.forcedVisualState : state;
    return false;
}

// Relies on BeginImageInput having set visualState, and hands the children a copy of it. A caller
// without a flags word gets a local one that starts at 0.
Sx<IQtmlTag> DispatchImageInput(IQtmlTag& tag, BIT active, QtmlRect& clip, U32* inputFlags)
{
    U32 none = 0;
    S32 code = tag.visualState;
    return tag.DispatchChildInput(active, clip, code, inputFlags ? *inputFlags : none);
}

// Folds a content extent into a scan by the rule, or relative to the outer size.
void FoldExtent(S32 rule, S32& extent, BIT& found, BIT relative, S32 outerSize, S32 content, S32 own)
{
    // The relative form gives the outer size at which the tag would just hold its content: content
    // 180 in a tag of 150 inside an outer 200 asks for 230. The largest such wish wins and never
    // falls below 0; the rule plays no part.
    if (relative) {
        const S32 wanted = QtmlMinus(QtmlPlus(content, outerSize), own);
        extent = found ? std::max(extent, wanted) : wanted;
        found = true;
        extent = std::max(extent, 0);
        return;
    }
    // An unknown rule leaves both the extent and the found flag untouched.
    if (rule < 0 || rule > 4)
        return;
    if (!found) {
        extent = content;
        found = true;
        return;
    }
    // Rule 0 keeps the first extent. For contents of 30 and then 50, rule 0 gives 30, rule 1 gives
    // 50, rule 2 gives 30, and rules 3 and 4 give 80.
    switch (rule) {
    case 1: extent = std::max(extent, content); break;
    case 2: extent = std::min(extent, content); break;
    case 3:
    case 4: extent = QtmlPlus(extent, content); break;
    default: break;
    }
}

S32 ClampS32(S64 v) { return S32(std::clamp<S64>(v, INT32_MIN, INT32_MAX)); }
// The value is clamped before the cast because converting an out-of-range float to an integer is
// undefined; NaN, which a clamp would let through, becomes 0.
S32 TruncS32(F64 v) { return std::isnan(v) ? 0 : S32(std::clamp(std::trunc(v), F64(INT32_MIN), F64(INT32_MAX))); }
} // namespace

// ---- Layout, auto-size and extent scans ---------------------------------------------------------

void Twin::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                  const QtmlRect& window)
{
    // The parent's rectangle is taken over whole, without EvalLayout, so the children are laid out
    // on every call.
    layoutForced = false;
    rect = {parentLeft, parentTop, parentRight, parentBottom};
    LayChildrenIn(*this, rect, flags, force, window);
}

// The base call's own result is dropped. The answer comes from a relative scan against the present
// width, and is 0 when the scan finds nothing.
S32 Twin::AutoSizeX()
{
    (void)IQtmlTag::AutoSizeX();
    S32 extent = 0;
    BIT found = false;
    IQtmlTag::ScanExtentX(1, extent, found, true, QtmlMinus(rect.right, rect.left));
    return extent;
}

S32 Twin::AutoSizeY()
{
    (void)IQtmlTag::AutoSizeY();
    S32 extent = 0;
    BIT found = false;
    IQtmlTag::ScanExtentY(1, extent, found, true, QtmlMinus(rect.bottom, rect.top));
    return extent;
}

// The result goes into extraWidth, and the caller is told 0. When the scan finds nothing,
// extraWidth keeps its former value.
S32 Trsz::AutoSizeX()
{
    (void)IQtmlTag::AutoSizeX();
    S32 extent = 0;
    BIT found = false;
    IQtmlTag::ScanExtentX(xrule, extent, found, false, 0);
    if (found) {
        const S32 width = QtmlMinus(rect.right, rect.left);
        // This is where rule 4 parts from rule 3: contents adding up to 80 in a width of 100 give
        // 100 under rule 4 and 80 under rule 3.
        extraWidth = xrule == 4 && extent < width ? width : extent;
    }
    return 0;
}

// Works as AutoSizeX does, with yrule, the height and extraHeight.
S32 Trsz::AutoSizeY()
{
    (void)IQtmlTag::AutoSizeY();
    S32 extent = 0;
    BIT found = false;
    IQtmlTag::ScanExtentY(yrule, extent, found, false, 0);
    if (found) {
        const S32 height = QtmlMinus(rect.bottom, rect.top);
        extraHeight = yrule == 4 && extent < height ? height : extent;
    }
    return 0;
}

// Only the first child counts, and a missing one or a Twin adds nothing. A tag marked yonly stays
// out of the horizontal scan, as an xonly one stays out of the vertical.
void Texp::ScanExtentX(S32 rule, S32& extent, BIT& found, BIT relative, S32 outerSize)
{
    if (yonly || children.Size() == 0 || !children.At(0) || children.At(0)->IsTwin())
        return;
    FoldExtent(rule, extent, found, relative, outerSize, children.At(0)->ContentWidth(),
               QtmlMinus(rect.right, rect.left));
}

void Texp::ScanExtentY(S32 rule, S32& extent, BIT& found, BIT relative, S32 outerSize)
{
    if (xonly || children.Size() == 0 || !children.At(0) || children.At(0)->IsTwin())
        return;
    FoldExtent(rule, extent, found, relative, outerSize, children.At(0)->ContentHeight(),
               QtmlMinus(rect.bottom, rect.top));
}

void Tcheck::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                    const QtmlRect& window)
{
    LayButton(*this, parentLeft, parentTop, parentRight, parentBottom, flags, force, window);
}

void Tradio::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                    const QtmlRect& window)
{
    LayButton(*this, parentLeft, parentTop, parentRight, parentBottom, flags, force, window);
}

// A stateBit of -1 compares the whole register with stateValue; any other compares that single
// bit.
BIT Tif::Matches() const
{
    const S32 value = stateBit == -1 ? CRavenGUI::GetGuiState(stateRegister)
                                     : CRavenGUI::GetGuiBit(stateRegister, stateBit);
    return value == stateValue;
}

void Tif::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                 const QtmlRect& window)
{
    layoutForced = false;
    // With no flags nothing is evaluated, and layoutMismatch keeps its value, so a change of the
    // condition is still noticed by the next full layout.
    if (flags == 0)
        return;
    const BIT hidden = !Matches();
    // When the condition has flipped since the last layout, the children are forced, because they
    // must move between the real rectangle and the one off screen.
    const BIT childForce = hidden != layoutMismatch || force;
    (void)EvalLayout(window, parentLeft, parentTop, parentRight, parentBottom, flags, true, true);
    const QtmlRect away{OffScreen, OffScreen, OffScreen, OffScreen};
    LayChildrenIn(*this, hidden ? away : rect, flags, childForce, window);
    layoutMismatch = hidden;
}

// ---- Update and dirty tests ------------------------------------------------------------------

BIT QtmlDirtyFrame(IQtmlTag& tag, BIT own, S64 childDeep)
{
    // A negative depth leaves the children out; any other is passed on to them.
    if (childDeep < 0)
        return own;
    BIT dirty = own;
    for (std::size_t i = 0; i < tag.children.Size(); ++i)
        if (const Sx<IQtmlTag> child = tag.children.At(i); child && !child->IsTwin())
            dirty = child->IsDirty(U32(childDeep)) || dirty;
    return dirty;
}

void Titem::Update(BIT force)
{
    (void)QtmlUpdateFrame(*this, force, [this] { return itemIndex == -2; }, false);
}

// An item's own change, an itemIndex of -2, is handled in its Update and not reported to the
// parent.
BIT Titem::IsDirty(U32) { return false; }

void Tcustom::Update(BIT force)
{
    (void)QtmlUpdateFrame(*this, force, [this] { return QtmlDirtyFrame(*this, false, 0); }, false);
}

// The parent is told nothing, though Update does ask the children and redraws for them.
BIT Tcustom::IsDirty(U32) { return false; }

// A table is asked with depth 1 only when it is one of several children; the rest get 0. The
// search stops at the first dirty child, so later ones may not be asked.
BIT Tnext::AnyChildDirty_()
{
    const BIT several = children.Size() > 1;
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin())
            if (child->IsDirty(several && child->IsTtable() ? 1 : 0))
                return true;
    return false;
}

void Tnext::Update(BIT force)
{
    (void)QtmlUpdateFrame(*this, force, [this] { return AnyChildDirty_(); }, false);
}

BIT Tnext::IsDirty(U32 deep)
{
    // A Tnext asked with depth 0 answers clean without looking at its children. Inside a Ttable,
    // which hands its depth on, it reports dirt only if the table was asked with a depth other
    // than 0.
    if (deep == 0)
        return false;
    // The own part first: the children's answers are asked whatever it is.
    const BIT own = CheckChanged();
    return AnyChildDirty_() || own;
}

BIT Ttable::IsDirty(U32 deep) { return QtmlDirtyFrame(*this, CheckChanged(), deep); }

void Tif::Update(BIT force)
{
    (void)QtmlUpdateFrame(
        *this, force,
        [this] {
            const S32 match = Matches() ? 1 : 0;
            const BIT moved = match != lastMatch;
            // Recording the answer here makes a flip count once. IsDirty compares with lastMatch
            // but does not change it, so the tag stays dirty until this test has run.
            lastMatch = match;
            return moved;
        },
        true);
}

BIT Tif::IsDirty(U32)
{
    const BIT own = (S32(Matches() ? 1 : 0) != lastMatch || CheckChanged()) && !passive;
    // A passive tag hides its own change, but its children are still asked.
    return QtmlDirtyFrame(*this, own, 0);
}

void Tbmp::Update(BIT force)
{
    (void)QtmlUpdateFrame(*this, force, [this] { return bitmapChanged; }, false, [this] {
        // While it redraws, the whole bitmap counts as dirt.
        if (redrawCountdown != 0) {
            dirt.Clear();
            dirt.AddAll();
        }
    });
}

// Compares with the values recorded by Update and records nothing itself, so IsDirty can call it
// without using up the change.
template <class Derived, QtmlClassKind Kind>
BIT QtmlListTag<Derived, Kind>::LayoutValuesMoved_() const
{
    BIT moved = contentWidth != lastContentWidth || contentHeight != lastContentHeight ||
                scrollX != lastScrollX || scrollY != lastScrollY;
    if constexpr (Kind == QtmlClassKind::Tmulti) {
        const Derived& self = static_cast<const Derived&>(*this);
        moved = moved || self.templateIndex != self.lastTemplateIndex;
    }
    return moved;
}

template <class Derived, QtmlClassKind Kind>
void QtmlListTag<Derived, Kind>::Update(BIT force)
{
    (void)QtmlUpdateFrame(
        *this, force,
        [this] {
            // The comparison has to come before the copies below, which would make the values
            // equal.
            const BIT moved = LayoutValuesMoved_();
            lastContentWidth = contentWidth;
            lastContentHeight = contentHeight;
            lastScrollX = scrollX;
            lastScrollY = scrollY;
            if constexpr (Kind == QtmlClassKind::Tmulti) {
                Derived& self = static_cast<Derived&>(*this);
                self.lastTemplateIndex = self.templateIndex;
            }
            return moved;
        },
        true);
}

template <class Derived, QtmlClassKind Kind>
BIT QtmlListTag<Derived, Kind>::IsDirty(U32)
{
    return QtmlDirtyFrame(*this, (LayoutValuesMoved_() || this->CheckChanged()) && !this->passive, 0);
}

// ---- Drawing ---------------------------------------------------------------------------------

void Tcheck::Draw(QtmlRect clip, BIT parentVisible)
{
    if (BeginClipDraw(*this, clip, parentVisible))
        DrawChildren(clip);
}

void Tradio::Draw(QtmlRect clip, BIT parentVisible)
{
    if (BeginClipDraw(*this, clip, parentVisible))
        DrawChildren(clip);
}

void Ticon::Draw(QtmlRect clip, BIT parentVisible)
{
    if (!BeginClipDraw(*this, clip, parentVisible))
        return;
    if (OwnDrawDue(*this)) {
        const QtmlThemeEntry& image = id.Resolve();
        const QtmlThemeEntry& colours = color.Resolve();
        // The tag's own state comes first, then the input state, then 0 when both are -1.
        const S32 s = state != -1 ? state : visualState != -1 ? visualState : 0;
        // An entry without colours or frames draws nothing.
        if (!colours.foreColours.empty() && !colours.backColours.empty()) {
            // The remainder wraps a state beyond the list: state 3 with two colours takes colour
            // 1.
            const U32 fore = colours.foreColours[U32(s) % colours.foreColours.size()];
            const U32 back = colours.backColours[U32(s) % colours.backColours.size()];
            CRender::SetDrawColor(back);
            if (!image.stateImages.empty()) {
                // A cell has four frames, one for each state, and image.number is the length of a
                // row. With 8 in a row, indexY 1 and indexX 2 give cell 10, and state 1 takes
                // frame 41, wrapped to the frames there are.
                const U32 cell = U32(indexY) * U32(image.number) + U32(indexX);
                BITMAP* frame = image.stateImages[(U32(s) + cell * 4u) % image.stateImages.size()];
                if (frame != nullptr)
                    CRender::DrawBitmap(frame, rect.left, rect.top, fore, 3, 1, 0);
            }
        }
    }
    DrawChildren(clip);
}

template <class Derived, QtmlClassKind Kind>
void QtmlListTag<Derived, Kind>::Draw(QtmlRect clip, BIT parentVisible)
{
    if (this->BeginDraw(clip, parentVisible))
        return;
    // -1 and -2 both mean no marker.
    if (markerX != -1 && markerX != -2) {
        const QtmlRect& r = this->rect;
        // A Tmulti marker is a vertical line as tall as the first child, or 16 without one; a
        // Ttree marker runs across to the right edge.
        S32 length = 16;
        if constexpr (Kind == QtmlClassKind::Tmulti)
            if (this->children.Size() > 0 && this->children.At(0))
                length = QtmlMinus(this->children.At(0)->rect.bottom, this->children.At(0)->rect.top);
        const auto line = [&](S32 x, S32 y, U32 colour) {
            if constexpr (Kind == QtmlClassKind::Tmulti)
                CRender::Line(x, y, x, QtmlMinus(QtmlPlus(y, length), 1), colour, 1, 0);
            else
                CRender::Line(x, y, QtmlMinus(r.right, 1), y, colour, 1, 0);
        };
        // The two positions drawn last are painted over before the new marker, so one that has not
        // moved is not wiped out. An x of -1 marks a slot not used yet.
        for (std::size_t k = 0; k < 2; ++k)
            if (drawnMarkerX[k] != -1)
                line(drawnMarkerX[k], drawnMarkerY[k], markerEraseColour);
        line(markerX, markerY, (markerFlags & MarkerWhiteFlag) ? MarkerWhite : MarkerBlack);
        // Slot 0 has to move to slot 1 before it is overwritten. Markers at 10, 20 and then 30
        // leave 30 and 20 in the slots.
        drawnMarkerX[1] = drawnMarkerX[0];
        drawnMarkerY[1] = drawnMarkerY[0];
        drawnMarkerX[0] = markerX;
        drawnMarkerY[0] = markerY;
    }
    this->DrawChildren(clip);
}

// ---- Input of images, icons and bitmaps ------------------------------------------------------

Sx<IQtmlTag> Timg::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    if (BeginImageInput(*this, active, clip, stateWord))
        return {};
    return DispatchImageInput(*this, active, clip, inputFlags);
}

Sx<IQtmlTag> Ticon::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    if (BeginImageInput(*this, active, clip, stateWord))
        return {};
    return DispatchImageInput(*this, active, clip, inputFlags);
}

Sx<IQtmlTag> Tbmp::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    if (BeginImageInput(*this, active, clip, stateWord))
        return {};
    // A running sprite keeps the bitmap redrawing.
    if (SpriteIsLive())
        bitmapChanged = true;
    return DispatchImageInput(*this, active, clip, inputFlags);
}

// ---- Item reports and insertion --------------------------------------------------------------

template <class Derived, QtmlClassKind Kind>
void QtmlListTag<Derived, Kind>::ReportItems(const std::vector<Sx<UList>>& items)
{
    // Without a callback in slot 1 nothing is walked; branches and null items are passed over.
    const UListCallback report = this->listCallbacks[1];
    if (report == nullptr)
        return;
    for (const Sx<UList>& item : items)
        if (item && !item->IsBranch())
            item->Walk(report);
}

template <class Derived, QtmlClassKind Kind>
void QtmlListTag<Derived, Kind>::InsertItems(const std::vector<Sx<UList>>& items, const Sx<UList>& list,
                                             U32 position, BIT report)
{
    if (!list)
        return;
    // A position beyond the list appends.
    U32 at = std::min(position, list->CountEntries());
    // Null items use up no position: two items with a null between them, put into a list of three
    // at position 10, land at 3 and 4.
    for (const Sx<UList>& item : items)
        if (item)
            list->InsertChild(item, at++);
    // The report waits until the whole batch is in, so the callback does not run on a half-filled
    // list.
    if (report && this->listCallbacks[1] != nullptr)
        ReportItems(items);
}

// The template bodies stand in this source file, so these instantiations are what lets other files
// link to them; a further kind of list needs a line of its own.
template class QtmlListTag<Tmulti, QtmlClassKind::Tmulti>;
template class QtmlListTag<Ttree, QtmlClassKind::Ttree>;

// ---- Scroll geometry -------------------------------------------------------------------------

S32 ScrollThumbCentre(S32 min, S32 max, S32 value, S32 trackStart, S32 trackEnd, S32 thumbSize)
{
    // The centre can travel from half a thumb after the start to half a thumb before the end. For
    // 0 to 100, a track of 0 to 120 and a thumb of 20, it runs from 10 to 109, and value 50 lands
    // at 10 + 49 = 59.
    const S32 half = thumbSize >> 1;
    const S64 lo = S64(trackStart) + half;
    const S64 hi = S64(trackEnd) - half - 1;
    const S64 range = S64(max) - min;
    if (range == 0)
        return ClampS32(lo);
    return ClampS32(lo + TruncS32(F64(value) / F64(range) * F64(hi - lo)));
}

S32 ScrollValueAt(S32 min, S32 max, S32 trackStart, S32 trackEnd, S32 thumbSize, S32 position)
{
    const S32 half = thumbSize >> 1;
    const S64 lo = S64(trackStart) + half;
    const S64 hi = S64(trackEnd) - half - 1;
    const S64 range = S64(max) - min;
    // The centre has a single place to stand, and the division below would be by zero.
    if (hi == lo)
        return min;
    // Adding 0.5 before the cut rounds to the nearest value. With 0 to 100, a track of 0 to 120
    // and a thumb of 20, position 34 gives 24.24 and so 24, while 200 is clamped to 100. The
    // bounds are sorted because clamp needs them in order.
    const S64 v = TruncS32(F64(range) * F64(S64(position) - lo) / F64(hi - lo) + 0.5);
    return ClampS32(std::clamp<S64>(v, std::min(min, max), std::max(min, max)));
}

ScrollSpan ScrollThumbSpan(S32 min, S32 max, S32 value, S32 page, S32 trackStart, S32 trackEnd)
{
    const S64 length = S64(trackEnd) - trackStart;
    const S64 range = S64(max) - min;
    ScrollSpan span{trackStart, trackStart, trackStart, trackEnd, 0};
    // An empty track returns a thumb without length and 0 units for each pixel.
    if (length == 0)
        return span;
    if (range == 0) {
        // Nothing to scroll: the thumb covers the track.
        span.thumbEnd = trackEnd;
        return span;
    }
    const S64 thumb = TruncS32(F64(page) * F64(length) / F64(range));
    S64 offset = TruncS32(F64(value) * F64(length) / F64(range));
    // Keeps the thumb's end on the track: with range 400, page 100 and value 350 on 100 pixels,
    // the thumb is 25 long and its offset drops from 87 to 75.
    if (offset + thumb > length)
        offset = length - thumb;
    span.thumbStart = ClampS32(trackStart + offset);
    span.thumbEnd = ClampS32(S64(span.thumbStart) + thumb);
    // Adding 0.9999 rounds a part unit up: 400 units on 100 pixels give 4, and 401 give 5.
    span.unitsPerPixel = TruncS32(F64(range) / F64(length) + 0.9999);
    return span;
}

// A value above the maximum stops at the far end. Value 30 of 100 on a bar from 10 to 210 fills 60
// pixels and puts the edge at 70.
BarFillExtent BarFillSpan(S32 value, S32 max, S32 start, S32 end, BIT reversed)
{
    const S64 length = S64(end) - start;
    // Without a maximum nothing is filled.
    const S64 filled = max == 0 ? 0 : std::min<S64>(TruncS32(F64(value) * F64(length) / F64(max)), length);
    const S32 edge = ClampS32(S64(start) + filled);
    return reversed ? BarFillExtent{start, edge, end, end} : BarFillExtent{start, start, edge, end};
}
