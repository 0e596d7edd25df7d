// The load path of a game file: SHA-256 of the body, typed big-endian reads, PNG decoding.
// Each has a library peer beside it: OpenSSL and nettle for SHA-256, memcpy and a byte swap for
// the reads, libpng's simplified API for decoding.

#include "Fwk/CFileIO.h"
#include "Fwk/PngImages.h"
#include "Libs/7zCrypto/7zCrypto.h"

#include <allegro.h>
#include <benchmark/benchmark.h>
#include <nettle/sha2.h>
#include <openssl/evp.h>
#include <png.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// The fixed seed gives the same bytes for the same n on each call, so the three SHA-256 benchmarks
// hash identical input at a given size and both read benchmarks walk the same 65536 bytes. Callers
// fill their data before the timed loop, so generating it isn't measured.
std::vector<U08> RandomBytes(std::size_t n)
{
    std::mt19937 random(7);
    std::vector<U08> bytes(n);
    for (U08& b : bytes)
        b = U08(random());
    return bytes;
}

void Sha256Ours(benchmark::State& state)
{
    const std::vector<U08> data = RandomBytes(std::size_t(state.range(0)));
    U08 digest[32];
    for (auto _ : state) {
        Sha256OfBuffer(digest, data.data(), data.size());
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// SHA-256 works in 64-byte blocks, so 4096 bytes take 64 blocks plus one for padding, and 1 MiB
// takes 16384 plus one. Setup and padding therefore weigh more in the small size.
BENCHMARK(Sha256Ours)->Arg(4096)->Arg(1 << 20);

void Sha256OpenSsl(benchmark::State& state)
{
    const std::vector<U08> data = RandomBytes(std::size_t(state.range(0)));
    U08 digest[32];
    for (auto _ : state) {
        unsigned length = 0;
        // The one-shot call sets up and finishes its own digest context, so that cost is part of
        // each iteration.
        EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Sha256OpenSsl)->Arg(4096)->Arg(1 << 20);

void Sha256Nettle(benchmark::State& state)
{
    const std::vector<U08> data = RandomBytes(std::size_t(state.range(0)));
    U08 digest[32];
    for (auto _ : state) {
        sha256_ctx ctx;
        // Initialised inside the loop, so each iteration hashes one complete message.
        sha256_init(&ctx);
        sha256_update(&ctx, data.size(), data.data());
        sha256_digest(&ctx, sizeof digest, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Sha256Nettle)->Arg(4096)->Arg(1 << 20);

// Reading a table of big-endian fields of the given width.
void TypedReads(benchmark::State& state)
{
    const U32 width = U32(state.range(0));
    CFileIO io;
    io.SetBytes(RandomBytes(1 << 16));
    // The widths 1, 2, 4 and 8 divide 65536 exactly, giving 65536 down to 8192 reads, so each pass
    // covers the whole buffer.
    const U32 count = io.Size() / width;
    CanThrowScope scope;
    for (auto _ : state) {
        // Each pass reads to the end of the data, so the next one must rewind first.
        io.SetReadPos(0);
        U64 sum = 0;
        for (U32 i = 0; i < count; ++i)
            sum += io.ReadUBE(width).Value();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * count * width);
}
BENCHMARK(TypedReads)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

void MemcpyByteSwap(benchmark::State& state)
{
    const std::vector<U08> data = RandomBytes(1 << 16);
    // Four-byte fields only, so the matching run of the typed reads is the one with width 4.
    const std::size_t count = data.size() / 4;
    for (auto _ : state) {
        U64 sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            U32 v;
            // Copying into a local avoids the alignment and aliasing trouble of reading a U32
            // through a byte pointer.
            std::memcpy(&v, data.data() + 4 * i, 4);
            sum += __builtin_bswap32(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * count * 4);
}
BENCHMARK(MemcpyByteSwap);

// A 512 x 512 RGBA image with some structure, compressed by libpng at level 9.
const std::vector<U08>& TestPng()
{
    // Built once, on the first call, so both decoders get the same bytes and encoding stays
    // outside their timed loops.
    static const std::vector<U08> png = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        BITMAP* bitmap = create_bitmap_ex(32, 512, 512);
        std::mt19937 random(3);
        // Red and green are ramps that wrap at 256, and blue is noise from 0 to 15. At x = 86, y =
        // 52, red is 258 & 0xFF = 2 and green is 260 & 0xFF = 4, giving 0xFF02040n with a random
        // last digit.
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                reinterpret_cast<U32*>(bitmap->line[y])[x] =
                    0xFF000000u | U32((x * 3) & 0xFF) << 16 | U32((y * 5) & 0xFF) << 8 | (random() & 0x0F);
        CFileIO image;
        EncodePNG(image, bitmap, nullptr);
        destroy_bitmap(bitmap);
        return image.GetBuffer();
    }();
    return png;
}

void PngDecodeOurs(benchmark::State& state)
{
    const std::vector<U08>& png = TestPng();
    CanThrowScope scope;
    for (auto _ : state) {
        // Each decode yields a new bitmap that must be destroyed in the same pass, so its release
        // is timed too, whereas the libpng peer reuses one pixel buffer.
        BITMAP* bitmap = LoadPNG(SResData{png.data(), U32(png.size())}).Value();
        benchmark::DoNotOptimize(bitmap);
        destroy_bitmap(bitmap);
    }
    state.counters["MPixel/s"] = benchmark::Counter(double(state.iterations()) * 512 * 512 / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(PngDecodeOurs)->Unit(benchmark::kMillisecond);

void PngDecodeLibpngSimplified(benchmark::State& state)
{
    const std::vector<U08>& png = TestPng();
    std::vector<U08> pixels(512 * 512 * 4);
    for (auto _ : state) {
        png_image image;
        // libpng requires a zeroed structure with its version set before reading begins.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // Set after the header is read, because beginning the read stores the file's own format
        // here.
        image.format = PNG_FORMAT_BGRA;
        // A row stride of 0 means tightly packed rows, here 2048 bytes each.
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["MPixel/s"] = benchmark::Counter(double(state.iterations()) * 512 * 512 / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(PngDecodeLibpngSimplified)->Unit(benchmark::kMillisecond);
} // namespace
