/*
 * Lays frames out on a time line, finds the frame for a time, and turns frames into thumbnails.
 * AddFrame sets start times and grows the duration and bounds, but the search reads only the
 * listed frames, so a frame must also be pushed to be found. The search needs start times
 * ascending in list order.
 */
#include "_DataClasses/DAnimation.h"

#include "Main/Engine/BitmapEffects.h"
#include "Main/Types/BitmapLifetime.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

constexpr S32 KeyColour = 0xFF00FF;
constexpr S64 MaxCanvas = 4096;

struct BitmapDestroyer
{
    void operator()(BITMAP* bitmap) const { DestroyBitmap(bitmap); }
};
using OwnedBitmap = std::unique_ptr<BITMAP, BitmapDestroyer>;

// Sides are raised to at least 1, and a failed allocation throws, so callers never get null.
OwnedBitmap MakeFilled(S32 w, S32 h, S32 colour)
{
    OwnedBitmap bitmap(create_bitmap_ex(32, std::max(w, 1), std::max(h, 1)));
    if (!bitmap)
        throw std::bad_alloc();
    clear_to_color(bitmap.get(), colour);
    return bitmap;
}

// A blit position outside the canvas lands off it either way; keep it in range.
S32 ToCanvas(S64 position) { return S32(std::clamp<S64>(position, -(S64(1) << 30), S64(1) << 30)); }

} // namespace

Sx<DGraphic> DAnimation::GetFrame(U32 i) const { return i < frames_.size() ? frames_[i] : Sx<DGraphic>(); }

void DAnimation::AddFrame(const Sx<DGraphic>& frame)
{
    if (!frame)
        return;
    // The start is the duration so far: frames lasting 100 and 50 start at 0 and 100, and the
    // total becomes 150.
    frame->SetStartTime(duration_);
    duration_ += frame->GetDuration();
    lastGeneration_ = NoGeneration;
    const std::array<S32, 4> own = frame->GetBounds();
    bounds_ = {std::min(bounds_[0], own[0]), std::min(bounds_[1], own[1]), std::max(bounds_[2], own[2]),
               std::max(bounds_[3], own[3])};
}

U32 DAnimation::FindFrameAt_(F64 time) const
{
    const U32 frame = SearchFrameAt_(time);
    lastTimeBits_ = std::bit_cast<U64>(time), lastFrame_ = frame, lastGeneration_ = DGraphic::StartTimeGeneration();
    return frame;
}

U32 DAnimation::SearchFrameAt_(F64 time) const
{
    const F64 d = duration_;
    if (d == 0)
        return 0;
    // Floor wraps negative times too: with duration 150, 370 becomes 70 and -30 becomes 120.
    const F64 r = time - std::floor(time / d) * d;
    if (r <= 0 || r >= d)
        return 0;
    const S64 n = S64(frames_.size());
    // The duration can be nonzero with no frame listed, and the search below needs at least one.
    if (n == 0)
        return 0;
    const auto start = [&](S64 i) { return frames_[size_t(i)]->GetStartTime(); };
    // Binary search over the start times; k is the insertion point of r.
    S64 lo = 0, hi = n - 1, k = -1;
    // With starts 0, 100, 150 and r = 120, the probe at 1 moves lo to 2, whose start is later, so
    // k = 2 and the answer is frame 1.
    while (lo != hi) {
        const S64 mid = (lo + hi) / 2;
        const F64 s = start(mid);
        if (s == r)
            return U32(mid);
        if (s > r) {
            // Stops here because hi would drop below lo and the loop would not end.
            if (mid == lo) {
                k = lo;
                break;
            }
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    if (k < 0) {
        const F64 s = start(lo);
        if (r > s)
            k = lo + 1;
        else if (s > r)
            k = lo;
        else
            return U32(lo); // equal, or r not a number: the last frame probed
    }
    return k == 0 ? 0 : U32(k - 1);
}

void DAnimation::MakeThumbnails(BIT small)
{
    const S32 side = small ? 32 : 64;
    const S32 left = bounds_[0], top = bounds_[1];
    // Empty bounds give -65536 here, which the clamp below raises to 1.
    const S64 w = S64(bounds_[2]) - left, h = S64(bounds_[3]) - top;
    // Hotspots come from files: a canvas is capped so that far-flung frames cannot exhaust memory.
    const S32 s = S32(std::clamp<S64>(std::max(w, h), 1, MaxCanvas));
    // Centres the shorter side: 100 by 40 gives padY 30.
    const S64 padX = w < h ? (h - w + 1) / 2 : 0;
    const S64 padY = w > h ? (w - h + 1) / 2 : 0;
    for (const Sx<DGraphic>& frame : frames_) {
        if (!frame)
            continue;
        OwnedBitmap canvas = MakeFilled(s, s, KeyColour);
        BITMAP* image = frame->GetBitmap();
        const S64 x = -S64(left) - frame->GetHotspotX() + padX, y = -S64(top) - frame->GetHotspotY() + padY;
        blit(image, canvas.get(), 0, 0, ToCanvas(x), ToCanvas(y), image->w, image->h);
        OwnedBitmap thumbnail = MakeFilled(side, side, KeyColour);
        // A large thumbnail keeps a smaller canvas unscaled and centred: side 40 goes at offset
        // 12.
        if (!small && s < side)
            blit(canvas.get(), thumbnail.get(), 0, 0, (side - s) / 2, (side - s) / 2, s, s);
        else
            ResampleBitmap(canvas.get(), thumbnail.get(), 0);
        frame->SetBitmap(thumbnail.release());
        frame->SetHotspot(side / 2, side / 2);
    }
    // Matches the centred hotspots, 32 each way for the large size.
    bounds_ = {-side / 2, -side / 2, side / 2, side / 2};
}
