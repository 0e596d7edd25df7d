#pragma once
// Scaling of whole 32-bit images with a weighting that can favour the nearest source pixel.

#include "Main/Types/QTypes.h"

struct BITMAP;

// Scales the whole source into the whole target (both 32-bit, any sizes; the source stays as it
// is). Each target pixel mixes the four source pixels around its relative position, each
// weighted by (1 - distance) raised to power + 1 (a negative power counts as 0), the weights
// normalised; the four channels are mixed apart. Nothing happens when either image is missing.
void ResampleBitmapWeighted(BITMAP* source, BITMAP* target, F64 power);
