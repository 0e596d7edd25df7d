// Format against snprintf for the integer and double forms the engine's display texts use.
#include "Fwk/Format/Format.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Both sides of each pair start from the same value and step it equally, so they format the same
// sequence while the input changes on each pass. The snprintf side writes to a stack buffer and
// then builds a std::string, so it also pays for an owned result.
void FormatInteger(benchmark::State& state)
{
    S32 value = 1234567;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format("%8id", value));
        ++value;
    }
}
BENCHMARK(FormatInteger);

void SnprintfInteger(benchmark::State& state)
{
    S32 value = 1234567;
    char buffer[32];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%8d", value);
        benchmark::DoNotOptimize(std::string(buffer));
        ++value;
    }
}
BENCHMARK(SnprintfInteger);

void FormatHex64(benchmark::State& state)
{
    U64 value = 0x0123456789ABCDEF;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format("0x%016xq", value));
        ++value;
    }
}
BENCHMARK(FormatHex64);

void SnprintfHex64(benchmark::State& state)
{
    // Declared as unsigned long long because the ll length modifier requires exactly that type.
    unsigned long long value = 0x0123456789ABCDEF;
    char buffer[32];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "0x%016llX", value);
        benchmark::DoNotOptimize(std::string(buffer));
        ++value;
    }
}
BENCHMARK(SnprintfHex64);

void FormatDouble(benchmark::State& state)
{
    F64 value = 3.14159;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format("%+10.8d", value));
        value += 0.001;
    }
}
BENCHMARK(FormatDouble);

void SnprintfDouble(benchmark::State& state)
{
    F64 value = 3.14159;
    char buffer[64];
    for (auto _ : state) {
        // The first text is +3.14159000, already 11 characters, so a minimum width of 10 would add
        // no padding here.
        std::snprintf(buffer, sizeof buffer, "%+.8f", value);
        benchmark::DoNotOptimize(std::string(buffer));
        value += 0.001;
    }
}
BENCHMARK(SnprintfDouble);

} // namespace
