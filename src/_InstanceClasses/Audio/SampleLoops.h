#pragma once
// The element loops of the audio buffers and streams, four floats a step: each gives, float for
// float, what the plain loop over single floats gives (the same operations in the same order and
// precision).
// Source and destination may be the same array but never overlap otherwise.

#include "Main/Types/QTypes.h"

// dst[i] = src[i] * g.
void ScaleSamples(F32* dst, const F32* src, U32 n, F32 g);
// dst[i] = F32(F64(src[i]) * g * left) for even i, the same with right for odd i; n is rounded
// up to whole frames.
void BalanceSamples(F32* dst, const F32* src, U32 n, F32 g, F64 left, F64 right);
// dst[i] += src[i].
void AddSamples(F32* dst, const F32* src, U32 n);
// dst[i] = F32(F64(src[i]) * gain).
void GainSamples(F32* dst, const F32* src, U32 n, F64 gain);
// dst[2 i] = dst[2 i + 1] = F32(F64(src[i]) * gain) for i < frames.
void GainMonoSamples(F32* dst, const F32* src, U32 frames, F64 gain);
// dst[i] = F32(s) / divisor for the signed little-endian 16-bit sample s at src + 2 i.
void Pcm16Samples(F32* dst, const U08* src, U32 n, F32 divisor);
// dst[2 i] = left[i], dst[2 i + 1] = right[i] for i < frames.
void InterleaveSamples(F32* dst, const F32* left, const F32* right, U32 frames);
