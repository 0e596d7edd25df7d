// The render request queue: the records each front end makes, the clip and screen rules, the
// dotted and tiled front ends, Flush into the render mode, and the immediate operations with the
// marquee pattern and the prepared HD sources.
#include "PhazonFixture.h"

#include "Fwk/CErrorLog.h"
#include "Main/Engine/BitmapEffects.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Engine/Render/CRenderLocal.h"
#include "Main/Types/BitmapLifetime.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Clip = std::array<S32, 4>;

// Takes a snapshot of the queue. The records are copied, so a test can still read them after
// BeginFrame empties the queue, but it has to call this again to see requests made since.
std::vector<RenderRequest> Queued() { return {CRender::Requests(), CRender::Requests() + CRender::RequestCount()}; }

// CRender is used only through static calls, so its clip, screen space and queue are shared by the
// whole test program. The fixture puts them into a known state on both sides of each test.
class RenderQueue : public ::testing::Test
{
protected:
    // BeginFrame comes last, so a test starts with no requests and may check RequestCount or q[0]
    // without clearing anything first.
    void SetUp() override
    {
        EnsureAllegro();
        CErrorLog::SetModes(false, 0);
        CRender::Init();
        CRender::SetScreenSpace(1);
        CRender::ResetClip();
        CRender::BeginFrame();
    }
    // The clip and screen space are reset again after Exit so that a test's own settings do not
    // reach the next one. CGameDataMaster::Exit also runs for tests that never called Init.
    void TearDown() override
    {
        CRender::BeginFrame();
        CRender::Exit();
        CRender::SetScreenSpace(1);
        CRender::ResetClip();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
    }
};

TEST_F(RenderQueue, FrontEndsFillTheirRecords)
{
    CRender::SetClip(1, 2, 30, 40);
    CRender::SetScreenSpace(0);
    CRender::PutPixel(5, 6, 0x11, 3, 0x400);
    CRender::Line(1, 2, 3, 4, 0x22, 18, 0);
    CRender::Arc(10, 11, 64 << 16, 128 << 16, 9, 0x33, 1, 0);
    CRender::Circle(10, 11, 7, 0x44, 1, 0);
    CRender::Rect(1, 2, 3, 4, 0x55, 1, 0);
    // The corners are given in descending order on purpose: the expected row holds 4, 3, 2, 1, so
    // the front end records them as passed and does not sort them.
    CRender::RectFill(4, 3, 2, 1, 0x66, 1, 0);
    CRender::DrawSpriteFrame(0x01000002, 3, 4, -5, -6, 0x77, 5, 128, 3);
    CRender::SetClip(0, 0, 8, 8); // later requests only
    CRender::SetScreenSpace(1);
    CRender::SetDrawColor(0x88);
    // Setting and clearing the extra parameters makes two separate records, kinds 16 and 17. The
    // clear does not remove the set, whose values are still read from q[8].extra below.
    CRender::SetExtraParams(1, 2, 3, 4);
    CRender::ClearExtraParams();
    CRender::ExcludeRect(1, 2, 3, 4);
    CRender::MarkWindowRect(5, 6, 7, 8);
    CRender::SelectLayer(0x8003);

    const std::vector<RenderRequest> q = Queued();
    // This has to be an ASSERT: the loop below indexes rows by the queue's size, and a longer
    // queue would read past the 13 entries.
    ASSERT_EQ(q.size(), 13u);
    const Clip first{1, 2, 30, 40}, later{0, 0, 8, 8}, none{0, 0, 0, 0};
    struct Row
    {
        U32 kind, screen;
        S32 x1, y1, x2, y2;
        Clip clip;
        U32 colour, op;
    };
    // One row per call, in call order. The drawing calls keep the clip and screen that were
    // current when they were queued. The draw colour and extra parameter records take the new clip
    // but stay at screen 0, although screen space 1 is set. The last three carry screen 1 and an
    // all-zero clip.
    const Row rows[] = {
        {1, 0, 5, 6, 0, 0, first, 0x11, 3},        {2, 0, 1, 2, 3, 4, first, 0x22, 18},
        {18, 0, 10, 11, 64 << 16, 128 << 16, first, 0x33, 1}, {19, 0, 10, 11, 7, 0, first, 0x44, 1},
        {3, 0, 1, 2, 3, 4, first, 0x55, 1},        {4, 0, 4, 3, 2, 1, first, 0x66, 1},
        {5, 0, -5, -6, 0, 0, first, 0x77, 5},      {6, 0, 0, 0, 0, 0, later, 0x88, 0},
        {16, 0, 0, 0, 0, 0, later, 0, 0},          {17, 0, 0, 0, 0, 0, later, 0, 0},
        {13, 1, 1, 2, 3, 4, none, 0, 0},           {14, 1, 5, 6, 7, 8, none, 0, 0},
        {15, 1, -1, -1, -1, -1, none, 0, 0},
    };
    for (size_t i = 0; i < q.size(); ++i) {
        SCOPED_TRACE(i);
        const RenderRequest& r = q[i];
        EXPECT_EQ(r.kind, rows[i].kind);
        EXPECT_EQ(r.screen, rows[i].screen);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro arguments at the commas inside the braces.
        EXPECT_EQ((Clip{r.x1, r.y1, r.x2, r.y2}), (Clip{rows[i].x1, rows[i].y1, rows[i].x2, rows[i].y2}));
        EXPECT_EQ(r.clip, rows[i].clip);
        EXPECT_EQ(r.colour, rows[i].colour);
        EXPECT_EQ(r.op, rows[i].op);
    }
    EXPECT_EQ(q[0].opFlags, 0x400u);
    EXPECT_EQ(q[2].a4, 9);
    // A sprite request keeps the sprite id in a3, the two following arguments in a4 and a5, and
    // its position in x1 and y1.
    EXPECT_EQ((std::array<U32, 3>{q[6].a3, U32(q[6].a4), U32(q[6].a5)}), (std::array<U32, 3>{0x01000002, 3, 4}));
    EXPECT_EQ(q[6].mirror, 3u);
    EXPECT_EQ(q[8].extra, (std::array<U32, 4>{1, 2, 3, 4}));
    EXPECT_EQ(q[12].a3, 0x8003u);
    EXPECT_EQ(CRender::GetDrawColor(), 0x88u);
}

TEST_F(RenderQueue, GradientsNeedAnOrderedRangeBarsDoNot)
{
    BitmapPtr column = MakeBitmap32(1, 4);
    // The range has to ascend strictly: equal ends (10, 10) are dropped just like the reversed
    // ones in the next two calls.
    CRender::DrawGradientH(column.get(), 10, 10, 0, 1, 0);
    CRender::DrawGradientH(column.get(), 10, 5, 0, 1, 0);
    CRender::DrawGradientV(column.get(), 3, 2, 0, 1, 0);
    EXPECT_EQ(CRender::RequestCount(), 0u);
    CRender::DrawBarH(column.get(), 10, 5, 7, 1, 0);
    CRender::DrawGradientH(column.get(), 5, 10, 7, 1, 0);
    CRender::DrawGradientV(column.get(), 2, 3, 9, 1, 0);
    CRender::DrawBarV(column.get(), 6, 2, 4, 1, 0);
    const std::vector<RenderRequest> q = Queued();
    ASSERT_EQ(q.size(), 4u);
    // Clip serves here only as a tuple of four integers: kind, start of the range, end of the
    // range, fixed coordinate. The bar keeps its reversed range 10 to 5 as given. For the vertical
    // kinds the range sits in y1 and y2 and the fixed coordinate in x1.
    EXPECT_EQ((Clip{S32(q[0].kind), q[0].x1, q[0].x2, q[0].y1}), (Clip{11, 10, 5, 7}));
    EXPECT_EQ((Clip{S32(q[1].kind), q[1].x1, q[1].x2, q[1].y1}), (Clip{9, 5, 10, 7}));
    EXPECT_EQ((Clip{S32(q[2].kind), q[2].y1, q[2].y2, q[2].x1}), (Clip{10, 2, 3, 9}));
    EXPECT_EQ((Clip{S32(q[3].kind), q[3].y1, q[3].y2, q[3].x1}), (Clip{12, 6, 2, 4}));
    EXPECT_EQ(q[0].bitmap, column.get());
}

TEST_F(RenderQueue, DottedRunsAlternateByPhaseAndShift)
{
    CRender::DottedLine(5, 0, 4, 0, 0, 0); // x1 > x2
    CRender::DottedLine(3, 5, 3, 4, 0, 0); // x1 = x2, y1 > y2
    EXPECT_EQ(CRender::RequestCount(), 0u);

    CRender::DottedLine(0, 0, 7, 0, 2, 1);
    std::vector<RenderRequest> q = Queued();
    ASSERT_EQ(q.size(), 8u);
    for (S32 x = 0; x < 8; ++x) {
        EXPECT_EQ(q[x].kind, 1u);
        EXPECT_EQ((std::array<S32, 2>{q[x].x1, q[x].y1}), (std::array<S32, 2>{x, 0}));
        // The colour is bit 0 of (x + y + phase) >> shift, set for white. With phase 2 and shift
        // 1, x = 0 and 1 give 1 (white), x = 2 and 3 give 2 (black), and x = 4 gives 3 (white
        // again).
        EXPECT_EQ(q[x].colour, ((x + 2) >> 1) & 1 ? 0xFFFFFFFFu : 0xFF000000u) << x;
        EXPECT_EQ(q[x].op, 1u);
        EXPECT_EQ(q[x].opFlags, 0u);
    }

    // The cell outline of a sprite instance: corners included, every pixel once, runs of 8.
    CRender::BeginFrame();
    CRender::DottedRect(0, 0, 15, 15, 5, 3);
    q = Queued();
    // Top and bottom take all 16 columns, and the sides only y = 1 to 14, so no corner is queued
    // twice: 32 + 28 = 60. Each step queues a pair, top then bottom or left then right, which is
    // why the sides begin at index 32.
    ASSERT_EQ(q.size(), 16u * 2 + 14 * 2);
    EXPECT_EQ((std::array<S32, 4>{q[0].x1, q[0].y1, q[1].x1, q[1].y1}), (std::array<S32, 4>{0, 0, 0, 15}));
    EXPECT_EQ((std::array<S32, 4>{q[32].x1, q[32].y1, q[33].x1, q[33].y1}), (std::array<S32, 4>{0, 1, 15, 1}));
    for (const RenderRequest& r : q)
        EXPECT_EQ(r.colour, ((r.x1 + r.y1 + 5) >> 3) & 1 ? 0xFFFFFFFFu : 0xFF000000u);

    // A huge run queues only the pixels the clip lets through.
    CRender::BeginFrame();
    CRender::SetClip(10, 0, 20, 5);
    // The ends lie 4,000,000,000 apart, more than an S32 can hold, and each pixel is a request of
    // its own. The run therefore has to be cut to the clip before it is walked. The right edge is
    // exclusive, which leaves x = 10 to 19. The second line, at x = -5, is outside the clip and
    // adds nothing.
    CRender::DottedLine(-2000000000, 3, 2000000000, 3, 0, 0);
    CRender::DottedLine(-5, -2000000000, -5, 2000000000, 0, 0);
    q = Queued();
    ASSERT_EQ(q.size(), 10u);
    EXPECT_EQ(q.front().x1, 10);
    EXPECT_EQ(q.back().x1, 19);
}

TEST_F(RenderQueue, TiledFramesStartLeftOfTheOrigin)
{
    CGameDataMaster::Init();
    // Animation 0 has a single 16 by 10 frame, and animation 1 exists but has no frames. The calls
    // at the end of the test rely on both.
    const QGEID sprite = testsprites::Register(testsprites::Sprite(
        {testsprites::Animation({testsprites::Frame(16, 10, 0xFF112233)}), testsprites::Animation({})}));
    ASSERT_NE(sprite, NoQGEID);
    ASSERT_TRUE(CGameDataMaster::Get<DSprite>(sprite));
    CRender::SetGameResolution(40, 20);
    struct Row
    {
        S32 x, firstColumn;
    };
    // The offset is wrapped to a first column above -16 and at most 0, so that the left edge is
    // covered: 5 becomes 5 - 16 = -11, 16 and -16 both become 0, and -1 stays. In the same way y =
    // 3 with a height of 10 starts at -7.
    for (const Row& r : {Row{-1, -1}, Row{16, 0}, Row{5, -11}, Row{0, 0}, Row{-16, 0}}) {
        SCOPED_TRACE(r.x);
        CRender::BeginFrame();
        CRender::DrawSpriteFrameTiled(sprite, 0, 0, r.x, 3, 0, 3, 0, 0);
        const std::vector<RenderRequest> q = Queued();
        ASSERT_FALSE(q.empty());
        EXPECT_EQ(q[0].x1, r.firstColumn);
        EXPECT_EQ(q[0].y1, -7);
        std::vector<S32> columns, rows;
        for (const RenderRequest& t : q) {
            EXPECT_EQ(t.kind, 5u);
            // The tiles of the first row give the columns and those of the first column give the
            // rows. The vectors are compared unsorted, so the tiles must also be queued from left
            // to right and from top to bottom.
            if (t.y1 == -7)
                columns.push_back(t.x1);
            if (t.x1 == r.firstColumn)
                rows.push_back(t.y1);
        }
        std::vector<S32> expected;
        // Tiling stops at the game resolution: from -11 the columns are -11, 5, 21 and 37, and the
        // next, 53, is beyond 40. The rows end at 13 because 23 is beyond 20.
        for (S32 c = r.firstColumn; c < 40; c += 16)
            expected.push_back(c);
        EXPECT_EQ(columns, expected);
        EXPECT_EQ(rows, (std::vector<S32>{-7, 3, 13}));
    }
    // Missing animation, frame or sprite: nothing.
    CRender::BeginFrame();
    CRender::DrawSpriteFrameTiled(sprite, 1, 0, 0, 0, 0, 3, 0, 0);
    CRender::DrawSpriteFrameTiled(sprite, 0, 1, 0, 0, 0, 3, 0, 0);
    CRender::DrawSpriteFrameTiled(sprite, -1, 0, 0, 0, 0, 3, 0, 0);
    CRender::DrawSpriteFrameTiled(NoQGEID, 0, 0, 0, 0, 0, 3, 0, 0);
    EXPECT_EQ(CRender::RequestCount(), 0u);
    // TearDown does not touch the resolution, so the test sets 256 by 224 itself.
    CRender::SetGameResolution(256, 224);
}

TEST_F(RenderQueue, FlushReplaysUntilTheNextBeginFrame)
{
    CPhazon& mode = *CRender::CurrentMode();
    SetUpMode(mode, 32, 8);
    CRender::BeginFrame();
    CRender::SetClip(0, 0, 65536, 65536);
    CRender::RectFill(2, 1, 5, 1, 0xFF0000FF, 1, 0);
    BitmapPtr target = MakeBitmap32(32, 8);
    CRender::Flush(target.get());
    const U32 once = mode.ListCount(0, 1);
    EXPECT_EQ(Pixel32(target.get(), 2, 1), 0xFF0000FFu);
    EXPECT_EQ(Pixel32(target.get(), 6, 1), 0u);
    // Flush leaves the queue as it is, so a second call adds the same work to the mode's lists
    // again. Only BeginFrame empties the queue.
    CRender::Flush(target.get());
    EXPECT_GT(mode.ListCount(0, 1), once); // the same request executed again
    CRender::BeginFrame();
    EXPECT_EQ(CRender::RequestCount(), 0u);

    // The clip a request was queued with, not the one current at Flush.
    CRender::SetClip(3, 0, 4, 8);
    // The fill spans the full width, but its clip runs from 3 up to and excluding 4, so only x = 3
    // may be coloured. If Flush used the clip current at that time, the whole row would turn
    // green.
    CRender::RectFill(0, 2, 31, 2, 0xFF00FF00, 1, 0);
    CRender::ResetClip();
    // Both pixels lie outside the 32 pixel wide target and still go through Flush. The first also
    // shows that a request made after ResetClip carries FullClip.
    CRender::PutPixel(65535, 3, 0xFFFFFFFF, 1, 0);
    CRender::PutPixel(-1, 3, 0xFFFFFFFF, 1, 0);
    const std::vector<RenderRequest> q = Queued();
    EXPECT_EQ(q[0].clip, (Clip{3, 0, 4, 8}));
    EXPECT_EQ(q[1].clip, CRender::FullClip);
    target = MakeBitmap32(32, 8);
    CRender::Flush(target.get());
    for (S32 x = 0; x < 32; ++x)
        EXPECT_EQ(Pixel32(target.get(), x, 2), x == 3 ? 0xFF00FF00u : 0u) << x;
}

TEST_F(RenderQueue, ImmediateOutlinesAndClip)
{
    CRender::SetImmediateClip(0, 0, 65536, 65536);
    BitmapPtr target = MakeBitmap32(8, 6);
    CRender::FillRectToEx(target.get(), 1, 1, 6, 4, 1, 0, 0xFFAA0000, 0, 0, 0, 0);
    for (S32 y = 0; y < 6; ++y)
        for (S32 x = 0; x < 8; ++x) {
            // Both corners are inclusive. The vertical sides own the corner pixels, so the
            // horizontal sides are tested only for x = 2 to 5, and everything inside must stay
            // untouched.
            const BIT edge = (x == 1 || x == 6) ? y >= 1 && y <= 4 : (y == 1 || y == 4) && x > 1 && x < 6;
            EXPECT_EQ(Pixel32(target.get(), x, y), edge ? 0xFFAA0000u : 0u) << x << "," << y;
        }
    // The right edge of the immediate clip is exclusive as well: with 4, column 3 is drawn and
    // column 4 is not.
    CRender::SetImmediateClip(0, 0, 4, 6);
    target = MakeBitmap32(8, 6);
    CRender::FillRectTo(target.get(), 0, 0, 7, 0, 1, 0, 0xFF00AA00, 0, 0, 0, 0);
    EXPECT_EQ(Pixel32(target.get(), 3, 0), 0xFF00AA00u);
    EXPECT_EQ(Pixel32(target.get(), 4, 0), 0u);
    // TearDown resets only the clip for queued requests, so a test that changes the immediate clip
    // has to restore it.
    CRender::ResetImmediateClip();
    EXPECT_EQ(CRender::GetImmediateClip(), CRender::FullClip);
}

TEST_F(RenderQueue, MarqueeOutlineRunsWithThePhase)
{
    // The size given here is the size of the marquee pattern, which the wide target at the end of
    // the test depends on.
    CRender::Local::InitImmediate_(40, 30);
    BITMAP* pattern = CRender::MarqueePattern();
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(Pixel32(pattern, 0, 0), 0xFF000000u);
    // The pattern follows ((x + y) >> 3) & 1: 8 + 0 and 3 + 5 both give 1, white, while 16 + 0
    // gives 2, black again.
    EXPECT_EQ(Pixel32(pattern, 8, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel32(pattern, 3, 5), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel32(pattern, 16, 0), 0xFF000000u);

    // Draws the outline from (2, 3) to (20, 15) on a fresh target and returns its pixels row by
    // row, so pixel (x, y) is at index y * 24 + x.
    const auto outline = [](S32 phase) {
        BitmapPtr target = MakeBitmap32(24, 20);
        CRender::DrawBitmapToEx(target.get(), 2, 3, 20, 15, phase, 1, 0, 0, 0, 0, 0, 0);
        std::vector<U32> pixels;
        for (S32 y = 0; y < 20; ++y)
            for (S32 x = 0; x < 24; ++x)
                pixels.push_back(Pixel32(target.get(), x, y));
        return pixels;
    };
    const std::vector<U32> zero = outline(0);
    for (S32 y = 0; y < 20; ++y)
        for (S32 x = 0; x < 24; ++x) {
            const BIT edge = ((x == 2 || x == 20) && y >= 3 && y <= 15) || ((y == 3 || y == 15) && x >= 2 && x <= 20);
            const U32 expected = !edge ? 0u : ((x + y) >> 3) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
            EXPECT_EQ(zero[size_t(y) * 24 + x], expected) << x << "," << y;
        }
    // The pattern repeats every 16 pixels: adding 16 to the sum adds 2 after the shift, which
    // leaves bit 0 as it was.
    EXPECT_EQ(outline(16), zero);
    const std::vector<U32> three = outline(3);
    EXPECT_NE(three, zero);
    EXPECT_EQ(three[3 * 24 + 5], ((5 + 3 + 3) >> 3) & 1 ? 0xFFFFFFFFu : 0xFF000000u);
    // The pattern is screen-sized: shifted left it leaves the last columns of a wide target bare.
    BitmapPtr wide = MakeBitmap32(48, 4);
    // Phase 4 makes column x read pattern column x + 4. Column 35 reads 39, the last of the 40,
    // and column 36 finds nothing to read.
    CRender::DrawBitmapToEx(wide.get(), 0, 0, 47, 3, 4, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_NE(Pixel32(wide.get(), 35, 0), 0u);
    EXPECT_EQ(Pixel32(wide.get(), 36, 0), 0u);
}

TEST_F(RenderQueue, PreparedSourcesAreMadeOnceAndGoWithTheirBitmap)
{
    const U32 pixels[4] = {0xFF804020, 0x01FFFFFF, 0xFFFF00FF, 0x00000000};
    // The bitmap is released from its smart pointer because the test destroys it by hand further
    // down, to see the prepared copy go with it.
    BITMAP* source = MakeBitmap32(2, 2, pixels).release();
    BITMAP* copy = CRender::PrepareHDSource_(source);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    EXPECT_EQ(CRender::PrepareHDSource_(source), copy);
    EXPECT_EQ(CRender::PreparedSourceCount(), 1u);
    EXPECT_EQ(Pixel32(copy, 0, 0), 0x00804020u);
    // Pixels are given row by row, so (0, 1) is the third value, the opaque magenta 0xFFFF00FF. It
    // becomes 0x7E000000, while an ordinary opaque pixel keeps its colour and gets a zero top
    // byte.
    EXPECT_EQ(Pixel32(copy, 0, 1), 0x7E000000u);
    EXPECT_EQ(Pixel32(source, 0, 0), 0xFF804020u); // the source is left alone

    // Later changes to the source do not reach the copy.
    reinterpret_cast<U32*>(source->line[0])[0] = 0xFF000000;
    // Copies are looked up by the source bitmap and not refreshed. Code that changes a bitmap
    // after its first use keeps drawing the old pixels until the copy is dropped.
    EXPECT_EQ(Pixel32(CRender::PrepareHDSource_(source), 0, 0), 0x00804020u);

    // Destroying the source also drops its entry, so the pointer in copy must not be used from
    // here on.
    DestroyBitmap(source);
    EXPECT_EQ(CRender::PreparedSourceCount(), 0u);
    EXPECT_EQ(CRender::PrepareHDSource_(nullptr), nullptr);
    BitmapPtr empty = MakeBitmap32(0, 0);
    // A bitmap without pixels gives null, as a null pointer does, so callers have to expect null
    // from a valid bitmap too.
    EXPECT_EQ(CRender::PrepareHDSource_(empty.get()), nullptr);
}

TEST_F(RenderQueue, HdOperationsDrawThePreparedSource)
{
    // The frame composed through the queue equals the same frame drawn by a bare render mode
    // from a copy prepared by hand.
    const U32 pixels[3] = {0xFF804020, 0xFFFF00FF, 0x80102030};
    BitmapPtr source = MakeBitmap32(3, 1, pixels);
    BitmapPtr prepared = MakeBitmap32(3, 1, pixels);
    ConvertToHDSource(prepared.get());
    // Draws the same fill and bitmap by one of two routes and returns the top row. The queued
    // route goes through CRender and its current mode and does not use the mode argument. The
    // direct route calls the given mode, so its bitmap must already be converted.
    const auto compose = [](IRenderMode& mode, BITMAP* bitmap, BIT queued) {
        BitmapPtr target = MakeBitmap32(8, 2);
        if (queued) {
            CRender::RectFill(0, 0, 7, 0, 0xFF204060, 1, 0);
            CRender::DrawBitmap(bitmap, 3, 0, 0, 152, 0, 0);
            CRender::Flush(target.get());
        } else {
            mode.RectFill(FullPlane, 1, 0, 0, 7, 0, 0xFF204060, 1, 0);
            mode.DrawBitmap(FullPlane, 1, bitmap, 3, 0, 0, 152, 0, 0);
            mode.Compose(target.get());
        }
        std::vector<U32> row;
        for (S32 x = 0; x < 8; ++x)
            row.push_back(Pixel32(target.get(), x, 0));
        return row;
    };
    SetUpMode(*CRender::CurrentMode(), 8, 2);
    CRender::BeginFrame();
    // The unconverted source is passed here, since the queued route has to prepare it itself. The
    // count of 1 below shows that it did.
    const std::vector<U32> queued = compose(*CRender::CurrentMode(), source.get(), true);
    EXPECT_EQ(CRender::PreparedSourceCount(), 1u);
    CPhazon bare;
    SetUpMode(bare, 8, 2);
    EXPECT_EQ(queued, compose(bare, prepared.get(), false));
    // ForgetBitmap drops the prepared copy while the source bitmap lives on, unlike the previous
    // test, where the copy went when the bitmap was destroyed.
    CRender::ForgetBitmap(source.get());
    EXPECT_EQ(CRender::PreparedSourceCount(), 0u);
}
} // namespace
