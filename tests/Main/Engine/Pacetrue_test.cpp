#include "Main/Engine/Pacetrue.h"

#include "Platform/PlatRetrace.h"
#include "Support/FakeClock.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
struct TickCase
{
    INT rate;
    std::vector<INT> ticks;         // per refresh period
    std::vector<INT> fractionTimes; // fraction x rate per period
};

TEST(Pacetrue, TicksAndFractionFollowTheRefreshRate)
{
    const TickCase cases[] = {
        {60, {1, 1, 1, 1}, {60, 60, 60, 60}},
        {30, {2, 2, 2}, {30, 30, 30}},
        {144, {1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0}, {60, 120, 36, 96, 12, 72, 132, 48, 108, 24, 84, 144}},
        {120, {1, 0, 1, 0}, {60, 120, 60, 120}},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.rate);
        Pacetrue::ResetClock(c.rate);
        EXPECT_EQ(Pacetrue::FramesPerStep(), 1);
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            EXPECT_EQ(Pacetrue::TicksDue(), c.ticks[i]) << "period " << i;
            EXPECT_DOUBLE_EQ(Pacetrue::Interpolation(), F64(c.fractionTimes[i]) / c.rate) << "period " << i;
        }
    }
}

TEST(Pacetrue, SixtyTicksPerSecondAtAnyRateWithoutBacklog)
{
    for (INT rate : {1, 23, 59, 60, 75, 144, 240, 1000}) {
        SCOPED_TRACE(rate);
        Pacetrue::ResetClock(rate);
        Pacetrue::FramesPerStep();
        INT ticks = 0;
        for (INT seconds = 0; seconds < 3; ++seconds)
            for (INT p = 0; p < rate; ++p) {
                const INT projected = Pacetrue::ProjectedTicks(1);
                const INT n = Pacetrue::TicksDue();
                EXPECT_EQ(projected, n);
                ticks += n;
                EXPECT_GT(Pacetrue::Interpolation(), 0.0);
                EXPECT_LE(Pacetrue::Interpolation(), 1.0);
            }
        EXPECT_EQ(ticks, 180);
        EXPECT_EQ(Pacetrue::TicksThisFrame(), 180);
    }
}

TEST(Pacetrue, PlanDecidesPeriodsPerFrame)
{
    Pacetrue::ResetClock(60);
    EXPECT_EQ(Pacetrue::PlanLength(), 60);
    EXPECT_EQ(Pacetrue::PlanEntry(0), 1);
    EXPECT_EQ(Pacetrue::PlanEntry(1), 0);
    Pacetrue::SetPlanEntry(1, 3);
    Pacetrue::AdvancePlan();
    EXPECT_EQ(Pacetrue::FramesPerStep(), 3);
    EXPECT_EQ(Pacetrue::EffectiveSkipLevel(), 2);
    EXPECT_EQ(Pacetrue::ProjectedTicks(3), 3);
    // The ring wraps: 59 entries further on is the one before.
    Pacetrue::SetPlanEntry(59, 7);
    EXPECT_EQ(Pacetrue::PlanEntry(-1 + 60), 7);
}

TEST(Pacetrue, FrameRateRingCountsShownFrames)
{
    Pacetrue::SetFrameRate(60);
    EXPECT_EQ(Pacetrue::FrameRate(), 60);
    for (int i = 0; i < 20; ++i)
        Pacetrue::RecordFrame(3);
    EXPECT_EQ(Pacetrue::FrameRate(), 20);
    EXPECT_EQ(Pacetrue::FrameRateText(), " 20/ 60 FPS");
    EXPECT_EQ(Pacetrue::FrameCounterText(), "00000001:000");
    // A second of single-period frames brings the count back up.
    for (int i = 0; i < 60; ++i)
        Pacetrue::RecordFrame(1);
    EXPECT_EQ(Pacetrue::FrameRate(), 60);

    Pacetrue::SetFrameRate(60);
    for (int i = 0; i < 90000; ++i)
        Pacetrue::RecordFrame(1);
    EXPECT_EQ(Pacetrue::FrameCounterText(), "00001500:000");
    EXPECT_EQ(Pacetrue::TotalPeriods(), 90000u);
}

// The strip's texts are made by hand every frame: they must read as printf's formats would.
TEST(Pacetrue, StripTextsReadAsTheirFormats)
{
    const auto printed = [](const char* format, unsigned long long a, unsigned long long b) {
        char text[64];
        std::snprintf(text, sizeof text, format, a, b);
        return std::string(text);
    };
    for (const INT rate : {1, 7, 60, 144, 1000})
        for (const INT frames : {0, 1, 59, 1234}) {
            Pacetrue::SetFrameRate(rate);
            for (INT i = 0; i < frames; ++i)
                Pacetrue::RecordFrame(i % 3 + 1);
            const U64 n = Pacetrue::TotalPeriods();
            EXPECT_EQ(Pacetrue::FrameCounterText(), printed("%08llu:%03llu", n / U64(rate), n % U64(rate)))
                << rate << " " << frames;
            EXPECT_EQ(Pacetrue::FrameRateText(),
                      printed("%3llu/%3llu FPS", unsigned(Pacetrue::FrameRate()), unsigned(rate)));
        }
    // Nine digits of seconds widen the counter.
    Pacetrue::SetFrameRate(1);
    Pacetrue::RecordFrame(123456789);
    EXPECT_EQ(Pacetrue::FrameCounterText(), "123456789:000");
}

TEST(Pacetrue, UsageIsPercentOfAFramePeriodAveragedOverTheRing)
{
    FakeClock clock;
    const U64 period = PlatClock::Frequency / 60;
    Pacetrue::SetFrameRate(60);
    // Right after a rebuild no stamp is taken and the first sample only clears the skip flag.
    Pacetrue::BeginFrame();
    clock.Advance(period);
    Pacetrue::EndFrame();
    EXPECT_EQ(Pacetrue::UsagePercent(0), 0.0);
    EXPECT_EQ(Pacetrue::SlotFraction(0), 0.0);

    Pacetrue::BeginFrame();
    clock.Advance(period / 4);
    Pacetrue::EndTicks();
    clock.Advance(period / 4);
    EXPECT_NEAR(Pacetrue::SlotOffset(2), 0.25, 1e-6);
    Pacetrue::StopSlot(2);
    Pacetrue::EndFrame();
    EXPECT_NEAR(Pacetrue::SlotFraction(0), 0.5, 1e-6);
    EXPECT_NEAR(Pacetrue::SlotFraction(1), 0.25, 1e-6);
    EXPECT_NEAR(Pacetrue::UsagePercent(0), 50.0 / 60, 1e-6);
    EXPECT_NEAR(Pacetrue::UsagePercent(1), 25.0 / 60, 1e-6);
    for (INT bad : {10, 11, 1000})
        EXPECT_EQ(Pacetrue::UsagePercent(bad) + Pacetrue::SlotFraction(bad) + Pacetrue::SlotOffset(bad), 0.0);

    // A stop before its start counts as nothing.
    Pacetrue::StopSlot(5);
    clock.Advance(10);
    Pacetrue::StartSlot(5);
    EXPECT_EQ(Pacetrue::SlotFraction(5), 0.0);

    // After a reset the statistics calls are harmless until the next rebuild.
    Pacetrue::ResetStats();
    Pacetrue::UpdateUsage();
    Pacetrue::RecordFrame(2);
    EXPECT_EQ(Pacetrue::SlotFraction(0), 0.0);
}

TEST(Pacetrue, RatesOutsideTheBoundsAreClamped)
{
    for (INT rate : {0, -5}) {
        Pacetrue::SetFrameRate(rate);
        Pacetrue::ResetClock(rate);
        EXPECT_EQ(Pacetrue::FrameRate(), Pacetrue::MinFrameRate);
        EXPECT_EQ(Pacetrue::PlanLength(), Pacetrue::MinFrameRate);
        EXPECT_EQ(Pacetrue::TicksDue(), 60);
    }
    Pacetrue::SetFrameRate(1 << 30);
    EXPECT_EQ(Pacetrue::FrameRate(), Pacetrue::MaxFrameRate);
}

TEST(Pacetrue, SingleStep)
{
    Pacetrue::SetSingleStep(0);
    EXPECT_EQ(Pacetrue::TakeStep(), 1);
    EXPECT_EQ(Pacetrue::TakeStep(), 1);
    Pacetrue::SetSingleStep(-1);
    EXPECT_EQ(Pacetrue::SingleStep(), 1);
    EXPECT_EQ(Pacetrue::Interpolation(), 1.0);
    EXPECT_EQ(Pacetrue::TakeStep(), 0);
    Pacetrue::AllowStep();
    EXPECT_EQ(Pacetrue::TakeStep(), 1);
    EXPECT_EQ(Pacetrue::TakeStep(), 0);
    EXPECT_EQ(Pacetrue::TakeStep(), -1);
    Pacetrue::SetSingleStep(-1);
    EXPECT_EQ(Pacetrue::SingleStep(), 0);
    EXPECT_EQ(Pacetrue::TakeStep(), 1);
    Pacetrue::HoldSteps();
    EXPECT_EQ(Pacetrue::TakeStep(), 0);
    Pacetrue::SetSingleStep(0);
}

TEST(Pacetrue, RetraceCountPublishesTheCounterBeforeEachRetrace)
{
    (void)Pacetrue::TakeRetraces(0);
    Pacetrue::CountRetrace();
    EXPECT_EQ(Pacetrue::PeekRetraces(), 0);
    Pacetrue::CountRetrace();
    Pacetrue::CountRetrace();
    EXPECT_EQ(Pacetrue::PeekRetraces(), 2);
    EXPECT_EQ(Pacetrue::ConsumeRetraces(), 2);
    Pacetrue::CountRetrace();
    EXPECT_EQ(Pacetrue::ConsumeRetraces(), 0);
    EXPECT_EQ(Pacetrue::TakeRetraces(5), 0);
    Pacetrue::CountRetrace();
    EXPECT_EQ(Pacetrue::TakeRetraces(0), 5);
}

// The emulated grid counted from the clock gives the counts of a thread that counted each point as
// it passed; switched off, the count stands still.
TEST(Pacetrue, GridRetracesAreCountedFromTheClockAsTheyPass)
{
    FakeClock clock;
    PlatRetrace::SetRate(60);
    const U64 period = PlatRetrace::Period();
    const auto toNextPoint = [&] { clock.Advance(period - clock.Now() % period); };
    toNextPoint();
    clock.Advance(period / 2); // half-way between two points
    Pacetrue::CountFromGrid(true);
    ASSERT_TRUE(Pacetrue::CountingFromGrid());
    (void)Pacetrue::TakeRetraces(0);
    const INT before = Pacetrue::PeekRetraces();
    clock.Advance(period / 4);
    EXPECT_EQ(Pacetrue::PeekRetraces(), before); // no point passed yet
    toNextPoint();
    EXPECT_EQ(Pacetrue::PeekRetraces(), 0);
    clock.Advance(2 * period);
    EXPECT_EQ(Pacetrue::PeekRetraces(), 2);
    EXPECT_EQ(Pacetrue::ConsumeRetraces(), 2);
    clock.Advance(period);
    EXPECT_EQ(Pacetrue::ConsumeRetraces(), 0);
    EXPECT_EQ(Pacetrue::TakeRetraces(5), 0);
    clock.Advance(period);
    EXPECT_EQ(Pacetrue::TakeRetraces(0), 5);
    // A sleep to the grid's next point is one more retrace.
    PlatRetrace::Wait();
    EXPECT_EQ(Pacetrue::PeekRetraces(), 0);
    PlatRetrace::Wait();
    Pacetrue::CountFromGrid(false);
    EXPECT_EQ(Pacetrue::PeekRetraces(), 1);
    clock.Advance(10 * period);
    EXPECT_EQ(Pacetrue::PeekRetraces(), 1);
    EXPECT_FALSE(Pacetrue::CountingFromGrid());
}

TEST(Pacetrue, TimingStripDrawsIntoTheBitmap)
{
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, nullptr), 0);
    BITMAP* bmp = create_bitmap_ex(32, 400, 16);
    clear_to_color(bmp, int(0xFF010203u));
    FakeClock clock;
    Pacetrue::SetFrameRate(60);
    Pacetrue::UpdateUsage();
    Pacetrue::BeginFrame();
    clock.Advance(PlatClock::Frequency / 120);
    Pacetrue::EndTicks();
    Pacetrue::EndFrame();

    Pacetrue::DrawFrameRate(bmp, 0, 4, 400);
    auto argb = [&](int x, int y) { return U32(getpixel(bmp, x, y)) & 0xFFFFFFu; };
    EXPECT_EQ(argb(399, 11), 0x303030u);  // strip background
    EXPECT_EQ(argb(104, 4), 0x0000FFu);   // slot 1 fills the left half of the graph
    EXPECT_EQ(argb(104 + 199, 4), 0x000000u); // the rest of the frame is idle
    EXPECT_EQ(argb(0, 3), 0x010203u);     // nothing above the strip
    EXPECT_EQ(argb(0, 12), 0x010203u);    // nothing below it
    destroy_bitmap(bmp);
    allegro_exit();
}
// Drawn under a clip, the strip that leaves out the parts outside the clip equals every part drawn
// under the same clip: random clips (edges on and beside each part's edges), texts of every
// length, strips down to widths whose graph has no columns. Columns left of the graph set from the
// counter's glyph cells equal them too.
TEST(Pacetrue, ClippedStripEqualsEveryPartDrawnUnderTheSameClip)
{
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, nullptr), 0);
    FakeClock clock;
    Pacetrue::SetFrameRate(60);
    Pacetrue::UpdateUsage();
    Pacetrue::BeginFrame();
    clock.Advance(PlatClock::Frequency / 150);
    Pacetrue::EndTicks();
    Pacetrue::EndFrame();
    std::mt19937 random(9176);
    const std::string glyphs = "0123456789:/ FPS";
    S32 misses = 0, cellDraws = 0, cellRefusals = 0;
    for (INT round = 0; round < 400; ++round) {
        const INT w = round % 5 == 0 ? INT(random() % 220) + 1 : INT(random() % 600) + 200;
        std::string counter(random() % 20, ' '), rate(random() % 16, ' ');
        for (char& c : counter)
            c = glyphs[random() % glyphs.size()];
        for (char& c : rate)
            c = glyphs[random() % glyphs.size()];
        const INT edges[] = {0, INT(text_length(font, counter.c_str())), Pacetrue::StripGraphLeft,
                             Pacetrue::StripGraphLeft + Pacetrue::StripGraphWidth(w), Pacetrue::StripRateLeft(w),
                             Pacetrue::StripRateLeft(w) + INT(text_length(font, rate.c_str())), w};
        const auto pick = [&] { return edges[random() % std::size(edges)] + INT(random() % 5) - 2; };
        INT x1 = random() % 2 ? pick() : INT(random() % U32(w + 8)) - 4, x2 = random() % 2 ? pick() : INT(random() % U32(w + 8)) - 4;
        if (x1 > x2)
            std::swap(x1, x2);
        BITMAP* whole = create_bitmap_ex(32, w + 16, 8);
        BITMAP* parts = create_bitmap_ex(32, w + 16, 8);
        clear_to_color(whole, int(0xFF0A0B0Cu));
        clear_to_color(parts, int(0xFF0A0B0Cu));
        set_clip_rect(whole, x1 + 8, 0, x2 + 8, 7);
        set_clip_rect(parts, x1 + 8, 0, x2 + 8, 7);
        // Every part drawn, as the strip was before parts could be left out.
        rectfill(whole, 8, 0, 8 + w - 1, 7, int(0xFF303030u));
        textout_ex(whole, font, counter.c_str(), 8, 0, int(0xFFFFFFFFu), int(0xFF222222u));
        Pacetrue::DrawTimingGraph(whole, 8 + Pacetrue::StripGraphLeft, 0, Pacetrue::StripGraphWidth(w), 8);
        textout_ex(whole, font, rate.c_str(), 8 + Pacetrue::StripRateLeft(w), 0, int(0xFFFFFFFFu), int(0xFF222222u));
        Pacetrue::DrawFrameRateClipped(parts, 8, 0, w, counter.c_str(), text_length(font, counter.c_str()),
                                       rate.c_str(), text_length(font, rate.c_str()));
        for (S32 y = 0; y < 8; ++y)
            misses += std::memcmp(whole->line[y], parts->line[y], std::size_t(whole->w) * 4) != 0;
        // Columns left of the graph, set from the counter's glyph cells over whatever was there.
        BITMAP* cells = create_bitmap_ex(32, w, 8);
        clear_to_color(cells, int(0xFF0D0E0Fu));
        const INT c1 = std::max(x1, 0), c2 = std::min(x2 + 1, w);
        if (Pacetrue::DrawCounterColumns(cells, w, c1, c2, counter.data(), counter.size())) {
            ++cellDraws;
            for (S32 y = 0; y < 8; ++y)
                misses += std::memcmp(reinterpret_cast<U32*>(cells->line[y]) + c1,
                                      reinterpret_cast<U32*>(whole->line[y]) + 8 + c1, std::size_t(c2 - c1) * 4) != 0;
        } else {
            cellRefusals += w >= 200 && c1 < c2 && c2 <= Pacetrue::StripGraphLeft;
        }
        destroy_bitmap(cells);
        destroy_bitmap(whole);
        destroy_bitmap(parts);
    }
    EXPECT_EQ(misses, 0);
    EXPECT_GT(cellDraws, 25);
    EXPECT_EQ(cellRefusals, 0);
    allegro_exit();
}
} // namespace
