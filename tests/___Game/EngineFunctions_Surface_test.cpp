// The surface category through the dispatcher: the handle table (sizes, handles that name
// nothing, a slot used again), the free deferred to the frame end, the budget of bytes, and a
// surface drawn into a composed frame, mirrored and upside down.
#include "EngineCall.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "___Game/CGameEngine.h"
#include "___Game/EngineFunctions_Surface.h"

#include <allegro.h>

using namespace EngineTest;

namespace {

class SurfaceFunctions : public ::testing::Test
{
protected:
    static constexpr S32 W = 16, H = 8;

    void SetUp() override
    {
        EnsureAllegro();
        InitEngineFunctionTable();
        CRender::Init();
        // A 16 x 8 screen; the requests are drawn in screen space, where no game scaling
        // comes between the surface and the composed pixels.
        CPhazon& mode = *CRender::CurrentMode();
        mode.SetViewport(0, 0, 0, 0, 0, 0, W, H, 0);
        mode.SetViewportActive(false);
        CRender::BeginFrame();
        CRender::SetScreenSpace(1);
        CRender::ResetClip();
    }
    void TearDown() override
    {
        EngineSurfaces::Shutdown();
        CRender::BeginFrame();
        CRender::Exit();
        CRender::SetScreenSpace(1);
    }
    static S64 Create(S64 w, S64 h) { return Int(0x0118, {w, h}); }
    static void Render(S64 handle, S64 x, S64 y, S64 mode, S64 flip)
    {
        Do(0x0318, {handle, x, y, S64(0xFFFFFFFF), mode, S64(0), flip});
    }
};

} // namespace

// The surfaces alive and waiting for the frame end share the budget: a creation beyond it gives 0
// and one log line until a creation succeeds again; a freed surface gives its bytes back at the
// frame end.
TEST_F(SurfaceFunctions, TheBudgetRefusesWhatWouldGoBeyondIt)
{
    // 1 MiB: four surfaces of 256 x 256.
    EngineSurfaces::SetByteBudget(1 << 20);
    testing::internal::CaptureStderr();
    const S64 a = Create(256, 256), b = Create(256, 256), c = Create(256, 256), d = Create(256, 256);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(EngineSurfaces::Bytes(), 1u << 20);
    EXPECT_EQ(Create(1, 1), 0);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(Create(256, 256), 0);
    EXPECT_EQ(EngineSurfaces::LiveCount(), 4u);
    // Deleted but not yet freed: still counted.
    Do(0x0218, {a});
    EXPECT_EQ(Create(256, 256), 0);
    EngineSurfaces::EndFrame();
    EXPECT_EQ(EngineSurfaces::Bytes(), 3u << 18);
    EXPECT_NE(Create(256, 256), 0);
    EXPECT_EQ(Create(8, 8), 0);
    const char* const tail = "): refused: the surfaces alive would take more than the 1 MiB of their budget "
                             "([Limits] SurfaceMemoryMiB).\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("surface_create(1, 1") + tail + "surface_create(8, 8" + tail);
    EngineSurfaces::Shutdown();
    EXPECT_EQ(EngineSurfaces::Bytes(), 0u);
    EngineSurfaces::SetByteBudget(EngineSurfaces::DefaultByteBudget);
    // The default holds sixteen surfaces of 4096 x 4096 and no more.
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(Create(4096, 4096), 0) << i;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Create(1, 1), 0);
    (void)testing::internal::GetCapturedStderr();
}

TEST_F(SurfaceFunctions, MadeAndFreedAtTheFrameEnd)
{
    const S64 handle = Create(4, 2);
    ASSERT_NE(handle, 0);
    BITMAP* bitmap = EngineSurfaces::Find(handle);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->w, 4);
    EXPECT_EQ(bitmap->h, 2);
    EXPECT_EQ(bitmap_color_depth(bitmap), 32);
    EXPECT_EQ(EngineSurfaces::LiveCount(), 1u);

    Do(0x0218, {handle});
    EXPECT_EQ(EngineSurfaces::Find(handle), nullptr);
    EXPECT_EQ(EngineSurfaces::LiveCount(), 0u);
    EXPECT_EQ(EngineSurfaces::WaitingCount(), 1u);
    Do(0x0218, {handle}); // forgotten already
    Do(0x0218, {S64(0)});
    EXPECT_EQ(EngineSurfaces::WaitingCount(), 1u);
    EngineSurfaces::EndFrame();
    EXPECT_EQ(EngineSurfaces::WaitingCount(), 0u);

    // The slot is used again under a new generation: the old handle names nothing.
    const S64 again = Create(3, 3);
    ASSERT_NE(again, 0);
    EXPECT_NE(again, handle);
    EXPECT_EQ(again & 0xFFFFFFFF, handle & 0xFFFFFFFF);
    EXPECT_EQ(EngineSurfaces::Find(handle), nullptr);
    Do(0x0218, {handle});
    EXPECT_NE(EngineSurfaces::Find(again), nullptr);
    Render(handle, 0, 0, 1, 0);
    EXPECT_EQ(CRender::RequestCount(), 0u);

    // The runtime's shutdown frees what is left, live or waiting.
    const S64 third = Create(1, 1);
    Do(0x0218, {again});
    EXPECT_EQ(EngineSurfaces::LiveCount(), 1u);
    EXPECT_EQ(EngineSurfaces::WaitingCount(), 1u);
    CGameEngine::Shutdown();
    EXPECT_EQ(EngineSurfaces::Find(third), nullptr);
    EXPECT_EQ(EngineSurfaces::LiveCount() + EngineSurfaces::WaitingCount(), 0u);
}

TEST_F(SurfaceFunctions, RefusedSizesHandlesAndModes)
{
    const S64 big = S64(1) << 31;
    for (const auto& [w, h] : std::vector<std::pair<S64, S64>>{
             {0, 2}, {4, 0}, {-1, 2}, {4, -1}, {big, 2}, {4, big}, {8193, 1}, {1, 8193}, {S64(1) << 32, 2}}) {
        EXPECT_EQ(Create(w, h), 0) << w << " x " << h;
    }
    EXPECT_EQ(EngineSurfaces::LiveCount(), 0u);
    // The low 32 bits of each side.
    const S64 wide = Create((S64(1) << 32) + 2, 8192);
    ASSERT_NE(wide, 0);
    EXPECT_EQ(EngineSurfaces::Find(wide)->w, 2);

    const S64 handle = Create(4, 2);
    const S64 generation = S64(1) << 32;
    for (const S64 wrong : {S64(0), S64(-1), handle + 1, handle + generation, S64(1) << 40, handle - generation}) {
        EXPECT_EQ(EngineSurfaces::Find(wrong), nullptr) << wrong;
        Render(wrong, 0, 0, 1, 0);
        Do(0x0218, {wrong});
    }
    EXPECT_EQ(CRender::RequestCount(), 0u);
    EXPECT_EQ(EngineSurfaces::LiveCount(), 2u);
    Render(handle, 0, 0, 163, 0);
    Render(handle, 0, 0, S64(1) << 32 | 1, 0); // the low 32 bits: 1
    Render(handle, 0, 0, 162, 0);
    ASSERT_EQ(CRender::RequestCount(), 2u);
    EXPECT_EQ(CRender::Requests()[0].op, 1u);
    EXPECT_EQ(CRender::Requests()[1].op, 162u);
    EXPECT_EQ(CRender::Requests()[1].bitmap, EngineSurfaces::Find(handle));
}

TEST_F(SurfaceFunctions, DrawnFlippedIntoTheComposedFrame)
{
    const S64 handle = Create(4, 2);
    BITMAP* surface = EngineSurfaces::Find(handle);
    ASSERT_NE(surface, nullptr);
    for (S32 y = 0; y < 2; ++y)
        for (S32 x = 0; x < 4; ++x)
            reinterpret_cast<U32*>(surface->line[y])[x] = 0xFF000000u | U32(y * 4 + x + 1) * 0x10101u;
    Render(handle, 1, 1, 1, 0);
    Render(handle, 8, 4, 1, 3);
    BitmapPtr target = MakeBitmap32(W, H);
    CRender::Flush(target.get());
    for (S32 y = 0; y < 2; ++y)
        for (S32 x = 0; x < 4; ++x) {
            const U32 p = 0xFF000000u | U32(y * 4 + x + 1) * 0x10101u;
            EXPECT_EQ(Pixel32(target.get(), 1 + x, 1 + y), p) << x << ", " << y;
            EXPECT_EQ(Pixel32(target.get(), 8 + 3 - x, 4 + 1 - y), p) << x << ", " << y;
        }
    EXPECT_EQ(Pixel32(target.get(), 0, 0), 0u);
    EXPECT_EQ(Pixel32(target.get(), 12, 4), 0u);
}

TEST_F(SurfaceFunctions, DeletedBetweenTheRenderAndTheFrameEnd)
{
    const S64 handle = Create(4, 2);
    clear_to_color(EngineSurfaces::Find(handle), 0xFF123456);
    Render(handle, 0, 0, 1, 0);
    Do(0x0218, {handle});
    // The request still holds the bitmap: it is composed, then freed.
    BitmapPtr target = MakeBitmap32(W, H);
    CRender::Flush(target.get());
    EXPECT_EQ(Pixel32(target.get(), 3, 1), 0xFF123456u);
    EXPECT_EQ(EngineSurfaces::WaitingCount(), 1u);
    EngineSurfaces::EndFrame();
    EXPECT_EQ(EngineSurfaces::WaitingCount(), 0u);
    CRender::BeginFrame();
    Render(handle, 0, 0, 1, 0);
    EXPECT_EQ(CRender::RequestCount(), 0u);
}
