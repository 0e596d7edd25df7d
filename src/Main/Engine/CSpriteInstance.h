#pragma once
// One playing copy of a sprite animation in the GUI, with its own clock: list items and image
// tags hold one through an Sx and have it draw itself every frame, through the render queue or
// at once into a bitmap. Made by the counted allocator; main thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DAnimation.h"

#include <array>

struct BITMAP;
class IQtmlTag;

class CSpriteInstance
{
public:
    // The empty bounds that every frame's bounds replace.
    static constexpr std::array<S32, 4> EmptyBounds = DAnimation::EmptyBounds;

    explicit CSpriteInstance(const Sx<DAnimation>& animation);
    // Time and previous time start at startTime; an animation without frames starts its time at 0.
    CSpriteInstance(const Sx<DAnimation>& animation, F64 speed, S32 startTime, BIT useHotspot);
    CSpriteInstance(const CSpriteInstance&) = default;
    CSpriteInstance& operator=(const CSpriteInstance&) = default;
    ~CSpriteInstance() = default;

    // The mark drawn in the cell corner of palette-based frames, owned by the GUI theme: the
    // theme loader sets it to the second image of "app.qpx.palind". Instances take it when they
    // are made; while none is set they draw no mark.
    static void SetPaletteIndicator(BITMAP* indicator);

    // The image tag that shows the instance; an observer, cleared by the tag when it goes.
    void SetOwner(IQtmlTag* owner) { owner_ = owner; }
    IQtmlTag* GetOwner() const { return owner_; }

    void SetAnimation(const Sx<DAnimation>& animation) { animation_ = animation; }
    void SetOffset(S32 x, S32 y) { offsetX_ = x, offsetY_ = y; }
    void SetSpeed(F64 speed) { speed_ = speed; }
    void SetTime(F64 time) { time_ = time; }
    F64 GetTime() const { return time_; }
    // -1 lets the clock choose the frame; any other index fixes it.
    void SetFrame(S32 frame) { frame_ = frame; }
    void SetPalette(S32 palette) { palette_ = palette; }
    S32 GetPalette() const { return palette_; }
    // Keeps the speed's magnitude and takes the direction's sign; 0 stops the clock for good.
    void SetDirection(S32 direction);
    S32 GetDirection() const;
    void GetBounds(S32 out[4]) const;

    // One logic step; bit 0 of the flags asks Draw for the dotted frame.
    void Step(U32 flags);

    // The union of every frame's bounds, EmptyBounds without frames.
    void UpdateBounds();
    void ComputeBounds(S32 out[4]);

    // Draws into the cell (x1, y1)-(x2, y2), x2 and y2 exclusive, at the fraction t between the
    // last two steps: the frame one pixel in from the corner, the palette mark in the corner and,
    // when asked for, the dotted frame along the cell's edge.
    void Draw(S32 x1, S32 y1, S32 x2, S32 y2, F64 t);
    // The frame with its top-left pixel at (x, y), truncated.
    void DrawAt(F64 t, F64 x, F64 y);
    // The frame drawn at once into the target at (x, y), or with its origin at (x, y).
    void DrawTo(BITMAP* target, F64 x, F64 y, U32 mirror, F64 t);
    void DrawToAtOrigin(BITMAP* target, F64 x, F64 y, U32 mirror, F64 t);

private:
    // The frame every draw at t shows: the fixed one, else the one at the shown time. Empty when
    // it does not exist.
    Sx<DGraphic> FrameAt_(F64 t) const;
    BIT HasFrames_() const { return animation_ && animation_->GetFrameCount() > 0; }
    void DrawTo_(BITMAP* target, F64 x, F64 y, U32 mirror, F64 t, BIT atOrigin);

    IQtmlTag* owner_ = nullptr;
    Sx<DAnimation> animation_;
    std::array<S32, 4> bounds_{};
    F64 speed_ = 1.0;
    F64 time_ = 0.0;
    F64 previousTime_ = 0.0;
    S32 frame_ = -1;
    S32 palette_ = 0;
    BIT useHotspot_ = false;
    S32 offsetX_ = 0, offsetY_ = 0;
    U32 flags_ = 0;
    U32 steps_ = 0;
    BITMAP* indicator_ = nullptr;
};
