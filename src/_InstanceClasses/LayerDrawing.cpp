/*
 * Turns animations, physics cell shapes and path points into draw calls for a level. The Queue
 * routines send requests to CRender, the To routines and DrawAnimationFrame_ draw onto a given
 * bitmap with selection and highlight marks, and the Mark routines add the matching rectangles to
 * a DirtPile. Animation draws share one path: interpolate the position, choose the frame for the
 * interpolated time, take its palette, then place it by its hotspot. FrameCull tells beforehand
 * whether a frame could reach the screen. The debug switches sit in one shared record that is kept
 * only while a LayerGuiBitsHeld object exists.
 */
#include "_InstanceClasses/LayerDrawing.h"

#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/DrawOpDesc.h"
#include "Main/Types/Saturate.h"
#include "RGUI/CRavenGUI.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

constexpr U32 PaletteFlag = 1u << 7;
constexpr U32 OpNormal = 1;
constexpr U32 OpMagicPink = 2;
constexpr U32 OpAlpha = 3;
constexpr U32 FillParam = 2048;
constexpr U32 White = 0xFFFFFFFF;
constexpr U32 Opaque = 0xFF000000;
constexpr U32 NoArgument = 0xFFFFFFFF; // no palette, no sub-clip
constexpr U32 BoxColour = 0xFF0094FF;
constexpr U32 ObjectSelectionFill = 0x9F0094FF;
constexpr U32 ObjectHighlightFill = 0x9FFFFFFF;
constexpr U32 MarkerSelectionFill = 0xFFFFD800;
constexpr U32 MarkerHighlightFill = 0x9F7F7F7F;
constexpr U32 SetSegmentColour = 0xFF00FF90;
constexpr S32 FrameBoxesBit = 3;
constexpr S32 PhysicsShapesBit = 4;
constexpr U08 WholeOutline = 255;

constexpr S32 DebugRegister = 8;

// The debug switches as a level's drawing holds them: read at the first question, kept until code
// that may change them runs.
struct HeldSwitches
{
    // Number of LayerGuiBitsHeld objects alive; at 0 nothing is kept and each question goes to the
    // register.
    S32 depth = 0;
    BIT read = false;
    U32 word = 0;
};
HeldSwitches held;

// Answers one debug switch. While a hold is open, the first question fetches the whole word and
// later ones only shift it, until ForgetLayerGuiBits drops the word.
BIT DebugSwitch(S32 bit)
{
    // The cast turns a negative bit into a large number, so one test sends both ends of the range
    // to the single read and keeps the shift below within 0 to 31.
    if (held.depth == 0 || U32(bit) >= 32)
        return CRavenGUI::GetGuiBit(DebugRegister, bit) != 0;
    if (!held.read) {
        // Grows the register as the single read of the bit would.
        held.word = CRavenGUI::GetGuiBitWord(DebugRegister, 0);
        held.read = true;
    }
    return (held.word >> bit) & 1;
}

using Bounds = std::array<S32, 4>;

// Rounded half up, in exactly this order.
F64 Interpolated(F64 current, F64 previous, F64 t) { return std::floor((current - previous) * t + previous + 0.5); }

S32 Trunc(F64 value) { return TruncateS32(value); }

// The sum is formed in 64 bits, so two 32-bit coordinates cannot overflow before the result is
// clamped.
S32 Add(S64 a, S64 b) { return SaturateS32(a + b); }

// The animation bounds mirrored by the flags; they count from the hotspot, right and bottom
// exclusive.
Bounds Mirrored(Bounds b, U32 flags)
{
    // Negating swaps the roles of left and right: a span of -3 to 5 becomes -5 to 3. The negation
    // is done in 64 bits because the lowest S32 has no positive counterpart.
    if (flags & 1)
        b = {SaturateS32(-S64(b[2])), b[1], SaturateS32(-S64(b[0])), b[3]};
    if (flags & 2)
        b = {b[0], SaturateS32(-S64(b[3])), b[2], SaturateS32(-S64(b[1]))};
    return b;
}

BIT HasFrames(const Sx<DAnimation>& animation) { return animation && animation->GetFrameCount() > 0; }

// The frame shown at the interpolated time with what a draw of it takes. None when the animation
// has no frame there, the frame no bitmap, or its palette has no render mode to go to; the
// palette is taken apart from the frame, so that a draw that reaches nothing attaches none.
struct FrameChoice
{
    DGraphic* frame = nullptr; // held by the animation
    BITMAP* bitmap = nullptr;
    U32 palette = 0;
    U32 param = 0;
    S32 width = 0, height = 0;
    S32 hotspotX = 0, hotspotY = 0;
};

// Chooses the frame and its mirrored hotspot but leaves palette and param at 0; TakePalette must
// fill them before the frame is drawn. Null time pointers count as time 0.
[[gnu::always_inline]] inline std::optional<FrameChoice> ShownFrame(const Sx<DAnimation>& animation,
                                                                    const F64* currentTime, const F64* previousTime,
                                                                    F64 t, U32 flags)
{
    if (!HasFrames(animation))
        return std::nullopt;
    const F64 current = currentTime ? *currentTime : 0.0;
    const F64 previous = previousTime ? *previousTime : 0.0;
    FrameChoice c;
    // A single frame is shown at every time: no need to place the time on the time line.
    const U32 shown = animation->GetFrameCount() == 1 ? 0 : animation->GetFrameAt((current - previous) * t + previous);
    c.frame = animation->FrameAt(shown);
    if (!c.frame || !(c.bitmap = c.frame->GetBitmap()))
        return std::nullopt;
    c.width = c.bitmap->w;
    c.height = c.bitmap->h;
    // Mirroring moves the hotspot to the other side of the bitmap: with a width of 32 and a
    // hotspot at 10 it lies at 22.
    c.hotspotX = (flags & 1) ? c.width - c.frame->GetHotspotX() : c.frame->GetHotspotX();
    c.hotspotY = (flags & 2) ? c.height - c.frame->GetHotspotY() : c.frame->GetHotspotY();
    return c;
}

// The palette and op flags of the draw; false for a palette without a render mode to go to.
[[gnu::always_inline]] inline BIT TakePalette(FrameChoice& c, U32 param, U32 paletteWord, S64 selector)
{
    if (c.frame->GetPaletteSize() != 0) {
        // The base palette counts as one more choice beside the variants. With two variants n is
        // 3, so selector 5 gives index 2 and selector 6 wraps round to 0.
        const S64 n = S64(c.frame->GetPaletteVariantCount()) + 1;
        // A negative remainder names no variant: the base palette.
        const S64 index = selector % n;
        CPhazon* mode = CRender::CurrentMode();
        if (!mode)
            return false;
        c.palette = mode->AttachPalette(reinterpret_cast<const PaletteTable*>(c.frame->GetDrawPalette(U32(index))));
        c.param = param | PaletteFlag;
    } else {
        // A frame without a palette of its own uses the caller's word, and bit 7 is cleared so
        // that the param does not claim an attached palette.
        c.palette = paletteWord;
        c.param = param & ~PaletteFlag;
    }
    return true;
}

// Frame and palette in one step, for draws that do not ask first whether the frame reaches
// anything. An empty result means there is nothing to draw.
[[gnu::always_inline]] inline std::optional<FrameChoice> ChooseFrame(const Sx<DAnimation>& animation,
                                                                     const F64* currentTime, const F64* previousTime,
                                                                     F64 t, U32 flags, U32 param, U32 paletteWord,
                                                                     S64 selector)
{
    std::optional<FrameChoice> c = ShownFrame(animation, currentTime, previousTime, t, flags);
    if (c && !TakePalette(*c, param, paletteWord, selector))
        return std::nullopt;
    return c;
}

// Only the queued routines look the op up; its name must lie in the table.
BIT QueueableOp(U32 op) { return op < DrawOpCount; }
// Made before main: the op table is a constant.
const std::array<BIT, DrawOpCount> FramedOps = [] {
    // An op whose table name starts with '*' takes the sub-clip as extra parameters. The names are
    // tested once here, so a draw only indexes the array.
    std::array<BIT, DrawOpCount> names{};
    for (U32 k = 0; k < DrawOpCount; ++k)
        names[k] = DrawOpDescriptor(k).name[0] == '*';
    return names;
}();
// The index is not checked: op must be below DrawOpCount, which the queueing routines make sure of
// with QueueableOp before they get here.
[[gnu::always_inline]] inline BIT FramedBySubClip(U32 op) { return FramedOps[op]; }

// Whether a draw of the frame at (x, y) may go on. DrawBitmap leaves out a bitmap that reaches
// nothing by itself; asked here only when a palette or a sub-clip record would come first.
[[gnu::always_inline]] inline BIT MayReach(const FrameChoice& c, S32 x, S32 y, U32 op)
{
    // Without a palette or a framed op nothing would be queued ahead of the bitmap, so the answer
    // is true at once and the test is left to DrawBitmap.
    return (c.frame->GetPaletteSize() == 0 && !FramedBySubClip(op)) ||
           CRender::BitmapReaches(x, y, c.width, c.height);
}

[[gnu::always_inline]] inline void QueueBitmap(const FrameChoice& c, S32 x, S32 y, U32 op, U32 flags,
                                               const SubClip& clip)
{
    const BIT framed = FramedBySubClip(op);
    // The extra parameters are set just before the draw they belong to and cleared right after it,
    // so that they do not carry over to the next request.
    if (framed)
        CRender::SetExtraParams(U32(clip[0]), U32(clip[1]), U32(clip[2]), U32(clip[3]));
    CRender::DrawBitmap(c.bitmap, x, y, c.palette, op, c.param, flags);
    if (framed)
        CRender::ClearExtraParams();
}

// Trunc(floor(v) - k); in integers where v lies within the 32-bit range, where both are exact.
[[gnu::always_inline]] inline S32 FloorMinus(F64 v, S32 k)
{
    // NaN fails both comparisons and takes the general way at the end, so the cast below only sees
    // values that fit.
    if (v > -2147483648.0 && v < 2147483648.0) {
        const S64 toward = S64(v);
        // The cast cuts towards zero, so a negative fraction needs one less to become a floor. For
        // v = -2.5 and k = 3: the cast gives -2, the comparison takes off 1, and -3 - 3 = -6.
        return SaturateS32(toward - (F64(toward) > v) - k);
    }
    return Trunc(std::floor(v) - k);
}

// Cell placement: the hotspot on the centre of the frame-sized cell at (x, y).
[[gnu::always_inline]] inline S32 CellX(const FrameChoice& c, F64 x)
{
    // For x = 100, a width of 32 and a hotspot at 16, the floor of 116.5 is 116 and the bitmap
    // starts at 116 - 16 = 100. The 0.5 rounds a fractional x to the nearest pixel.
    return FloorMinus(x + (c.width >> 1) + 0.5, c.hotspotX);
}
[[gnu::always_inline]] inline S32 CellY(const FrameChoice& c, F64 y)
{
    return FloorMinus(y + (c.height >> 1) + 0.5, c.hotspotY);
}

void RectTo(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2)
{
    CRender::FillRectToEx(target, x1, y1, x2, y2, OpNormal, 0, White, NoArgument, NoArgument, NoArgument, NoArgument);
}

void StripedRectTo(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2, U32 phase)
{
    CRender::DrawBitmapToEx(target, x1, y1, x2, y2, S32(phase), OpNormal, 0, NoArgument, NoArgument, NoArgument,
                            NoArgument, NoArgument);
}

void FillTo(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2, U32 colour)
{
    CRender::FillRectTo(target, x1, y1, x2, y2, OpAlpha, FillParam, colour, NoArgument, NoArgument, NoArgument,
                        NoArgument);
}

// The selection outline of the box (both corners included) in the parts the mask names.
void SelectionOutline(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2, U08 mask, U32 phase)
{
    // With every part wanted, a single striped rectangle replaces the eight separate pieces.
    if (mask == WholeOutline) {
        StripedRectTo(target, x1, y1, x2, y2, phase);
        return;
    }
    // The edges stop one pixel short of each corner because the corners are parts of their own. In
    // a box from 0 to 31 the left edge covers rows 1 to 30 and the corner bit adds row 0. The list
    // follows the bit order of cellgrid::SelectionEdges: left, top, right, bottom, then the
    // corners clockwise from the top left. Changing either order alone would outline the wrong
    // sides.
    const S32 x1n = Add(x1, 1), x2p = Add(x2, -1), y1n = Add(y1, 1), y2p = Add(y2, -1);
    const std::array<std::array<S32, 4>, 8> parts = {{
        {x1, y1n, x1, y2p},
        {x1n, y1, x2p, y1},
        {x2, y1n, x2, y2p},
        {x1n, y2, x2p, y2},
        {x1, y1, x1, y1},
        {x2, y1, x2, y1},
        {x2, y2, x2, y2},
        {x1, y2, x1, y2},
    }};
    for (U32 bit = 0; bit < parts.size(); ++bit)
        if (mask & (1u << bit))
            StripedRectTo(target, parts[bit][0], parts[bit][1], parts[bit][2], parts[bit][3], phase);
}

// Two kinds of colour mean that no segments are drawn: FF00FF, whatever its alpha, and a colour
// with zero alpha.
BIT DrawsSegments(U32 colour) { return (colour & 0xFFFFFF) != 0xFF00FF && (colour & Opaque) != 0; }

// One end point of a template segment in the cell's orientation.
F64 Oriented(F64 v, F64 size, BIT mirrored) { return mirrored ? size - v : v; }

void AddRect(const Sx<DirtPile>& pile, S32 x1, S32 y1, S32 x2, S32 y2)
{
    if (pile)
        pile->AddRect(x1, y1, x2, y2);
}

// The box of a physics cell at the scale: one pixel wider and taller than the scaled cell.
std::array<S32, 4> PhysicsBox(const DPhysicsSet& set, F64 x, F64 y, F64 scale)
{
    // Both corners of the answer belong to the box. A cell 16 wide at scale 1 gives w = 17 and
    // columns x to x + 16; at scale 0.5 w is 9 and the columns run from x to x + 8.
    const F64 w = Trunc(set.GetCellWidth() * scale + 1), h = Trunc(set.GetCellHeight() * scale + 1);
    return {Trunc(x), Trunc(y), Trunc(x + w - 1), Trunc(y + h - 1)};
}

void DrawSegmentsTo(const DPhysicsSet& set, BITMAP* target, F64 x, F64 y, U32 orientation, U32 colour, F64 scale)
{
    const F64 w = set.GetCellWidth(), h = set.GetCellHeight();
    for (const Sx<DPhysicsItem>& item : set.items) {
        if (!item)
            continue;
        // Mirroring happens in unscaled cell units and the scale comes after it: in a cell 16
        // wide, an end point at 4 moves to 12 and lands at x + 6 for scale 0.5. Alpha is forced to
        // full, as the colour's own alpha only decides whether to draw at all.
        line(target, Trunc(x + Oriented(item->x1, w, orientation & 1) * scale),
             Trunc(y + Oriented(item->y1, h, orientation & 2) * scale),
             Trunc(x + Oriented(item->x2, w, orientation & 1) * scale),
             Trunc(y + Oriented(item->y2, h, orientation & 2) * scale), S32(colour | Opaque));
    }
}

void DrawPhysicsCellTo(const DPhysicsSet& set, BITMAP* target, F64 x, F64 y, U32 orientation, BIT segments,
                       U32 colour, BIT highlighted, BIT selected, U08 edgeMask, U32 phase, U32 selectionColour,
                       F64 scale)
{
    // The order makes the layers of the picture: the selection fill lies under the segments, the
    // outline on top of them. A selected cell does not show its highlight.
    const auto [x1, y1, x2, y2] = PhysicsBox(set, x, y, scale);
    if (selected)
        FillTo(target, x1, y1, x2, y2, selectionColour);
    if (segments)
        DrawSegmentsTo(set, target, x, y, orientation, colour, scale);
    if (selected)
        SelectionOutline(target, x1, y1, x2, y2, edgeMask, phase);
    else if (highlighted)
        RectTo(target, x1, y1, x2, y2);
}

} // namespace

BIT LayerGuiBit(S32 bit) { return DebugSwitch(bit); }

LayerGuiBitsHeld::LayerGuiBitsHeld()
{
    // Only the outermost hold drops the kept word; a nested one goes on with what has been read
    // already.
    if (held.depth++ == 0)
        held.read = false;
}

LayerGuiBitsHeld::~LayerGuiBitsHeld() { --held.depth; }

// To be called after running code that may have changed a switch while a hold is open. The hold
// itself stays, and the next question reads the word again.
void ForgetLayerGuiBits() { held.read = false; }

namespace {
BIT frameCullOff = false;
constexpr S32 ObjectIdsBit = 2;
// Positions, sizes and hotspots below this keep every sum of the test exact in 32 bits.
} // namespace

void FrameCull::Off_(BIT off) { frameCullOff = off; }

// Decides whether culling may be used at all, and must run before the box limits are worked out
// because it fetches area_. taken_ is set even when the answer is no. With the frame box switch
// on, culling stays off: QueueAnimationFrame draws that box even for a frame that misses the
// screen, and skipping the call would lose it.
BIT FrameCull::Take_()
{
    taken_ = true;
    active_ = !frameCullOff && !DebugSwitch(FrameBoxesBit) && !DebugSwitch(ObjectIdsBit) &&
              CRender::BitmapCullArea(&area_);
    return active_;
}

// Builds one box around all frames in both orientations, so that the test needs neither the time
// nor the flags. False means that a size or hotspot is too large for the exact test. If noFrame_
// is still true at the end, no frame has a bitmap.
BIT FrameCull::Box_(const DAnimation& animation)
{
    // From the interpolated position a frame spans [-hotspot, size - hotspot), mirrored
    // [hotspot - size, hotspot).
    noFrame_ = true;
    for (U32 k = 0; k < animation.GetFrameCount(); ++k) {
        const DGraphic* frame = animation.FrameAt(k);
        const BITMAP* bitmap = frame ? frame->GetBitmap() : nullptr;
        if (!bitmap)
            continue;
        const S64 w = bitmap->w, h = bitmap->h, hx = frame->GetHotspotX(), hy = frame->GetHotspotY();
        if (std::max({std::abs(w), std::abs(h), std::abs(hx), std::abs(hy)}) >= FarOut)
            return false;
        // For a width of 32 and a hotspot at 10, the plain span is -10 to 22 and the mirrored one
        // -22 to 10, so the box runs from -22 to 22.
        const std::array<S64, 4> b{std::min(-hx, hx - w), std::min(-hy, hy - h), std::max(w - hx, hx), std::max(h - hy, hy)};
        // While noFrame_ is true box_ holds nothing of this animation, so the first frame replaces
        // it and later ones widen it.
        box_ = noFrame_ ? b : std::array<S64, 4>{std::min(box_[0], b[0]), std::min(box_[1], b[1]),
                                                 std::max(box_[2], b[2]), std::max(box_[3], b[3])};
        noFrame_ = false;
    }
    return true;
}

void FrameCull::TakeAnimation_(const DAnimation& animation)
{
    // The box is remembered by the animation's address, so a run of objects with the same
    // animation pays for the walk over its frames once.
    animation_ = &animation;
    boxUsable_ = Box_(animation);
    // Between the two ticks a position lies within one pixel of the span of the two; two pixels
    // further, rounding cannot bring a frame that misses by that span back into the area.
    constexpr F64 Margin = 2.0;
    spanUsable_ = boxUsable_ && !noFrame_;
    // The limits are for positions, not for frame edges. With the area's left at 0 and the box
    // reaching 22 to the right, the first limit is 0 - 22 - 2 = -24: at position -25 the frame
    // ends at -3, left of the area.
    spanLimits_ = {F64(area_[0]) - F64(box_[2]) - Margin, F64(area_[1]) - F64(box_[3]) - Margin,
                   F64(area_[2]) - F64(box_[0]) + Margin, F64(area_[3]) - F64(box_[1]) + Margin};
}

// True only when the frame misses the area both with the view taken off the position and with the
// position used as it is. In every doubtful case the answer is false, so the frame goes on to the
// normal draw.
BIT FrameCull::MissesExactly_(const DAnimation& animation, F64 x, F64 y, F64 previousX, F64 previousY, F64 viewX,
                              F64 viewY, F64 t)
{
    if (&animation != animation_)
        TakeAnimation_(animation);
    if (!boxUsable_)
        return false;
    // No frame has a bitmap, so a draw would put nothing on the screen.
    if (noFrame_)
        return true;
    // As QueueAnimationFrame places the frame.
    const auto misses = [&](F64 cameraX, F64 cameraY) {
        if (SpanMisses_(x, y, previousX, previousY, cameraX, cameraY, t))
            return true;
        const F64 px = Interpolated(x - cameraX, previousX - cameraX, t);
        const F64 py = Interpolated(y - cameraY, previousY - cameraY, t);
        // Written as negated comparisons so that NaN also ends here and counts as not missing.
        if (!(std::fabs(px) < F64(FarOut)) || !(std::fabs(py) < F64(FarOut)))
            return false;
        // The interpolated values are whole numbers already, so the casts lose nothing. The box's
        // right and bottom are exclusive, which is why touching the area's edge counts as a miss.
        const S64 ix = S64(px), iy = S64(py);
        return ix + box_[2] <= area_[0] || ix + box_[0] >= area_[2] || iy + box_[3] <= area_[1] ||
               iy + box_[1] >= area_[3];
    };
    // In screen coordinates the view is at the origin.
    return misses(viewX, viewY) && misses(0.0, 0.0);
}

// The old time must be stored before the step is added; the other way round both times would be
// equal and there would be nothing to interpolate between.
void TakeAndAdvance_(F64* clock, F64* previous, F64 step)
{
    *previous = *clock;
    *clock += step;
}

void MarkAnimationDirty(const Sx<DAnimation>& animation, F64 x, F64 y, F64 previousX, F64 previousY, U32 flags,
                        F64 t, const Sx<DirtPile>& pile)
{
    if (!HasFrames(animation))
        return;
    const F64 px = Interpolated(x, previousX, t), py = Interpolated(y, previousY, t);
    const Bounds b = Mirrored(animation->GetBounds(), flags);
    // One pixel is added on each side, which also covers the outline DrawAnimationFrame_ puts
    // around the bounds. At px = 100 with bounds from -10 to 22 the rectangle runs from 89 to 123.
    AddRect(pile, Trunc(px + b[0] - 1), Trunc(py + b[1] - 1), Trunc(px + b[2] + 1), Trunc(py + b[3] + 1));
}

void MarkAnimationCellDirty(const Sx<DAnimation>& animation, F64 x, F64 y, F64 previousX, F64 previousY, U32 flags,
                            F64 t, const Sx<DirtPile>& pile, BIT highlighted, BIT selected)
{
    // A cell with a single frame and neither mark adds no rectangle; several frames or a mark are
    // what make it count.
    if (!HasFrames(animation) || (!highlighted && !selected && animation->GetFrameCount() <= 1))
        return;
    const F64 px = Interpolated(x, previousX, t), py = Interpolated(y, previousY, t);
    const Bounds b = Mirrored(animation->GetBounds(), flags);
    // Half the bounds' size, not the frame's.
    const F64 cx = px + ((S64(b[2]) - b[0]) >> 1), cy = py + ((S64(b[3]) - b[1]) >> 1);
    // With bounds from -16 to 16 and px = 100, cx is 116 and the rectangle runs from 100 to 132.
    AddRect(pile, Trunc(cx + b[0]), Trunc(cy + b[1]), Trunc(cx + b[2]), Trunc(cy + b[3]));
}

void MarkPhysicsCellDirty(const PhysSetEntry& entry, F64 x, F64 y, const Sx<DirtPile>& pile, BIT highlighted,
                          BIT selected)
{
    // Unmarked physics cells add nothing, whatever their set holds.
    if ((!highlighted && !selected) || !entry.Set)
        return;
    const F64 w = entry.Set->GetCellWidth(), h = entry.Set->GetCellHeight();
    // At scale 1 the marked box of PhysicsBox ends on x + w, so x + w + 1 is the first column past
    // it.
    AddRect(pile, Trunc(x), Trunc(y), Trunc(x + w + 1), Trunc(y + h + 1));
}

void MarkPathPointDirty(F64 x, F64 y, F64 previousX, F64 previousY, F64 t, const Sx<DirtPile>& pile)
{
    const F64 px = Interpolated(x, previousX, t), py = Interpolated(y, previousY, t);
    // DrawPathPointTo reaches from px - 4 to px + 3, which makes px + 4 the first column past the
    // marker.
    AddRect(pile, Trunc(px - 4), Trunc(py - 4), Trunc(px + 4), Trunc(py + 4));
}

void QueueAnimationFrame(const Sx<DAnimation>& animation, F64 x, F64 y, F64 previousX, F64 previousY, U32 flags,
                         U32 op, U32 param, U32 paletteWord, const SubClip& subClip, const F64* currentTime,
                         const F64* previousTime, S64 paletteSelector, F64 t)
{
    // Must come before everything else, since op is used as an index into FramedOps further down.
    if (!QueueableOp(op))
        return;
    std::optional<FrameChoice> c = ShownFrame(animation, currentTime, previousTime, t, flags);
    if (!c)
        return;
    const F64 px = Interpolated(x, previousX, t), py = Interpolated(y, previousY, t);
    // The position was rounded before the hotspot is taken off, so frames with different hotspots
    // stay aligned on the same pixel.
    const S32 drawX = Trunc(px - c->hotspotX), drawY = Trunc(py - c->hotspotY);
    // A draw that reaches nothing has a render mode: its palette would have been taken.
    if (MayReach(*c, drawX, drawY, op)) {
        if (!TakePalette(*c, param, paletteWord, paletteSelector))
            return;
        QueueBitmap(*c, drawX, drawY, op, flags, subClip);
    }
    // This stands outside the reach test, so the box appears even when the frame itself lies off
    // the screen.
    if (DebugSwitch(FrameBoxesBit) && c->frame->GetBoxCount() != 0) {
        // Counted from the position: neither mirrored nor moved by the hotspot.
        const FrameBox box = c->frame->GetBox(0);
        CRender::Rect(Trunc(px + box.x1), Trunc(py + box.y1), Trunc(px + box.x2), Trunc(py + box.y2), BoxColour,
                      OpNormal, 0);
    }
}

// Only the time is interpolated; x and y are used as given, without a previous position.
void QueueAnimationCell(const Sx<DAnimation>& animation, F64 x, F64 y, U32 flags, U32 op, U32 param,
                        U32 paletteWord, const SubClip& subClip, const F64* currentTime, const F64* previousTime,
                        S64 paletteSelector, F64 t)
{
    if (!QueueableOp(op))
        return;
    std::optional<FrameChoice> c = ShownFrame(animation, currentTime, previousTime, t, flags);
    if (!c)
        return;
    const S32 drawX = CellX(*c, x), drawY = CellY(*c, y);
    // The order of the conditions matters: the palette is attached only after the reach test has
    // passed.
    if (MayReach(*c, drawX, drawY, op) && TakePalette(*c, param, paletteWord, paletteSelector))
        QueueBitmap(*c, drawX, drawY, op, flags, subClip);
}

void QueueAnimationCellGrid(const Sx<DAnimation>& animation, F64 x, F64 y, F64 stepX, F64 stepY, F64 endX, F64 endY,
                            U32 flags, U32 op, U32 param, U32 paletteWord, const SubClip& subClip,
                            const F64* currentTime, const F64* previousTime, S64 paletteSelector, F64 t)
{
    // A step of zero or below would keep the loops from ever reaching the end, and the negated
    // form turns NaN away as well.
    if (!QueueableOp(op) || !(stepX > 0) || !(stepY > 0))
        return;
    // Frame and palette are chosen once and serve every cell of the grid, so all cells show the
    // same moment of the animation.
    const std::optional<FrameChoice> c =
        ChooseFrame(animation, currentTime, previousTime, t, flags, param, paletteWord, paletteSelector);
    if (!c)
        return;
    // The end is exclusive: from 0 to 100 in steps of 32 the columns stand at 0, 32, 64 and 96.
    // Cells are queued column by column, which lets the X placement be worked out once per column.
    for (F64 cellX = x; cellX < endX; cellX += stepX) {
        const S32 drawX = CellX(*c, cellX);
        for (F64 cellY = y; cellY < endY; cellY += stepY)
            QueueBitmap(*c, drawX, CellY(*c, cellY), op, flags, subClip);
    }
}

void QueuePhysicsSet(const PhysSetEntry& entry, F64 x, F64 y, U32 orientation, U32 colour)
{
    // The shapes are a debugging aid and appear only while their switch is on, unlike in
    // DrawPhysicsSetTo, which does not ask it.
    if (!DebugSwitch(PhysicsShapesBit) || !DrawsSegments(colour) || !entry.Set)
        return;
    const F64 w = entry.Set->GetCellWidth(), h = entry.Set->GetCellHeight();
    for (const Sx<DPhysicsItem>& item : entry.Set->items) {
        if (!item)
            continue;
        CRender::Line(Trunc(x + Oriented(item->x1, w, orientation & 1)), Trunc(y + Oriented(item->y1, h, orientation & 2)),
                      Trunc(x + Oriented(item->x2, w, orientation & 1)), Trunc(y + Oriented(item->y2, h, orientation & 2)),
                      colour | Opaque, OpMagicPink, 0);
    }
}

// Draws straight onto the target, so the sub-clip goes along as plain arguments and op is not
// looked up in FramedOps. The marks surround the animation's bounds rather than the shown frame.
void DrawAnimationFrame_(const Sx<DAnimation>& animation, BITMAP* target, F64 x, F64 y, F64 previousX,
                         F64 previousY, U32 flags, U32 op, U32 param, U32 paletteWord, const SubClip& subClip,
                         const F64* currentTime, const F64* previousTime, S64 paletteSelector, F64 t,
                         BIT highlighted, BIT selected, U32 phase)
{
    const std::optional<FrameChoice> c =
        ChooseFrame(animation, currentTime, previousTime, t, flags, param, paletteWord, paletteSelector);
    if (!c || !target)
        return;
    const F64 px = Interpolated(x, previousX, t), py = Interpolated(y, previousY, t);
    const Bounds b = Mirrored(animation->GetBounds(), flags);
    const S32 l = Trunc(px + b[0]), tp = Trunc(py + b[1]), r = Trunc(px + b[2]), bt = Trunc(py + b[3]);
    // Marks are drawn before the bitmap and end up behind it. As r and bt are exclusive, bounds
    // from 90 to 122 get an outline on 89 and 122 and a fill from 90 to 121. Selection takes
    // precedence over the highlight.
    if (selected) {
        StripedRectTo(target, Add(l, -1), Add(tp, -1), r, bt, phase);
        FillTo(target, l, tp, Add(r, -1), Add(bt, -1), ObjectSelectionFill);
    } else if (highlighted) {
        RectTo(target, Add(l, -1), Add(tp, -1), r, bt);
        FillTo(target, l, tp, Add(r, -1), Add(bt, -1), ObjectHighlightFill);
    }
    CRender::DrawBitmapTo(c->bitmap, target, Trunc(px - c->hotspotX), Trunc(py - c->hotspotY), flags, op, c->param,
                          c->palette, U32(subClip[0]), U32(subClip[1]), U32(subClip[2]), U32(subClip[3]));
}

void DrawAnimationCellTo(const Sx<DAnimation>& animation, BITMAP* target, F64 x, F64 y, F64 previousX,
                         F64 previousY, U32 flags, U32 op, U32 param, U32 paletteWord, const SubClip& subClip,
                         const F64* currentTime, const F64* previousTime, S64 paletteSelector, F64 t,
                         BIT highlighted, BIT selected, U08 edgeMask, U32 phase, U32 selectionColour)
{
    const std::optional<FrameChoice> c =
        ChooseFrame(animation, currentTime, previousTime, t, flags, param, paletteWord, paletteSelector);
    if (!c || !target)
        return;
    const F64 px = Interpolated(x, previousX, t), py = Interpolated(y, previousY, t);
    const Bounds b = Mirrored(animation->GetBounds(), flags);
    // The hotspot goes to the centre of a cell the size of the shown frame, as in CellX, though
    // here the position is interpolated first.
    const F64 cx = px + (c->width >> 1), cy = py + (c->height >> 1);
    CRender::DrawBitmapTo(c->bitmap, target, Trunc(cx - c->hotspotX), Trunc(cy - c->hotspotY), flags, op, c->param,
                          c->palette, U32(subClip[0]), U32(subClip[1]), U32(subClip[2]), U32(subClip[3]));
    // Unlike in DrawAnimationFrame_, the marks come after the bitmap and lie on top of it. The 1
    // taken off turns the exclusive right and bottom into the last pixel, as SelectionOutline
    // counts both corners in.
    const S32 x1 = Trunc(cx + b[0]), y1 = Trunc(cy + b[1]), x2 = Trunc(cx + b[2] - 1), y2 = Trunc(cy + b[3] - 1);
    if (selected) {
        FillTo(target, x1, y1, x2, y2, selectionColour);
        SelectionOutline(target, x1, y1, x2, y2, edgeMask, phase);
    } else if (highlighted) {
        RectTo(target, x1, y1, x2, y2);
    }
}

void DrawPhysicsSetTo(const PhysSetEntry& entry, BITMAP* target, F64 x, F64 y, U32 orientation, U32 colour,
                      BIT highlighted, BIT selected, U08 edgeMask, U32 phase, U32 selectionColour, F64 scale)
{
    if (!entry.Set || !target)
        return;
    // A colour that draws no segments only leaves out the shape; selection and highlight still
    // appear.
    DrawPhysicsCellTo(*entry.Set, target, x, y, orientation, DrawsSegments(colour), colour, highlighted, selected,
                      edgeMask, phase, selectionColour, scale);
}

void DrawPhysicsSetTo(const Sx<DPhysicsSet>& set, BITMAP* target, F64 x, F64 y, U32 orientation, BIT highlighted,
                      BIT selected, U08 edgeMask, U32 phase, U32 selectionColour, F64 scale)
{
    if (!set || !target)
        return;
    // A bare set has no colour of its own to pass, so its segments are always drawn, in the fixed
    // colour.
    DrawPhysicsCellTo(*set, target, x, y, orientation, true, SetSegmentColour, highlighted, selected, edgeMask, phase,
                      selectionColour, scale);
}

void DrawPathPointTo(BITMAP* target, F64 x, F64 y, F64 previousX, F64 previousY, U32 op, U32 colour,
                     const SubClip& subClip, F64 t, BIT highlighted, BIT selected, U32 phase)
{
    if (!target)
        return;
    const S32 px = Trunc(Interpolated(x, previousX, t)), py = Trunc(Interpolated(y, previousY, t));
    // The marker is an 8 x 8 square with a 6 x 6 core: at px = 100 the outer columns are 96 to 103
    // and the inner ones 97 to 102.
    const S32 ox1 = Add(px, -4), oy1 = Add(py, -4), ox2 = Add(px, 3), oy2 = Add(py, 3);
    const S32 ix1 = Add(px, -3), iy1 = Add(py, -3), ix2 = Add(px, 2), iy2 = Add(py, 2);
    U32 fill = colour;
    if (selected) {
        StripedRectTo(target, ox1, oy1, ox2, oy2, phase);
        FillTo(target, ix1, iy1, ix2, iy2, MarkerSelectionFill);
        // The final fill below takes this colour too; with the point's own colour it would be
        // painted over the selection.
        fill = MarkerSelectionFill;
    } else if (highlighted) {
        RectTo(target, ox1, oy1, ox2, oy2);
        FillTo(target, ix1, iy1, ix2, iy2, MarkerHighlightFill);
    }
    CRender::FillRectTo(target, ix1, iy1, ix2, iy2, op, 0, fill, U32(subClip[0]), U32(subClip[1]), U32(subClip[2]),
                        U32(subClip[3]));
}
