/*
 * Checks the process-wide helpers: a quit flag, the performance counter, the stack estimate, calls
 * made without a main window, and the cursor shape with its hold. SetCursorShape takes a shape or,
 * with -1, asks for the current one, and CursorTick runs the hold down. Asking also renews the
 * hold, so the cursor tests look through PlatCursorShown where the hold must keep running.
 */
#include "Fwk/SystemUtils.h"

#include "Platform/PlatCursor.h"

#include <gtest/gtest.h>

namespace
{
// Staying out of line gives the function its own frame, and the volatile array, read after the
// measurement, keeps its 4096 bytes on the stack. The byte added is zero.
[[gnu::noinline]] U32 DeeperStackBytesLeft()
{
    volatile char deeper[4096] = {};
    const U32 left = StackBytesLeft();
    return left + deeper[100];
}

// Starts each case from the arrow with its hold run out.
class CursorHold : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadSystemCursors();
        // Cursor state outlives a test, so three ticks run out whatever hold the last one left.
        for (int i = 0; i < 3; ++i)
            CursorTick();
        ASSERT_EQ(SetCursorShape(-1), 0);
    }
    static void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            CursorTick();
    }
};
} // namespace

TEST(SystemUtils, QuitFlagIsTakenOnce)
{
    EXPECT_FALSE(TakeQuitFlag());
    SetQuitFlag();
    // The second call adds nothing: it is a flag, not a count.
    SetQuitFlag();
    EXPECT_TRUE(TakeQuitFlag());
    EXPECT_FALSE(TakeQuitFlag());
}

TEST(SystemUtils, CounterAndStack)
{
    EXPECT_EQ(PerfFrequency(), 1'000'000'000);
    const S64 first = PerfCounter();
    EXPECT_GE(PerfCounter(), first);
    const U32 here = StackBytesLeft();
    EXPECT_GT(here, 0u);
    EXPECT_LT(DeeperStackBytesLeft(), here - 4000);
}

TEST(SystemUtils, WithoutAWindowNothingIsPostedOrShown)
{
    EXPECT_FALSE(PostCloseToMainWindow());
    EXPECT_EQ(TaskbarHeight(), 0);
    PlaySystemSound(".Default", ".Default");
    PlaySystemSound("Explorer", "NoSuchEvent");
}

TEST_F(CursorHold, ShapeLastsTwoTicksThenGivesWayToTheArrow)
{
    EXPECT_EQ(SetCursorShape(5), 5);
    EXPECT_EQ(PlatCursorShown(), PlatCursorKind::SizeNS);
    Ticks(2);
    EXPECT_EQ(SetCursorShape(-1), 5);  // renews the hold
    Ticks(2);
    EXPECT_EQ(SetCursorShape(-1), 5);
    // The query just above renewed the hold too, so it again takes three ticks.
    Ticks(3);
    EXPECT_EQ(SetCursorShape(-1), 0);
    EXPECT_EQ(PlatCursorShown(), PlatCursorKind::Arrow);
}

TEST_F(CursorHold, WithoutRenewalThirdTickRestoresTheArrow)
{
    SetCursorShape(5);
    Ticks(2);
    EXPECT_EQ(PlatCursorShown(), PlatCursorKind::SizeNS);
    Ticks(1);
    EXPECT_EQ(SetCursorShape(-1), 0);
    EXPECT_EQ(PlatCursorShown(), PlatCursorKind::Arrow);
}

TEST_F(CursorHold, HandStaysInPlaceOfTheIBeam)
{
    SetCursorShape(9);
    // The call returns the 3 it was asked for even though the hand stays; only the query tells.
    EXPECT_EQ(SetCursorShape(3), 3);
    EXPECT_EQ(SetCursorShape(-1), 9);
    EXPECT_EQ(PlatCursorShown(), PlatCursorKind::Hand);
    // The refused I-beam did not renew the hold.
    SetCursorShape(9);
    Ticks(1);
    SetCursorShape(3);
    // This makes three ticks since shape 9 was set. Had the I-beam renewed the hold, only two
    // would count and the hand would still show.
    Ticks(2);
    EXPECT_EQ(SetCursorShape(-1), 0);
    SetCursorShape(9);
    EXPECT_EQ(SetCursorShape(4), 4);
    EXPECT_EQ(PlatCursorShown(), PlatCursorKind::SizeAll);
}

TEST_F(CursorHold, ShapesOutsideTheTableAreRefused)
{
    SetCursorShape(10);
    EXPECT_EQ(PlatCursorShown(), PlatCursorKind::Hand);
    // 12 is the last shape, so 13 is the first one refused. Unlike the refused I-beam, these calls
    // return the current shape.
    for (S32 shape : {13, 100, -2, -1000}) {
        SCOPED_TRACE(shape);
        EXPECT_EQ(SetCursorShape(shape), 10);
        EXPECT_EQ(PlatCursorShown(), PlatCursorKind::Hand);
    }
    EXPECT_EQ(SetCursorShape(12), 12);
    EXPECT_EQ(PlatCursorShown(), PlatCursorKind::NotAllowed);
}
