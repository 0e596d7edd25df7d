#include "Main/Engine/ResampleBitmap.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>

namespace {

U32 PixelAt(BITMAP* bitmap, S32 x, S32 y) { return reinterpret_cast<const U32*>(bitmap->line[y])[x]; }

// Where target index i of n falls among the m source positions.
F64 SourcePosition(S32 i, S32 n, S32 m)
{
    return n > 1 ? F64(i) / F64(n - 1) * F64(m - 1) : 0.0;
}

} // namespace

void ResampleBitmapWeighted(BITMAP* source, BITMAP* target, F64 power)
{
    if (source == nullptr || target == nullptr || source->w <= 0 || source->h <= 0)
        return;
    const F64 exponent = std::max(power, 0.0) + 1.0;
    for (S32 ty = 0; ty < target->h; ++ty) {
        const F64 sy = SourcePosition(ty, target->h, source->h);
        const S32 y0 = std::min(S32(sy), source->h - 1);
        const S32 rows[2] = {y0, std::min(y0 + 1, source->h - 1)};
        U32* out = reinterpret_cast<U32*>(target->line[ty]);
        for (S32 tx = 0; tx < target->w; ++tx) {
            const F64 sx = SourcePosition(tx, target->w, source->w);
            const S32 x0 = std::min(S32(sx), source->w - 1);
            const S32 columns[2] = {x0, std::min(x0 + 1, source->w - 1)};
            F64 channels[4] = {0, 0, 0, 0};
            F64 total = 0;
            for (const S32 y : rows) {
                for (const S32 x : columns) {
                    const F64 distance = std::hypot(sx - x, sy - y);
                    if (distance >= 1.0)
                        continue;
                    const F64 weight = std::pow(1.0 - distance, exponent);
                    const U32 pixel = PixelAt(source, x, y);
                    for (S32 c = 0; c < 4; ++c)
                        channels[c] += weight * F64((pixel >> (8 * c)) & 0xFF);
                    total += weight;
                }
            }
            U32 mixed = 0;
            if (total > 0) {
                for (S32 c = 0; c < 4; ++c) {
                    const F64 value = std::clamp(std::round(channels[c] / total), 0.0, 255.0);
                    mixed |= U32(value) << (8 * c);
                }
            }
            out[tx] = mixed;
        }
    }
}
