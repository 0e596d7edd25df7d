#include "_InstanceClasses/Audio/SampleLoops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void ScaleSamples(F32* dst, const F32* src, U32 n, F32 g)
{
    U32 i = 0;
#if defined(__SSE2__)
    const __m128 gain = _mm_set1_ps(g);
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
    const __m128d sides = _mm_set_pd(right, left);
    for (; i + 4 <= n; i += 4) {
        const __m128 in = _mm_loadu_ps(src + i);
        const __m128 a = _mm_cvtpd_ps(_mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(in), gain), sides));
        const __m128 b = _mm_cvtpd_ps(_mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(in, in)), gain), sides));
        _mm_storeu_ps(dst + i, _mm_movelh_ps(a, b));
    }
#endif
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
