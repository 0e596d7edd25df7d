#include "Main/Engine/CVideo.h"
#include "RGUI/CRavenGUI.h"
#include "Main/Engine/CVideoLocal.h"
#include "Main/Engine/Pacetrue.h"

#include "Platform/PlatRetrace.h"
#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowBackend.h"
#include "Support/FakeClock.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace
{
// Retraces on the fake clock's grid; each one is counted at once, as the retrace thread would,
// unless `counted` is cleared (nothing counts them: the thread parked or stopped). Uncounted, every
// hundredth is counted all the same, so that a frame end that waits for a count fails instead of
// hanging.
class FakeRetrace final : public PlatRetrace::Source
{
public:
    FakeRetrace(FakeClock& clock) : clock_(clock) { PlatRetrace::SetSource(this); }
    ~FakeRetrace() override { PlatRetrace::SetSource(nullptr); }
    void SetRate(INT hz) override { period_ = PlatClock::Frequency / U64(hz); }
    void Wait() override
    {
        clock_.SleepUntil((clock_.Now() / period_ + 1) * period_);
        ++count_;
        if (counted || count_ % 100 == 0)
            Pacetrue::CountRetrace();
    }
    U64 Count() const { return count_; }
    BIT counted = true;

private:
    FakeClock& clock_;
    U64 period_ = PlatClock::Frequency / 60;
    U64 count_ = 0;
};

INT Shown = 0;
INT CountShow(BITMAP*) { return ++Shown, 0; }

class FrameEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Shown = 0;
        CVideo::SetPageShowHook(CountShow);
        Pacetrue::SetConfiguredSkipLevel(-1);
        // Past the GUI's start-up refresh, during which slow frames are shown, never dropped.
        CRavenGUI::SetRefreshCountdown(0);
    }
    void TearDown() override
    {
        CVideo::SetPageShowHook(nullptr);
        Pacetrue::SetConfiguredSkipLevel(-1);
    }
    void Start(INT hz)
    {
        CVideo::ResetTiming_(hz);
        (void)Pacetrue::TakeRetraces(0);
    }
    // One displayed frame whose work spans `workRetraces` retraces. Returns the ticks it ran.
    INT Frame(INT workRetraces = 0)
    {
        INT ticks = 0;
        const INT k = Pacetrue::FramesPerStep();
        for (INT i = 0; i < k; ++i)
            ticks += Pacetrue::TicksDue();
        for (INT i = 0; i < workRetraces; ++i)
            retrace.Wait();
        CVideo::PaceFrame_();
        return ticks;
    }

    // At 60 Hz, logic of a tenth of a period per tick, then a stall of two seconds (120 retraces
    // went by) before the frame end.
    void StallAfterCheapTicks()
    {
        Start(60);
        Pacetrue::UpdateUsage();
        Frame();
        const INT k = Pacetrue::FramesPerStep();
        for (INT i = 0; i < k; ++i)
            Pacetrue::TicksDue();
        Pacetrue::BeginFrame();
        clock.Advance(PlatClock::Frequency / 600);
        Pacetrue::EndTicks();
        (void)Pacetrue::TakeRetraces(119);
        retrace.Wait();
        CVideo::PaceFrame_();
    }

    FakeClock clock;
    FakeRetrace retrace{clock};
};

TEST_F(FrameEnd, EveryRateRunsSixtyTicksPerSecondAndShowsEveryFrame)
{
    for (INT hz : {60, 144, 30}) {
        SCOPED_TRACE(hz);
        Start(hz);
        Shown = 0;
        const U64 before = retrace.Count();
        INT ticks = 0;
        for (INT f = 0; f < 2 * hz; ++f) {
            const INT n = Frame();
            ticks += n;
            if (hz != 144) {
                EXPECT_EQ(n, 60 / hz);
            }
        }
        EXPECT_EQ(ticks, 120);
        EXPECT_EQ(Shown, 2 * hz);
        EXPECT_EQ(Pacetrue::FrameRate(), hz);
        // One retrace per shown frame: the pacing waits, it does not run ahead.
        EXPECT_EQ(retrace.Count() - before, U64(2 * hz));
    }
}

TEST_F(FrameEnd, SkipLevelTwoShowsTwentyFramesPerSecond)
{
    Start(60);
    Pacetrue::SetConfiguredSkipLevel(2);
    EXPECT_EQ(Frame(), 1);
    const U64 before = retrace.Count();
    for (INT f = 0; f < 40; ++f) {
        EXPECT_EQ(Pacetrue::PlanEntry(0), 3);
        EXPECT_EQ(Frame(), 3);
    }
    EXPECT_EQ(retrace.Count() - before, 120u);
    EXPECT_EQ(Pacetrue::FrameRate(), 20);
    EXPECT_EQ(Pacetrue::FrameRateText(), " 20/ 60 FPS");
    EXPECT_EQ(CVideo::GetEffectiveSkipLevel(), 2);
}

// A frame planned for three periods while nothing counts the retraces: it waits out its periods
// and is shown, instead of waiting for ever for a count.
TEST_F(FrameEnd, AFrameOfSeveralPeriodsIsShownWhenNothingCountsTheRetraces)
{
    Start(60);
    Pacetrue::SetConfiguredSkipLevel(2);
    Frame();
    ASSERT_EQ(Pacetrue::PlanEntry(0), 3);
    retrace.counted = false;
    const U64 before = retrace.Count();
    const INT shown = Shown;
    CVideo::PaceFrame_();
    EXPECT_EQ(Shown, shown + 1);
    EXPECT_GE(retrace.Count() - before, 2u);
    EXPECT_LE(retrace.Count() - before, 3u);
}

TEST_F(FrameEnd, OverrunFrameIsDroppedAndReplanned)
{
    Start(60);
    for (INT f = 0; f < 5; ++f)
        Frame();
    const INT shown = Shown;
    const U64 periods = Pacetrue::TotalPeriods();

    // Planned for one period, its work crossed a retrace: not shown, not recorded.
    Frame(1);
    EXPECT_EQ(Shown, shown);
    EXPECT_EQ(Pacetrue::TotalPeriods(), periods);
    // No tick was measured, so the next frame stays at 1; the one after stands for 2.
    EXPECT_EQ(Pacetrue::PlanEntry(0), 1);
    EXPECT_EQ(Pacetrue::PlanEntry(1), 2);
    EXPECT_EQ(Pacetrue::PlanEntry(2), 0);

    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(Shown, shown + 1);
    EXPECT_EQ(Frame(), 2);
    EXPECT_EQ(Shown, shown + 2);
    EXPECT_EQ(Pacetrue::TotalPeriods(), periods + 3);
    // Back to single periods.
    EXPECT_EQ(Pacetrue::PlanEntry(0), 1);
    EXPECT_EQ(Frame(), 1);
}

TEST_F(FrameEnd, SlowLogicPlansSeveralPeriodsAhead)
{
    Start(60);
    Frame();
    // Logic took 0.6 of a period per tick: the next frame must stand for enough periods.
    Pacetrue::SetFrameRate(60);
    Pacetrue::UpdateUsage();
    const INT k = Pacetrue::FramesPerStep();
    for (INT i = 0; i < k; ++i)
        Pacetrue::TicksDue();
    Pacetrue::BeginFrame();
    clock.Advance(PlatClock::Frequency / 60 * 6 / 10);
    Pacetrue::EndTicks();
    retrace.Wait();
    CVideo::PaceFrame_();
    // need = 2; the smallest k with T(k) * 0.6 + 0.05 + 2 < k + 1 is 3 (3 ticks: 3.85 < 4).
    EXPECT_EQ(Pacetrue::PlanEntry(0), 3);
    EXPECT_EQ(Pacetrue::PlanEntry(1), 2);
    EXPECT_EQ(Pacetrue::PlanEntry(2), 0);
}

TEST_F(FrameEnd, ModeChangeSkipsFourSynchronisations)
{
    Start(60);
    CVideo::Local::S().syncCountdown = 4;
    Frame(); // shown: the flip's retrace leaves published 0 after it
    // Leave the count unsynchronised: two extra retraces publish 1 and 2.
    retrace.Wait();
    const U64 before = retrace.Count();
    for (INT f = 0; f < 3; ++f)
        CVideo::PaceFrame_();
    EXPECT_EQ(CVideo::Local::S().syncCountdown, 0);
    // Once the countdown is over the frame end waits for the count to settle again.
    CVideo::PaceFrame_();
    EXPECT_GE(retrace.Count() - before, 4u);
    EXPECT_EQ(Pacetrue::PeekRetraces(), 0);
}

TEST(RetraceThread, CountsParksAndJoins)
{
    FakeClock clock; // sleeps return at once: the thread counts as fast as it can
    CVideo::ResetTiming_(60);
    CVideo::Local::ResumeRetraceThread();
    ASSERT_TRUE(CVideo::Local::RetraceThreadRunning());
    CVideo::Local::Vsync(); // returns once the thread has counted a retrace
    CVideo::Local::ParkRetraceThread();
    (void)Pacetrue::TakeRetraces(0);
    const INT parked = Pacetrue::PeekRetraces();
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(Pacetrue::PeekRetraces(), parked);
    CVideo::Local::ResumeRetraceThread();
    CVideo::Local::Vsync();
    CVideo::StopRetraceThread_();
    EXPECT_FALSE(CVideo::Local::RetraceThreadRunning());
}
} // namespace

TEST_F(FrameEnd, ARunningGuiRefreshShowsSlowFramesInsteadOfDroppingThem)
{
    Start(60);
    for (INT f = 0; f < 5; ++f)
        Frame();
    const INT shown = Shown;
    // The frame that crossed a retrace is shown while the GUI refreshes in full.
    CRavenGUI::RequestGuiRefresh();
    Frame(1);
    EXPECT_EQ(Shown, shown + 1);
    CRavenGUI::SetRefreshCountdown(0);
}

// Ticks that cost three periods each: an overrun asks for as many periods as were lost, and a
// plan that followed it would run more ticks, overrun further and ask for more again. The
// catch-up is bounded to the ticks that fit in a few periods, so every frame runs one tick and
// the loop keeps coming round.
TEST_F(FrameEnd, CatchUpAfterSlowTicksStaysWithinAFewPeriods)
{
    for (const INT level : {-1, 2}) {
        SCOPED_TRACE(level);
        Start(60);
        Pacetrue::SetConfiguredSkipLevel(level);
        Pacetrue::UpdateUsage();
        INT most = 0;
        for (INT f = 0; f < 30; ++f) {
            const INT k = Pacetrue::FramesPerStep();
            INT ticks = 0;
            for (INT i = 0; i < k; ++i)
                ticks += Pacetrue::TicksDue();
            Pacetrue::BeginFrame();
            clock.Advance(PlatClock::Frequency / 60 * 3 * U64(ticks));
            Pacetrue::EndTicks();
            // The retraces the ticks took: the next one publishes the count.
            (void)Pacetrue::TakeRetraces(3 * ticks - 1);
            retrace.Wait();
            CVideo::PaceFrame_();
            most = std::max(most, ticks);
            // Never more than the configured floor asks for, or one tick of three periods.
            EXPECT_LE(Pacetrue::PlanEntry(0), std::max(level + 1, 1)) << f;
            EXPECT_LE(Pacetrue::PlanEntry(1), std::max(level + 1, 1)) << f;
        }
        EXPECT_LE(most, std::max(level + 1, 1));
    }
}

// Logic of a tenth of a period per tick after a long stall: the frame after next catches up as
// many periods as fit in the budget, not the whole stall.
TEST_F(FrameEnd, CatchUpAfterAStallIsBoundedByTheBudget)
{
    StallAfterCheapTicks();
    // T(k) x 0.1 <= 4 holds up to 30 periods, the search's own limit at 60 Hz.
    EXPECT_EQ(Pacetrue::PlanEntry(0), 30);
    EXPECT_EQ(Pacetrue::PlanEntry(1), 30);
}

// The same stall with a close request waiting (a SIGTERM, the close box): the frame that stands
// for thirty periods does not wait them out, so the main loop takes the close at once.
TEST_F(FrameEnd, ACloseRequestEndsAFramesCatchUpWait)
{
    StallAfterCheapTicks();
    ASSERT_EQ(Pacetrue::PlanEntry(0), 30);
    PlatWindow::Post(PlatMsg::Close);
    const U64 before = retrace.Count();
    Frame();
    EXPECT_LE(retrace.Count() - before, 2u);
    PlatMessage message;
    while (PlatWindow::Peek(message)) {
    }
}

namespace
{
// A window whose state the test sets, counting how often it is asked.
struct AskedWindow
{
    static inline BIT minimised = false;
    static inline INT asks = 0;
    static const PlatWindowBackend& Backend()
    {
        static const PlatWindowBackend backend = [] {
            PlatWindowBackend b = HeadlessWindowBackend;
            b.name = "asked window";
            b.isMinimised = [] { return ++asks, minimised; };
            b.isForeground = [] { return ++asks, true; };
            return b;
        }();
        return backend;
    }
};
} // namespace

// A frame end asks the display for the window's state once, however many steps read it; a
// change between frames is seen by the next frame.
TEST(WindowAsk, AFrameEndAsksOnceAndTheNextFrameSeesAChange)
{
    PlatWindow::UseBackend_(&AskedWindow::Backend());
    const auto frameEnd = [] {
        AskedWindow::asks = 0;
        CVideo::EndFrame();
        CVideo::WaitWhileInactive();
        return AskedWindow::asks;
    };
    EXPECT_LE(frameEnd(), 2);
    EXPECT_LE(frameEnd(), 2);
    EXPECT_EQ(CVideo::ActivityState(), 2);
    AskedWindow::minimised = true;
    EXPECT_LE(frameEnd(), 2);
    EXPECT_EQ(CVideo::ActivityState(), 0); // inactive now and at that frame's end
    AskedWindow::minimised = false;
    EXPECT_LE(frameEnd(), 2);
    EXPECT_EQ(CVideo::ActivityState(), 2);
    PlatWindow::UseBackend_(nullptr);
}

// The strip's text widths summed from glyphs measured once agree with the font's own measure of
// every text: random strip-like and printable texts, their prefixes, and texts past ASCII.
TEST(StripText, WidthsAgreeWithTheFontsMeasure)
{
    std::mt19937 random(4127);
    const std::string strip = "0123456789:/ FPS";
    for (INT k = 0; k < 2000; ++k) {
        std::string text(random() % 24, ' ');
        for (char& c : text)
            c = k % 2 ? strip[random() % strip.size()] : char(32 + random() % 95);
        if (k % 50 == 0 && !text.empty())
            text[random() % text.size()] = char(0xC3 + random() % 2); // a byte that starts a UTF-8 pair
        const std::size_t n = text.empty() ? 0 : random() % (text.size() + 1);
        SCOPED_TRACE(text);
        EXPECT_EQ(CVideo::Local::StripTextWidth(text.data(), text.size()), text_length(font, text.c_str()));
        EXPECT_EQ(CVideo::Local::StripTextWidth(text.data(), n), text_length(font, text.substr(0, n).c_str()));
    }
}
