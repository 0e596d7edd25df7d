// Track bars and scroll bars: their values, thumbs and the drag that drives them.

#include "RGUI/TQtmlTags.h"

#include "Fwk/Geometry/Geometry.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlNameTables.h"
#include "RGUI/QtmlTagValues.h"
#include "RGUI/QtmlThemeEntry.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace
{
// The update of a tag after reading its own values: a change of them is the class's own test.
void UpdateOnValues(IQtmlTag& tag, BIT force, BIT same)
{
    (void)QtmlUpdateFrame(tag, force, [same] { return !same; }, true);
}
} // namespace

// The cached values start at -1, unlike the properties' 0, 2 and 1, so the first Update sees a
// change. Any mode other than "x" makes the track vertical.
Ttrack::Ttrack(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    cachedBeg = cachedEnd = cachedPos = -1;
    Property("beg").Set<S32>(0);
    Property("end").Set<S32>(2);
    Property("pos").Set<S32>(1);
    mode = GetAttrString(tracker) == "x" ? 1 : 2;
    background = ParseThemeRefAttr(tracker, QtmlRefImage);
    thumb = ParseThemeRefAttr(tracker, QtmlRefImage);
    Instantiate(tracker);
}

void Ttrack::Update(BIT force)
{
    const S32 beg = GetIntProperty("beg");
    const S32 end = GetIntProperty("end");
    const S32 pos = GetIntProperty("pos");
    // Compared before the cache is overwritten; the other way round no change would ever be seen.
    const BIT same = beg == cachedBeg && end == cachedEnd && pos == cachedPos;
    cachedBeg = beg, cachedEnd = end, cachedPos = pos;
    UpdateOnValues(*this, force, same);
}

// Places the thumb along the track's axis. For a track from 0 to 200 with a thumb 20 wide, half is
// 10 and length is 189 - 10 = 179; beg 0, end 2 and pos 1 then put the thumb at trunc(89.5) = 89.
Ttrack::Geometry Ttrack::Place(S32 w, S32 h, S32 beg, S32 end, S32 pos) const
{
    const BIT across = mode == 1;
    const S64 lo = across ? rect.left : rect.top;
    const S64 hi = across ? rect.right : rect.bottom;
    Geometry g;
    g.half = (across ? w : h) >> 1;
    g.length = (hi - g.half - 1) - (lo + g.half);
    const S64 range = S64(end) - S64(beg);
    F64 offset = range == 0 ? 0.0 : std::trunc(F64(g.length) * F64(pos) / F64(range));
    // Bounded before the conversion, because turning a floating value outside the integer's range
    // into that integer is undefined.
    offset = std::clamp(offset, -F64(1LL << 32), F64(1LL << 32));
    g.thumb = S32(std::clamp<S64>(lo + S64(offset), INT32_MIN, INT32_MAX));
    return g;
}

// visualState carries the drag between passes: 0 is disabled, 1 at rest, 2 pointer over the thumb,
// 3 dragging. Only state 3 moves the value, and it lasts while button stays 2.
void Ttrack::Drive(S32 x, S32 y, S32 button, const QtmlRect& clip)
{
    if (!Enabled()) {
        visualState = 0;
        return;
    }
    const QtmlThemeEntry& image = thumb.Resolve();
    // The thumb's size comes from its first state image. Without one it is 0 by 0, and the area
    // tested for the pointer has no extent.
    BITMAP* const* first = image.stateImages.empty() ? nullptr : &image.stateImages[0];
    const S32 w = first && *first ? (*first)->w : 0;
    const S32 h = first && *first ? (*first)->h : 0;
    const S32 beg = GetIntProperty("beg");
    const S32 end = GetIntProperty("end");
    const Geometry g = Place(w, h, beg, end, GetIntProperty("pos"));
    const BIT across = mode == 1;

    const auto hover = [&] {
        visualState = 1;
        const S32 left = across ? g.thumb : rect.left;
        const S32 top = across ? rect.top : g.thumb;
        if (PointInRectClipped(x, y, left, top, QtmlPlus(left, w), QtmlPlus(top, h),
                               SIntRect{clip.left, clip.top, clip.right, clip.bottom})) {
            visualState = 2;
            if (button == 1)
                visualState = 3;
        }
    };
    // The pass that grabs the thumb only sets state 3; the value starts to follow in the next
    // pass.
    if (visualState != 3) {
        hover();
        return;
    }
    if (button != 2) {
        visualState = 1;
        return;
    }
    // The value follows the pointer; a track no longer than its thumb snaps to an end.
    const S64 along = S64(across ? x : y) - (S64(across ? rect.left : rect.top) + g.half);
    const S64 range = S64(end) - S64(beg);
    // Adding 0.5 before truncating rounds to the nearest value. With length 179, half 10 and
    // values 0 to 2 on a track starting at 0, x = 100 gives trunc(1.006 + 0.5) = 1 and x = 150
    // gives trunc(1.564 + 0.5) = 2.
    F64 v = g.length > 0 ? std::trunc(F64(range) * F64(along) / F64(g.length) + 0.5) : along > 0 ? F64(end) : F64(beg);
    // Two separate steps, since std::clamp is undefined when its lower bound exceeds the upper
    // one; if beg is above end, end wins.
    v = std::max(v, F64(beg));
    v = std::min(v, F64(end));
    (void)SetIntProperty("pos", S32(v));
}

Sx<IQtmlTag> Ttrack::HandleInput(BIT active, QtmlRect& clip, S32, U32* inputFlags)
{
    passive = false;
    const QtmlRect own{std::max(clip.left, rect.left), std::max(clip.top, rect.top), std::min(clip.right, rect.right),
                       std::min(clip.bottom, rect.bottom)};
    // With nothing visible the track turns passive and skips its children too, unless a layout was
    // forced.
    if (own.IsEmpty() && !layoutForced) {
        passive = true;
        return {};
    }
    // Narrows the caller's rectangle as well, because clip is a reference.
    clip = own;
    // Must come before the next line, whose arguments already read the input.
    CInput::SetEnabled(active && Visible());
    Drive(CInput::Key(128, 0), CInput::Key(129, 0), CInput::KeyState(1, 0), clip);
    // The children take the track's own state, which the base pass keeps.
    return IQtmlTag::HandleInput(active, clip, visualState, inputFlags);
}

// ---- Bars ------------------------------------------------------------------------------------

namespace
{
// KeywordValue counts from 1, so these are modes 1 to 4, and 0 stands for no match. Only modes 1
// and 2 scroll.
constexpr std::array<std::string_view, 4> BarModes = {"x", "y", "xp", "yp"};

// Set, and either uncounted or still counted by someone.
BIT BarButtonLive(const Sx<IQtmlTag>& tag) { return tag && (!tag.IsCounted() || tag.Count() != 0); }
BIT BarButtonPressed(const Sx<IQtmlTag>& tag) { return BarButtonLive(tag) && tag->visualState == 3; }

S32 ClampToS32(S64 v) { return S32(std::clamp<S64>(v, INT32_MIN, INT32_MAX)); }
S32 TruncToS32(F64 v) { return S32(std::clamp(std::trunc(v), F64(INT32_MIN), F64(INT32_MAX))); }

// pos kept within 0 .. span - range, the upper bound applied last.
S32 ClampBarPos(S64 pos, S32 beg, S32 end, S32 range)
{
    // With a span of 100 and a range of 30, pos 80 becomes 70. A range of 120 gives -20, because
    // the upper bound has the last word; callers must expect a negative pos.
    const S64 span = S64(end) - S64(beg);
    pos = std::max<S64>(pos, 0);
    if (pos + range > span)
        pos = span - range;
    return ClampToS32(pos);
}
} // namespace

// Moves the target by the whole part of the speed, then makes the speed grow by 0.5 away from
// zero. From a speed of 4.0 the target moves by 4, 4, 5, 5, so a held arrow scrolls faster and
// faster while current follows behind.
S32 SmoothScrollStep(S32 current, S32& target, F64& speed)
{
    target = ClampToS32(S64(target) + S64(TruncToS32(speed)));
    speed += speed < 0 ? -0.5 : 0.5;
    return StepToward(current, target, 16);
}

// The defaults describe a bar with nothing to scroll: a range of 1 in a span of 1 makes the thumb
// as long as the bar.
Tbar::Tbar(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    Property("beg").Set<S32>(0);
    Property("end").Set<S32>(1);
    Property("pos").Set<S32>(0);
    Property("range").Set<S32>(1);
    mode = KeywordValue(GetAttrString(tracker), BarModes);
    background = ParseThemeRefAttr(tracker, QtmlRefImage);
    foreground = ParseThemeRefAttr(tracker, QtmlRefImage);
    Instantiate(tracker);
}

void Tbar::Update(BIT force)
{
    const S32 beg = GetIntProperty("beg");
    const S32 end = GetIntProperty("end");
    const S32 pos = GetIntProperty("pos");
    const S32 range = GetIntProperty("range");
    // range counts as well, since it changes the thumb's length even when pos stays the same.
    const BIT same = beg == cachedBeg && end == cachedEnd && pos == cachedPos && range == cachedRange;
    cachedBeg = beg, cachedEnd = end, cachedPos = pos, cachedRange = range;
    UpdateOnValues(*this, force, same);
}

// Scales range and pos from units to pixels. On a bar of 200 with a span of 100, range 25 and pos
// 50 give a thumb 50 long at offset 100.
Tbar::Thumb Tbar::PlaceThumb(S32 beg, S32 end, S32 pos, S32 range) const
{
    const S64 length = mode == 2 ? S64(rect.bottom) - rect.top : S64(rect.right) - rect.left;
    const S64 span = S64(end) - S64(beg);
    Thumb t;
    // An empty span would divide by zero; the thumb fills the bar instead.
    if (span == 0) {
        t.length = ClampToS32(length);
        return t;
    }
    t.length = TruncToS32(F64(range) * F64(length) / F64(span));
    t.offset = TruncToS32(F64(pos) * F64(length) / F64(span));
    // Keeps the thumb within the bar: in the same example pos 90 would start at 180 and end at
    // 230, so the offset becomes 150.
    if (S64(t.length) + t.offset > length)
        t.offset = ClampToS32(length - t.length);
    return t;
}

// Works in a fixed order: arrows and corner first, then pos is bounded and stored, then the
// thumb's drag. The drag thus starts from a pos that is already within range.
void Tbar::Drive(S32 x, S32 y, S32 button, const QtmlRect& clip)
{
    const S32 beg = GetIntProperty("beg");
    const S32 end = GetIntProperty("end");
    S32 pos = GetIntProperty("pos");
    const S32 range = GetIntProperty("range");
    const BIT scroll = mode == 1 || mode == 2;

    // The neighbours are looked up once, by the parent's path plus a suffix. A handle that is no
    // longer live is skipped afterwards, not looked up again.
    if (firstInput) {
        firstInput = false;
        const std::string base = parent != nullptr ? parent->path : std::string();
        if (mode == 1) {
            leftArrow = CRavenGUI::FindTag(base + ".lt");
            rightArrow = CRavenGUI::FindTag(base + ".rt");
        } else if (mode == 2) {
            upArrow = CRavenGUI::FindTag(base + ".up");
            downArrow = CRavenGUI::FindTag(base + ".dn");
        }
        if (scroll)
            corner = CRavenGUI::FindTag(base + ".cr");
    }
    // Modes 3 and 4 leave pos untouched, while mode 0 goes on as far as the bounding below.
    if (!scroll && mode != 0)
        return;

    if (scroll) {
        struct Arrow
        {
            const Sx<IQtmlTag>& tag;
            S32 id;
            F64 step;
        };
        const std::array<Arrow, 2> arrows = {{{mode == 1 ? leftArrow : upArrow, mode == 1 ? 1 : 3, -4.0},
                                              {mode == 1 ? rightArrow : downArrow, mode == 1 ? 2 : 4, 4.0}}};
        for (const Arrow& arrow : arrows) {
            if (!BarButtonLive(arrow.tag))
                continue;
            const BIT pressed = arrow.tag->visualState == 3;
            // A repeatTarget of -1 means that no arrow is repeating. The first pass of a press
            // only records the starting point, and scrolling begins with the next pass.
            if (repeatTarget == -1) {
                if (pressed) {
                    repeatTarget = pos;
                    repeatStep = arrow.step;
                    repeatButton = arrow.id;
                }
            } else if (repeatButton == arrow.id) {
                if (pressed)
                    pos = SmoothScrollStep(pos, repeatTarget, repeatStep);
                else
                    repeatTarget = -1;
            }
        }
        if (BarButtonPressed(corner) && button == 3)
            pos = 0;
    }

    // Done in each pass, even without input, so a list that has become shorter pulls pos back into
    // range.
    pos = ClampBarPos(pos, beg, end, range);
    StorePos(pos);
    if (!scroll)
        return;

    const S32 along = mode == 1 ? x : y;
    // A drag starts only when button is 1 inside the thumb; a press elsewhere on the bar does
    // nothing here.
    if (dragging == 0) {
        if (button != 1)
            return;
        const Thumb t = PlaceThumb(beg, end, pos, range);
        const S32 nearEdge = QtmlPlus(mode == 1 ? rect.left : rect.top, t.offset);
        const S32 farEdge = QtmlPlus(nearEdge, t.length);
        const BIT inside = mode == 1 ? PointInRectClipped(x, y, nearEdge, rect.top, farEdge, rect.bottom,
                                                          SIntRect{clip.left, clip.top, clip.right, clip.bottom})
                                     : PointInRectClipped(x, y, rect.left, nearEdge, rect.right, farEdge,
                                                          SIntRect{clip.left, clip.top, clip.right, clip.bottom});
        if (inside) {
            dragging = 1;
            dragAnchor = along;
        }
        return;
    }
    if (button != 2) {
        dragging = 0;
        return;
    }
    // k units per pixel, enough for the thumb to reach both ends; a bar without length stays put.
    const S64 length = mode == 2 ? S64(rect.bottom) - rect.top : S64(rect.right) - rect.left;
    const S64 span = S64(end) - S64(beg);
    // Rounds the units per pixel up: a span of 1000 on 200 pixels gives trunc(5.9999) = 5, a span
    // of 1001 gives 6 and a span of 50 gives 1. Rounding down would give 0 for short spans, and
    // the thumb could not be moved.
    const S64 k = length > 0 ? S64(std::trunc(F64(span) / F64(length) + 0.9999)) : 0;
    const S64 moved = S64(pos) + k * (S64(along) - dragAnchor);
    StorePos(ClampBarPos(moved, beg, end, range));
    // The anchor follows the pointer, so each pass adds only the newest movement: 3 pixels at k =
    // 5 add 15. After overshooting an end, turning back takes effect at once.
    dragAnchor = along;
}

void Tbar::StorePos(S32 pos)
{
    // An unchanged value is not stored again, so that a resting bar does not count as changed.
    if (GetIntProperty("pos") != pos)
        (void)SetIntProperty("pos", pos);
}

Sx<IQtmlTag> Tbar::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    if (BeginInput(active, clip, stateWord))
        return {};
    Drive(CInput::Key(128, 0), CInput::Key(129, 0), CInput::KeyState(1, 0), clip);
    // The child pass takes a reference, so a null inputFlags is replaced by a local word whose
    // result is dropped.
    U32 none = 0;
    return DispatchChildInput(active, clip, stateWord, inputFlags ? *inputFlags : none);
}
