#pragma once
// The free routines through which backgrounds, tiles, physics cells, objects and waypoint markers
// reach the renderer: dirty marking, queued drawing with interpolation, mirroring, palettes and
// sub-clips, immediate drawing into a bitmap with the editor's two marks (highlighted: a white
// outline; selected: a moving striped outline and a translucent fill), and the animation clock.
// They keep no state; main thread only.
//
// Positions are interpolated as floor((current - previous) * t + previous + 0.5), in that order,
// then truncated toward zero; this file is built without floating-point contraction so that the
// order holds.

#include "Main/Types/DirtPile.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DAnimation.h"
#include "_InstanceClasses/PhysSetEntry.h"

#include <array>

struct BITMAP;

using SubClip = std::array<S32, 4>;

// previous <- clock, then clock <- clock + step.
void TakeAndAdvance_(F64* clock, F64* previous, F64 step);

// Dirty rectangles: each covers what the matching immediate routine can touch.
void MarkAnimationDirty(const Sx<DAnimation>& animation, F64 x, F64 y, F64 previousX, F64 previousY, U32 flags,
                        F64 t, const Sx<DirtPile>& pile);
// Nothing for an unmarked animation of fewer than two frames: static cells never dirty the screen.
void MarkAnimationCellDirty(const Sx<DAnimation>& animation, F64 x, F64 y, F64 previousX, F64 previousY, U32 flags,
                            F64 t, const Sx<DirtPile>& pile, BIT highlighted, BIT selected);
void MarkPhysicsCellDirty(const PhysSetEntry& entry, F64 x, F64 y, const Sx<DirtPile>& pile, BIT highlighted,
                          BIT selected);
void MarkPathPointDirty(F64 x, F64 y, F64 previousX, F64 previousY, F64 t, const Sx<DirtPile>& pile);

// Queued drawing. Flags bit 0 mirrors left-right, bit 1 top-bottom; bit 7 of param is the
// palette flag, set for a palette-based frame and cleared otherwise. The palette selector picks
// the palette of a palette-based frame (0 the base, k the k-th variant, modulo their number; a
// negative one the base). Ops 143 to 150 are framed by the sub-clip as extra parameters; an op
// of 163 or more queues nothing.
// Object placement: the hotspot on the interpolated position; with the frame-box debug switch on,
// the frame's first collision box as well.
void QueueAnimationFrame(const Sx<DAnimation>& animation, F64 x, F64 y, F64 previousX, F64 previousY, U32 flags,
                         U32 op, U32 param, U32 paletteWord, const SubClip& subClip, const F64* currentTime,
                         const F64* previousTime, S64 paletteSelector, F64 t);
// Tells from an object's position alone that QueueAnimationFrame would queue and attach nothing:
// no frame of the animation, in any mirror, reaches the area the render queue culls bitmaps to,
// with the object drawn at the view or in screen coordinates. The area and the animation's box
// are taken at the first question and kept until Forget, which the caller calls after anything
// that may change the queue, the debug switches or an animation; the same as Forget, Off in tests
// (the former form: every object asked in full).
class FrameCull
{
public:
    // False while every bitmap reaches, the frame boxes or the object ids are shown, or in tests
    // after Off_(true).
    BIT Active() { return taken_ ? active_ : Take_(); }
    // While Active, whether a frame of the live animation (none: null) at the position misses.
    BIT MissesAt(const DAnimation* liveAnimation, const std::array<F64, 4>& position, F64 viewX, F64 viewY, F64 t)
    {
        return Active() && (!liveAnimation || Misses(*liveAnimation, position[0], position[1], position[2],
                                                     position[3], viewX, viewY, t));
    }
    // Asked only while Active, of a live animation, with the position and the previous one.
    // Inline: the level's drawing asks it of every object it passes by, mostly of one animation.
    BIT Misses(const DAnimation& animation, F64 x, F64 y, F64 previousX, F64 previousY, F64 viewX, F64 viewY, F64 t)
    {
        if (&animation == animation_ && spanUsable_ && SpanMisses_(x, y, previousX, previousY, viewX, viewY, t) &&
            SpanMisses_(x, y, previousX, previousY, 0.0, 0.0, t))
            return true;
        return MissesExactly_(animation, x, y, previousX, previousY, viewX, viewY, t);
    }
    // While Active, whether Misses would answer true at every pair of positions within the span
    // (least x, least y, greatest x, greatest y), for the live animation (none: null); false where
    // it cannot tell so.
    BIT MissesAllWithin(const DAnimation* liveAnimation, const std::array<F64, 4>& span, F64 viewX, F64 viewY, F64 t)
    {
        if (!Active())
            return false;
        if (!liveAnimation)
            return true;
        if (liveAnimation != animation_)
            TakeAnimation_(*liveAnimation);
        if (!boxUsable_)
            return false;
        // The corners of the span stand for every position within it: each coordinate is compared
        // to the same limits after the same subtraction, which keeps their order.
        return noFrame_ || (spanUsable_ && SpanMisses_(span[2], span[3], span[0], span[1], viewX, viewY, t) &&
                            SpanMisses_(span[2], span[3], span[0], span[1], 0.0, 0.0, t));
    }
    void Forget() { taken_ = false, animation_ = nullptr; }
    static void Off_(BIT off);

private:
    // Positions this far out are left to the exact test.
    static constexpr S64 FarOut = S64{1} << 29;
    BIT MissesExactly_(const DAnimation& animation, F64 x, F64 y, F64 previousX, F64 previousY, F64 viewX, F64 viewY,
                       F64 t);
    // True when the frame misses wherever between the two positions it stands: the exact test's
    // answer without its rounding, for fractions within the tick.
    BIT SpanMisses_(F64 x, F64 y, F64 previousX, F64 previousY, F64 cameraX, F64 cameraY, F64 t) const
    {
        constexpr F64 Near = F64(FarOut / 2);
        const F64 ax = x - cameraX, bx = previousX - cameraX, ay = y - cameraY, by = previousY - cameraY;
        if (!(t >= 0.0 && t <= 1.0) ||
            !(__builtin_fabs(ax) < Near && __builtin_fabs(bx) < Near && __builtin_fabs(ay) < Near && __builtin_fabs(by) < Near))
            return false;
        const F64 loX = ax < bx ? ax : bx, hiX = ax < bx ? bx : ax, loY = ay < by ? ay : by, hiY = ay < by ? by : ay;
        return hiX <= spanLimits_[0] || hiY <= spanLimits_[1] || loX >= spanLimits_[2] || loY >= spanLimits_[3];
    }
    // Whether the frames' boxes lie within the range the test keeps exact.
    BIT Box_(const DAnimation& animation);
    // Takes the animation's box and the span's limits.
    void TakeAnimation_(const DAnimation& animation);
    // Takes the area and the switches at the first question.
    BIT Take_();
    BIT taken_ = false, active_ = false, boxUsable_ = false, noFrame_ = false;
    std::array<S64, 4> area_{};
    const DAnimation* animation_ = nullptr;
    std::array<S64, 4> box_{};
    // Where the span of the two positions must lie for the frame to miss: at most left and top, at
    // least right and bottom; usable while the box is.
    BIT spanUsable_ = false;
    std::array<F64, 4> spanLimits_{};
};
// Cell placement: the hotspot on the centre of a frame-sized cell whose top-left corner is the
// position, which the caller has already interpolated.
void QueueAnimationCell(const Sx<DAnimation>& animation, F64 x, F64 y, U32 flags, U32 op, U32 param,
                        U32 paletteWord, const SubClip& subClip, const F64* currentTime, const F64* previousTime,
                        S64 paletteSelector, F64 t);
// QueueAnimationCell for every cell of a grid, columns left to right, each top to bottom: cells
// at x + i * stepX below endX and y + j * stepY below endY. The frame is chosen once for all.
void QueueAnimationCellGrid(const Sx<DAnimation>& animation, F64 x, F64 y, F64 stepX, F64 stepY, F64 endX, F64 endY,
                            U32 flags, U32 op, U32 param, U32 paletteWord, const SubClip& subClip,
                            const F64* currentTime, const F64* previousTime, S64 paletteSelector, F64 t);
// The segments of a physics cell, only with the physics debug switch on, oriented by the low two
// bits (1 mirrors left-right, 2 top-bottom); none in magic pink or with alpha 0.
void QueuePhysicsSet(const PhysSetEntry& entry, F64 x, F64 y, U32 orientation, U32 colour);

// Immediate drawing into a 32-bit target.
// Object placement; the marks lie under the frame, the outline one pixel outside its bounds.
void DrawAnimationFrame_(const Sx<DAnimation>& animation, BITMAP* target, F64 x, F64 y, F64 previousX,
                         F64 previousY, U32 flags, U32 op, U32 param, U32 paletteWord, const SubClip& subClip,
                         const F64* currentTime, const F64* previousTime, S64 paletteSelector, F64 t,
                         BIT highlighted, BIT selected, U32 phase);
// Cell placement; the marks lie over the frame, a selection outline drawn part by part as the edge
// mask asks (bits 0-3 the left, top, right and bottom edges without corners, bits 4-7 the
// corners from top-left clockwise; 255 the whole outline in one piece).
void DrawAnimationCellTo(const Sx<DAnimation>& animation, BITMAP* target, F64 x, F64 y, F64 previousX,
                         F64 previousY, U32 flags, U32 op, U32 param, U32 paletteWord, const SubClip& subClip,
                         const F64* currentTime, const F64* previousTime, S64 paletteSelector, F64 t,
                         BIT highlighted, BIT selected, U08 edgeMask, U32 phase, U32 selectionColour);
// A physics cell at the scale, its box one pixel wider and taller than the scaled cell.
void DrawPhysicsSetTo(const PhysSetEntry& entry, BITMAP* target, F64 x, F64 y, U32 orientation, U32 colour,
                      BIT highlighted, BIT selected, U08 edgeMask, U32 phase, U32 selectionColour, F64 scale);
// The same from the set itself: every segment in 0xFF00FF90.
void DrawPhysicsSetTo(const Sx<DPhysicsSet>& set, BITMAP* target, F64 x, F64 y, U32 orientation, BIT highlighted,
                      BIT selected, U08 edgeMask, U32 phase, U32 selectionColour, F64 scale);
// A waypoint marker: 6 x 6 pixels with a one-pixel frame around the interpolated position.
void DrawPathPointTo(BITMAP* target, F64 x, F64 y, F64 previousX, F64 previousY, U32 op, U32 colour,
                     const SubClip& subClip, F64 t, BIT highlighted, BIT selected, U32 phase);

// The debug switches of GUI bit register 8 that these routines read: bit 2 shows object ids,
// bit 3 the frame boxes, bit 4 the physics shapes.
BIT LayerGuiBit(S32 bit);
// While one lives, a level's drawing reads the switches once and keeps them until
// ForgetLayerGuiBits, which the caller calls after running code that may change them.
class LayerGuiBitsHeld
{
public:
    LayerGuiBitsHeld();
    ~LayerGuiBitsHeld();
    LayerGuiBitsHeld(const LayerGuiBitsHeld&) = delete;
    LayerGuiBitsHeld& operator=(const LayerGuiBitsHeld&) = delete;
};
void ForgetLayerGuiBits();
