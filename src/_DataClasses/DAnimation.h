#pragma once
// An ordered list of frames laid end to end on a time line, with the union of their bounds.
// Made by the counted allocator and shared through Sx; main thread only.

#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DGraphic.h"

#include <array>
#include <atomic>
#include <bit>
#include <string>
#include <vector>

class DAnimation
{
public:
    ~DAnimation() { freed_.fetch_add(1, std::memory_order_relaxed); }
    // How many animations have been destroyed: a caller that keeps an animation's address and
    // compares it later knows by this whether another may have been made at the same place.
    static U64 FreedCount() { return freed_.load(std::memory_order_relaxed); }

    // The empty rectangle: it loses every comparison with a real one.
    static constexpr std::array<S32, 4> EmptyBounds = {32768, 32768, -32768, -32768};

    U32 GetFrameCount() const { return U32(frames_.size()); }
    // An empty Sx for an index at or beyond the count.
    Sx<DGraphic> GetFrame(U32 i) const;
    // The frame itself, held by the animation; null for an index at or beyond the count.
    DGraphic* FrameAt(U32 i) const { return i < frames_.size() ? frames_[i].Get() : nullptr; }
    // Appends to the frame list only.
    void PushFrame(const Sx<DGraphic>& frame)
    {
        if (frame) {
            frames_.push_back(frame);
            lastGeneration_ = NoGeneration;
        }
    }
    // Whether a frame is held by anything beyond this animation.
    BIT FramesHeldElsewhere() const
    {
        for (const Sx<DGraphic>& frame : frames_)
            if (frame.Count() > 1)
                return true;
        return false;
    }
    // Places a frame on the time line (start time, duration, bounds) without listing it.
    void AddFrame(const Sx<DGraphic>& frame);
    // The frame shown at a time; the time wraps around the duration. 0 without frames or duration.
    // The last answer is kept: the cells of a layer ask for the same time again and again.
    U32 GetFrameAt(F64 time) const
    {
        const U64 bits = std::bit_cast<U64>(time);
        if (bits == lastTimeBits_ && DGraphic::StartTimeGeneration() == lastGeneration_)
            return lastFrame_;
        return FindFrameAt_(time);
    }
    // The same without keeping the answer, for the walk pool's workers (the collision stage's
    // snapshot), which read the animation at once.
    U32 SearchFrameAt(F64 time) const { return SearchFrameAt_(time); }

    F64 GetDuration() const { return duration_; }
    std::array<S32, 4> GetBounds() const { return bounds_; }

    void SetValue1(S32 value) { value1_ = value; }
    void SetValue2(S32 value) { value2_ = value; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetName() const { return name_; }

    // Replaces every frame's bitmap by a square thumbnail (32 when small, else 64) sharing one
    // frame of reference; the hotspots move to the centre.
    void MakeThumbnails(BIT small);

private:
    static constexpr U64 NoGeneration = ~U64(0);
    static inline std::atomic<U64> freed_{0};
    // The search behind GetFrameAt; keeps its answer.
    U32 FindFrameAt_(F64 time) const;
    U32 SearchFrameAt_(F64 time) const;

    std::vector<Sx<DGraphic>> frames_;
    // The last time asked (its bits), its frame, and the start-time generation they were found
    // under; NoGeneration after the frame list changed.
    mutable U64 lastTimeBits_ = 0;
    mutable U32 lastFrame_ = 0;
    mutable U64 lastGeneration_ = NoGeneration;
    S32 value1_ = 0, value2_ = 0;
    std::string name_ = "Ani";
    F64 duration_ = 0.0;
    std::array<S32, 4> bounds_ = EmptyBounds;
};
