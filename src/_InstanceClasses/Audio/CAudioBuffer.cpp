/*
 * Holds interleaved stereo float samples, either in a fixed-size ring or as a whole sound that
 * grows, and moves them between buffers with resampling, volume, fades, balance and mixing. Setup
 * sizes the storage, the push methods fill it, and the transfers take samples through the rate
 * converter when rates differ and hand them to Apply_, which writes them behind the destination's
 * queued samples. The mixing methods combine rings directly. start_ and count_ mark the queued
 * range and count floats, so a stereo frame is two of them. The scratch arrays are shared by all
 * buffers, and a whole sound's storage is charged to the memory budget through held_.
 */
#include "_InstanceClasses/Audio/CAudioBuffer.h"

#include "Fwk/LoadingFrames.h"
#include "Fwk/Log.h"
#include "Platform/PlatWindow.h"
#include "_InstanceClasses/Audio/CAudioCursor.h"
#include "_InstanceClasses/Audio/SampleLoops.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The conversion input and output of every transfer; transfers are never re-entered.
alignas(64) F32 ScratchIn[CAudioBuffer::ScratchFloats];
alignas(64) F32 ScratchOut[CAudioBuffer::ScratchFloats];

// A whole sound never grows beyond this many floats, so every count fits a U32 with room.
constexpr U64 MaxWholeFloats = 1ull << 31;

// The source frames a whole conversion takes between two loading frames: a few milliseconds.
constexpr U64 ConvertBlockFrames = U64(1) << 16;

// Clears the lowest bit so that a count covers whole stereo frames: 7 floats become 6.
constexpr U32 Even(U64 floats) { return U32(floats & ~U64(1)); }

// The ratio the converter is given: within [1/256, 256]; none for a rate of 0 or NaN.
BIT ClampRatio(F64& ratio)
{
    // std::clamp would hand a NaN back unchanged, as both of its comparisons are false, so NaN is
    // turned away first.
    if (std::isnan(ratio))
        return false;
    ratio = std::clamp(ratio, 1.0 / CAudioBuffer::MaxRatio, CAudioBuffer::MaxRatio);
    return true;
}

// Copies n floats of a ring from index `from` on, wrapping once.
void CopyRing(const F32* ring, U32 size, U32 from, U32 n, F32* to)
{
    // Needs from < size and n <= size. With size 8, from 6 and n 5, two floats come from the end
    // and three from the front.
    const U32 first = std::min(n, size - from);
    std::memcpy(to, ring + from, first * sizeof(F32));
    std::memcpy(to + first, ring, (n - first) * sizeof(F32));
}
} // namespace

namespace
{
// Counts the converters kept by buffers; the temporary one inside Convert is not included.
U64 LiveConverters = 0;
BIT RewindEmptyRings = true;
} // namespace

void CAudioBuffer::SetRewindEmptyRings_(BIT rewind) { RewindEmptyRings = rewind; }

CAudioBuffer::CAudioBuffer() = default;

CAudioBuffer::~CAudioBuffer()
{
    // Only a buffer that made a converter gives one back, which keeps the live count balanced.
    if (converter_) {
        src_delete(converter_);
        --LiveConverters;
    }
}

U64 CAudioBuffer::GetLiveConverters() { return LiveConverters; }

BIT CAudioBuffer::MakeConverter_()
{
    // Made on the first conversion: a buffer that only copies or pads never pays for one. A
    // fresh converter is in the state a never-used one would be, so the output is the same.
    if (!converter_) {
        int error = 0;
        converter_ = src_new(SRC_SINC_FASTEST, 2, &error);
        if (converter_)
            ++LiveConverters;
    }
    // A failed creation leaves the pointer null, so the next conversion tries again.
    return converter_ != nullptr;
}

constexpr std::string_view WholeSoundUser = "A sound's decoded samples";

// The message is logged only if nothing has been refused since Setup. Once refused_ is set, pushes
// into a whole sound take nothing until Setup clears it.
BIT CAudioBuffer::TooLong_(U64 floats)
{
    if (floats <= MaxWholeFloats)
        return false;
    if (!refused_)
        LogLine(std::string(WholeSoundUser) + ": refused: the sound holds more than the " +
                std::to_string(MaxWholeFloats) + " samples a sound's 32-bit positions can number.");
    refused_ = true;
    return true;
}

// Raises the capacity only; the size, and with it the contents, stays as it was.
BIT CAudioBuffer::GrowWhole_(U64 floats)
{
    const U64 capacity = storage_.capacity();
    if (floats <= capacity)
        return true;
    if (TooLong_(floats))
        return false;
    // Capacity at least doubles, so many small pushes cause few reallocations: from 1000 floats, a
    // need of 1200 reserves 2000 and a need of 5000 reserves 5000.
    const U64 grown = std::min(std::max(floats, 2 * capacity), MaxWholeFloats);
    // Only the added capacity is charged, and before the allocation, so a refusal leaves the
    // storage untouched. Growing from 1000 to 2000 floats charges 4000 bytes.
    if (!held_.Take((grown - capacity) * sizeof(F32), WholeSoundUser)) {
        refused_ = true;
        return false;
    }
    storage_.reserve(grown);
    return true;
}

// Reserves ahead for an expected length, so that later pushes need not reallocate. A length over
// the limit is ignored here without marking the sound refused; the pushes themselves decide that.
void CAudioBuffer::DeclareWhole(U64 floats)
{
    if (whole_ && !refused_ && floats <= MaxWholeFloats)
        (void)GrowWhole_(floats);
}

BIT CAudioBuffer::Setup(U32 rate, U32 floats, BIT whole)
{
    // Zeros throughout: a whole sound relies on silence behind what it pushes.
    refused_ = false;
    if (whole) {
        // Swapping with an empty vector really frees the memory, which clear() would not.
        // GrowWhole_ then starts from no capacity and charges the full amount, matching the charge
        // just given back.
        std::vector<F32>().swap(storage_);
        held_.Reset();
        if (!GrowWhole_(floats))
            floats = 0;
    } else if (held_.Bytes() != 0) {
        // A charge still held means the storage belonged to a whole sound; a ring is not charged,
        // so both are dropped before it is sized.
        std::vector<F32>().swap(storage_);
        held_.Reset();
    }
    // For a whole sound this fills capacity GrowWhole_ has already reserved and charged; after a
    // refusal floats is 0, so nothing uncharged is allocated.
    storage_.assign(floats, 0.0f);
    rate_ = rate ? rate : 48000;
    start_ = count_ = 0;
    whole_ = whole;
    gain_ = volume_ = multiplier_ = 1.0;
    ratioChanged_ = false;
    pan_ = 0.0;
    fadeRemaining_ = fadeLength_ = 0;
    fadeStart_ = fadeTarget_ = 0.0;
    fading_ = false;
    return whole_;
}

void CAudioBuffer::Consume(U32 floats)
{
    floats = std::min(floats, count_);
    if (storage_.empty())
        return;
    // The sum is made in 64 bits so it cannot wrap before the modulo. With size 8, start 6 and 4
    // floats consumed, the new start is 2.
    start_ = U32((U64(start_) + floats) % storage_.size());
    count_ -= floats;
    // An emptied ring starts again at its front: the next tick's audio goes through the lines the
    // last one left in cache instead of the next cold stretch of the ring, and no run wraps.
    if (count_ == 0 && !whole_ && RewindEmptyRings)
        start_ = 0;
}

F64 CAudioBuffer::Pan(F64 p)
{
    // A value out of range, or NaN, leaves the pan as it is, so such a call merely reads it. At -1
    // Apply_ silences the right channel, at 1 the left.
    if (p >= -1.0 && p <= 1.0)
        pan_ = p;
    return pan_;
}

void CAudioBuffer::SnapMultiplier(F64 m)
{
    if (m >= 0.0)
        multiplier_ = m;
    // Makes the next converting Transfer set its ratio at once; otherwise the converter glides
    // from the previous ratio to the new one.
    ratioChanged_ = true;
}

// Ticks are sixtieths of a second: 30 ticks at 48000 Hz give 24000 frames. Apply_ counts them
// down, one per frame it writes, and volume_ takes the target only when the count runs out.
void CAudioBuffer::Fade(F64 target, U32 ticks)
{
    const U32 frames = U32(ticks * rate_) / 60; // a 32-bit product, as fade times are counted
    fadeStart_ = volume_;
    fadeTarget_ = target;
    if (frames == 0) {
        volume_ = target;
        fading_ = false;
        fadeRemaining_ = fadeLength_ = 0;
        return;
    }
    fadeLength_ = fadeRemaining_ = S32(std::min<U32>(frames, std::numeric_limits<S32>::max()));
    fading_ = true;
}

// The comparison keeps the unsigned subtraction from wrapping.
U32 CAudioBuffer::FreeRoom_() const { return storage_.size() > count_ ? U32(storage_.size() - count_) : 0; }

U32 CAudioBuffer::WritePos_() const
{
    // The index just past the queued samples. With size 8, start 6 and count 4 it is 2; in a full
    // ring it equals start_, so callers check the free room as well.
    return storage_.empty() ? 0 : U32((U64(start_) + count_) % storage_.size());
}

void CAudioBuffer::Apply_(CAudioBuffer& dest, const F32* in, U32 n)
{
    const U32 size = U32(dest.storage_.size());
    // Whatever exceeds the destination's free room is dropped without a report, so callers limit
    // their amounts before consuming the source. The volume, fade and pan used are this buffer's,
    // not the destination's.
    n = std::min(Even(n), Even(dest.FreeRoom_()));
    if (n == 0)
        return;
    // A linear balance: the far channel falls off, the near one stays at full level.
    const F64 left = pan_ >= 0.0 ? 1.0 - pan_ : 1.0;
    // A pan of 0.25 gives left 0.75 and right 1; a pan of -0.25 gives left 1 and right 0.75.
    const F64 right = pan_ >= 0.0 ? 1.0 : 1.0 + pan_;
    F32* out = dest.storage_.data();
    U32 w = dest.WritePos_();
    if (!fading_) {
        const F32 g = F32(volume_);
        // A centred pan leaves one product of two floats, which single precision rounds exactly
        // as the double product would; so does a gain of 1, which is a copy.
        const BIT centred = left == 1.0 && right == 1.0;
        for (U32 done = 0; done < n;) {
            // A run ends at n or at the ring's end, so whatever remains continues from index 0,
            // and two runs are enough.
            const U32 run = std::min(n - done, size - w);
            const F32* src = in + done;
            F32* dst = out + w;
            if (centred && g == 1.0f)
                std::memcpy(dst, src, run * sizeof(F32));
            else if (centred)
                ScaleSamples(dst, src, run, g);
            else
                BalanceSamples(dst, src, run, g, left, right);
            done += run;
            w = 0;
        }
    } else {
        for (U32 i = 0; i < n; i += 2) {
            F64 g;
            // Tested for each frame because the fade can finish inside the block; the frames after
            // it use the settled volume.
            if (fading_ && fadeRemaining_ > 0) {
                // The weight falls from 1 towards 0. A fade from 1 to 0 over 4 frames gives gains
                // 1, 0.75, 0.5 and 0.25, and the following frame gets the target itself.
                const F64 t = std::clamp(F64(fadeRemaining_) / fadeLength_, 0.0, 1.0);
                g = F32(t * fadeStart_ + (1.0 - t) * fadeTarget_);
                if (--fadeRemaining_ <= 0) {
                    fading_ = false;
                    fadeRemaining_ = 0;
                    volume_ = fadeTarget_;
                }
            } else {
                g = F32(volume_);
            }
            out[w] = F32(F64(in[i]) * g * left);
            out[w + 1] = F32(F64(in[i + 1]) * g * right);
            w += 2;
            if (w >= size)
                w = 0;
        }
    }
    // Counted last, since WritePos_ and FreeRoom_ both depend on count_.
    dest.count_ += n;
}

BIT CAudioBuffer::Convert_(const F32* in, U32 inFrames, F32* out, U32 outFrames, F64 ratio, BIT snap, U32& used,
                           U32& made)
{
    // Cleared first so that every failure reports no frames used and none made. Both counts are in
    // frames, not floats.
    used = made = 0;
    if (!ClampRatio(ratio) || !MakeConverter_())
        return false;
    // src_process alone would ramp from the last ratio to this one; src_set_ratio makes the change
    // a step.
    if (snap && src_set_ratio(converter_, ratio) != 0)
        return false;
    SRC_DATA data{};
    data.data_in = in;
    data.input_frames = inFrames;
    data.data_out = out;
    data.output_frames = outFrames;
    data.src_ratio = ratio;
    // The stream goes on in the next call, so the converter keeps its tail instead of flushing it.
    data.end_of_input = 0;
    if (src_process(converter_, &data) != 0)
        return false;
    // Held to the sizes given, so that callers never consume or write more than they offered.
    used = U32(std::clamp<long>(data.input_frames_used, 0, inFrames));
    made = U32(std::clamp<long>(data.output_frames_gen, 0, outFrames));
    return true;
}

void CAudioBuffer::Transfer(const Sx<CAudioBuffer>& dest, F64 seconds)
{
    if (!dest)
        return;
    CAudioBuffer& d = *dest;
    if (seconds > 0.0) {
        // With positive seconds no samples are moved: the destination is topped up with silence to
        // that duration. For 0.01 s at 48000 Hz the target is 960 floats, so 200 queued floats
        // gain 760 zeros. The inner bound keeps the conversion to an integer defined for huge
        // durations.
        const U64 target = std::min<U64>(2 * U64(std::min(seconds * d.rate_, 4294967295.0)), d.storage_.size());
        if (target <= d.count_)
            return;
        const U32 size = U32(d.storage_.size());
        U32 w = d.WritePos_();
        for (U32 left = U32(target - d.count_); left > 0;) {
            const U32 run = std::min(left, size - w);
            std::fill_n(d.storage_.data() + w, run, 0.0f);
            left -= run;
            w = 0;
        }
        d.count_ = U32(target);
        return;
    }

    const U32 room = Even(d.FreeRoom_());
    // One call moves at most a scratch array's worth; the rest stays queued for later calls.
    U32 n = Even(std::min(count_, ScratchFloats));
    if (n == 0 || room == 0)
        return;
    const U32 size = U32(storage_.size());
    if (rate_ == d.rate_ && multiplier_ == 1.0) {
        // Straight from the ring, in at most two runs.
        n = std::min(n, room);
        // n was held to the room just above because Apply_ drops what does not fit, while Consume
        // would discard it from the source all the same.
        const U32 first = std::min(n, size - start_);
        Apply_(d, storage_.data() + start_, first);
        Apply_(d, storage_.data(), n - first);
        Consume(n);
        return;
    }
    if (rate_ == 0 || d.rate_ == 0)
        return;
    const F32* in = storage_.data() + start_;
    // The converter needs its input in one piece, so a stretch that wraps is joined in the scratch
    // array first.
    if (U64(start_) + n > size) {
        CopyRing(storage_.data(), size, start_, n, ScratchIn);
        in = ScratchIn;
    }
    // Output frames per input frame: 24000 Hz into 48000 Hz gives 2, and a multiplier of 1.5 makes
    // that 3.
    F64 ratio = F64(d.rate_) / rate_;
    if (multiplier_ != 1.0)
        ratio *= multiplier_;
    U32 used = 0, made = 0;
    if (!Convert_(in, n / 2, ScratchOut, std::min(ScratchFrames, room / 2), ratio, ratioChanged_, used, made))
        return;
    // Cleared only after a successful conversion, so a failed one leaves the pending ratio step
    // for the next call.
    ratioChanged_ = false;
    // Only the frames the converter accepted leave the ring; the others are offered again next
    // time.
    Consume(2 * used);
    Apply_(d, ScratchOut, 2 * made);
}

// Plays from the cursor's position rather than start_, and leaves this buffer's samples and count
// in place, so the sound can be played again. The multiplier is not applied here.
void CAudioBuffer::TransferCursor(const Sx<CAudioBuffer>& dest, const Sx<CAudioCursor>& cursor, F64 seconds)
{
    if (!dest || !cursor || !(seconds > 0.0))
        return;
    CAudioBuffer& d = *dest;
    CAudioCursor& c = *cursor;
    // Decided before anything is read, so a dropped block neither moves the cursor nor passes
    // through the converter's history.
    const U64 target = std::min<U64>(U64(std::min(2.0 * seconds * d.rate_, 4294967295.0)), d.storage_.size());
    if (target <= d.count_)
        return;
    const U32 room = Even(d.FreeRoom_());
    const BIT same = rate_ == d.rate_;
    // The request in floats at this sound's own rate: 0.01 s at 44100 Hz is 882. At equal rates it
    // is also cut to the room, because input and output are then the same length.
    S64 need = 2 * S64(std::min(rate_ * seconds, 1e9));
    need = std::min<S64>(need, ScratchFloats);
    if (same)
        need = std::min<S64>(need, room);
    if (need <= 0 || room == 0)
        return;

    const S64 limit = std::min<S64>(c.GetEnd(), S64(storage_.size()));
    const S64 pos = c.GetPosition();
    const S64 loopStart = c.GetLoopStart();
    const BIT loop = c.IsLooping();
    const BIT ended = c.IsEnded();
    // Reads storage [from, from + n) into `to`, silence where it lies outside the sound.
    auto read = [&](S64 from, S64 n, F32* to) {
        // With limit 100, from 90 and n 20, ten floats are copied and ten zeroed; a start at or
        // past the limit copies none.
        const S64 copied = std::clamp<S64>(std::min<S64>(from + n, limit) - from, 0, n);
        if (copied > 0)
            std::memcpy(to, storage_.data() + from, copied * sizeof(F32));
        std::fill_n(to + copied, n - copied, 0.0f);
    };
    // A read within the sound comes straight from the storage, others through the scratch.
    const F32* in = ScratchIn;
    // An ended sound still feeds silence onward, which lets what the converter holds of its last
    // samples come out.
    if (!loop && ended) {
        std::fill_n(ScratchIn, need, 0.0f);
    } else if (pos + need < limit) {
        in = storage_.data() + pos;
    } else {
        // With position 90, limit 100, loop start 40 and a need of 150, the first read takes 10
        // floats, then the loop supplies 60, 60 and 20.
        const S64 first = std::max<S64>(limit - pos, 0);
        read(pos, first, ScratchIn);
        S64 over = need - first;
        F32* to = ScratchIn + first;
        // An empty loop range would give runs of no length and never finish, so it is treated as
        // no loop and filled with silence.
        if (loop && limit > loopStart) {
            // A loop shorter than the request wraps as often as it takes.
            for (S64 at = loopStart; over > 0;) {
                const S64 run = std::min(over, limit - at);
                read(at, run, to);
                to += run;
                over -= run;
                at = loopStart;
            }
        } else {
            std::fill_n(to, over, 0.0f);
        }
    }

    U32 used = 0, made = 0;
    const F32* out = in;
    if (same) {
        used = made = U32(need / 2);
    } else {
        if (rate_ == 0 || d.rate_ == 0)
            return;
        if (!Convert_(in, U32(need / 2), ScratchOut, std::min(ScratchFrames, room / 2), F64(d.rate_) / rate_, false,
                      used, made))
            return;
        out = ScratchOut;
    }
    // The cursor advances by what was consumed, not by what was requested or produced, so input
    // the converter left over is read again.
    const S64 consumed = 2 * S64(used);
    // Marked before the position is folded back below, after which passing the end could no longer
    // be seen.
    if (!loop && !ended && pos + consumed >= limit)
        c.SetEnded(true);
    S64 next = pos + consumed;
    // In the example above, 90 + 150 = 240 passes the limit of 100 and folds to 40 + 140 % 60 =
    // 60, just after the last float read.
    if (next >= limit)
        next = limit > loopStart ? loopStart + (next - limit) % (limit - loopStart) : 0;
    c.SetPosition(U32(next));
    Apply_(d, out, 2 * made);
}

F32 CAudioBuffer::SoftMix(F32 d, F32 s)
{
    const F32 sum = d + s;
    // Samples of the same sign are simply added. For opposite signs the size of the product shifts
    // the sum against the sign of d: 0.5 with -0.25 gives 0.25 - 0.125 = 0.125. The sign of d
    // decides, so the arguments cannot be exchanged.
    if (std::signbit(d) == std::signbit(s))
        return sum;
    const F32 e = std::fabs(F32(d * s));
    return std::signbit(d) ? sum + e : sum - e;
}

void CAudioBuffer::Mix(const Sx<CAudioBuffer>& src, U32 n, BIT replace, BIT advance, BIT soft)
{
    if (!src)
        return;
    CAudioBuffer& s = *src;
    // Limited by the request, by what the source has queued and by the room here, each cut to
    // whole frames.
    n = std::min({Even(n), Even(s.count_), Even(FreeRoom_())});
    if (n > 0) {
        const U32 size = U32(storage_.size());
        const U32 srcSize = U32(s.storage_.size());
        U32 w = WritePos_();
        U32 r = s.start_;
        F32* out = storage_.data();
        const F32* in = s.storage_.data();
        for (U32 done = 0; done < n;) {
            const U32 run = std::min({n - done, size - w, srcSize - r});
            F32* o = out + w;
            const F32* i = in + r;
            // Replacing suits the first layer, because the ring beyond count_ may still hold old
            // samples that the adding modes would mix in.
            if (replace)
                std::memcpy(o, i, run * sizeof(F32));
            else if (soft)
                for (U32 k = 0; k < run; ++k)
                    o[k] = SoftMix(o[k], i[k]);
            else
                AddSamples(o, i, run);
            done += run;
            w = w + run == size ? 0 : w + run;
            r = r + run == srcSize ? 0 : r + run;
        }
        s.Consume(n);
    }
    // Without advance the samples lie past count_ and the next Mix lands on the same place, which
    // lets several sources be layered; the last one advances. The source is consumed either way.
    if (advance)
        count_ += n;
}

INT CAudioBuffer::MixPair(const Sx<CAudioBuffer>& a, const Sx<CAudioBuffer>& b, BIT soft, F64 gainA, F64 gainB)
{
    // An empty source counts as absent, so it does not hold the other back: 100 floats in a and
    // none in b yield 100, but 40 in b limits both to 40.
    CAudioBuffer* pa = a && a->count_ > 0 ? a.Get() : nullptr;
    CAudioBuffer* pb = b && b->count_ > 0 ? b.Get() : nullptr;
    if (!pa && !pb)
        return 0;
    U32 n = Even(FreeRoom_());
    if (pa)
        n = std::min(n, Even(pa->count_));
    if (pb)
        n = std::min(n, Even(pb->count_));
    const U32 size = U32(storage_.size());
    U32 w = WritePos_();
    U32 ra = pa ? pa->start_ : 0, rb = pb ? pb->start_ : 0;
    const U32 sizeA = pa ? U32(pa->storage_.size()) : 0, sizeB = pb ? U32(pb->storage_.size()) : 0;
    for (U32 k = 0; k < n; ++k) {
        const F32 x = pa ? F32(gainA * pa->storage_[ra]) : 0.0f;
        const F32 y = pb ? F32(gainB * pb->storage_[rb]) : 0.0f;
        // The result overwrites the ring rather than adding to it, and a lone source is written
        // with just its gain.
        if (pa && pb)
            storage_[w] = soft ? SoftMix(x, y) : x + y;
        else
            storage_[w] = pa ? x : y;
        if (++w == size)
            w = 0;
        if (pa && ++ra == sizeA)
            ra = 0;
        if (pb && ++rb == sizeB)
            rb = 0;
    }
    if (pa)
        pa->Consume(n);
    if (pb)
        pb->Consume(n);
    count_ += n;
    // Returned whenever a source had samples queued, even if no room was left and nothing moved.
    return 1;
}

template <U32 Channels>
void CAudioBuffer::Gain_(F32* out, const F32* src, U32 frames) const
{
    // The stereo helper is given a count of floats, two per frame, the mono helper a count of
    // frames.
    if constexpr (Channels == 2)
        GainSamples(out, src, 2 * frames, gain_);
    else
        GainMonoSamples(out, src, frames, gain_);
}

// Returns the number of frames taken, which may be fewer than offered; the caller keeps the rest.
// Mono input fills both channels.
template <U32 Channels>
S32 CAudioBuffer::Push_(const F32* src, U32 srcFloats, S32 frames, std::span<F32> store, S32 position,
                        S32 captureAt, S32 blendAt, S32 blendFrames)
{
    // Never reads past the source: 9 floats of stereo hold 4 whole frames.
    S64 n = std::min<S64>(frames, srcFloats / Channels);
    if (n <= 0 || !src)
        return 0;
    auto sample = [&](S64 i, U32 ch) { return F32(F64(src[i * Channels + (Channels == 2 ? ch : 0)]) * gain_); };
    if (whole_) {
        const U64 base = U64(start_) + count_;
        // Cuts the push so that the storage stays within the limit; at the limit n becomes 0 and
        // nothing is taken.
        n = std::min<S64>(n, S64((MaxWholeFloats - std::min<U64>(storage_.size(), MaxWholeFloats)) / 2));
        if (refused_ || !GrowWhole_(storage_.size() + 2 * U64(n)))
            return 0;
        // The storage grows by what is pushed, yet the samples go directly behind the earlier
        // ones, so the silence from Setup stays at the end. After Setup with 100 floats, pushing
        // 10 frames gives 120 floats: 20 of sound, then 100 zeros.
        storage_.resize(storage_.size() + 2 * n);
        Gain_<Channels>(storage_.data() + base, src, U32(n));
        count_ = U32(base + 2 * n - start_);
        return S32(n);
    }
    n = std::min<S64>(n, FreeRoom_() / 2);
    if (n <= 0)
        return 0;
    const U32 size = U32(storage_.size());
    U32 w = WritePos_();
    const S64 L = blendFrames;
    // Whole frames can be copied in runs only if no frame straddles the ring's end, hence the even
    // size and position.
    if (L < 1 && size % 2 == 0 && w % 2 == 0) {
        // No blend: runs of whole frames up to the ring's end.
        for (S64 i = 0; i < n;) {
            const S64 run = std::min<S64>(n - i, (size - w) / 2);
            Gain_<Channels>(storage_.data() + w, src + i * Channels, U32(run));
            i += run;
            w = w + 2 * U32(run) == size ? 0 : w + 2 * U32(run);
        }
        count_ += U32(2 * n);
        return S32(n);
    }
    for (S64 i = 0; i < n; ++i) {
        F32 l = sample(i, 0);
        F32 r = sample(i, 1);
        if (L >= 1) {
            const S64 p = S64(position) + i;
            // Frames in the blendFrames before captureAt are kept in the store, with gain applied.
            // With 4 blend frames and captureAt 100, positions 96 to 99 fill slots 0 to 3. A slot
            // the store has no room for is skipped.
            const S64 j1 = p + L - captureAt;
            if (j1 >= 0 && j1 < L && U64(j1 + 1) * Channels <= store.size()) {
                store[j1 * Channels] = l;
                if (Channels == 2)
                    store[j1 * 2 + 1] = r;
            }
            // Frames just before blendAt lean towards the stored ones: with blendAt 500, positions
            // 496 to 499 take 0, 0.25, 0.5 and 0.75 of them. The sound thus nears what led up to
            // captureAt, and carrying on from there joins smoothly.
            const S64 j2 = p + L - blendAt;
            if (j2 >= 0 && j2 < L && U64(j2 + 1) * Channels <= store.size()) {
                const F64 f = F64(j2) / F64(L);
                l = F32(l * (1.0 - f) + store[j2 * Channels] * f);
                // For mono the right channel copies the left after blending, so both stay equal.
                r = Channels == 2 ? F32(r * (1.0 - f) + store[j2 * 2 + 1] * f) : l;
            }
        }
        storage_[w] = l;
        storage_[w + 1] = r;
        w += 2;
        if (w >= size)
            w = 0;
    }
    count_ += U32(2 * n);
    return S32(n);
}

S32 CAudioBuffer::Push(const F32* src, U32 srcFloats, S32 frames, std::span<F32> store, S32 position, S32 captureAt,
                       S32 blendAt, S32 blendFrames)
{
    return Push_<2>(src, srcFloats, frames, store, position, captureAt, blendAt, blendFrames);
}

// Here the store holds one float per frame, so it needs half the length that stereo blending does.
S32 CAudioBuffer::PushMono(const F32* src, U32 srcFloats, S32 frames, std::span<F32> store, S32 position,
                           S32 captureAt, S32 blendAt, S32 blendFrames)
{
    return Push_<1>(src, srcFloats, frames, store, position, captureAt, blendAt, blendFrames);
}

// Returns true on failure and false when the sound is at the requested rate, converted or not.
// Every failure leaves samples and rate as they were.
BIT CAudioBuffer::Convert(U32 rate)
{
    if (rate == rate_)
        return false;
    if (rate == 0 || rate_ == 0)
        return true;
    const F64 ratio = F64(rate) / rate_;
    // Unlike the streaming path, which clamps the ratio, a whole conversion refuses one out of
    // range, since the new rate would not match the samples.
    if (ratio < 1.0 / MaxRatio || ratio > MaxRatio)
        return true;
    const U64 size = storage_.size();
    if (size == 0) {
        rate_ = rate;
        start_ = count_ = 0;
        return false;
    }
    // Adds 65536 floats of slack to the expected length, then makes it even. 96000 floats from
    // 48000 to 44100 Hz give 88200 + 65536 = 153736.
    const U64 newSize = (size * rate / rate_ + 65536) & ~U64(1);
    if (newSize > MaxWholeFloats)
        return true;
    if (whole_ && TooLong_(newSize))
        return true;
    // The converted sound is made beside the source, then takes its place.
    GameMemoryBudget::Reservation converted;
    // The source's charge is still held at this point, so the budget must have room for both
    // copies at once.
    if (whole_ && !converted.Take(newSize * sizeof(F32), WholeSoundUser)) {
        refused_ = true;
        return true;
    }
    std::vector<F32> out(newSize);
    // In blocks through one converter, which gives exactly what one pass over the whole sound
    // gives, with a loading frame between blocks; a close stops it, the storage as it was.
    int error = 0;
    // A converter of its own keeps the history of the streaming one out of this sound.
    SRC_STATE* const state = src_new(SRC_SINC_FASTEST, 2, &error);
    if (state == nullptr)
        return true;
    const U64 inFrames = size / 2, outFrames = newSize / 2;
    U64 inAt = 0, outAt = 0;
    BIT failed = false;
    while (outAt < outFrames) {
        SRC_DATA data{};
        const U64 n = std::min(inFrames - inAt, ConvertBlockFrames);
        data.data_in = storage_.data() + 2 * inAt;
        data.input_frames = long(n);
        data.data_out = out.data() + 2 * outAt;
        data.output_frames = long(outFrames - outAt);
        data.src_ratio = ratio;
        // Set with the last block and kept set once the input has run out, when n is 0, so that
        // the converter gives up its tail.
        data.end_of_input = inAt + n == inFrames;
        if (src_process(state, &data) != 0) {
            failed = true;
            break;
        }
        inAt += U64(std::max<long>(data.input_frames_used, 0));
        outAt += U64(std::max<long>(data.output_frames_gen, 0));
        // No input taken and no output made means the tail is drained. This is the usual way out,
        // as the slack leaves output room unused.
        if (data.input_frames_used <= 0 && data.output_frames_gen <= 0)
            break;
        if (!LoadingFrames::Pulse() || PlatWindow::CloseRequested()) {
            failed = true;
            break;
        }
    }
    src_delete(state);
    if (failed)
        return true;
    // Trims the slack down to the frames actually made.
    out.resize(2 * outAt);
    storage_.swap(out);
    // The charge follows the storage it was taken for.
    if (whole_)
        held_ = std::move(converted);
    start_ = 0;
    // The whole storage now counts as queued, including any silence that lay behind the samples.
    count_ = U32(storage_.size());
    rate_ = rate;
    return false;
}
