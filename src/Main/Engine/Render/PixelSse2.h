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

// All ones in each pixel that is transparent: rgb magic pink or alpha 0. Each byte of z is 1
// where it equals that byte of 0x00FF00FF (alpha 0; blue, green, red of magic pink), else 0: z is
// above 0x00010100 exactly where the pixel is transparent.
inline __m128i TransparentMask(__m128i p)
{
    const __m128i z = _mm_and_si128(_mm_cmpeq_epi8(p, Splat(0x00FF00FF)), _mm_set1_epi8(1));
    return _mm_cmpgt_epi32(z, Splat(0x00010100));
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

// |a - b| per byte.
inline __m128i AbsoluteDifference(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }

// The overlay of layer a over base b per byte: sp(2b + 1, a) below 128, 255 - sp(510 - 2b,
// 255 - a) from 128 on. With h the bytes of b from 128 on and b' = b ^ h < 128, both are
// sp(2b' + 1 + h, a ^ h) ^ h.
inline __m128i Overlay(__m128i a, __m128i b)
{
    const __m128i high = _mm_cmplt_epi8(b, _mm_setzero_si128());
    const __m128i low = _mm_xor_si128(b, high);
    const __m128i x = _mm_add_epi8(_mm_add_epi8(low, low), _mm_add_epi8(_mm_set1_epi8(1), high));
    return _mm_xor_si128(ScaledProduct(x, _mm_xor_si128(a, high)), high);
}

// Each pixel's word 3 (its alpha, after widening to 16-bit lanes) in all four of its words.
inline __m128i AlphaWords(__m128i wide) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xFF), 0xFF); }

// floor((value - background) a / 256) modulo 256 per 16-bit lane, a 0..256: added to background
// as bytes it gives (value a + background (256 - a)) >> 8, itself a byte. The 16-bit product
// wraps, but its bits 8..15 are that quotient modulo 256.
inline __m128i BlendStep16(__m128i value, __m128i background, __m128i a)
{
    return _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(value, background), a), 8);
}

// value over background by value's alpha, scaled by `scale` / 256 first where `scaled` is set.
inline __m128i BlendValue(__m128i value, __m128i background, BIT scaled, __m128i scale)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i vlo = _mm_unpacklo_epi8(value, zero), vhi = _mm_unpackhi_epi8(value, zero);
    __m128i wlo = AlphaWords(vlo), whi = AlphaWords(vhi);
    if (scaled) {
        wlo = _mm_srli_epi16(_mm_mullo_epi16(wlo, scale), 8);
        whi = _mm_srli_epi16(_mm_mullo_epi16(whi, scale), 8);
    }
    const __m128i lo = BlendStep16(vlo, _mm_unpacklo_epi8(background, zero), wlo);
    const __m128i hi = BlendStep16(vhi, _mm_unpackhi_epi8(background, zero), whi);
    return _mm_add_epi8(background, _mm_packus_epi16(lo, hi));
}

// The alpha blend of the pipeline on four pixels: (result's rgb, the alpha source's alpha)
// over background by that alpha, scaled by `scale` / 256 first where `scaled` is set.
inline __m128i BlendOver(__m128i result, __m128i alphaSource, __m128i background, BIT scaled, __m128i scale)
{
    const __m128i alpha = Splat(0xFF000000);
    const __m128i value = _mm_or_si128(_mm_andnot_si128(alpha, result), _mm_and_si128(alphaSource, alpha));
    return BlendValue(value, background, scaled, scale);
}
} // namespace PixelSse2
