// The frame end: compose, copy into the video page, pace against the retrace, show or drop the
// frame, and re-plan the frames-per-step ring from the measured load. Only what changed travels:
// the rows the compose wrote and the strip's changed cells are copied into the page and sent to
// the window.
#include "Main/Engine/CVideo.h"
#include "RGUI/CRavenGUI.h"

#include "Main/Engine/CVideoLocal.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatWindow.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace CVideo
{
using Local::S;

namespace
{
constexpr INT StripHeight = 8;

// The page lacks the back buffer's changed rectangle.
void MarkChanged(S32 x1, S32 y1, S32 x2, S32 y2) { S().pageStale.Add(x1, y1, x2, y2); }

// The rows the last compose wrote.
void MarkComposedRows()
{
    Local::State& s = S();
    s.counts.rowsComposed = 0;
    s.counts.commands = 0;
    const CPhazon* mode = CRender::CurrentMode();
    if (!mode)
        return;
    const std::vector<U08>& rows = mode->ComposedRows();
    const S32 n = std::min(S32(rows.size()), s.height);
    for (S32 y = 0; y < n;) {
        if (!rows[y]) {
            ++y;
            continue;
        }
        S32 end = y + 1;
        while (end < n && rows[end])
            ++end;
        MarkChanged(0, y, s.width, end);
        s.counts.rowsComposed += end - y;
        y = end;
    }
    s.counts.commands = mode->CommandCount();
}

// What the strip shows, part by part.
struct StripContent
{
    std::string counter;
    std::string rate;
    INT ends[Pacetrue::TimingBarCount] = {};
};

StripContent StripNow(INT w)
{
    StripContent now;
    now.counter = Pacetrue::FrameCounterText();
    now.rate = Pacetrue::FrameRateText();
    Pacetrue::TimingGraphEnds(Pacetrue::StripGraphWidth(w), now.ends);
    return now;
}

// Below this width the strip's parts overlap: it is drawn whole.
constexpr INT PartialStripWidth = 208;

// Columns [x1, x2) of the strip that may differ between two contents.
struct Columns
{
    INT x1 = 0;
    INT x2 = 0;
};

// A text at `left`: its glyphs up to the first that differs stay, the rest may move.
Columns TextChange(const std::string& was, const std::string& now, INT left)
{
    std::size_t same = 0;
    while (same < was.size() && same < now.size() && was[same] == now[same])
        ++same;
    if (same == was.size() && same == now.size())
        return {};
    using Local::StripTextWidth;
    return {left + StripTextWidth(now.data(), std::min<std::size_t>(same, 63)),
            left + std::max(StripTextWidth(was.data(), was.size()), StripTextWidth(now.data(), now.size()))};
}

// A column's bar is the number of ends at or left of it: only columns between an old and a new
// end change.
Columns GraphChange(const INT (&was)[Pacetrue::TimingBarCount], const INT (&now)[Pacetrue::TimingBarCount])
{
    Columns c{INT32_MAX, INT32_MIN};
    for (INT k = 0; k < Pacetrue::TimingBarCount; ++k)
        if (was[k] != now[k]) {
            c.x1 = std::min({c.x1, was[k], now[k]});
            c.x2 = std::max({c.x2, was[k], now[k]});
        }
    if (c.x1 >= c.x2)
        return {};
    return {Pacetrue::StripGraphLeft + c.x1, Pacetrue::StripGraphLeft + c.x2};
}

// Columns [x1, x2) of the strip into `to` at (x + x1, y): row by row where both are 32-bit memory
// bitmaps and the columns lie inside the target's clip, else by the library's copy, which clips.
void CopyStripColumns(BITMAP* strip, BITMAP* to, INT x1, INT x2, INT x, INT y)
{
    const S64 left = S64(x) + x1, right = S64(x) + x2;
    const S64 cl = to->clip ? to->cl : 0, cr = to->clip ? to->cr : to->w;
    const S64 ct = to->clip ? to->ct : 0, cb = to->clip ? to->cb : to->h;
    if (is_memory_bitmap(strip) && is_memory_bitmap(to) && bitmap_color_depth(strip) == 32 &&
        bitmap_color_depth(to) == 32 && x1 >= 0 && x2 <= strip->w && strip->h >= StripHeight &&
        left >= std::max<S64>(cl, 0) && right <= std::min<S64>(cr, to->w) && y >= std::max<S64>(ct, 0) &&
        S64(y) + StripHeight <= std::min<S64>(cb, to->h)) {
        for (INT r = 0; r < StripHeight; ++r)
            std::copy(reinterpret_cast<const U32*>(strip->line[r]) + x1, reinterpret_cast<const U32*>(strip->line[r]) + x2,
                      reinterpret_cast<U32*>(to->line[y + r]) + left);
        return;
    }
    blit(strip, to, x1, 0, x + x1, y, x2 - x1, StripHeight);
}

// The timing strip at (x, y), `w` wide: kept aside as last drawn; the columns of the parts that
// changed are drawn again there (the whole strip under a clip, so they come out as a whole
// drawing would) and only they go into the back buffer, unless the compose wrote the strip's
// rows, which takes the whole strip again.
void DrawStrip(INT x, INT y, INT w)
{
    Local::State& s = S();
    if (w < 1) {
        Pacetrue::DrawFrameRate(s.backBuffer, x, y, w);
        MarkChanged(0, y, s.width, y + StripHeight);
        return;
    }
    if (!s.strip || s.strip->w != w) {
        DestroyBitmapRef(s.strip);
        s.strip = create_bitmap_ex(32, w, StripHeight);
        s.stripValid = false;
    }
    if (!s.strip) {
        Pacetrue::DrawFrameRate(s.backBuffer, x, y, w);
        MarkChanged(0, y, s.width, y + StripHeight);
        return;
    }
    static StripContent shown; // what s.strip holds while the strip is valid
    StripContent now = StripNow(w);
    BIT whole = !s.stripValid || w < PartialStripWidth;
    if (const CPhazon* mode = CRender::CurrentMode()) {
        const std::vector<U08>& composed = mode->ComposedRows();
        for (INT r = std::max(y, 0); r < y + StripHeight && U64(r) < composed.size(); ++r)
            whole = whole || composed[U64(r)];
    }
    if (whole) {
        Pacetrue::DrawFrameRate(s.strip, 0, 0, w, now.counter.c_str(), now.rate.c_str());
        blit(s.strip, s.backBuffer, 0, 0, x, y, w, StripHeight);
        MarkChanged(x, y, x + w, y + StripHeight);
    } else {
        const Columns parts[] = {TextChange(shown.counter, now.counter, 0), GraphChange(shown.ends, now.ends),
                                 TextChange(shown.rate, now.rate, Pacetrue::StripRateLeft(w))};
        INT counterWidth = -1, rateWidth = -1; // measured when a part is drawn under a clip
        BIT clipped = false;
        for (const Columns& part : parts) {
            const INT x1 = std::max(part.x1, 0), x2 = std::min(part.x2, w);
            if (x1 >= x2)
                continue;
            // The counter's columns (most frames: its last glyph) come from its glyph cells.
            if (!Pacetrue::DrawCounterColumns(s.strip, w, x1, x2, now.counter.data(), now.counter.size())) {
                if (counterWidth < 0) {
                    counterWidth = Local::StripTextWidth(now.counter.data(), now.counter.size());
                    rateWidth = Local::StripTextWidth(now.rate.data(), now.rate.size());
                }
                set_clip_rect(s.strip, x1, 0, x2 - 1, StripHeight - 1);
                clipped = true;
                Pacetrue::DrawFrameRateClipped(s.strip, 0, 0, w, now.counter.c_str(), counterWidth, now.rate.c_str(),
                                               rateWidth);
            }
            CopyStripColumns(s.strip, s.backBuffer, x1, x2, x, y);
            MarkChanged(x + x1, y, x + x2, y + StripHeight);
        }
        if (clipped)
            set_clip_rect(s.strip, 0, 0, w - 1, StripHeight - 1);
    }
    shown = std::move(now);
    s.stripValid = true;
}

std::vector<PlatRect> Rects;   // reused from frame to frame
std::vector<PlatRect> Written; // the same

// Refresh periods of logic a frame planned to catch up may take: a few, so that a frame whose
// ticks cost more than a period never asks for more ticks than it can run in that time, and the
// loop keeps answering.
constexpr F64 CatchUpBudget = 4.0;

// The most periods a catch-up frame may stand for: those whose projected ticks the measured
// logic gets through within the budget, at least one, and never more than the half second the
// re-plan's search allows. Unmeasured logic (f1 not above 0) is bounded by that half second
// alone.
INT CatchUpCap(F64 f1, INT kmax)
{
    const INT most = std::max(kmax, 1);
    if (!(f1 > 0.0))
        return most;
    INT k = 1;
    while (k < most && F64(Pacetrue::ProjectedTicks(k + 1)) * f1 <= CatchUpBudget)
        ++k;
    return k;
}

// The two plan entries after a dropped frame (the frame overran by `excess`): the periods the
// next frame should stand for, and the one after it.
std::pair<INT, INT> Replan(INT excess, INT cur, INT level)
{
    const F64 f1 = Pacetrue::SlotFraction(Pacetrue::Slot::Ticks) / F64(Pacetrue::TicksThisFrame());
    const F64 f2 = Pacetrue::SlotFraction(Pacetrue::Slot::Drawing), f3 = Pacetrue::SlotFraction(Pacetrue::Slot::CopyRows);
    const INT need = excess + cur;
    const INT kmax = (GetRefreshRate() + 1) / 2;
    const INT cap = CatchUpCap(f1, kmax);
    // The one after asks for the periods this one lacked, within the cap but never below the
    // configured floor.
    const INT k2 = std::min(need > level ? need : level + 1, std::max(cap, level + 1));
    INT k = kmax;
    if (std::isnan(f1) || f1 <= 0.0)
        k = 1;
    else if (f1 >= 1.0)
        k = std::min(need, cap);
    else if (kmax < 2)
        k = 1;
    else
        for (INT t = 1; t < kmax; ++t)
            if (Pacetrue::ProjectedTicks(t) * f1 + f2 + f3 + 0.05 + need < t + cur) {
                k = t;
                break;
            }
    return {k, k2};
}

// Leaves the retrace count just after a retrace: counter 1, published 0.
void Synchronise()
{
    Local::State& s = S();
    if (s.syncCountdown > 0) {
        --s.syncCountdown;
        return;
    }
    // Each wait lasts at most until the next retrace; a parked thread must not hold the loop,
    // nor must the waits hold a close.
    for (INT attempt = 0; attempt < 4 && !PlatWindow::CloseRequested(); ++attempt) {
        if (Pacetrue::PeekRetraces() == 0 || Pacetrue::ConsumeRetraces() == 0)
            return;
        Local::Vsync();
    }
}

// Into the bottom edge of the GUI's main window frame.
void DrawMainStrip()
{
    if (CRavenGUI::CountWindows() > 0) {
        const SGuiWindow& main = CRavenGUI::GetWindow(0);
        DrawStrip(main.left + 4, main.bottom - 12, main.right - main.left - 8);
    } else {
        DrawStrip(4, S().height - 12, S().width - 8);
    }
}

// A frame end skips the frame: minimised, or full-screen and inactive now and before.
BIT HoldsFrames()
{
    const Local::State& s = S();
    // The activity (a query of the window) is asked only where it decides: in full-screen.
    return ShouldMinimise_() || (s.fullscreen && !s.wasActive && !IsActive()) || !s.backBuffer || !s.currentPage;
}
} // namespace

void EndFrame()
{
    Local::State& s = S();
    KeepWindowAsk_();
    if (HoldsFrames()) {
        Pacetrue::StopSlot(Pacetrue::Slot::Drawing);
        return;
    }
    s.counts = FrameCounts{};
    s.counts.requests = CRender::RequestCount();
    CRender::Flush(s.backBuffer);
    MarkComposedRows();
    DrawMainStrip();
    Pacetrue::StopSlot(Pacetrue::Slot::Drawing);

    Pacetrue::StartSlot(Pacetrue::Slot::AcquirePage);
    Local::AcquirePage(s.currentPage);
    Pacetrue::StopSlot(Pacetrue::Slot::AcquirePage);
    Pacetrue::StartSlot(Pacetrue::Slot::CopyRows);
    s.counts.rowsCopied = Local::CopyChangesTo(s.currentPage);
    Pacetrue::StopSlot(Pacetrue::Slot::CopyRows);
    Pacetrue::StartSlot(Pacetrue::Slot::ReleasePage);
    Local::ReleasePage(s.currentPage);
    Pacetrue::StopSlot(Pacetrue::Slot::ReleasePage);
    Pacetrue::StartSlot(Pacetrue::Slot::Pacing);
    PaceFrame_();
}

BIT ShowLoadingFrame(U64 elapsed)
{
    Local::State& s = S();
    if (HoldsFrames())
        return false;
    const U64 period = std::max<U64>(s.framePeriod.load(), 1);
    Pacetrue::RecordFrame(INT(std::clamp<U64>(elapsed / period, 1, U64(std::max(GetRefreshRate(), 1)))));
    DrawMainStrip();
    Local::AcquirePage(s.currentPage);
    (void)Local::CopyChangesTo(s.currentPage);
    Local::ReleasePage(s.currentPage);
    s.shownPage = s.currentPage;
    (void)Local::ShowChanges(s.shownPage);
    return true;
}

void PaceFrame_()
{
    Local::State& s = S();
    const INT level = Pacetrue::ConfiguredSkipLevel();
    const INT cur = Pacetrue::PlanEntry(0);
    INT r = Pacetrue::TakeRetraces(0);

    // A frame planned for several periods flips at the last of them. Each wait lasts a period
    // or more, so after as many waits as periods are left the frame flips even where nothing
    // counts the retraces (the retrace thread parked or stopped). A close request ends the
    // waiting: after a stall the plan may ask for half a second of it, which the loop must not
    // spend before it takes the close.
    if (Pacetrue::PlanEntry(1) != 0 || level > 0)
        for (INT waits = cur - 1 - r; waits > 0 && cur - 1 > r && !PlatWindow::CloseRequested(); --waits) {
            (void)Pacetrue::TakeRetraces(r + 1);
            WaitRetrace_();
            PlatClock::SleepFor(s.framePeriod.load() / 2);
            r = Pacetrue::TakeRetraces(0);
        }
    Pacetrue::StopSlot(Pacetrue::Slot::Pacing);

    INT excess = r - cur + 1;
    if (level > 0)
        excess -= level;
    // While the GUI refreshes in full, slow frames are shown rather than dropped. So are frames
    // whose ticks each take longer than a refresh period: no plan can fit them, and dropping them
    // would leave the picture still for as long as the game runs that slowly.
    const INT ticks = Pacetrue::TicksThisFrame();
    if (CRavenGUI::GetRefreshCountdown() != 0 || (ticks > 0 && Pacetrue::SlotFraction(Pacetrue::Slot::Ticks) / F64(ticks) >= 1.0))
        excess = 0;

    if (excess > 0) {
        // Overran its plan: dropped. The page keeps the copy; the next show sends it with its own.
        Pacetrue::StartSlot(Pacetrue::Slot::Show);
        WaitRetrace_();
        Pacetrue::StopSlot(Pacetrue::Slot::Show);
        const auto [k, k2] = Replan(excess, cur, level);
        Pacetrue::AdvancePlan();
        Pacetrue::SetPlanEntry(0, k);
        Pacetrue::SetPlanEntry(1, k2);
        Pacetrue::SetPlanEntry(2, 0);
    } else {
        const BIT flipAfter = !s.fullscreen && s.compositorFix;
        _wait_for_vsync = flipAfter ? 0 : 1;
        Pacetrue::StartSlot(Pacetrue::Slot::Show);
        s.shownPage = s.currentPage;
        (void)ShowPage_(s.shownPage);
        if (flipAfter)
            WaitRetrace_();
        Pacetrue::StopSlot(Pacetrue::Slot::Show);

        INT periods = excess + cur;
        if (periods <= level)
            periods = level + 1;
        Pacetrue::RecordFrame(cur);
        Pacetrue::AdvancePlan();
        if (Pacetrue::PlanEntry(0) == 0) {
            Pacetrue::SetPlanEntry(0, periods);
            Pacetrue::SetPlanEntry(1, 0);
        }
    }
    Synchronise();
}

// Raw input is read once per shown frame. Ctrl+Alt+Delete and Windows+L minimise a full-screen
// window and suspend the flips for four frames; under X11 the desktop keeps Ctrl+Alt+Delete.
INT ShowPage_(BITMAP* page)
{
    Local::State& s = S();
    if (s.suspendCount > 0) {
        (void)Pacetrue::TakeRetraces(0);
        return 0;
    }
    CInput::PumpRawInput_();
    if (CInput::TakeSystemCombo() && s.fullscreen) {
        PlatWindow::Minimise();
        s.suspendCount = 4;
        return 0;
    }
    const BIT flipAfter = !s.fullscreen && s.compositorFix;
    // The library's own retrace wait returns at once under X11: wait for the emulated retrace.
    if (!flipAfter)
        Local::Vsync();
    const INT result = Local::ShowChanges(page);
    if (!flipAfter)
        PaceFlip_();
    return result;
}

void PaceFlip_()
{
    Local::State& s = S();
    if (s.restoreCountdown == 0)
        return;
    if (s.lastFlip == ~U64(0)) {
        s.lastFlip = PlatClock::Now();
        return;
    }
    PlatClock::SleepUntil(s.lastFlip + s.framePeriod.load());
    s.lastFlip = PlatClock::Now();
    --s.restoreCountdown;
}

void WaitRetrace_()
{
    if (S().suspendCount > 0)
        return;
    Local::Vsync();
    PaceFlip_();
}

void SetPageShowHook(INT (*show)(BITMAP* page)) { S().showHook = show; }

const FrameCounts& LastFrameCounts() { return S().counts; }

namespace Local
{
void ResetChanges()
{
    State& s = S();
    s.pageStale.Resize(s.width, s.height);
    s.windowLacks.Resize(s.width, s.height);
    s.displayedPage = nullptr;
    s.stripValid = false;
    if (CPhazon* mode = CRender::CurrentMode())
        mode->ForgetComposedRows();
}

void MarkAllChanged()
{
    State& s = S();
    MarkChanged(0, 0, s.width, s.height);
    s.stripValid = false;
    if (CPhazon* mode = CRender::CurrentMode())
        mode->ForgetComposedRows();
}

INT StripTextWidth(const char* text, std::size_t bytes)
{
    // The strip's texts change every frame; their glyphs do not.
    static const FONT* measured = nullptr;
    static std::array<S32, 128> widths;
    if (measured != font) {
        widths.fill(-1);
        measured = font;
    }
    S64 sum = 0;
    for (std::size_t k = 0; k < bytes; ++k) {
        const U08 c = U08(text[k]);
        if (c == 0 || c >= 0x80) {
            const std::string whole(text, bytes);
            return text_length(font, whole.c_str());
        }
        if (widths[c] < 0) {
            const char glyph[2] = {char(c), 0};
            widths[c] = text_length(font, glyph);
        }
        sum += widths[c];
    }
    return INT(sum);
}

// Shows `page`: through the window in parts when it can, else the whole page.
INT ShowChanges(BITMAP* page)
{
    Local::State& s = S();
    DirtyRows& send = s.windowLacks;
    // The window lacks what was copied into the page since the last show; all of the page
    // before its first show.
    if (send.Width() != s.width || send.Rows() != s.height || s.displayedPage != page) {
        send.Resize(s.width, s.height);
        send.AddAll();
    }
    s.counts.rowsShown = send.DirtyRowCount();
    s.counts.bytesShown = send.DirtyPixelCount() * sizeof(U32);
    s.displayedPage = page;
    Rects.clear();
    send.ForEachRect([](const DirtyRect& r) { Rects.push_back({r.x1, r.y1, r.x2, r.y2}); });
    send.Clear();
    if (s.showHook)
        return s.showHook(page);
    if (PlatWindow::ShowPageRects(page->line[0], Rects.data(), Rects.size()))
        return 0;
    s.counts.rowsShown = s.height;
    s.counts.bytesShown = U64(s.width) * U64(s.height) * sizeof(U32);
    return show_video_bitmap(page);
}

void AcquirePage(BITMAP* page)
{
    PlatWindow::BeginPageWrite();
    acquire_bitmap(page);
    Written.clear();
}

void ReleasePage(BITMAP* page)
{
    release_bitmap(page);
    PlatWindow::EndPageWrite(Written.data(), Written.size());
    Written.clear();
}

S32 CopyChangesTo(BITMAP* page)
{
    State& s = S();
    DirtyRows& stale = s.pageStale;
    const S32 rows = stale.DirtyRowCount();
    if (s.windowLacks.Width() != stale.Width() || s.windowLacks.Rows() != stale.Rows())
        s.windowLacks.Resize(stale.Width(), stale.Rows());
    stale.ForEachRect([&](const DirtyRect& r) {
        blit(s.backBuffer, page, r.x1, r.y1, r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
        Written.push_back({r.x1, r.y1, r.x2, r.y2});
    });
    s.windowLacks.Add(stale);
    stale.Clear();
    return rows;
}
} // namespace Local
} // namespace CVideo
