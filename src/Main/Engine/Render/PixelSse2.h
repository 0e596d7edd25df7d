#pragma once
// SSE2 helpers of the vector kernels: four pixels per register, byte arithmetic that matches
// the scalar helpers of PixelMath exactly. Only for translation units built with SSE2.

#include "Main/Types/QTypes.h"

#include <emmintrin.h>

namespace PixelSse2
{
inline __m128i Load(const U32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(U32* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Splat(U32 v) { return _mm_set1_epi32(static_cast<int>(v)); }

// select ? x : y, per bit.
inline __m128i Select(__m128i select, __m128i x, __m128i y)
{
    return _mm_or_si128(_mm_and_si128(select, x), _mm_andnot_si128(select, y));
}

// All ones in each pixel that is transparent: rgb magic pink or alpha 0.
inline __m128i TransparentMask(__m128i p)
{
    const __m128i pink = _mm_cmpeq_epi32(_mm_and_si128(p, Splat(0x00FFFFFF)), Splat(0x00FF00FF));
    const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(p, 24), _mm_setzero_si128());
    return _mm_or_si128(pink, clear);
}

// Each pixel's alpha byte in all four of its bytes.
inline __m128i AlphaSpread(__m128i p)
{
    __m128i a = _mm_srli_epi32(p, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    return _mm_or_si128(a, _mm_slli_epi32(a, 16));
}

// (v + 1) >> 1 per byte.
inline __m128i Half(__m128i v) { return _mm_avg_epu8(v, _mm_setzero_si128()); }

// min(255, max(0, min(255, p + q) - 127) + min(p, q)) per byte.
inline __m128i FastProduct(__m128i p, __m128i q)
{
    const __m128i s = _mm_subs_epu8(_mm_adds_epu8(p, q), _mm_set1_epi8(127));
    return _mm_adds_epu8(s, _mm_min_epu8(p, q));
}

// x (t + (t >> 7)) >> 8 on eight 16-bit lanes of bytes.
inline __m128i ScaledProduct16(__m128i x, __m128i t)
{
    const __m128i widened = _mm_add_epi16(t, _mm_srli_epi16(t, 7));
    return _mm_srli_epi16(_mm_mullo_epi16(x, widened), 8);
}

// sp(x, t) per byte.
inline __m128i ScaledProduct(__m128i x, __m128i t)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = ScaledProduct16(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(t, zero));
    const __m128i hi = ScaledProduct16(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(t, zero));
    return _mm_packus_epi16(lo, hi);
}

// (value a + background (256 - a)) >> 8 per byte, a 0..256 per 16-bit lane.
inline __m128i Blend16(__m128i value, __m128i background, __m128i a)
{
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(256), a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(value, a), _mm_mullo_epi16(background, rest)), 8);
}
// The alpha blend of the pipeline on four pixels: (result's rgb, the alpha source's alpha)
// over background by that alpha, scaled by `scale` / 256 first where `scaled` is set.
inline __m128i BlendOver(__m128i result, __m128i alphaSource, __m128i background, BIT scaled, __m128i scale)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i value = _mm_or_si128(_mm_and_si128(result, Splat(0x00FFFFFF)),
                                       _mm_slli_epi32(_mm_srli_epi32(alphaSource, 24), 24));
    const __m128i weight = AlphaSpread(alphaSource);
    __m128i wlo = _mm_unpacklo_epi8(weight, zero), whi = _mm_unpackhi_epi8(weight, zero);
    if (scaled) {
        wlo = _mm_srli_epi16(_mm_mullo_epi16(wlo, scale), 8);
        whi = _mm_srli_epi16(_mm_mullo_epi16(whi, scale), 8);
    }
    const __m128i lo = Blend16(_mm_unpacklo_epi8(value, zero), _mm_unpacklo_epi8(background, zero), wlo);
    const __m128i hi = Blend16(_mm_unpackhi_epi8(value, zero), _mm_unpackhi_epi8(background, zero), whi);
    return _mm_packus_epi16(lo, hi);
}
} // namespace PixelSse2
