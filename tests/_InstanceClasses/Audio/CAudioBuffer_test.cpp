/*
 * Checks CAudioBuffer as a store of interleaved stereo floats, used either as a ring of fixed size
 * or as a whole sound that grows with its pushes. The tests push known ramps, sines or random
 * floats, move them with a transfer, mix, cursor read or conversion, and compare what comes out
 * with values worked out in the test. Counts, storage sizes and cursor positions are in floats,
 * while pushes take and return frames, so a factor of two runs through the expectations. Random
 * tests use fixed seeds and mostly compare bit patterns; the last one drives two sets of buffers
 * side by side.
 */
#include "_InstanceClasses/Audio/CAudioBuffer.h"

#include "_InstanceClasses/Audio/AudioSignals.h"
#include "_InstanceClasses/Audio/CAudioCursor.h"

#include <gtest/gtest.h>
#include <samplerate.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <vector>

using namespace AudioTest;

namespace
{
// The empty store and zero blend arguments push the frames without a loop blend, and a push cut
// short by a full ring fails here. A failed ASSERT leaves only this helper, so the calling test
// runs on.
void PushAll(CAudioBuffer& b, const std::vector<F32>& v)
{
    ASSERT_EQ(b.Push(v.data(), U32(v.size()), S32(v.size() / 2), {}, 0, 0, 0, 0), S32(v.size() / 2));
}

// The `extra` floats end up as zeros behind the pushed sound and belong to the storage but not to
// the count: 2000 floats with an extra of 65536 give a storage of 67536 and a count of 2000.
Sx<CAudioBuffer> Whole(U32 rate, const std::vector<F32>& sound, U32 extra = 0)
{
    Sx<CAudioBuffer> b(SITE_NEW CAudioBuffer());
    b->Setup(rate, extra, true);
    PushAll(*b, sound);
    return b;
}
} // namespace

TEST(CAudioBuffer, SetupGivesAFreshRing)
{
    Sx<CAudioBuffer> b(SITE_NEW CAudioBuffer());
    EXPECT_EQ(b->GetRate(), 48000u);
    EXPECT_EQ(b->GetFadeRemaining(), 0); // never faded
    // Volume, pan and fade are moved off their defaults first, so the expectations after Setup
    // show a reset and not merely untouched values.
    b->SetVolume(0.25);
    b->Pan(0.5);
    b->Fade(0.0, 10);
    EXPECT_FALSE(b->Setup(0, 100, false));
    EXPECT_EQ(b->GetRate(), 48000u); // rate 0 means 48000
    EXPECT_EQ(b->GetStorageSize(), 100u);
    EXPECT_EQ(b->GetVolume(), 1.0);
    EXPECT_EQ(b->GetPan(), 0.0);
    EXPECT_EQ(b->GetFadeRemaining(), 0);
    EXPECT_TRUE(b->Setup(22050, 0, true));
    EXPECT_EQ(b->GetRate(), 22050u);
}

TEST(CAudioBuffer, PanLawAndVolumeOnAnEqualRateCopy)
{
    // `left` and `right` are the channel factors expected from the pan. A positive pan lowers only
    // the left channel and a negative one only the right: 0.5 gives 0.5 and 1.0, -0.25 gives 1.0
    // and 0.75.
    struct Row { F64 pan, volume, expectPan, left, right; };
    const Row rows[] = {
        {0.0, 1.0, 0.0, 1.0, 1.0},  {0.5, 1.0, 0.5, 0.5, 1.0}, {-1.0, 1.0, -1.0, 1.0, 0.0},
        {1.5, 1.0, 0.0, 1.0, 1.0},  // outside [-1, 1]: only reads
        {-0.25, 0.5, -0.25, 1.0, 0.75},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pan);
        Sx<CAudioBuffer> src = Ring(48000), dst = Ring(48000);
        // Pan returns the value in force after the call, so an argument out of range gives back
        // the 0.0 of the new ring and the copy stays centred.
        EXPECT_EQ(src->Pan(r.pan), r.expectPan);
        src->SetVolume(r.volume);
        PushAll(*src, Ramp(1, 300));
        // A negative time moves held frames; a positive time instead pads the destination with
        // silence, as the padding tests below show.
        src->Transfer(dst, -1);
        EXPECT_EQ(src->GetCount(), 0u);
        const std::vector<F32> out = Drain(*dst);
        ASSERT_EQ(out.size(), 600u);
        for (S64 f = 0; f < 300; ++f) {
            // The volume is narrowed to F32 first, the product is then formed in double and
            // rounded once at the end. Keep this order, since the comparison is exact.
            ASSERT_EQ(out[2 * f], F32(F64(RampL(f + 1)) * F32(r.volume) * r.left));
            ASSERT_EQ(out[2 * f + 1], F32(F64(RampR(f + 1)) * F32(r.volume) * r.right));
        }
    }
}

TEST(CAudioBuffer, FadeOf60TicksTakes48000Frames)
{
    Sx<CAudioBuffer> src = Ring(48000), dst = Ring(48000);
    src->SetVolume(1.0);
    // Fade counts in ticks of 1/60 s: 60 ticks at 48000 Hz are 60 × 800 = 48000 frames.
    src->Fade(0.0, 60);
    EXPECT_EQ(src->GetFadeRemaining(), 48000);
    const std::vector<F32> ones(2 * 8000, 1.0f);
    std::vector<F32> out;
    // Each round moves 8000 frames, so the fade spans six transfers and its progress has to carry
    // over from one to the next. The seventh round gives the frames after the fade; it ends with
    // 56000 frames.
    while (out.size() < 2 * 50000) {
        PushAll(*src, ones);
        src->Transfer(dst, -1);
        const std::vector<F32> part = Drain(*dst);
        out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_EQ(out[0], 1.0f);                // the first frame uses the start volume
    // Frame f of the fade has the volume 1 - f / 48000, which is exactly 0.5 at frame 24000 and
    // still about 0.00002 at frame 47999.
    EXPECT_EQ(out[2 * 24000], 0.5f);        // halfway
    EXPECT_EQ(out[2 * 24000 + 1], 0.5f);
    EXPECT_GT(out[2 * 47999], 0.0f);        // the last fading frame
    EXPECT_EQ(out[2 * 48000], 0.0f);        // the target afterwards
    EXPECT_EQ(out[2 * 49999], 0.0f);
    EXPECT_FALSE(src->IsFading());
    EXPECT_EQ(src->GetVolume(), 0.0);
    EXPECT_EQ(src->GetFadeRemaining(), 0);

    src->SetVolume(0.8);
    src->Fade(0.0, 0); // no frames: silent at once
    EXPECT_EQ(src->GetVolume(), 0.0);
    EXPECT_FALSE(src->IsFading());
}

TEST(CAudioBuffer, PaddingRows)
{
    // `held` and `expect` are floats in the destination, and `rate` is the destination's. Padding
    // tops the ring up to the given time instead of adding that time: 1/60 s at 48000 Hz is 1600
    // floats, so 500 held become 1600 and 2000 stay 2000. Part frames are dropped: at 16000 Hz,
    // 266.67 frames become 266, or 532 floats.
    struct Row { U32 rate, held; F64 seconds; U32 expect; };
    const Row rows[] = {
        {48000, 500, 1.0 / 60, 1600}, {48000, 2000, 1.0 / 60, 2000}, {16000, 500, 1.0 / 60, 532},
        {48000, 0, 4.0 / 60, 6400},   {48000, 60000, 1.0, 65536}, // never beyond the storage
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rate);
        Sx<CAudioBuffer> src = Ring(48000), dst = Ring(r.rate);
        // The source holds some sound here so that a padding call which also took from it would
        // show in the count below.
        PushAll(*src, Ramp(1, 10));
        PushAll(*dst, std::vector<F32>(r.held, 0.25f));
        src->Transfer(dst, r.seconds);
        EXPECT_EQ(dst->GetCount(), r.expect);
        EXPECT_EQ(src->GetCount(), 20u); // the source is left alone
        const std::vector<F32> out = Drain(*dst);
        for (U32 i = r.held; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.0f);
    }
}

TEST(CAudioBuffer, PaddingWrapsAroundTheRing)
{
    Sx<CAudioBuffer> src = Ring(48000), dst = Ring(48000, 1000);
    PushAll(*dst, std::vector<F32>(900, 0.5f));
    dst->Consume(800); // start 800, 100 held
    // Five frames are fewer than the 50 already held, so nothing is added.
    src->Transfer(dst, 5.0 / 48000); // 10 floats
    EXPECT_EQ(dst->GetCount(), 100u);
    // 300 frames are 600 floats, so 500 zeros are needed: 100 fill places 900 to 999 and 400 go to
    // the front. The front still carries old 0.5 values from the first push, so a zero missed
    // after the wrap would be seen.
    src->Transfer(dst, 300.0 / 48000);
    EXPECT_EQ(dst->GetCount(), 600u);
    const std::vector<F32> out = Drain(*dst);
    for (U32 i = 100; i < 600; ++i)
        ASSERT_EQ(out[i], 0.0f);
}

TEST(CAudioBuffer, MultiplierTwoGivesAboutTwiceTheFrames)
{
    Sx<CAudioBuffer> src = Ring(48000), dst = Ring(48000);
    src->SetMultiplier(2.0);
    U32 in = 0, out = 0;
    for (int k = 0; k < 10; ++k) {
        // Each block starts at frame k * 800, which keeps the sine in phase across the pushes.
        PushAll(*src, Sine(440, 48000, k * 800, 800));
        in += 800;
        src->Transfer(dst, -1);
        out += dst->GetCount() / 2;
        // Emptying the destination every round keeps its room from limiting the next transfer, so
        // the total reflects the multiplier alone.
        dst->Consume(dst->GetCount());
    }
    EXPECT_NEAR(F64(out), 2.0 * in, 200.0); // within the converter's latency
}

TEST(CAudioBuffer, SnapMultiplierKeepsTheValueOnANegativeArgument)
{
    Sx<CAudioBuffer> b = Ring(48000);
    b->SetMultiplier(1.5);
    b->SnapMultiplier(-1.0);
    EXPECT_EQ(b->GetMultiplier(), 1.5);
    b->SnapMultiplier(0.5);
    EXPECT_EQ(b->GetMultiplier(), 0.5);
}

TEST(CAudioBuffer, ASineStaysContinuousThroughSuccessiveConvertingTransfers)
{
    Sx<CAudioBuffer> src = Ring(44100), dst = Ring(48000);
    std::vector<F32> out;
    S64 at = 0;
    // 735 frames at 44100 Hz last 1/60 s, the time of 800 frames at 48000 Hz, so 120 ticks should
    // give about 96000 frames. A converter restarted on each transfer would break the wave at the
    // joins, which the step check below would catch.
    for (int tick = 0; tick < 120; ++tick) {
        PushAll(*src, Sine(1000, 44100, at, 735));
        at += 735;
        src->Transfer(dst, -1);
        const std::vector<F32> part = Drain(*dst);
        out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_NEAR(F64(out.size() / 2), 96000.0, 200.0);
    const F64 hz = Frequency(out, 48000, 1000);
    EXPECT_NEAR(hz, 1000.0, 1.0);
    // After the converter's start-up, no step between neighbours beyond the sine's own slope.
    F64 step = 0;
    for (size_t i = 1000; i + 1 < out.size() / 2; ++i)
        step = std::max(step, F64(std::fabs(out[2 * (i + 1)] - out[2 * i])));
    // A sine of amplitude 0.5 moves by at most 2π × 1000 / 48000 × 0.5, about 0.065, between
    // neighbouring frames; the factor 1.05 leaves five percent for conversion ripple.
    EXPECT_LT(step, 2 * M_PI * 1000 / 48000 * 0.5 * 1.05);
    // The root mean square of a sine is its amplitude over √2, here about 0.354.
    EXPECT_NEAR(Level(out, 1000), 0.5 / std::sqrt(2.0), 0.01);
}

TEST(CAudioBuffer, TransferHonoursTheDestinationsRoomAndTheScratch)
{
    // Equal rates: what does not fit stays in the source.
    Sx<CAudioBuffer> src = Ring(48000), dst = Ring(48000, 1000);
    PushAll(*src, Ramp(0, 3000));
    PushAll(*dst, std::vector<F32>(600, 0.0f));
    // The destination has 1000 - 600 = 400 floats free, so only frames 0 to 199 move and 5600
    // floats wait in the source.
    src->Transfer(dst, -1);
    EXPECT_EQ(dst->GetCount(), 1000u);
    EXPECT_EQ(src->GetCount(), 6000u - 400u);
    Drain(*dst);
    src->Transfer(dst, -1);
    const std::vector<F32> next = Drain(*dst);
    EXPECT_EQ(next[0], RampL(200)); // continues where the short transfer stopped
    // A converting transfer at the highest ratio never overflows a nearly full destination.
    Sx<CAudioBuffer> slow = Ring(48000), full = Ring(48000);
    slow->SetMultiplier(1000.0); // clamped to 256
    PushAll(*slow, Sine(100, 48000, 0, 2000));
    PushAll(*full, std::vector<F32>(60000, 0.0f));
    // 2000 frames at a ratio of 256 could give 512000 frames, but only 5536 floats are free, so
    // the output has to stop at the room left.
    slow->Transfer(full, -1);
    EXPECT_LE(full->GetCount(), 65536u);
    EXPECT_GT(full->GetCount(), 60000u);
    // More than the scratch holds: one call takes at most 32768 frames.
    Sx<CAudioBuffer> big = Ring(48000, 200000), sink = Ring(48000, 200000);
    PushAll(*big, Ramp(0, 40000));
    big->Transfer(sink, -1);
    EXPECT_EQ(sink->GetCount(), 65536u);
    EXPECT_EQ(big->GetCount(), 80000u - 65536u);
}

TEST(CAudioBuffer, ARefusedConversionConsumesAndProducesNothing)
{
    Sx<CAudioBuffer> src = Ring(48000), dst = Ring(44100);
    PushAll(*src, Ramp(0, 100));
    // A NaN multiplier makes the conversion ratio NaN. The refused call has to leave the source
    // untouched, or sound would be lost without any output.
    src->SetMultiplier(std::nan(""));
    src->Transfer(dst, -1);
    EXPECT_EQ(src->GetCount(), 200u);
    EXPECT_EQ(dst->GetCount(), 0u);
    src->SetRate(0);
    // The multiplier goes back to a usable value so that the zero source rate alone causes the
    // second refusal.
    src->SetMultiplier(1.0);
    src->Transfer(dst, -1);
    EXPECT_EQ(src->GetCount(), 200u);
    EXPECT_EQ(dst->GetCount(), 0u);
}

TEST(CAudioBuffer, CursorReads)
{
    // `position` and `next` are in floats. In every row `next` is the position plus the floats
    // read, modulo the 200 floats of the sound, even when the cursor has ended: 100 + 200 = 300
    // gives 100, and 5000 + 200 = 5200 gives 0.
    struct Row { const char* name; BIT loop; U32 position; F64 seconds; BIT ended; U32 next; };
    // A sound of 100 frames (200 floats) at 6000 Hz; 1/60 s is 100 frames.
    const Row rows[] = {
        {"exact end", false, 0, 1.0 / 60, true, 0},    // ends in the call that reaches the end
        {"short of end", false, 0, 0.5 / 60, false, 100},
        {"past the end", false, 100, 1.0 / 60, true, 100},
        {"looping wrap", true, 100, 1.0 / 60, false, 100},
        {"looping exact", true, 0, 1.0 / 60, false, 0},
        {"beyond the storage", false, 5000, 1.0 / 60, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Sx<CAudioBuffer> sound = Whole(6000, Ramp(1, 100)), dst = Ring(6000);
        Sx<CAudioCursor> cursor(SITE_NEW CAudioCursor());
        cursor->SetLooping(r.loop);
        cursor->SetPosition(r.position);
        sound->TransferCursor(dst, cursor, r.seconds);
        EXPECT_EQ(cursor->IsEnded(), r.ended);
        EXPECT_EQ(cursor->GetPosition(), r.next);
        const std::vector<F32> out = Drain(*dst);
        ASSERT_EQ(out.size(), U32(2 * std::trunc(6000 * r.seconds)));
        for (U32 f = 0; f < out.size() / 2; ++f) {
            const U32 at = (r.position / 2 + f);
            // `at` is a frame index. One wrap is enough for the looping rows, since the furthest
            // read starts at frame 50 and covers 100 frames, reaching frame 149.
            const F32 expect = at < 100 ? RampL(at + 1) : (r.loop ? RampL(at - 100 + 1) : 0.0f);
            ASSERT_EQ(out[2 * f], expect) << f;
        }
        // An ended, non-looping cursor reads silence from then on.
        if (r.ended) {
            // The position of an ended cursor may already point into the sound again, at 0 or 100
            // here, so this silence has to come from the ended state and not from the position.
            sound->TransferCursor(dst, cursor, r.seconds);
            for (F32 x : Drain(*dst))
                ASSERT_EQ(x, 0.0f);
        }
    }
}

// A cursor read within the sound takes the sound's own floats, one at the end or across a loop
// goes through the scratch: both give the floats the walk over the sound gives, through the
// pan law and volume, for random sounds, cursors, volumes and pans.
TEST(CAudioBuffer, CursorReadsGiveTheWalkOverTheSoundThroughThePanLaw)
{
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const U32 frames = 1 + U32(random() % 3000);
        std::vector<F32> sound(2 * frames);
        for (F32& x : sound)
            x = std::uniform_real_distribution<F32>(-1.0f, 1.0f)(random);
        Sx<CAudioBuffer> whole(SITE_NEW CAudioBuffer()), dst = Ring(48000);
        whole->Setup(48000, 0, true);
        ASSERT_EQ(whole->Push(sound.data(), U32(sound.size()), S32(frames), {}, 0, 0, 0, 0), S32(frames));
        const F64 volume = random() % 3 == 0 ? 1.0 : std::uniform_real_distribution<F64>(0.0, 2.0)(random);
        const F64 pan = random() % 3 == 0 ? 0.0 : std::uniform_real_distribution<F64>(-1.0, 1.0)(random);
        whole->SetVolume(volume);
        whole->Pan(pan);

        Sx<CAudioCursor> cursor(SITE_NEW CAudioCursor());
        const BIT loop = random() % 2 == 0;
        // The end may lie up to 199 frames past the sound, or be zero. `limit` is the part of it
        // that really has samples.
        const U32 end = 2 * U32(random() % (frames + 200));
        const U32 limit = std::min<U32>(end, 2 * frames);
        // The loop start may equal the limit, which makes an empty loop. The walk below then gives
        // silence instead of jumping back.
        const U32 loopStart = limit > 0 ? 2 * U32(random() % (limit / 2 + 1)) : 0;
        // The position may also lie past the end or past the sound itself.
        const U32 position = 2 * U32(random() % (frames + 100));
        cursor->SetLooping(loop);
        cursor->SetEnd(end);
        cursor->SetLoopStart(loopStart);
        cursor->SetPosition(position);
        const F64 seconds = F64(1 + random() % 2000) / 48000;
        whole->TransferCursor(dst, cursor, seconds);

        // The walk: from the position to the limit, then from the loop start again, or silence.
        const std::vector<F32> out = Drain(*dst);
        const F32 g = F32(volume);
        // The same pan law as in the rows above: the channel on the far side from the pan is
        // lowered and the near one keeps its level.
        const F64 left = pan >= 0.0 ? 1.0 - pan : 1.0, right = pan >= 0.0 ? 1.0 : 1.0 + pan;
        S64 at = position;
        for (std::size_t i = 0; i < out.size(); ++i, ++at) {
            // The jump is tested before each read, so a looping cursor that starts at or past the
            // limit begins at the loop start. The condition `limit > loopStart` keeps an empty
            // loop from reading a float at the limit.
            if (at >= S64(limit) && loop && limit > loopStart)
                at = loopStart;
            const F32 x = at < S64(limit) ? sound[std::size_t(at)] : 0.0f;
            // A centred sound is multiplied in float, a panned one in double with a single
            // rounding at the end. The two can differ in the last bit, so the expectation follows
            // the same split.
            const F32 expect = left == 1.0 && right == 1.0 ? x * g : F32(F64(x) * g * (i % 2 == 0 ? left : right));
            // Comparing bits also tells -0.0 from 0.0, which a comparison of the float values
            // would treat as equal.
            ASSERT_EQ(std::bit_cast<U32>(out[i]), std::bit_cast<U32>(expect)) << "float " << i;
        }
        ASSERT_EQ(out.size(), 2 * std::size_t(std::trunc(48000 * seconds)));
    }
}

TEST(CAudioBuffer, CursorLeavesAFullDestinationAndItsPositionAlone)
{
    Sx<CAudioBuffer> sound = Whole(48000, Ramp(1, 4000)), dst = Ring(48000);
    Sx<CAudioCursor> cursor(SITE_NEW CAudioCursor());
    // 1600 floats are the whole 1/60 s at 48000 Hz that the read would top the ring up to. With
    // nothing to add the cursor must stay at 0, or that stretch of sound would be skipped.
    PushAll(*dst, std::vector<F32>(1600, 0.0f));
    sound->TransferCursor(dst, cursor, 1.0 / 60);
    EXPECT_EQ(dst->GetCount(), 1600u);
    EXPECT_EQ(cursor->GetPosition(), 0u);
}

TEST(CAudioBuffer, EmptyStorageReadsAndMixesAsSilence)
{
    Sx<CAudioBuffer> empty(SITE_NEW CAudioBuffer()), dst = Ring(48000);
    empty->Setup(48000, 0, true);
    for (BIT loop : {false, true}) {
        Sx<CAudioCursor> cursor(SITE_NEW CAudioCursor());
        cursor->SetLooping(loop);
        empty->TransferCursor(dst, cursor, 1.0 / 60);
        // With nothing to play, a plain cursor ends on its first read, while a looping one stays
        // live and goes on giving silence.
        EXPECT_EQ(cursor->IsEnded(), !loop);
        for (F32 x : Drain(*dst))
            ASSERT_EQ(x, 0.0f);
    }
    Sx<CAudioBuffer> none(SITE_NEW CAudioBuffer()); // never set up: no storage at all
    // A ring position cannot be wrapped by a storage size of zero, so these calls have to finish
    // with the missing storage on either side, and neither may make up a count.
    none->Mix(dst, 100, true, true, false);
    dst->Mix(none, 100, true, true, false);
    EXPECT_EQ(none->MixPair(none, dst, false, 1.0, 1.0), 0);
    EXPECT_FALSE(empty->Convert(44100));
    // Converting an empty sound needs no samples but still takes over the new rate.
    EXPECT_EQ(empty->GetRate(), 44100u);
    none->Transfer(dst, -1);
    dst->Transfer(none, -1);
    dst->Transfer(none, 1.0);
    EXPECT_EQ(none->GetCount(), 0u);
}

TEST(CAudioBuffer, SoftMixRows)
{
    // `d` is the value on the bus and `s` the one mixed in. With equal signs the rows expect the
    // plain sum. With opposite signs the sum moves towards the sign of `s` by the product of the
    // two sizes: 0.8 and -0.2 give 0.6 - 0.16 = 0.44.
    struct Row { F32 d, s, expect; };
    const Row rows[] = {{0.5f, -0.5f, -0.25f}, {-0.5f, 0.5f, 0.25f}, {0.5f, 0.5f, 1.0f},
                        {-0.5f, -0.25f, -0.75f}, {0.0f, -0.5f, -0.5f}, {0.8f, -0.2f, 0.44f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.d);
        EXPECT_FLOAT_EQ(CAudioBuffer::SoftMix(r.d, r.s), r.expect);
        Sx<CAudioBuffer> bus = Ring(48000), a = Ring(48000), b = Ring(48000);
        PushAll(*a, {r.d, r.d});
        PushAll(*b, {r.s, r.s});
        // The first source replaces whatever lies past the bus's count, and the count moves on
        // only with the last source, so both land on the same floats. Marking both as last would
        // put them one after the other.
        bus->Mix(a, 2, true, false, true);
        bus->Mix(b, 2, false, true, true);
        EXPECT_EQ(bus->GetCount(), 2u);
        EXPECT_EQ(a->GetCount(), 0u);
        EXPECT_FLOAT_EQ(Drain(*bus)[0], r.expect);
    }
}

TEST(CAudioBuffer, MixAddsAndLeavesWhatLiesBeyondN)
{
    Sx<CAudioBuffer> bus = Ring(48000, 100), a = Ring(48000, 100), b = Ring(48000, 100);
    PushAll(*bus, std::vector<F32>(90, 0.0f));
    bus->Consume(90); // the region wraps at 100
    PushAll(*a, Ramp(1, 30));
    PushAll(*b, Ramp(1, 20));
    // `a` holds 60 floats and `b` holds 40, so with n = 40 the mix uses up `b` and leaves the last
    // 20 of `a`.
    bus->Mix(a, 40, true, false, false);
    bus->Mix(b, 40, false, true, false);
    EXPECT_EQ(bus->GetCount(), 40u);
    EXPECT_EQ(a->GetCount(), 20u); // beyond n waits
    const std::vector<F32> out = Drain(*bus);
    for (S64 f = 0; f < 20; ++f)
        ASSERT_EQ(out[2 * f], RampL(f + 1) * 2);
}

TEST(CAudioBuffer, MixPairWithOneEmptySource)
{
    // Each source takes its turn as the empty one. The other then passes through in full with its
    // own gain instead of waiting for its partner.
    for (BIT aHolds : {true, false}) {
        Sx<CAudioBuffer> master = Ring(48000), a = Ring(48000), b = Ring(48000);
        PushAll(aHolds ? *a : *b, Ramp(1, 50));
        EXPECT_EQ(master->MixPair(a, b, false, 0.5, 0.25), 1);
        EXPECT_EQ(a->GetCount() + b->GetCount(), 0u);
        const std::vector<F32> out = Drain(*master);
        ASSERT_EQ(out.size(), 100u);
        for (S64 f = 0; f < 50; ++f)
            ASSERT_EQ(out[2 * f], F32((aHolds ? 0.5 : 0.25) * RampL(f + 1)));
        // Both sources are empty by now, and the result 0 says that nothing was mixed.
        EXPECT_EQ(master->MixPair(a, b, false, 1, 1), 0);
    }
    Sx<CAudioBuffer> master = Ring(48000), a = Ring(48000), b = Ring(48000);
    PushAll(*a, Ramp(1, 50));
    PushAll(*b, Ramp(1, 30));
    // When both hold sound, the shorter one sets the length: 60 floats are mixed and 40 of the 100
    // in `a` remain.
    EXPECT_EQ(master->MixPair(a, b, false, 1.0, 2.0), 1);
    EXPECT_EQ(master->GetCount(), 60u);
    EXPECT_EQ(a->GetCount(), 40u);
    // Float 58 is the left sample of frame 29, the last one mixed, which holds RampL(30) from both
    // sources with gains 1 and 2.
    EXPECT_EQ(Drain(*master)[58], RampL(30) * 3);
}

TEST(CAudioBuffer, PushCountsAndGain)
{
    Sx<CAudioBuffer> b = Ring(48000, 100);
    const std::vector<F32> v = Ramp(0, 80);
    EXPECT_EQ(b->Push(v.data(), 20, 30, {}, 0, 0, 0, 0), 10); // min(frames, floats / 2)
    EXPECT_EQ(b->Push(v.data(), 160, 5, {}, 0, 0, 0, 0), 5);
    // The ring holds 100 floats, or 50 frames, and 10 + 5 are taken, so 35 of the 80 frames fit.
    // Once full it takes none and leaves the held sound in place.
    EXPECT_EQ(b->Push(v.data(), 160, 80, {}, 0, 0, 0, 0), 35); // the free room
    EXPECT_EQ(b->GetCount(), 100u);
    EXPECT_EQ(b->Push(v.data(), 160, 80, {}, 0, 0, 0, 0), 0);
    Sx<CAudioBuffer> g = Ring(48000);
    g->SetGain(0.5);
    const std::vector<F32> mono = {0.25f, -1.0f, 0.75f};
    // Each mono sample goes to both channels, so three floats are three frames although ten were
    // asked for.
    EXPECT_EQ(g->PushMono(mono.data(), 3, 10, {}, 0, 0, 0, 0), 3);
    const std::vector<F32> out = Drain(*g);
    EXPECT_EQ(out, (std::vector<F32>{0.125f, 0.125f, -0.5f, -0.5f, 0.375f, 0.375f}));
}

// Appends without a blend, to a ring at any fill and across its end, and to a whole sound, from
// stereo and mono frames: the frames times the gain, each rounded from the double product.
TEST(CAudioBuffer, PushGivesTheGainedFramesAtAnyRingPosition)
{
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const BIT mono = random() % 2 == 0, whole = random() % 4 == 0;
        // An even size from 2 to 1200 floats keeps the ring a whole number of frames.
        const U32 size = 2 * (1 + U32(random() % 600));
        Sx<CAudioBuffer> b(SITE_NEW CAudioBuffer());
        b->Setup(48000, size, whole);
        const F64 gain = random() % 3 == 0 ? 1.0 : std::uniform_real_distribution<F64>(0.0, 3.0)(random);
        // The ring's held floats start anywhere: fill part of it and give part of that up.
        const U32 filled = whole ? 0 : 2 * U32(random() % (size / 2 + 1));
        if (filled > 0) {
            const std::vector<F32> before(filled, 0.25f);
            ASSERT_EQ(b->Push(before.data(), filled, S32(filled / 2), {}, 0, 0, 0, 0), S32(filled / 2));
            b->Consume(2 * U32(random() % (filled / 2 + 1)));
        }
        // The gain is set only after the filler went in, so it bears on the push under test alone.
        b->SetGain(gain);
        // Up to size + 19 frames are offered, so many rounds ask for more than the ring can take.
        const U32 frames = U32(random() % (size + 20));
        std::vector<F32> src((mono ? 1 : 2) * frames);
        for (F32& x : src)
            x = std::uniform_real_distribution<F32>(-2.0f, 2.0f)(random);
        // Start and count are read before the push, because the place where the new frames land
        // follows from them.
        const U32 start = b->GetStart(), count = b->GetCount();
        const S32 taken = mono ? b->PushMono(src.data(), U32(src.size()), S32(frames), {}, 0, 0, 0, 0)
                               : b->Push(src.data(), U32(src.size()), S32(frames), {}, 0, 0, 0, 0);
        // A whole sound grows to take every frame, while a ring takes only as many as its free
        // floats allow.
        const U32 room = whole ? frames : std::min(frames, (size - count) / 2);
        ASSERT_EQ(taken, S32(room));
        ASSERT_EQ(b->GetCount(), count + 2 * room);
        for (U32 f = 0; f < room; ++f)
            for (U32 ch = 0; ch < 2; ++ch) {
                // The storage size is read after the push, since a whole sound may have grown
                // during it.
                const U32 at = U32((U64(start) + count + 2 * f + ch) % b->GetStorageSize());
                const F32 expect = F32(F64(src[mono ? f : 2 * f + ch]) * gain);
                ASSERT_EQ(std::bit_cast<U32>(b->Data()[at]), std::bit_cast<U32>(expect)) << "frame " << f;
            }
    }
}

TEST(CAudioBuffer, PushBlendsTheFramesBeforeTheLoopEndIntoThoseBeforeTheLoopStart)
{
    // Loop start at frame 100, loop end at 200, blend over 10 frames: frames 90..99 are kept,
    // frames 190..199 fade into them.
    constexpr S32 L = 10, captureAt = 100, blendAt = 200;
    std::vector<F32> store(2 * L, 0.0f);
    Sx<CAudioBuffer> b = Ring(48000);
    const std::vector<F32> ramp = Ramp(0, 200);
    for (S32 at = 0; at < 200; at += 64) { // in pieces, as a streamer pushes
        const S32 n = std::min(64, 200 - at);
        // `at` is the position of the piece within the sound, and the windows are found from it.
        // Pieces of 64 split the blend: frames 190 and 191 come in the third push and 192 to 199
        // in the fourth, so the kept frames must outlast a single call.
        ASSERT_EQ(b->Push(ramp.data() + 2 * at, 2 * n, n, store, at, captureAt, blendAt, L), n);
    }
    for (S32 j = 0; j < L; ++j)
        ASSERT_EQ(store[2 * j], RampL(90 + j));
    const std::vector<F32> out = Drain(*b);
    for (S32 f = 0; f < 200; ++f) {
        F32 expect = RampL(f);
        if (f >= 190) {
            // t runs from 0 at frame 190 to 0.9 at frame 199, so frame 195 is half itself and half
            // frame 95. The sound thus nears frame 99, which frame 100 at the loop start follows
            // smoothly.
            const F64 t = F64(f - 190) / L;
            expect = F32(RampL(f) * (1.0 - t) + RampL(f - 100) * t);
        }
        ASSERT_EQ(out[2 * f], expect) << f;
    }
    // A store too small for the window is never written beyond its end.
    std::vector<F32> tiny(4, 7.0f);
    Sx<CAudioBuffer> c = Ring(48000);
    // The span covers one frame where the window of ten needs 20 floats, so `tiny[2]` is the first
    // float that must stay untouched.
    c->Push(ramp.data(), 400, 200, std::span<F32>(tiny.data(), 2), 0, captureAt, blendAt, L);
    EXPECT_EQ(tiny[2], 7.0f);
}

TEST(CAudioBuffer, AWholeSoundKeepsItsTrailingZerosThroughConvert)
{
    Sx<CAudioBuffer> b = Whole(24000, Ramp(1, 1000), 65536);
    EXPECT_EQ(b->GetStorageSize(), 65536u + 2000u);
    EXPECT_EQ(b->GetCount(), 2000u);
    for (U32 i = 2000; i < b->GetStorageSize(); ++i)
        ASSERT_EQ(b->Data()[i], 0.0f);
    EXPECT_FALSE(b->Convert(48000));
    EXPECT_EQ(b->GetRate(), 48000u);
    // After the conversion the former trailing zeros count as part of the sound, which is why the
    // cursor below plays them.
    EXPECT_EQ(b->GetCount(), b->GetStorageSize());
    // 67536 floats are 33768 frames; twice the rate makes them 67536 frames, or 135072 floats,
    // with 64 allowed for the converter's rounding.
    EXPECT_NEAR(F64(b->GetStorageSize()), 2.0 * (67536 / 2) * 2, 64.0);
    // A cursor reads the zeros as silence before it reports the end.
    Sx<CAudioCursor> cursor(SITE_NEW CAudioCursor());
    Sx<CAudioBuffer> dst = Ring(48000);
    U32 reads = 0;
    // The limit of 1000 reads ends the loop if the cursor never reports its end.
    while (!cursor->IsEnded() && reads < 1000) {
        b->TransferCursor(dst, cursor, 1.0 / 60);
        // The destination has to be emptied each time, because a read into one that already holds
        // 1/60 s would not move the cursor.
        dst->Consume(dst->GetCount());
        ++reads;
    }
    // Each read takes 1600 floats and the last may be partly filled, so the division rounds up:
    // 135072 floats would need 85 reads.
    EXPECT_EQ(reads, (b->GetStorageSize() + 1599) / 1600);
}

// The whole conversion, made in blocks, gives exactly what one pass of the converter over the
// whole sound gives: random sounds of random lengths, rates and ratios.
TEST(CAudioBuffer, AWholeConversionInBlocksEqualsOnePass)
{
    std::mt19937 random(107);
    std::uniform_real_distribution<F32> sample(-1.0f, 1.0f);
    const U32 rates[] = {8000, 22050, 44100, 48000, 96000, 192000};
    for (int trial = 0; trial < 12; ++trial) {
        const U32 from = rates[random() % std::size(rates)], to = rates[random() % std::size(rates)];
        std::vector<F32> sound(2 * (1 + random() % 400000));
        for (F32& s : sound)
            s = sample(random);
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to) + ", " + std::to_string(sound.size()) + " floats");
        // Clearing the lowest bit keeps the trailing zeros a whole number of stereo frames.
        Sx<CAudioBuffer> b = Whole(from, sound, U32(random() % 70000) & ~1u);
        // The copy covers the whole storage, zeros included, and is made before Convert replaces
        // the samples it compares against.
        const std::vector<F32> source(b->Data(), b->Data() + b->GetStorageSize());
        ASSERT_FALSE(b->Convert(to));
        if (from == to)
            continue;
        // One pass as the converter's simple form makes it, into room as large as Convert's.
        std::vector<F32> once((source.size() * to / from + 65536) & ~size_t(1));
        SRC_DATA data{};
        data.data_in = source.data();
        data.input_frames = long(source.size() / 2);
        data.data_out = once.data();
        data.output_frames = long(once.size() / 2);
        // The rates give ratios from 1/24 to 24, well inside the converter's range of 1/256 to
        // 256, so no pair is refused.
        data.src_ratio = F64(to) / from;
        ASSERT_EQ(src_simple(&data, SRC_SINC_FASTEST, 2), 0);
        // The sizes are compared first, so the comparison of samples cannot run past the end of
        // the converted storage.
        ASSERT_EQ(b->GetStorageSize(), 2 * U64(data.output_frames_gen));
        EXPECT_TRUE(std::equal(once.begin(), once.begin() + 2 * data.output_frames_gen, b->Data()));
    }
}

TEST(CAudioBuffer, ConvertBeyond32BitProductsAndRefusals)
{
    // 100000 floats at 48000 Hz: size × rate passes 2^32.
    Sx<CAudioBuffer> b = Whole(48000, Sine(1000, 48000, 0, 50000));
    EXPECT_FALSE(b->Convert(44100));
    EXPECT_EQ(b->GetStorageSize() % 2, 0u);
    // 100000 × 44100 is 4410000000. Wrapped to 32 bits it would be 115032704, and dividing by
    // 48000 would leave about 2400 floats instead of about 91875.
    EXPECT_NEAR(F64(b->GetStorageSize()), 100000.0 * 44100 / 48000, 2048.0);
    std::vector<F32> sound(b->Data(), b->Data() + 2 * 45000);
    EXPECT_NEAR(Frequency(sound, 44100, 100), 1000.0, 1.0);

    Sx<CAudioBuffer> far = Whole(100, Ramp(1, 100));
    EXPECT_TRUE(far->Convert(48000)); // a ratio of 480: refused, the sound stays as it was
    EXPECT_EQ(far->GetRate(), 100u);
    EXPECT_EQ(far->GetCount(), 200u);
    EXPECT_EQ(far->Data()[2], RampL(2));
    EXPECT_FALSE(far->Convert(100)); // the same rate: nothing to do
}

TEST(CAudioBuffer, ConverterIsMadeOnTheFirstConversionAndReleasedWithTheBuffer)
{
    // The counter is shared by all buffers, so the test compares with its value at the start
    // instead of with zero.
    const U64 before = CAudioBuffer::GetLiveConverters();
    {
        // The inner scope drops these buffers before the final check, which expects their
        // converter to go with them.
        Sx<CAudioBuffer> src = Ring(48000), same = Ring(48000), other = Ring(44100);
        PushAll(*src, Ramp(1, 300));
        src->Transfer(same, 0.01); // padding
        src->Transfer(same, -1.0); // equal rate, multiplier 1
        src->SnapMultiplier(-1.0);
        EXPECT_EQ(CAudioBuffer::GetLiveConverters(), before);
        // The equal-rate transfer emptied the source, so it needs new frames for a conversion to
        // have any work.
        PushAll(*src, Ramp(1, 300));
        src->Transfer(other, -1.0);
        EXPECT_EQ(CAudioBuffer::GetLiveConverters(), before + 1);
        EXPECT_GT(other->GetCount(), 0u);
        PushAll(*src, Ramp(1, 300));
        src->Transfer(other, -1.0); // the same converter carries on
        EXPECT_EQ(CAudioBuffer::GetLiveConverters(), before + 1);
    }
    EXPECT_EQ(CAudioBuffer::GetLiveConverters(), before);
}

namespace
{
// The held floats in ring order, without taking them.
std::vector<F32> Held(const CAudioBuffer& b)
{
    std::vector<F32> v(b.GetCount());
    // An empty buffer never enters the loop, so a storage size of zero is not divided by.
    for (U32 i = 0; i < v.size(); ++i)
        v[i] = b.Data()[(U64(b.GetStart()) + i) % b.GetStorageSize()];
    return v;
}

// Four small rings at two rates and a whole sound, each step applied alike to every world.
struct RingWorld
{
    std::vector<Sx<CAudioBuffer>> rings;
    Sx<CAudioBuffer> sound;
    // Each world has its own cursor, because a read moves it and a shared one would give the
    // second world the next stretch of sound.
    Sx<CAudioCursor> cursor;
};
} // namespace

// Rings driven as the mixer drives them (floats mixed past the count are advanced in the same
// sequence) hold the same floats whether an emptied ring starts again at its front or not.
TEST(CAudioBuffer, RewindingEmptiedRingsChangesNoFloat)
{
    std::mt19937 random(111);
    U32 moved = 0; // steps after which some ring of the two worlds starts elsewhere
    for (U32 round = 0; round < 40; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Sizes are even and small, 32 to 830 floats for two rings and up to 4030 for the others,
        // so that wraps, full rings and emptied rings come up often.
        const U32 sizes[4] = {2 * U32(16 + random() % 400), 2 * U32(16 + random() % 400), 2 * U32(16 + random() % 2000),
                              2 * U32(16 + random() % 2000)};
        const U32 rates[4] = {44100, 48000, 48000, random() % 2 ? 44100u : 48000u};
        const std::vector<F32> sound = Sine(440.0, 44100, 0, 3000);
        RingWorld worlds[2];
        for (RingWorld& w : worlds) {
            for (U32 k = 0; k < 4; ++k)
                w.rings.push_back(Ring(rates[k], sizes[k]));
            w.sound = Whole(44100, sound);
            w.cursor = SITE_NEW CAudioCursor();
            w.cursor->SetEnd(U32(sound.size()));
            w.cursor->SetLooping(true);
        }
        for (U32 step = 0; step < 300; ++step) {
            // All random values of a step are drawn before the worlds are visited, so both get the
            // same operation and input. The offset of 1 to 3 keeps `b` different from `a`.
            const U32 op = random() % 7, a = random() % 4, b = (a + 1 + random() % 3) % 4;
            const U32 frames = U32(random() % 700);
            const std::vector<F32> in = Sine(300.0 + step, 48000, step, frames, 0.8);
            const F64 volume = random() % 3 == 0 ? 1.0 : 0.25 + 0.01 * (random() % 100);
            const F64 pan = random() % 2 ? 0.0 : -1.0 + 0.02 * (random() % 101);
            const BIT fade = random() % 8 == 0;
            const U32 skip = 2 * U32(random() % 300);
            const F64 pad = 0.001 * (random() % 20);
            for (U32 k = 0; k < 2; ++k) {
                // The switch is static and acts on all buffers, so it has to be set again before
                // each world's turn: on for world 0, off for world 1.
                CAudioBuffer::SetRewindEmptyRings_(k == 0);
                RingWorld& w = worlds[k];
                CAudioBuffer& ra = *w.rings[a];
                switch (op) {
                case 0: (void)ra.Push(in.data(), U32(in.size()), S32(frames), {}, 0, 0, 0, 0); break;
                case 1:
                    ra.SetVolume(volume), ra.Pan(pan);
                    if (fade)
                        ra.Fade(0.1, 1 + step % 5);
                    ra.Transfer(w.rings[b], -1.0);
                    break;
                case 2: ra.Transfer(w.rings[b], pad); break;
                case 3: w.sound->TransferCursor(w.rings[a], w.cursor, 1.0 / 60); break;
                case 4: {
                    // As a bus or a track mixes its sources: the first replaces, the last advances.
                    const U32 sources = 1 + frames % 3;
                    // `m` is cut to the smallest count among the sources, so each of them can
                    // supply all the floats mixed. The sources are the rings after `a`, never `a`
                    // itself.
                    U32 m = 2 * frames;
                    for (U32 i = 1; i <= sources; ++i)
                        m = std::min(m, w.rings[(a + i) % 4]->GetCount());
                    for (U32 i = 1; i <= sources; ++i)
                        ra.Mix(w.rings[(a + i) % 4], m, i == 1, i == sources, frames % 5 == 0);
                    break;
                }
                case 5: {
                    // This picks a ring apart from both others: with a = 2 and b = 1, c starts as
                    // 2 and moves on to 3.
                    U32 c = (b + 1) % 4;
                    c = c == a ? (c + 1) % 4 : c;
                    (void)ra.MixPair(w.rings[b], w.rings[c], frames % 2 == 0, volume, 0.5);
                    break;
                }
                default: ra.Consume(skip); break;
                }
            }
            BIT elsewhere = false;
            for (U32 k = 0; k < 4; ++k) {
                // Start positions are allowed to differ between the worlds; only the held floats,
                // read in ring order, have to agree.
                elsewhere = elsewhere || worlds[0].rings[k]->GetStart() != worlds[1].rings[k]->GetStart();
                const std::vector<F32> x = Held(*worlds[0].rings[k]), y = Held(*worlds[1].rings[k]);
                ASSERT_EQ(x.size(), y.size()) << "step " << step << ", ring " << k << ", op " << op;
                ASSERT_TRUE(std::equal(x.begin(), x.end(), y.begin(), [](F32 p, F32 q) {
                    return std::bit_cast<U32>(p) == std::bit_cast<U32>(q);
                })) << "step " << step << ", ring " << k << ", op " << op << " a " << a << " b " << b;
            }
            // This adds at most one per step, however many of the four rings start elsewhere.
            moved += elsewhere;
        }
    }
    // The last turn of the loop left the static switch off, and it would stay off for tests that
    // run afterwards.
    CAudioBuffer::SetRewindEmptyRings_(true);
    // Of the 12000 steps, more than 1000 must have had rings at different starts, or the equal
    // contents would say little about rewinding.
    EXPECT_GT(moved, 1000u);
}
