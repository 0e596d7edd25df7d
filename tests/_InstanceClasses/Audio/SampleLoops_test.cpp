/*
 * Holds the sample loops to bit-exact results by running each beside a plain one-sample-at-a-time
 * reference on the same random input. In every round both get the same source and the same
 * destination contents, and then the whole destination vectors are compared, so a stray write
 * before or behind the range fails as surely as a wrong sample. The references define what is
 * right: the order of their multiplications and the point where they round to F32 are part of what
 * is tested. One generator with a fixed seed feeds all draws, so adding or moving a draw changes
 * all input after it.
 */
#include "_InstanceClasses/Audio/SampleLoops.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// The loops over single floats the buffers ran before.
void OldScale(F32* dst, const F32* src, U32 n, F32 g)
{
    for (U32 i = 0; i < n; ++i)
        dst[i] = src[i] * g;
}

// n counts floats, not left/right pairs, and has to be even: with n = 3 the second pass would
// write dst[3].
void OldBalance(F32* dst, const F32* src, U32 n, F32 g, F64 left, F64 right)
{
    for (U32 i = 0; i < n; i += 2) {
        // The whole product is formed in F64 and rounded once; multiplying g and left as floats
        // first could change the last bit.
        dst[i] = F32(F64(src[i]) * g * left);
        dst[i + 1] = F32(F64(src[i + 1]) * g * right);
    }
}

void OldAdd(F32* dst, const F32* src, U32 n)
{
    for (U32 k = 0; k < n; ++k)
        dst[k] += src[k];
}

// The sample appends and the 16-bit decoding, likewise.
void OldGain(F32* dst, const F32* src, U32 n, F64 gain)
{
    for (U32 i = 0; i < n; ++i)
        dst[i] = F32(F64(src[i]) * gain);
}

// frames counts the mono input, so twice as many floats are written: 3 frames fill dst[0] to
// dst[5].
void OldGainMono(F32* dst, const F32* src, U32 frames, F64 gain)
{
    for (U32 i = 0; i < frames; ++i) {
        dst[2 * i] = F32(F64(src[i]) * gain);
        dst[2 * i + 1] = F32(F64(src[i]) * gain);
    }
}

// The WAV reader's (32767) and the MP3 reader's (32768) 16-bit samples.
void OldPcm16(F32* dst, const U08* src, U32 n, F32 divisor)
{
    for (U32 i = 0; i < n; ++i) {
        U32 v = U32(src[2 * i]) | U32(src[2 * i + 1]) << 8;
        // Shifting up and back down extends the sign: bytes 00 80 give v = 0x8000, then -32768,
        // which is -1.0 with divisor 32768 and slightly below -1.0 with 32767.
        dst[i] = F32(S32(v << 16) >> 16) / divisor;
    }
}

void OldInterleave(F32* out, const F32* left, const F32* right, U32 n)
{
    for (U32 k = 0; k < n; ++k) {
        out[2 * k] = left[k];
        out[2 * k + 1] = right[k];
    }
}

// Random floats with the awkward ones among them: zeros of both signs, infinities, NaN,
// subnormals, the largest and smallest normals.
F32 AnyFloat(std::mt19937& random)
{
    static const F32 special[] = {0.0f, -0.0f, std::numeric_limits<F32>::infinity(),
                                  -std::numeric_limits<F32>::infinity(), std::numeric_limits<F32>::quiet_NaN(),
                                  std::numeric_limits<F32>::denorm_min(), -1e-40f, std::numeric_limits<F32>::max(),
                                  std::numeric_limits<F32>::min(), 1.0f, -1.0f};
    // A quarter of the draws are special values, a quarter are arbitrary bit patterns, which can
    // be NaN too, and half are ordinary samples.
    switch (random() % 4) {
    case 0:
        return special[random() % std::size(special)];
    case 1:
        return std::bit_cast<F32>(U32(random()));
    default:
        return std::uniform_real_distribution<F32>(-2.0f, 2.0f)(random);
    }
}

// Equal bit for bit; any NaN equals any NaN.
BIT Same(const std::vector<F32>& a, const std::vector<F32>& b)
{
    // Comparing bits tells 0.0 from -0.0, which == would not.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::isnan(a[i]) && std::isnan(b[i])) && std::bit_cast<U32>(a[i]) != std::bit_cast<U32>(b[i]))
            return false;
    return a.size() == b.size();
}
} // namespace

TEST(SampleLoops, EveryLoopGivesTheOldFloatsOnRandomInput)
{
    std::mt19937 random(99);
    for (int round = 0; round < 20000; ++round) {
        SCOPED_TRACE(round);
        // Lengths across the four-float steps and their tails, at any alignment; a guard of
        // floats behind n shows a write past the end. The balance takes even lengths only.
        const U32 n = U32(random() % 70);
        const U32 offset = U32(random() % 4), inOffset = U32(random() % 4);
        std::vector<F32> src(n + 8), dst(n + 8);
        for (F32& x : src)
            x = AnyFloat(random);
        // The old contents matter twice: the add reads them, and elsewhere they reveal floats that
        // should have stayed untouched.
        for (F32& x : dst)
            x = AnyFloat(random);
        const F32 g = random() % 3 == 0 ? AnyFloat(random) : std::uniform_real_distribution<F32>(0.0f, 1.0f)(random);
        const F64 pan = random() % 4 == 0 ? 0.0 : std::uniform_real_distribution<F64>(-1.0, 1.0)(random);
        // Only the side panned away from is lowered: pan 0.25 gives left 0.75 and right 1, pan
        // -0.5 gives left 1 and right 0.5.
        const F64 left = pan >= 0.0 ? 1.0 - pan : 1.0, right = pan >= 0.0 ? 1.0 : 1.0 + pan;
        const U32 m = std::min<U32>(n & ~1u, n + 4 - offset);
        const U32 k = std::min(n, n + 8 - std::max(offset, inOffset));

        std::vector<F32> oldDst = dst, newDst = dst;
        OldScale(oldDst.data() + offset, src.data() + inOffset, k, g);
        ScaleSamples(newDst.data() + offset, src.data() + inOffset, k, g);
        ASSERT_TRUE(Same(oldDst, newDst)) << "scale, n " << k;

        oldDst = newDst = dst;
        OldBalance(oldDst.data() + offset, src.data() + inOffset, m, g, left, right);
        BalanceSamples(newDst.data() + offset, src.data() + inOffset, m, g, left, right);
        ASSERT_TRUE(Same(oldDst, newDst)) << "balance, n " << m << ", pan " << pan;

        oldDst = newDst = dst;
        OldAdd(oldDst.data() + offset, src.data() + inOffset, k);
        AddSamples(newDst.data() + offset, src.data() + inOffset, k);
        ASSERT_TRUE(Same(oldDst, newDst)) << "add, n " << k;

        const F64 gain = random() % 3 == 0 ? F64(AnyFloat(random)) : std::uniform_real_distribution<F64>(0.0, 4.0)(random);
        oldDst = newDst = dst;
        OldGain(oldDst.data() + offset, src.data() + inOffset, k, gain);
        GainSamples(newDst.data() + offset, src.data() + inOffset, k, gain);
        ASSERT_TRUE(Same(oldDst, newDst)) << "gain, n " << k << ", gain " << gain;

        // Two floats go out per frame, so the room behind offset can be the limit: n = 69 and
        // offset 3 leave 74 floats, hence 37 frames.
        const U32 frames = std::min(k, (n + 8 - offset) / 2);
        oldDst = newDst = dst;
        OldGainMono(oldDst.data() + offset, src.data() + inOffset, frames, gain);
        GainMonoSamples(newDst.data() + offset, src.data() + inOffset, frames, gain);
        ASSERT_TRUE(Same(oldDst, newDst)) << "mono gain, frames " << frames;

        // Two bytes per sample, and 4 spare for an inOffset of up to 3, which counts bytes here,
        // so samples may start at odd addresses.
        std::vector<U08> pcm(2 * n + 4);
        for (U08& b : pcm)
            b = U08(random());
        for (const F32 divisor : {32767.0f, 32768.0f}) {
            oldDst = newDst = dst;
            OldPcm16(oldDst.data() + offset, pcm.data() + inOffset, k, divisor);
            Pcm16Samples(newDst.data() + offset, pcm.data() + inOffset, k, divisor);
            ASSERT_TRUE(Same(oldDst, newDst)) << "16-bit, n " << k << ", divisor " << divisor;
        }

        // Two channels, or one read twice.
        const F32* second = random() % 4 == 0 ? src.data() + inOffset : dst.data() + 4;
        // Interleaving writes 2 * k floats, more than dst may hold, so it gets a larger
        // destination with a constant fill; dst itself stays unchanged and can serve as the second
        // channel.
        oldDst = newDst = std::vector<F32>(2 * n + 8, 0.5f);
        OldInterleave(oldDst.data() + offset, src.data() + inOffset, second, k);
        InterleaveSamples(newDst.data() + offset, src.data() + inOffset, second, k);
        ASSERT_TRUE(Same(oldDst, newDst)) << "interleave, frames " << k;

        // In place, as a buffer scales its own floats.
        oldDst = newDst = dst;
        // Source and destination are the same floats here, so a loop must not read a sample again
        // after writing it.
        OldScale(oldDst.data(), oldDst.data(), k, g);
        ScaleSamples(newDst.data(), newDst.data(), k, g);
        ASSERT_TRUE(Same(oldDst, newDst)) << "scale in place, n " << k;
    }
}
