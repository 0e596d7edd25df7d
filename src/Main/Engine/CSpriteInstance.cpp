/*
 * Plays one sprite animation on its own clock and turns the current moment into draw calls. Step
 * moves the clock, a draw at fraction t has FrameAt_ pick the frame between the last two clock
 * values, and DrawParams then settles bitmap, colour argument and flags. Draw and DrawAt go
 * through CRender::DrawBitmap, while DrawTo and DrawToAtOrigin share DrawTo_ and need a target
 * bitmap. The bounds stand apart from the clock: they are a cache that UpdateBounds fills.
 */
#include "Main/Engine/CSpriteInstance.h"

#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Types/Saturate.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace
{
constexpr U32 AlphaBlendOp = 3;
constexpr U32 PlainOp = 1;
constexpr U32 PaletteOpFlag = 128;
constexpr U32 DottedFrameFlag = 1;
constexpr U08 DottedRunShift = 3; // runs of 8 pixels

BITMAP* paletteIndicator = nullptr;

BIT HasPalette(const DGraphic& frame) { return frame.GetPaletteSize() > 0; }

struct FrameDraw
{
    BITMAP* bitmap;
    U32 colour;
    U32 opFlags;
};

// How a frame is drawn: alpha blended; a palette-based frame carries the palette of the variant
// as its parameter, attached to the current render mode for this frame; such a frame is not
// drawn without a mode. Its pixels index inside the base palette, and every variant is at least
// as long as the base.
std::optional<FrameDraw> DrawParams(DGraphic& frame, S32 variant)
{
    BITMAP* bitmap = frame.GetBitmap();
    if (!bitmap)
        return std::nullopt;
    // Tested before the render mode, so a frame without a palette needs no current mode.
    if (!HasPalette(frame))
        return FrameDraw{bitmap, 0, 0};
    CPhazon* mode = CRender::CurrentMode();
    if (!mode)
        return std::nullopt;
    const auto* palette = reinterpret_cast<const PaletteTable*>(frame.GetDrawPalette(U32(variant)));
    return FrameDraw{bitmap, mode->AttachPalette(palette), PaletteOpFlag};
}
} // namespace

void CSpriteInstance::SetPaletteIndicator(BITMAP* indicator) { paletteIndicator = indicator; }

CSpriteInstance::CSpriteInstance(const Sx<DAnimation>& animation)
    : animation_(animation), indicator_(paletteIndicator)
{
}

CSpriteInstance::CSpriteInstance(const Sx<DAnimation>& animation, F64 speed, S32 startTime, BIT useHotspot)
    : animation_(animation), speed_(speed), time_(startTime), previousTime_(startTime), useHotspot_(useHotspot),
      indicator_(paletteIndicator)
{
    // previousTime_ keeps startTime here; the first Step without frames zeroes both.
    if (!HasFrames_())
        time_ = 0.0;
}

void CSpriteInstance::SetDirection(S32 direction)
{
    // Works on the magnitude, so repeating a direction changes nothing: -2.0 with direction 1
    // becomes 2.0. After 0 the magnitude is lost, and only SetSpeed brings movement back.
    if (direction < 0)
        speed_ = -std::fabs(speed_);
    else if (direction == 0)
        speed_ = 0.0;
    else
        speed_ = std::fabs(speed_);
}

S32 CSpriteInstance::GetDirection() const { return speed_ < 0 ? -1 : speed_ > 0 ? 1 : 0; }

// Copies the cached box: four zeros until UpdateBounds has run, and still the old box after
// SetAnimation.
void CSpriteInstance::GetBounds(S32 out[4]) const { std::copy(bounds_.begin(), bounds_.end(), out); }

void CSpriteInstance::Step(U32 flags)
{
    flags_ = flags;
    ++steps_;
    if (HasFrames_()) {
        // Must be saved before the clock moves, since FrameAt_ interpolates from it.
        previousTime_ = time_;
        time_ += speed_;
    } else {
        time_ = previousTime_ = 0.0;
    }
}

void CSpriteInstance::UpdateBounds()
{
    std::array<S32, 4> bounds = EmptyBounds;
    const U32 count = animation_ ? animation_->GetFrameCount() : 0;
    for (U32 i = 0; i < count; ++i) {
        const Sx<DGraphic> frame = animation_->GetFrame(i);
        if (!frame)
            continue;
        const std::array<S32, 4> b = frame->GetBounds();
        bounds = {std::min(bounds[0], b[0]), std::min(bounds[1], b[1]), std::max(bounds[2], b[2]),
                  std::max(bounds[3], b[3])};
    }
    bounds_ = bounds;
}

void CSpriteInstance::ComputeBounds(S32 out[4])
{
    UpdateBounds();
    GetBounds(out);
}

Sx<DGraphic> CSpriteInstance::FrameAt_(F64 t) const
{
    if (!animation_)
        return {};
    // A fixed frame bypasses the clock, yet Step keeps advancing it, so going back to -1 resumes
    // at the current time.
    if (frame_ != -1)
        return animation_->GetFrame(U32(frame_));
    // With previous time 4.0, time 4.5 and t 0.5, the shown time is 4.25.
    const F64 shown = previousTime_ + (time_ - previousTime_) * t;
    return animation_->GetFrame(animation_->GetFrameAt(shown));
}

void CSpriteInstance::Draw(S32 x1, S32 y1, S32 x2, S32 y2, F64 t)
{
    if (const Sx<DGraphic> frame = FrameAt_(t)) {
        // Summed in 64 bits and saturated at the call, so extreme coordinates cannot overflow.
        // With x1 10, offset 5 and hotspot 3, x is 13.
        S64 x = S64(x1) + 1, y = S64(y1) + 1;
        if (useHotspot_) {
            x += S64(offsetX_) - frame->GetHotspotX();
            y += S64(offsetY_) - frame->GetHotspotY();
        }
        if (const auto draw = DrawParams(*frame, palette_))
            CRender::DrawBitmap(draw->bitmap, SaturateS32(x), SaturateS32(y), draw->colour, AlphaBlendOp, draw->opFlags, 0);
        if (HasPalette(*frame) && indicator_)
            CRender::DrawBitmap(indicator_, x1, y1, 0, PlainOp, 0, 0);
    }
    // Outside the frame test, so a cell with no frame to show still gets its dotted frame. The far
    // edges are exclusive: x2 of 50 gives a last column of 49.
    if (flags_ & DottedFrameFlag)
        CRender::DottedRect(x1, y1, SaturateS32(S64(x2) - 1), SaturateS32(S64(y2) - 1), S32(steps_), DottedRunShift);
}

void CSpriteInstance::DrawAt(F64 t, F64 x, F64 y)
{
    const Sx<DGraphic> frame = FrameAt_(t);
    if (!frame)
        return;
    if (const auto draw = DrawParams(*frame, palette_))
        CRender::DrawBitmap(draw->bitmap, TruncateS32(x), TruncateS32(y), draw->colour, AlphaBlendOp, draw->opFlags, 0);
}

void CSpriteInstance::DrawTo(BITMAP* target, F64 x, F64 y, U32 mirror, F64 t) { DrawTo_(target, x, y, mirror, t, false); }

void CSpriteInstance::DrawToAtOrigin(BITMAP* target, F64 x, F64 y, U32 mirror, F64 t)
{
    DrawTo_(target, x, y, mirror, t, true);
}

void CSpriteInstance::DrawTo_(BITMAP* target, F64 x, F64 y, U32 mirror, F64 t, BIT atOrigin)
{
    const Sx<DGraphic> frame = FrameAt_(t);
    if (!frame || !target)
        return;
    // Subtracted before truncation, whatever useHotspot_ says: x 10.5 with hotspot 3 gives 7.5,
    // drawn at 7. The offsets from SetOffset play no part here.
    if (atOrigin) {
        x -= frame->GetHotspotX();
        y -= frame->GetHotspotY();
    }
    if (const auto draw = DrawParams(*frame, palette_))
        CRender::DrawBitmapTo(draw->bitmap, target, TruncateS32(x), TruncateS32(y), mirror, AlphaBlendOp, draw->opFlags,
                              draw->colour, 0, 0, 0, 0);
}
