/*
 * Checks the frames shown while something loads. Inside a Scope, Pulse calls the presenter once an
 * interval has passed, and returns false when the calling loop should stop because of a close
 * request. A fake clock moves the time by hand, and the presenter and the shown hook record into
 * file-wide variables that SetUp clears for each test.
 */
#include "Fwk/LoadingFrames.h"
#include "Platform/PlatWindow.h"
#include "Support/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using LoadingFrames::Interval;

std::vector<U64> Elapsed;
BIT ShowFrames = true;
U32 Shown = 0;

// Records the time it is given. The return value says whether the frame was shown, and only then
// does the shown hook count it.
BIT Present(U64 elapsed)
{
    Elapsed.push_back(elapsed);
    return ShowFrames;
}

class LoadingFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Elapsed.clear();
        ShowFrames = true;
        Shown = 0;
        LoadingFrames::SetPresenter(Present);
        LoadingFrames::SetShownHook_([] { ++Shown; });
    }
    void TearDown() override
    {
        LoadingFrames::SetPresenter(nullptr);
        LoadingFrames::SetShownHook_(nullptr);
        PlatMessage message;
        // Removes close requests left in the queue, which would stop the loops of the next test.
        while (PlatWindow::Peek(message)) {
        }
    }
    FakeClock clock;
};

TEST_F(LoadingFramesTest, AScopeShowsAFrameAtTheFirstPulseOfEachInterval)
{
    // Time before the scope must not count: the first frame below reports Interval, not 4 *
    // Interval.
    clock.Advance(3 * Interval);
    (void)LoadingFrames::Pulse();
    EXPECT_TRUE(Elapsed.empty()) << "no scope: no frames";
    {
        const LoadingFrames::Scope loading;
        (void)LoadingFrames::Pulse();
        clock.Advance(Interval - 1);
        (void)LoadingFrames::Pulse();
        EXPECT_TRUE(Elapsed.empty());
        clock.Advance(1);
        (void)LoadingFrames::Pulse();
        // Too early for a frame; this half is added to the 3 intervals below, so that frame
        // reports 3.5.
        clock.Advance(Interval / 2);
        (void)LoadingFrames::Pulse();
        // A late pulse's frame stands for the whole stretch since the last one.
        clock.Advance(3 * Interval);
        (void)LoadingFrames::Pulse();
        {
            // A scope within a scope keeps the cadence.
            const LoadingFrames::Scope inner;
            clock.Advance(Interval);
            (void)LoadingFrames::Pulse();
        }
        ShowFrames = false;
        clock.Advance(Interval);
        (void)LoadingFrames::Pulse();
    }
    clock.Advance(2 * Interval);
    (void)LoadingFrames::Pulse();
    EXPECT_EQ(Elapsed, (std::vector<U64>{Interval, Interval * 7 / 2, Interval, Interval}));
    EXPECT_EQ(Shown, 3u) << "a frame the presenter could not show is not counted";
}

TEST_F(LoadingFramesTest, ACloseRequestStopsOnlyTheLoopsOfAScope)
{
    EXPECT_TRUE(LoadingFrames::Pulse());
    PlatWindow::Post(PlatMsg::Close);
    EXPECT_TRUE(LoadingFrames::Pulse()) << "outside a scope a loop goes on";
    {
        const LoadingFrames::Scope loading;
        // The request stays in force: this pulse and the next both refuse, though the second still
        // brings a frame.
        EXPECT_FALSE(LoadingFrames::Pulse());
        clock.Advance(Interval);
        EXPECT_FALSE(LoadingFrames::Pulse());
        EXPECT_EQ(Elapsed.size(), 1u) << "the frames keep coming while the load winds down";
    }
    PlatMessage message;
    while (PlatWindow::Peek(message)) {
    }
    // The window manager's close (the close button) is a close request too.
    PlatWindow::Post(PlatMsg::SysCommand, U64(PlatSysCommand::Close));
    {
        const LoadingFrames::Scope loading;
        EXPECT_FALSE(LoadingFrames::Pulse());
    }
    while (PlatWindow::Peek(message)) {
    }
    const LoadingFrames::Scope loading;
    EXPECT_TRUE(LoadingFrames::Pulse());
    // The main loop's own question, when it gives one.
    LoadingFrames::SetCloseQuery([] { return true; });
    EXPECT_FALSE(LoadingFrames::Pulse());
    // TearDown does not reset the query, so it is done here, and the pulse below shows that loops
    // go on again.
    LoadingFrames::SetCloseQuery(nullptr);
    EXPECT_TRUE(LoadingFrames::Pulse());
}
} // namespace
