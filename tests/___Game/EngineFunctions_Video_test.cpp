// The video and stats categories through the dispatcher without a display: refresh rates by
// skip level, the game resolution and its refused sizes, the usage slots and the frame rate.
#include "EngineCall.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CRender.h"
#include "___Game/EngineFunctions_Surface.h"
#include "___Game/EngineFunctions_Video.h"

using namespace EngineTest;

namespace {

class VideoFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CRender::GetGameResolution(&width, &height);
        CVideo::ResetTiming_(60);
    }
    void TearDown() override
    {
        CRender::SetGameResolution(width, height);
        Pacetrue::SetConfiguredSkipLevel(-1);
    }
    S32 width = 0, height = 0;
};

} // namespace

TEST_F(VideoFunctions, EffectiveRefreshRateByConfiguredSkipLevel)
{
    EXPECT_EQ(Int(0x0704), 60);
    struct Row
    {
        INT skip;
        S64 rate;
    };
    for (const Row r : {Row{-1, 60}, Row{0, 60}, Row{1, 30}, Row{2, 20}, Row{59, 1}, Row{60, 0},
                        Row{0x7FFFFFFF, 0}}) {
        SCOPED_TRACE(r.skip);
        Pacetrue::SetConfiguredSkipLevel(r.skip);
        EXPECT_EQ(Int(0x0804), r.rate);
    }
    EXPECT_EQ(Int(0x0604), CVideo::GetEffectiveSkipLevel());
}

// Sizes are handed on as they come, with 0 even for a width or height of 0 or below (no picture
// is drawn); only a screen beyond the surfaces' budget at 4 bytes a pixel, or wider than the
// renderer's column tables reach, is refused, with 1, and the size set before stays.
TEST_F(VideoFunctions, GameResolutionAndRefusedSizes)
{
    EXPECT_EQ(Int(0x0504, {S64(320), S64(240)}), 0);
    const auto whole = Pair(0x0404);
    EXPECT_EQ(whole[0], 320);
    EXPECT_EQ(whole[1], 240);
    const auto fine = Point(0x0904);
    EXPECT_EQ(fine[0], 320.0);
    EXPECT_EQ(fine[1], 240.0);
    struct Size
    {
        S64 w, h;
        S32 result;
    };
    constexpr S64 Wide = MaxGameWidth;
    // The default budget of 1 GiB: 2^28 pixels.
    ASSERT_EQ(EngineSurfaces::ByteBudget(), EngineSurfaces::DefaultByteBudget);
    for (const Size s : {Size{0, 240, 0}, Size{320, 0, 0}, Size{-1, 240, 0}, Size{320, -5, 0}, Size{8192, 8192, 0},
                         Size{Wide, 240, 0}, Size{320, 9000, 0}, Size{Wide, Wide, 0}, Size{320, S64(1) << 32, 0},
                         Size{S64(0x80000000), 1, 0}, Size{-2147483647, -1, 0}, Size{Wide + 1, 240, 1},
                         Size{Wide, Wide + 1, 1}, Size{1, S64(1) << 28, 0}, Size{1, (S64(1) << 28) + 1, 1},
                         Size{2147483647, 1, 1}, Size{320, 2147483647, 1}}) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        EXPECT_EQ(Int(0x0504, {S64(7), S64(9)}), 0);
        EXPECT_EQ(Int(0x0504, {s.w, s.h}), s.result);
        const auto now = Pair(0x0404);
        EXPECT_EQ(now[0], s.result == 0 ? S32(U32(U64(s.w))) : 7);
        EXPECT_EQ(now[1], s.result == 0 ? S32(U32(U64(s.h))) : 9);
    }
    // A size is its low 32 bits.
    EXPECT_EQ(Int(0x0504, {S64(320) + (S64(1) << 32), S64(200)}), 0);
    EXPECT_EQ(Pair(0x0404)[0], 320);
}

TEST_F(VideoFunctions, UsageSlotsAndFrameRates)
{
    for (S64 slot = 0; slot < 10; ++slot)
        EXPECT_EQ(Flo(0x0105, {slot}), Pacetrue::UsagePercent(INT(slot))) << slot;
    EXPECT_EQ(Flo(0x0105, {S64(10)}), 0.0);
    EXPECT_EQ(Flo(0x0105, {S64(-1)}), 0.0);
    EXPECT_EQ(Flo(0x0105, {S64(1) << 32}), Pacetrue::UsagePercent(0));
    for (int frame = 0; frame < 5; ++frame) {
        Pacetrue::RecordFrame(1);
        const S64 fps = Int(0x0205);
        EXPECT_EQ(fps, Pacetrue::FrameRate());
        EXPECT_EQ(Flo(0x0305), F64(fps));
    }
}

// A game's mode requests against the mode in force, tick by tick: what is set and when.
class ModeRequests : public ::testing::Test
{
protected:
    // One tick: the game's requests in order, then the tick's end; what was set (at once or kept
    // until then) is applied as the mode in force.
    void RunTick(std::initializer_list<S32> requests)
    {
        for (const S32 mode : requests)
            if (limiter.Request(mode))
                Set(mode);
        if (const S32 mode = limiter.Tick(inForce); mode != GameModeRequests::NoMode)
            Set(mode);
        ++tick;
    }
    void Set(S32 mode)
    {
        set.push_back({tick, mode});
        if (mode != -1)
            inForce = mode & 1;
    }
    GameModeRequests limiter;
    S32 inForce = 0;
    S64 tick = 0;
    std::vector<std::pair<S64, S32>> set;
};

// Ticks are counted from the one whose scripts asked: a kept request is set at the end of the
// 60th, a second after the one set at once.
TEST_F(ModeRequests, ASaneGamesChangesAreSetAtOnceAndTooSoonOnesAfterASecond)
{
    constexpr S64 Second = GameModeRequests::TicksBetween;
    using Sets = std::vector<std::pair<S64, S32>>;
    RunTick({1});
    for (S64 t = 1; t < 2 * Second; ++t)
        RunTick({});
    RunTick({0}); // two seconds later: at once
    RunTick({1}); // too soon: kept
    for (S64 t = 0; t < 2 * Second; ++t)
        RunTick({});
    EXPECT_EQ(set, (Sets{{0, 1}, {2 * Second, 0}, {3 * Second - 1, 1}}));

    // A kept request for the mode in force sets nothing; the configured mode (-1) is set again.
    for (S64 t = 0; t < 4 * Second; ++t)
        RunTick({});
    set.clear();
    S64 start = tick;
    RunTick({-1});
    RunTick({0, 1});
    for (S64 t = 0; t < 4 * Second; ++t)
        RunTick({});
    EXPECT_EQ(set, (Sets{{start, -1}}));
    set.clear();
    start = tick;
    RunTick({0});
    RunTick({-1});
    for (S64 t = 0; t < 4 * Second; ++t)
        RunTick({});
    EXPECT_EQ(set, (Sets{{start, 0}, {start + Second - 1, -1}}));

    // A game that ends forgets what it asked for; the next one's first request is set at once.
    set.clear();
    start = tick;
    RunTick({1});
    RunTick({0});
    limiter.Reset();
    RunTick({1});
    for (S64 t = 0; t < 3 * Second; ++t)
        RunTick({});
    EXPECT_EQ(set, (Sets{{start, 1}, {start + 2, 1}}));
}

// A game that sets full screen and back without end, stopping at either in each tick: at least a
// second between changes, fewer and fewer of them, and a second again once it stops asking.
TEST_F(ModeRequests, AGameTogglingWithoutEndIsAnsweredLessAndLessOften)
{
    constexpr S64 Second = GameModeRequests::TicksBetween;
    std::uint32_t seed = 12345;
    for (S64 t = 0; t < 120 * Second; ++t) {
        seed = seed * 1664525u + 1013904223u;
        if (seed >> 31)
            RunTick({1, 0, 1});
        else
            RunTick({1, 0});
    }
    ASSERT_FALSE(set.empty());
    for (std::size_t i = 1; i < set.size(); ++i)
        EXPECT_GE(set[i].first - set[i - 1].first, Second - 1) << i;
    // Answers at 0, 1, 3, 7 and 15 s, then every 16 s at most.
    EXPECT_LE(set.size(), 5u + (120 - 15) / 16) << set.size();
    ASSERT_GE(set.size(), 2u);
    EXPECT_GE(set.back().first - set[set.size() - 2].first, 16 * Second);

    // It stops asking: after an interval with no request, one is set at once again.
    for (S64 t = 0; t < 40 * Second; ++t)
        RunTick({});
    set.clear();
    RunTick({1 - inForce});
    RunTick({});
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].first, tick - 2);
}
