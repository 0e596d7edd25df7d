// Whole-image resampling. Megapixels (target pixels) per second of the area resampler, its
// aspect fit and the distance-weighted resampler, beside pixman's bilinear scaling of the same
// sizes. bench/README.md holds a run's table.
#include "Main/Engine/BitmapEffects.h"
#include "Main/Engine/ResampleBitmap.h"

#include <allegro.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

// Allegro bitmaps have to go back through destroy_bitmap, so the owning pointer carries this
// deleter; unique_ptr does not call it for a null bitmap.
struct BitmapDestroyer
{
    void operator()(BITMAP* bitmap) const { destroy_bitmap(bitmap); }
};
using OwnedBitmap = std::unique_ptr<BITMAP, BitmapDestroyer>;

// The static makes the start run once and keeps its result, so after a failure each later call
// returns false without a retry.
BIT StartAllegro()
{
    static const BIT started = [] {
        if (install_allegro(SYSTEM_NONE, &errno, nullptr) != 0)
            return false;
        set_color_depth(32);
        return true;
    }();
    return started;
}

// Opaque noise with every sixteenth pixel the transparent key, so the fill path runs too.
OwnedBitmap NoiseBitmap(S32 w, S32 h)
{
    OwnedBitmap bitmap(create_bitmap_ex(32, w, h));
    U32 seed = 1;
    for (S32 y = 0; y < h; ++y) {
        U32* row = reinterpret_cast<U32*>(bitmap->line[y]);
        for (S32 x = 0; x < w; ++x) {
            // The low four bits of this sequence repeat every 16 steps and are zero once in each
            // cycle. From seed 1 they run 12, 11, 14, 5, 0, so at widths divisible by 16 the key
            // falls on x = 4, 20, 36 and so on in every row.
            seed = seed * 1664525 + 1013904223;
            row[x] = (seed & 15) == 0 ? 0xFFFF00FF : seed | 0xFF000000;
        }
    }
    return bitmap;
}

enum class Resampler { Area, Fit, Weighted };

void Report(benchmark::State& state, S64 w, S64 h)
{
    // Counts target pixels, and kIsRate divides by the measured time: one 1920 x 1080 iteration
    // adds 2.0736. Call it after the loop, when iterations() holds the final count.
    state.counters["Mpx/s"] = benchmark::Counter(F64(state.iterations() * w * h) / 1e6, benchmark::Counter::kIsRate);
}

// range: source width and height, target width and height.
template <Resampler Kind>
void Resample(benchmark::State& state)
{
    if (!StartAllegro()) {
        state.SkipWithError("Allegro did not start");
        // SkipWithError does not leave the function, so the return is needed before any bitmap is
        // made.
        return;
    }
    const S32 sw = S32(state.range(0)), sh = S32(state.range(1)), dw = S32(state.range(2)), dh = S32(state.range(3));
    OwnedBitmap source = NoiseBitmap(sw, sh);
    OwnedBitmap target(create_bitmap_ex(32, dw, dh));
    for (auto _ : state) {
        // The choice is made at compile time, so the timed loop carries no branch on the kind.
        if constexpr (Kind == Resampler::Area)
            ResampleBitmap(source.get(), target.get(), 0);
        else if constexpr (Kind == Resampler::Fit)
            ResampleBitmapFit(source.get(), target.get(), dw, dh, 0);
        else
            ResampleBitmapWeighted(source.get(), target.get(), 20.0);
        benchmark::ClobberMemory();
    }
    Report(state, dw, dh);
}

void PixmanBilinear(benchmark::State& state)
{
    const S32 sw = S32(state.range(0)), sh = S32(state.range(1)), dw = S32(state.range(2)), dh = S32(state.range(3));
    std::vector<U32> pixels(size_t(sw) * size_t(sh)), target(size_t(dw) * size_t(dh));
    U32 seed = 1;
    for (U32& p : pixels) {
        seed = seed * 1664525 + 1013904223;
        p = seed | 0xFF000000;
    }
    // The stride is in bytes, 4 per pixel. The image only borrows the vector's memory, which must
    // outlive it.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, pixels.data(), sw * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, target.data(), dw * 4);
    pixman_transform_t transform;
    // Pixman's transform maps target to source, hence source over target: 64 to 256 gives 0.25, or
    // 16384 in 16.16 fixed point.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(F64(sw) / dw), pixman_double_to_fixed(F64(sh) / dh));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, dw, dh);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Report(state, dw, dh);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    // The order must match the range(0) to range(3) reads. The sizes cover a 4x enlargement, an
    // uneven one (6x by 4.5x) and a reduction.
    b->ArgNames({"sw", "sh", "dw", "dh"});
    b->Args({64, 64, 256, 256});
    b->Args({320, 240, 1920, 1080});
    b->Args({256, 256, 48, 48});
}

BENCHMARK(Resample<Resampler::Area>)->Name("ResampleBitmap")->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Resample<Resampler::Fit>)->Name("ResampleBitmapFit")->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Resample<Resampler::Weighted>)->Name("ResampleBitmapWeighted")->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(PixmanBilinear)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

} // namespace
