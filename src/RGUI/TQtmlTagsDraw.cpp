// The draw bodies of the tag classes that put pixels on the screen: texts, shapes, bitmaps, theme
// images and tracks. Every one only queues render requests; the frame end composes them.

#include "RGUI/TQtmlTags.h"

#include "Main/Engine/CSpriteInstance.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/QtmlThemeEntry.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Draw operations and the operation flags value of blending with what lies beneath.
constexpr U32 OpNormal = 1;
constexpr U32 OpMagicPink = 2;
constexpr U32 OpAlpha = 3;
constexpr U32 OpText = 5;

// Where a draw body reads this as true, it passes operation flags 1. Tbmp and the plain mode of
// Timg also change from OpNormal to OpAlpha.
BIT Gpudl(IQtmlTag& tag) { return tag.Property("gpudl").Access<BIT>(); }

// The theme colour of a shape: the override of a rectangle tag while it is set, else background
// colour by the rule; false when the entry has none.
BIT ShapeColour(IQtmlTag& tag, QtmlStatePick rule, U32 override, U32& colour)
{
    if (override != QtmlNoColourOverride) {
        colour = override;
        return true;
    }
    const U32* picked = PickByState(QtmlEntryOf(tag, "color").backColours, tag.visualState, rule);
    // The colour keeps the caller's value here, so a caller must test the result before using it.
    if (picked == nullptr)
        return false;
    colour = *picked;
    return true;
}

// Black on a light contrast colour, white on a dark one.
U32 ContrastText(U32 against)
{
    // Weighs the channels by perceived brightness and ignores the top byte. Grey 0x80 gives about
    // 0.502 and so black text, 0x7F gives about 0.498 and so white; pure green (0.587) counts as
    // light, pure red (0.299) as dark.
    const F64 r = F64((against >> 16) & 0xFF) / 255.0;
    const F64 g = F64((against >> 8) & 0xFF) / 255.0;
    const F64 b = F64(against & 0xFF) / 255.0;
    return r * 0.299 + g * 0.587 + b * 0.114 < 0.5 ? 0xFFFFFFFF : 0xFF000000;
}
} // namespace

void Ttext::Draw(QtmlRect clip, BIT parentVisible)
{
    // Saved before the early returns, so the value is also current for a tag that turns out to be
    // hidden.
    savedDrawColor = CRender::GetDrawColor();
    if (!Visible() || !parentVisible)
        return;
    // The text aligns on the clip it is given, not on its own rectangle.
    CRender::SetClip(clip.left, clip.top, clip.right, clip.bottom);
    // The renderer already has the empty clip at this point; neither the text nor the children are
    // drawn.
    if (clip.IsEmpty())
        return;
    // Only the tag's own text depends on this test. DrawChildren stands outside the block, so
    // children get their turn even when this tag has nothing due.
    if (OwnDrawDue(*this)) {
        const U32 opFlags = Gpudl(*this) ? 1 : 0;
        const S32 s = visualState;
        const QtmlThemeEntry& colours = QtmlEntryOf(*this, "color");
        const U32* fore = PickByState(colours.foreColours, s, QtmlStatePick::Clamped);
        const U32* back = PickByState(colours.backColours, s, QtmlStatePick::Clamped);
        // Both colours must resolve. Without a foreground entry nothing is drawn, even when
        // contrast would supply the text colour, and the key text is skipped too.
        if (fore != nullptr && back != nullptr) {
            const QGEID font = Font_();
            std::string text = ShownText();
            // The limit runs from the tag's left edge to the clip's right edge, the space a
            // left-aligned text can show in. Shortening comes before alignment, so the widths
            // measured below are those of the final text.
            if (ellipsis)
                text = CRender::EllipsizeText(font, text, QtmlMinus(clip.right, rect.left));
            const U32 colour = contrast ? ContrastText(contrastColour) : *fore;
            // The width comes from the clip but is laid off from rect.left. With rect.left 10, a
            // clip 100 wide and a text 30 wide, align 1 gives x = 80 and align 2 gives x = 45.
            const S32 room = QtmlMinus(clip.right, clip.left);
            S32 x = rect.left;
            if (align == 1)
                x = QtmlMinus(QtmlPlus(rect.left, room), CRender::TextWidth(font, text));
            else if (align == 2)
                x = QtmlPlus(rect.left, QtmlMinus(room, CRender::TextWidth(font, text)) >> 1);
            CRender::SetDrawColor(*back);
            CRender::DrawText(font, x, rect.top, colour, OpText, opFlags, text);
            // The key text ends at the tag's own right edge, not at the clip's. It has its own
            // theme colour, and when that has no entry for the state, only the key is left out.
            if (hasKey) {
                if (const U32* keyColour =
                        PickByState(QtmlEntryOf(*this, "keycolor").foreColours, s, QtmlStatePick::Clamped)) {
                    const std::string key = Property("key").Access<QtmlText>().GetString();
                    CRender::SetDrawColor(*back);
                    CRender::DrawText(font, QtmlMinus(rect.right, CRender::TextWidth(font, key)), rect.top, *keyColour,
                                      OpText, opFlags, key);
                }
            }
        }
    }
    DrawChildren(clip);
}

void Tline::Draw(QtmlRect clip, BIT parentVisible)
{
    if (BeginDraw(clip, parentVisible))
        return;
    U32 colour = 0;
    if (OwnDrawDue(*this) && ShapeColour(*this, QtmlStatePick::First, QtmlNoColourOverride, colour)) {
        // Taken in 64 bits, so that edges far apart cannot overflow the difference or its absolute
        // value.
        const S64 wide = std::abs(S64(rect.right) - rect.left);
        const S64 high = std::abs(S64(rect.bottom) - rect.top);
        // The longer side decides the direction, and a square gives a horizontal line. The line
        // keeps to the left or top edge and stops one pixel short of the far edge, which is
        // exclusive: a tag 100 wide at x = 0 is drawn from 0 to 99.
        if (wide < high)
            CRender::Line(rect.left, rect.top, rect.left, QtmlMinus(rect.bottom, 1), colour, OpNormal, 0);
        else
            CRender::Line(rect.left, rect.top, QtmlMinus(rect.right, 1), rect.top, colour, OpNormal, 0);
    }
    DrawChildren(clip);
}

namespace
{
// An outline or a filled rectangle over the tag, both corners inclusive.
void DrawRectShape(IQtmlTag& tag, QtmlRect clip, BIT parentVisible, U32 override,
                   void (*primitive)(S32, S32, S32, S32, U32, U32, U32))
{
    // A true result ends the whole draw, children included.
    if (tag.BeginDraw(clip, parentVisible))
        return;
    U32 colour = 0;
    // The colour is looked up only when a draw is due. Taking 1 from the right and bottom turns
    // the exclusive edges into inclusive corners, so 10..20 is drawn as 10..19.
    if (OwnDrawDue(tag) && ShapeColour(tag, QtmlStatePick::Unsigned, override, colour))
        primitive(tag.rect.left, tag.rect.top, QtmlMinus(tag.rect.right, 1), QtmlMinus(tag.rect.bottom, 1), colour, OpNormal,
                  0);
    tag.DrawChildren(clip);
}
} // namespace

void Trect::Draw(QtmlRect clip, BIT parentVisible)
{
    DrawRectShape(*this, clip, parentVisible, colorOverride, &CRender::Rect);
}

void Trectfill::Draw(QtmlRect clip, BIT parentVisible)
{
    DrawRectShape(*this, clip, parentVisible, colorOverride, &CRender::RectFill);
}

// Without a list the "bmp" property is used. With one, the first entry of exactly the tag's size
// wins, and the front entry is the fallback: given sizes 32 and 16, a 16 by 16 tag gets the second
// and a 24 by 24 tag the first. The result can be null, so Draw tests it.
BITMAP* Tbmp::ChooseBitmap()
{
    BITMAP* chosen = Property("bmp").Access<BITMAP*>();
    const QtmlBitmapList* list = Property("vec").Access<const QtmlBitmapList*>();
    if (list == nullptr)
        return chosen;
    // An empty list shows nothing.
    if (list->empty())
        return nullptr;
    const S64 w = S64(rect.right) - rect.left;
    const S64 h = S64(rect.bottom) - rect.top;
    for (BITMAP* entry : *list)
        if (entry != nullptr && entry->w == w && entry->h == h)
            return entry;
    return list->front();
}

void Tbmp::Draw(QtmlRect clip, BIT parentVisible)
{
    if (BeginDraw(clip, parentVisible))
        return;
    // Chosen even when a sprite is running or no draw is due, because the change test at the end
    // needs it in every pass.
    BITMAP* const shown = ChooseBitmap();
    const BIT running = SpriteIsLive();
    const auto backColour = [this] {
        return PickByState(colour.Resolve().backColours, visualState, QtmlStatePick::Clamped);
    };
    if (running) {
        // A running sprite draws in every pass, over its background.
        if (const U32* back = backColour()) {
            CRender::SetDrawColor(*back);
            // Leaves a border of one pixel free on each side: for a tag spanning 0..10, whose
            // pixels are 0 to 9, the fill covers 1 to 8.
            CRender::RectFill(QtmlPlus(rect.left, 1), QtmlPlus(rect.top, 1), QtmlMinus(rect.right, 2), QtmlMinus(rect.bottom, 2), *back,
                              OpNormal, 0);
        }
        sprite->Draw(rect.left, rect.top, rect.right, rect.bottom, Pacetrue::Interpolation());
    } else if (OwnDrawDue(*this) && shown != nullptr) {
        const BIT blend = Gpudl(*this);
        // The background is optional here: without one the bitmap is still drawn, with the draw
        // colour left as it was.
        if (const U32* back = backColour())
            CRender::SetDrawColor(*back);
        CRender::DrawBitmap(shown, rect.left, rect.top, 0, blend ? OpAlpha : OpNormal, blend ? 1 : 0, 0);
    }
    // A new bitmap, or new bounds of the same one, asks for two more redraws.
    const BIT differs = shown != nullptr ? shown != lastBitmap || shown->cl != lastClipBound : lastBitmap != nullptr;
    // A running sprite counts as a change in every pass, so the countdown keeps being raised for
    // as long as it runs.
    if (differs || running) {
        redrawCountdown = QtmlPlus(redrawCountdown, 2);
        bitmapChanged = true;
    } else {
        bitmapChanged = false;
    }
    // Stored only after the comparison above, which needs the previous pass's values. The clip
    // bound is kept while no bitmap is shown; the next bitmap then differs by its pointer alone.
    lastBitmap = shown;
    if (shown != nullptr)
        lastClipBound = shown->cl;
    DrawChildren(clip);
}

void Timg::Draw(QtmlRect clip, BIT parentVisible)
{
    if (BeginDraw(clip, parentVisible))
        return;
    if (OwnDrawDue(*this)) {
        // Two theme entries work together: "id" supplies the frames and the drawing mode, "color"
        // the colours. The visual state picks from both.
        const QtmlThemeEntry& image = id.Resolve();
        const QtmlThemeEntry& colours = color.Resolve();
        const BIT blend = Gpudl(*this);
        const S32 s = visualState;
        const U32* fore = PickByState(colours.foreColours, s, QtmlStatePick::Clamped);
        const U32* back = PickByState(colours.backColours, s, QtmlStatePick::Clamped);
        BITMAP* const* frame = PickByState(image.stateImages, s, QtmlStatePick::Clamped);
        if (back != nullptr)
            CRender::SetDrawColor(*back);
        if (frame != nullptr && *frame != nullptr) {
            // Mode 0 draws the frame once at the top left corner and needs a foreground colour.
            // Modes 1 and 3 run from left to right, 2 and 4 from top to bottom, and these four
            // ignore both the foreground colour and the blend setting.
            switch (image.mode) {
            case 0:
                if (fore != nullptr)
                    CRender::DrawBitmap(*frame, rect.left, rect.top, *fore, blend ? OpAlpha : OpNormal, blend ? 1 : 0,
                                        0);
                break;
            case 1: CRender::DrawGradientH(*frame, rect.left, rect.right, rect.top, OpNormal, 0); break;
            case 2: CRender::DrawGradientV(*frame, rect.top, rect.bottom, rect.left, OpNormal, 0); break;
            case 3: CRender::DrawBarH(*frame, rect.left, rect.right, rect.top, OpNormal, 0); break;
            case 4: CRender::DrawBarV(*frame, rect.top, rect.bottom, rect.left, OpNormal, 0); break;
            default: break;
            }
        }
    }
    DrawChildren(clip);
}

void Ttrack::Draw(QtmlRect clip, BIT parentVisible)
{
    if (BeginDraw(clip, parentVisible))
        return;
    if (OwnDrawDue(*this)) {
        BITMAP* const* back = PickByState(background.Resolve().stateImages, visualState, QtmlStatePick::Clamped);
        BITMAP* const* knob = PickByState(thumb.Resolve().stateImages, visualState, QtmlStatePick::Clamped);
        const S32 beg = GetIntProperty("beg");
        const S32 end = GetIntProperty("end");
        const S32 pos = GetIntProperty("pos");
        const U32 opFlags = Gpudl(*this) ? 1 : 0;
        // Track and knob are drawn together or not at all, since the knob's size is needed to
        // place everything else.
        if (back != nullptr && *back != nullptr && knob != nullptr && *knob != nullptr) {
            const S32 w = (*knob)->w;
            const S32 h = (*knob)->h;
            const Geometry g = Place(w, h, beg, end, pos);
            const BIT across = mode == 1;
            // From here on lo and hi are the track's ends along its direction, so one calculation
            // serves both orientations.
            const S64 lo = across ? rect.left : rect.top;
            const S64 hi = across ? rect.right : rect.bottom;
            const S64 range = S64(end) - S64(beg);
            if (across)
                CRender::DrawGradientH(*back, rect.left, rect.right, rect.top, OpMagicPink, opFlags);
            else
                CRender::DrawGradientV(*back, rect.top, rect.bottom, rect.left, OpMagicPink, opFlags);
            // A tick for every value while they stand apart; never more than the track has pixels.
            if (range >= 0 && range < (hi - lo) - 2 * S64(g.half)) {
                // Both end values get a tick, hence range + 1: a range of 10 gives 11 ticks. The
                // cap follows the travel length from Place, and a negative length gives no ticks.
                const S64 count = std::min<S64>(range + 1, std::max<S64>(g.length + 1, 0));
                // The first usable position lies half a knob in from the start of the track,
                // matching the room left out at both ends in the test above.
                const S64 centre = lo + g.half;
                // Ticks start just past the knob's thickness, under a horizontal track or to the
                // right of a vertical one, and reach 4 pixels further.
                const S32 below = across ? QtmlPlus(rect.top, h) : QtmlPlus(rect.left, w);
                for (S64 k = 0; k < count; ++k) {
                    const S64 i = S64(beg) + k;
                    const S64 at = centre + (range == 0 ? 0 : S64(std::trunc(F64(g.length) * F64(i) / F64(range))));
                    // Clamped before narrowing, so a position outside the 32-bit range cannot wrap
                    // round.
                    const S32 c = S32(std::clamp<S64>(at, INT32_MIN, INT32_MAX));
                    if (across)
                        CRender::Line(c, below, c, QtmlPlus(below, 4), 0xFFFFFFFF, OpNormal, 0);
                    else
                        CRender::Line(below, c, QtmlPlus(below, 4), c, 0xFFFFFFFF, OpNormal, 0);
                }
            }
            // Queued after the track and the ticks, so that the knob comes on top of them.
            if (across)
                CRender::DrawBitmap(*knob, g.thumb, rect.top, 0, OpMagicPink, opFlags, 0);
            else
                CRender::DrawBitmap(*knob, rect.left, g.thumb, 0, OpMagicPink, opFlags, 0);
        }
    }
    DrawChildren(clip);
}

// ---- Bars ------------------------------------------------------------------------------------

namespace
{
// The filled part of a progress bar of the given length: pos / range of it, within 0 .. length;
// an empty range fills all of it once pos is above 0.
S32 BarFill(S32 pos, S32 range, S32 length)
{
    // Besides covering an empty bar, this keeps the upper limit of the clamp below from falling
    // under its lower limit.
    if (length <= 0)
        return 0;
    // Worked out in floating point so that pos * length cannot overflow. With range 200 and length
    // 100, pos 30 fills 15 pixels; pos 250 would give 125 and is cut to 100, and a negative pos
    // gives 0.
    const F64 f = range == 0 ? (pos > 0 ? F64(length) : 0.0) : std::trunc(F64(pos) * F64(length) / F64(range));
    return S32(std::clamp(f, 0.0, F64(length)));
}
} // namespace

void Tbar::Draw(QtmlRect clip, BIT parentVisible)
{
    if (BeginDraw(clip, parentVisible))
        return;
    if (OwnDrawDue(*this)) {
        BITMAP* const* back = PickByState(background.Resolve().stateImages, visualState, QtmlStatePick::Clamped);
        BITMAP* const* fore = PickByState(foreground.Resolve().stateImages, visualState, QtmlStatePick::Clamped);
        const S32 beg = GetIntProperty("beg");
        const S32 end = GetIntProperty("end");
        const S32 pos = GetIntProperty("pos");
        const S32 range = GetIntProperty("range");
        // Without both images the bar draws nothing of its own, but its children are still drawn.
        if (back != nullptr && *back != nullptr && fore != nullptr && *fore != nullptr) {
            const S32 width = QtmlMinus(rect.right, rect.left);
            const S32 height = QtmlMinus(rect.bottom, rect.top);
            // Modes 1 and 2 show a thumb placed by PlaceThumb from all four values; modes 3 and 4
            // show progress and use only pos and range. In each mode the background is queued
            // first, so the foreground lies over it.
            switch (mode) {
            case 1: {
                const Thumb t = PlaceThumb(beg, end, pos, range);
                // The thumb's offset counts from the start of the bar, so the bar's own edge is
                // added to get a screen position.
                const S32 from = QtmlPlus(rect.left, t.offset);
                CRender::DrawGradientH(*back, rect.left, rect.right, rect.top, OpNormal, 0);
                CRender::DrawGradientH(*fore, from, QtmlPlus(from, t.length), rect.top, OpNormal, 0);
                break;
            }
            case 2: {
                const Thumb t = PlaceThumb(beg, end, pos, range);
                const S32 from = QtmlPlus(rect.top, t.offset);
                CRender::DrawGradientV(*back, rect.top, rect.bottom, rect.left, OpNormal, 0);
                CRender::DrawGradientV(*fore, from, QtmlPlus(from, t.length), rect.left, OpNormal, 0);
                break;
            }
            case 3:
                CRender::DrawGradientH(*back, rect.left, rect.right, rect.top, OpNormal, 0);
                // Grows from the left edge: at pos 50 of range 200, a bar 80 wide is filled for 20
                // pixels.
                CRender::DrawGradientH(*fore, rect.left, QtmlPlus(rect.left, BarFill(pos, range, width)), rect.top,
                                       OpNormal, 0);
                break;
            case 4:
                // The foreground covers what lies below the filled pixels.
                CRender::DrawGradientV(*back, rect.top, rect.bottom, rect.left, OpNormal, 0);
                // Here the fill moves the foreground's start, not its end. At pos 25 of range 100
                // and height 40, the foreground runs from top + 10 to the bottom and the
                // background shows in the first 10 pixels; at full progress only background is
                // left.
                CRender::DrawGradientV(*fore, QtmlPlus(rect.top, BarFill(pos, range, height)), rect.bottom, rect.left,
                                       OpNormal, 0);
                break;
            default: break;
            }
        }
    }
    DrawChildren(clip);
}
