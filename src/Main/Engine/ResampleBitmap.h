#pragma once
// Scaling of whole 32-bit images with distance weights that can favour the nearest source pixel.

#include "Main/Types/QTypes.h"

struct BITMAP;

// Scales the whole source onto the whole target (both 32-bit, any sizes; the source stays as it
// is). Pixel centres sit at i / (n - 1) of each image, the first on 0 and the last on 1. Each
// target pixel mixes the four source pixels around its position, each weighted by w^(power + 1)
// with w = 1 - d (0 from d = 1 on; a negative power counts as 0), where d^2 adds the squared
// offsets each divided by the source step, not by its square; the four channels, alpha
// included, are mixed apart in floating point and the exact quotient truncated (a uniform area
// keeps its colour). An image narrower or lower than 2 pixels has no such steps: the target then
// copies the nearest source pixel. Nothing happens when either image is missing or empty.
void ResampleBitmapWeighted(BITMAP* source, BITMAP* target, F64 power);
