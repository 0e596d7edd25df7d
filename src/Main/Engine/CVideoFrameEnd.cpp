// The frame end: compose, copy into the hidden page, pace against the retrace, show or drop the
// frame, and re-plan the frames-per-step ring from the measured load.
#include "Main/Engine/CVideo.h"

#include "Main/Engine/CVideoLocal.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CRender.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatWindow.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <cmath>

namespace CVideo
{
using Local::S;

namespace
{
void SwapPages()
{
    Local::State& s = S();
    s.currentPage = s.currentPage == s.pages[0] ? s.pages[1] : s.pages[0];
}

// Periods the next frame should stand for after a dropped one (the frame overran by `excess`).
INT Replan(INT excess, INT cur)
{
    const F64 f1 = Pacetrue::SlotFraction(1) / F64(Pacetrue::TicksThisFrame());
    const F64 f2 = Pacetrue::SlotFraction(2), f3 = Pacetrue::SlotFraction(3);
    const INT need = excess + cur;
    if (std::isnan(f1) || f1 <= 0.0)
        return 1;
    if (f1 >= 1.0)
        return need;
    const INT kmax = (GetRefreshRate() + 1) / 2;
    if (kmax < 2)
        return 1;
    for (INT k = 1; k < kmax; ++k)
        if (Pacetrue::ProjectedTicks(k) * f1 + f2 + f3 + 0.05 + need < k + cur)
            return k;
    return kmax;
}

// Leaves the retrace count just after a retrace: counter 1, published 0.
void Synchronise()
{
    Local::State& s = S();
    if (s.syncCountdown > 0) {
        --s.syncCountdown;
        return;
    }
    // Each wait lasts at most until the next retrace; a parked thread must not hold the loop.
    for (INT attempt = 0; attempt < 4; ++attempt) {
        if (Pacetrue::PeekRetraces() == 0 || Pacetrue::ConsumeRetraces() == 0)
            return;
        Local::Vsync();
    }
}
} // namespace

void EndFrame()
{
    Local::State& s = S();
    if (ShouldMinimise_() || (!IsActive() && !s.wasActive && s.fullscreen) || !s.backBuffer || !s.currentPage) {
        Pacetrue::StopSlot(2);
        return;
    }
    CRender::Flush(s.backBuffer);
    // TODO: the strip moves into the GUI's main frame once the GUI windowing exists.
    Pacetrue::DrawFrameRate(s.backBuffer, 4, s.height - 12, s.width - 8);
    Pacetrue::StopSlot(2);

    Pacetrue::StartSlot(7);
    acquire_bitmap(s.currentPage);
    Pacetrue::StopSlot(7);
    Pacetrue::StartSlot(3);
    blit(s.backBuffer, s.currentPage, 0, 0, 0, 0, s.currentPage->w, s.currentPage->h);
    Pacetrue::StopSlot(3);
    Pacetrue::StartSlot(8);
    release_bitmap(s.currentPage);
    Pacetrue::StopSlot(8);
    Pacetrue::StartSlot(9);
    PaceFrame_();
}

void PaceFrame_()
{
    Local::State& s = S();
    const INT level = Pacetrue::ConfiguredSkipLevel();
    const INT cur = Pacetrue::PlanEntry(0);
    INT r = Pacetrue::TakeRetraces(0);

    // A frame planned for several periods flips at the last of them.
    if ((Pacetrue::PlanEntry(1) != 0 || level > 0) && cur - 1 > r) {
        do {
            (void)Pacetrue::TakeRetraces(r + 1);
            WaitRetrace_();
            PlatClock::SleepFor(s.framePeriod.load() / 2);
            r = Pacetrue::TakeRetraces(0);
        } while (cur - 1 > r);
    }
    Pacetrue::StopSlot(9);

    // TODO: a running GUI refresh countdown forces the excess to 0 once the GUI exists.
    INT excess = r - cur + 1;
    if (level > 0)
        excess -= level;

    if (excess > 0) {
        // Overran its plan: dropped. The page keeps the copy; the next frame overwrites it.
        Pacetrue::StartSlot(4);
        WaitRetrace_();
        Pacetrue::StopSlot(4);
        const INT need = excess + cur;
        const INT k = Replan(excess, cur);
        const INT k2 = need > level ? need : level + 1;
        Pacetrue::AdvancePlan();
        Pacetrue::SetPlanEntry(0, k);
        Pacetrue::SetPlanEntry(1, k2);
        Pacetrue::SetPlanEntry(2, 0);
    } else {
        const BIT flipAfter = !s.fullscreen && s.compositorFix;
        _wait_for_vsync = flipAfter ? 0 : 1;
        Pacetrue::StartSlot(4);
        s.shownPage = s.currentPage;
        (void)ShowPage_(s.shownPage);
        if (flipAfter)
            WaitRetrace_();
        SwapPages();
        Pacetrue::StopSlot(4);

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
    const INT result = s.showHook ? s.showHook(page) : show_video_bitmap(page);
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
} // namespace CVideo
