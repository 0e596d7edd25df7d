// The one video page on a small X server of the suite's own: the window shows what the two pages
// showed, frame by frame, and no show carries pixels of a later frame while the server is slow,
// while a show of a few pixels waits for no display at all.
#include "OldTwoPages.h"
#include "ServerPeer.h"
#include "Support/DisplaySuite.h"
#include "Support/ScreenCapture.h"

#include "Main/Engine/CVideo.h"
#include "Main/Engine/CVideoLocal.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CRender.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatWindow.h"
#include "RGUI/CRavenGUI.h"

#include <allegro.h>
#include <allegro/platform/aintunix.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

namespace
{
using Pixels = OldTwoPages::Pixels;

Pixels Snapshot(BITMAP* bitmap)
{
    Pixels pixels(std::size_t(bitmap->w) * std::size_t(bitmap->h));
    for (S32 y = 0; y < bitmap->h; ++y)
        for (S32 x = 0; x < bitmap->w; ++x)
            pixels[std::size_t(y) * std::size_t(bitmap->w) + std::size_t(x)] =
                reinterpret_cast<const U32*>(bitmap->line[y])[x] & 0xFFFFFF;
    return pixels;
}

// The window once the display has taken everything sent to it.
Pixels Shown(S32 w, S32 h)
{
    PlatWindow::BeginPageWrite();
    PlatWindow::EndPageWrite(nullptr, 0);
    return CaptureWindow(PlatWindow::Handle(), 0, 0, w, h);
}

// Rows where the window differs from `expected`, for the failure message.
std::string Differences(const Pixels& window, const Pixels& expected, S32 w)
{
    if (window.size() != expected.size())
        return "captured " + std::to_string(window.size()) + " pixels";
    S32 rows = 0, first = -1;
    for (std::size_t y = 0; y * std::size_t(w) < window.size(); ++y)
        if (!std::equal(window.begin() + std::ptrdiff_t(y * w), window.begin() + std::ptrdiff_t((y + 1) * w),
                        expected.begin() + std::ptrdiff_t(y * w))) {
            ++rows;
            first = first < 0 ? S32(y) : first;
        }
    return std::to_string(rows) + " rows differ, the first " + std::to_string(first);
}

class VideoPage : public DisplaySuite
{
protected:
    void SetUp() override
    {
        DisplaySuite::SetUp();
        ASSERT_EQ(CVideo::SetScreenMode(0), 0);
        CRender::Init();
        CRavenGUI::SetRefreshCountdown(0);
        w = S32(CVideo::ScreenWidth());
        h = S32(CVideo::ScreenHeight());
    }
    void TearDown() override { CRender::Exit(); }

    // One frame as the main loop runs it, drawing `draw`.
    static void Frame(const std::function<void()>& draw)
    {
        Pacetrue::BeginFrame();
        for (INT k = Pacetrue::FramesPerStep(); k > 0; --k)
            Pacetrue::TicksDue();
        Pacetrue::EndTicks();
        draw();
        CVideo::EndFrame();
        Pacetrue::EndFrame();
    }
    // A frame copied into the page and not shown, as a dropped one.
    static void CopyOnly()
    {
        BITMAP* page = CVideo::Local::S().currentPage;
        CVideo::Local::AcquirePage(page);
        (void)CVideo::Local::CopyChangesTo(page);
        CVideo::Local::ReleasePage(page);
    }

    S32 w = 0, h = 0;
};

// A seeded run of frames (composed in parts or drawn whole, a few pixels or many, shown or
// dropped), inactive redraws, splashes and exposures of the window: after each step the window
// shows what it showed with two pages. Only the inactive redraw after a dropped frame differs: the
// one page holds that frame, the two pages still held the one before; it shows the later one.
TEST_F(VideoPage, WindowShowsWhatTwoPagesShowed)
{
    ServerPeer peer;
    ASSERT_TRUE(peer.Open());
    BITMAP* back = CVideo::BackBuffer();
    OldTwoPages old(w, h);
    Pixels before = Snapshot(back);
    ASSERT_EQ(Shown(w, h), old.Window());

    std::mt19937 random(87);
    const auto pick = [&](S32 n) { return S32(random() % U32(n)); };
    const auto colour = [&] { return 0xFF000000u | (random() & 0xFFFFFF); };
    // The back buffer's changes since the last step go to the reference.
    const auto track = [&] {
        const Pixels now = Snapshot(back);
        for (S32 y = 0; y < h; ++y) {
            S32 x1 = w, x2 = 0;
            for (S32 x = 0; x < w; ++x)
                if (now[std::size_t(y) * w + x] != before[std::size_t(y) * w + x])
                    x1 = std::min(x1, x), x2 = x + 1;
            if (x1 < x2)
                old.Changed(x1, y, x2, y + 1);
        }
        before = now;
    };
    BIT unshown = false; // copied since the last show
    BIT exposedUnshown = false;
    INT shows = 0, drops = 0, inactive = 0, exposures = 0, smallShows = 0;
    for (INT step = 0; step < 160; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const S32 kind = pick(16);
        if (kind < 7) {
            // Composed: a few rectangles, at times the whole screen.
            const U64 periods = Pacetrue::TotalPeriods();
            Frame([&] {
                CRender::SetScreenSpace(1);
                if (pick(6) == 0)
                    CRender::RectFill(0, 0, w - 1, h - 1, colour(), 1, 0);
                for (S32 n = pick(5); n > 0; --n) {
                    const S32 x = pick(w), y = pick(h);
                    CRender::RectFill(x, y, x + pick(w - x), y + pick(h / 3 + 1), colour(), 1, 0);
                }
            });
            const BIT shown = Pacetrue::TotalPeriods() != periods;
            track();
            old.Frame(before, shown);
            unshown = !shown;
            shows += shown;
            drops += !shown;
        } else if (kind == 7) {
            // A few pixels drawn outside the render queue and shown at once: a show small enough
            // to travel as a copy (after a dropped frame it carries that frame's rows too).
            const S32 x = pick(w - 16), y = pick(h - 8);
            rectfill(back, x, y, x + pick(16), y + pick(8), S32(colour()));
            CVideo::Local::S().pageStale.Add(x, y, x + 16, y + 8);
            CopyOnly();
            (void)CVideo::Local::ShowChanges(CVideo::Local::S().currentPage);
            const U64 bytes = CVideo::LastFrameCounts().bytesShown;
            smallShows += bytes > 0 && bytes <= 4096 * sizeof(U32);
            track();
            old.Frame(before, true);
            unshown = false;
            ++shows;
        } else if (kind < 10) {
            // Drawn outside the render queue, copied and not shown.
            const S32 x = pick(w), y = pick(h);
            rectfill(back, x, y, x + pick(w - x), y + pick(h - y), S32(colour()));
            CVideo::BackBufferChanged();
            CopyOnly();
            track();
            old.Frame(before, false);
            unshown = true;
            ++drops;
        } else if (kind < 12) {
            const BIT after = unshown;
            for (S32 n = 1 + pick(3), first = 1; n > 0; --n, first = 0) {
                CVideo::RedrawInactive_();
                old.RedrawInactive(first, first && after);
            }
            unshown = false;
            ++inactive;
        } else if (kind == 12) {
            CVideo::ShowSplash(colour());
            track();
            old.Splash(before);
            unshown = false;
        } else {
            const S32 x = pick(w), y = pick(h), ew = 1 + pick(w - x), eh = 1 + pick(h - y);
            peer.Uncover(x, y, ew, eh);
            old.Expose(x, y, x + ew, y + eh);
            ++exposures;
            // Rows copied since the last show are sent by the next one: their exposed parts
            // wait for it.
            exposedUnshown = exposedUnshown || unshown;
        }
        if (!unshown)
            exposedUnshown = false;
        if (exposedUnshown)
            continue;
        // Exposures are redrawn on the library's thread: the window is read until it shows the
        // picture or the deadline passes.
        Pixels window = Shown(w, h);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (window != old.Window() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            window = Shown(w, h);
        }
        ASSERT_EQ(window == old.Window(), true) << Differences(window, old.Window(), w) << " kind " << kind
            << " back: " << Differences(window, Snapshot(back), w);
    }
    EXPECT_GT(shows, 20);
    EXPECT_GT(smallShows, 3);
    EXPECT_GT(drops, 10);
    EXPECT_GT(inactive, 5);
    EXPECT_GT(exposures, 10);
}

// The display reads a show after the program sent it. Held by another client, it has read
// nothing of the shown frame when the next frames are copied into the page: they wait for it,
// and the window shows that frame whole, not the later ones copied meanwhile.
TEST_F(VideoPage, NoShowCarriesALaterFrameWhileTheServerIsHeld)
{
    ServerPeer peer;
    ASSERT_TRUE(peer.Open());
    BITMAP* back = CVideo::BackBuffer();
    BITMAP* page = CVideo::Local::S().currentPage;
    // The library's input handler would wait on the held server with the library's lock: it is
    // kept off, so that only the page's own wait meets it.
    _unix_bg_man->disable_interrupts();
    const auto frame = [&](U32 colour, S32 band) {
        clear_to_color(back, S32(0xFF000000u | colour));
        rectfill(back, 0, band, w - 1, band + 20, S32(0xFFFFFFFFu));
        CVideo::BackBufferChanged();
        CopyOnly();
    };
    frame(0x204060, 10);
    (void)CVideo::Local::ShowChanges(page);
    const Pixels first = Snapshot(back);
    ASSERT_EQ(Shown(w, h), first);

    const U64 waits = PlatWindow::PageReadWaits_();
    peer.Hold();
    frame(0x336699, 40);
    (void)CVideo::Local::ShowChanges(page);
    const Pixels shown = Snapshot(back);
    // Released once the next copy waits for the display, or after a deadline should it not.
    std::atomic<BIT> copied{false};
    std::thread release([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (PlatWindow::PageReadWaits_() == waits && !copied.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        peer.Release();
    });
    frame(0x996633, 80);
    frame(0x669933, 120);
    copied = true;
    release.join();
    EXPECT_GT(PlatWindow::PageReadWaits_(), waits);
    const Pixels window = Shown(w, h);
    EXPECT_EQ(window == shown, true) << Differences(window, shown, w);
    // The next show brings the last copy.
    (void)CVideo::Local::ShowChanges(page);
    EXPECT_EQ(Shown(w, h), Snapshot(back));
    _unix_bg_man->enable_interrupts();
}

// A show of a few pixels (an idle frame's strip) carries its pixels with it: while the display is
// held, the next copies into the page wait for nothing, and the window shows that show's pixels
// once the display takes it, not those copied after it.
TEST_F(VideoPage, SmallShowWaitsForNoDisplay)
{
    ServerPeer peer;
    ASSERT_TRUE(peer.Open());
    BITMAP* back = CVideo::BackBuffer();
    BITMAP* page = CVideo::Local::S().currentPage;
    _unix_bg_man->disable_interrupts();
    clear_to_color(back, S32(0xFF204060u));
    CVideo::BackBufferChanged();
    CopyOnly();
    (void)CVideo::Local::ShowChanges(page);
    ASSERT_EQ(Shown(w, h), Snapshot(back));

    // Two parts of a strip, as a frame counter's digits and a graph's ends change.
    const auto strip = [&](U32 colour) {
        rectfill(back, 4, h - 12, 27, h - 5, S32(0xFF000000u | colour));
        rectfill(back, 60, h - 12, 71, h - 5, S32(0xFF000000u | (colour ^ 0xFFFFFF)));
        CVideo::Local::S().pageStale.Add(4, h - 12, 28, h - 4);
        CVideo::Local::S().pageStale.Add(60, h - 12, 72, h - 4);
    };
    const U64 waits = PlatWindow::PageReadWaits_();
    peer.Hold();
    strip(0x996633);
    CopyOnly();
    (void)CVideo::Local::ShowChanges(page);
    const Pixels shown = Snapshot(back);
    std::atomic<BIT> copied{false};
    std::thread release([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (PlatWindow::PageReadWaits_() == waits && !copied.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        peer.Release();
    });
    for (const U32 colour : {0x669933u, 0x123456u}) {
        strip(colour);
        CopyOnly();
    }
    const U64 waited = PlatWindow::PageReadWaits_() - waits;
    copied = true;
    release.join();
    EXPECT_EQ(waited, 0u);
    const Pixels window = Shown(w, h);
    EXPECT_EQ(window == shown, true) << Differences(window, shown, w);
    (void)CVideo::Local::ShowChanges(page);
    EXPECT_EQ(Shown(w, h), Snapshot(back));
    _unix_bg_man->enable_interrupts();
}
} // namespace
