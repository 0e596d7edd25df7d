/*
 * Scales, balances, sums, converts and interleaves runs of samples. Each function stands alone and
 * keeps no state: where SSE2 is available a vector loop takes whole blocks, and the plain loop
 * continues from the same i to finish the rest, or does all the work without SSE2. Loads and
 * stores are unaligned, so the arrays need no special alignment.
 */
#include "_InstanceClasses/Audio/SampleLoops.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void ScaleSamples(F32* dst, const F32* src, U32 n, F32 g)
{
    U32 i = 0;
#if defined(__SSE2__)
    const __m128 gain = _mm_set1_ps(g);
    // The test keeps a block from reaching past n: with n = 10 the blocks cover 0 to 7 and the
    // plain loop does 8 and 9.
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_loadu_ps(src + i), gain));
#endif
    for (; i < n; ++i)
        dst[i] = src[i] * g;
}

void BalanceSamples(F32* dst, const F32* src, U32 n, F32 g, F64 left, F64 right)
{
    U32 i = 0;
#if defined(__SSE2__)
    // One frame a double pair: (sample * g) * side, rounded to float once, as below.
    const __m128d gain = _mm_set1_pd(F64(g));
    // _mm_set_pd takes the high lane first, so left lands in the low lane, where the even sample
    // is.
    const __m128d sides = _mm_set_pd(right, left);
    for (; i + 4 <= n; i += 4) {
        const __m128 in = _mm_loadu_ps(src + i);
        const __m128 a = _mm_cvtpd_ps(_mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(in), gain), sides));
        // _mm_cvtps_pd widens only the low two floats, so the high two are moved down first.
        const __m128 b = _mm_cvtpd_ps(_mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(in, in)), gain), sides));
        _mm_storeu_ps(dst + i, _mm_movelh_ps(a, b));
    }
#endif
    // i arrives as a multiple of 4, so even still means left. With n = 5 this loop handles 4 and
    // 5, so both arrays must hold that sixth float.
    for (; i < n; i += 2) {
        dst[i] = F32(F64(src[i]) * g * left);
        dst[i + 1] = F32(F64(src[i + 1]) * g * right);
    }
}

void AddSamples(F32* dst, const F32* src, U32 n)
{
    U32 i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_loadu_ps(src + i)));
#endif
    for (; i < n; ++i)
        dst[i] += src[i];
}

void GainSamples(F32* dst, const F32* src, U32 n, F64 gain)
{
    U32 i = 0;
#if defined(__SSE2__)
    // The gain stays in double, unlike in ScaleSamples, and each product is rounded to float once.
    const __m128d g = _mm_set1_pd(gain);
    for (; i + 4 <= n; i += 4) {
        const __m128 in = _mm_loadu_ps(src + i);
        const __m128 a = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(in), g));
        const __m128 b = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(in, in)), g));
        _mm_storeu_ps(dst + i, _mm_movelh_ps(a, b));
    }
#endif
    for (; i < n; ++i)
        dst[i] = F32(F64(src[i]) * gain);
}

void GainMonoSamples(F32* dst, const F32* src, U32 frames, F64 gain)
{
    U32 i = 0;
#if defined(__SSE2__)
    const __m128d g = _mm_set1_pd(gain);
    for (; i + 2 <= frames; i += 2) {
        // Loads exactly two floats, so the last pair does not read beyond the source.
        const __m128 in = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)));
        const __m128 a = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(in), g));
        // Unpacking a with itself turns s0 s1 into s0 s0 s1 s1, one stereo frame per sample.
        _mm_storeu_ps(dst + 2 * i, _mm_unpacklo_ps(a, a));
    }
#endif
    for (; i < frames; ++i)
        dst[2 * i] = dst[2 * i + 1] = F32(F64(src[i]) * gain);
}

void Pcm16Samples(F32* dst, const U08* src, U32 n, F32 divisor)
{
    U32 i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(divisor);
    for (; i + 8 <= n; i += 8) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        // Each 16-bit sample into the top half of a 32-bit lane, shifted down with its sign.
        const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(in, in), 16);
        const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(in, in), 16);
        // Divides, as the plain loop does; multiplying by a reciprocal could round differently.
        _mm_storeu_ps(dst + i, _mm_div_ps(_mm_cvtepi32_ps(low), scale));
        _mm_storeu_ps(dst + i + 4, _mm_div_ps(_mm_cvtepi32_ps(high), scale));
    }
#endif
    for (; i < n; ++i) {
        // The low byte comes first and the cast restores the sign: bytes 00 80 give 0x8000, which
        // is -32768, and a divisor of 32768 makes it -1.0.
        const S32 sample = std::int16_t(U16(src[2 * i] | src[2 * i + 1] << 8));
        dst[i] = F32(sample) / divisor;
    }
}

void InterleaveSamples(F32* dst, const F32* left, const F32* right, U32 frames)
{
    U32 i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        // The low halves give l0 r0 l1 r1, the high halves l2 r2 l3 r3.
        _mm_storeu_ps(dst + 2 * i, _mm_unpacklo_ps(l, r));
        _mm_storeu_ps(dst + 2 * i + 4, _mm_unpackhi_ps(l, r));
    }
#endif
    for (; i < frames; ++i) {
        dst[2 * i] = left[i];
        dst[2 * i + 1] = right[i];
    }
}
