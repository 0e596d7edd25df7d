// Display modes, the video page and the back buffer, the mode list, the message pump and the
// program's activity.
#include "Main/Engine/CVideo.h"
#include "RGUI/CRavenGUI.h"

#include "Fwk/InternalResources.h"
#include "Fwk/Log.h"
#include "Fwk/PngImages.h"
#include "Fwk/SErrorInfo.h"

#include "Main/Engine/CMain.h"
#include "Main/Engine/CVideoLocal.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CRender.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatClipboard.h"
#include "Platform/PlatInstance.h"
#include "Platform/PlatRetrace.h"
#include "Platform/PlatWindow.h"

#include <allegro.h>

#include <string>

namespace CVideo
{
namespace Local
{
// Runs of equal neighbours shrink to one entry; the enumeration order stays.
void DropRepeatedNeighbours(std::vector<VideoMode>& list)
{
    for (size_t i = list.size(); i-- > 1;)
        if (list[i] == list[i - 1])
            list.erase(list.begin() + std::ptrdiff_t(i));
}

State& S()
{
    static State state;
    return state;
}
} // namespace Local

using Local::S;

namespace
{
// Longest wait for the library's screen to go after the text mode was set.
constexpr INT ScreenGoneWaitMs = 1000;

constexpr const char* Video = "Video";

void LogMode(const std::string& line)
{
    if (CMain::Switches().videoModes)
        LogLine(line);
}

std::string Num(S64 value) { return std::to_string(value); }

INT RoundUpTo4(INT value) { return (value + 3) & ~3; }

// The rate of the mode just set: the library's, else the display's, else [Video] "UnkHz".
// 59 and 29 are the drivers' names for 60 and 30.
INT MeasuredRefreshRate()
{
    INT rate = get_refresh_rate();
    if (rate <= 0)
        rate = PlatWindow::RefreshRate();
    if (rate <= 0)
        rate = CMain::Settings().Ensure(Video, "UnkHz", 60);
    if (rate == 59)
        rate = 60;
    else if (rate == 29)
        rate = 30;
    return rate;
}
} // namespace

void ResetTiming_(INT hz)
{
    Local::State& s = S();
    s.refreshRate = hz;
    Pacetrue::SetFrameRate(hz);
    s.framePeriod = PlatClock::Frequency / U64(hz > 0 ? hz : 1);
    PlatRetrace::SetRate(hz);
    Pacetrue::ResetClock(hz);
    s.restoreCountdown = 0;
    s.lastFlip = ~U64(0);
    s.suspendCount = 0;
}

INT SetScreenMode(INT mode)
{
    Local::State& s = S();
    Local::ParkRetraceThread();
    LogMode("");
    LogMode("CVideo::SetScreenMode():");
    LogMode("    Attempting to change the current video mode...");

    CConfigManager& settings = CMain::Settings();
    s.compositorFix = settings.Ensure(Video, "UseDWMBugFix", 1) != 0;
    INT m = settings.Ensure(Video, "Mode", 0);
    if (mode != -1)
        m = mode;
    m &= 1;
    settings.SetValue(Video, "Mode", m);

    LogMode("    Cleanup memory/variables for current mode...");
    DestroyBuffers_();
    set_gfx_mode(GFX_TEXT, 800, 600, 0, 0);
    for (INT waited = 0; screen && waited < ScreenGoneWaitMs; ++waited)
        rest(1);

    const INT hz = settings.Ensure(Video, "Hz", 60);
    request_refresh_rate(hz);
    set_color_depth(32);
    set_color_conversion(COLORCONV_NONE);

    INT cx = 0, cy = 0;
    PlatWindow::ScreenSize(cx, cy);
    LogMode("    Detected physical resolution: " + Num(cx) + "x" + Num(cy));

    // One page: the virtual screen is the screen.
    INT w = RoundUpTo4(cx), h = cy;
    // Full screen that cannot be had, or whose window hears no keys or clicks, would leave no
    // screen or a deaf one: the window stands in, and the caller still learns of the failure.
    INT result = 0;
    if (m == 1) {
        w = RoundUpTo4(settings.Ensure(Video, "W", cx));
        h = settings.Ensure(Video, "H", cy);
        LogMode("    Requested video mode: Fullscreen Mode (" + Num(w) + "x" + Num(h) + "x32 @ " + Num(hz) + " Hz)");
        LogMode("    Attempting to set mode...");
        if (set_gfx_mode(GFX_XWINDOWS_FULLSCREEN, w, h, 0, 0) != 0) {
            LogLine("CVideo::SetScreenMode(): full screen (" + Num(w) + "x" + Num(h) +
                    ") cannot be had; the program goes on in its window.");
            result = AppErrorSetGfxMode;
        } else if (!PlatWindow::FullScreenHoldsInput()) {
            LogLine("CVideo::SetScreenMode(): full screen gets no keyboard or pointer; the program goes on in its window.");
            result = AppErrorSetGfxMode;
            set_gfx_mode(GFX_TEXT, 800, 600, 0, 0);
        } else {
            LogMode("    Selected mode (" + Num(w) + "x" + Num(h) + "x32 @ " + Num(get_refresh_rate()) + " Hz)");
        }
        if (result != 0) {
            m = 0;
            settings.SetValue(Video, "Mode", m);
            w = RoundUpTo4(cx), h = cy;
        }
    }
    if (m == 0) {
        LogMode("    Requested video mode: Windowed Mode (" + Num(w) + "x" + Num(h) + "x32 @ Default Hz)");
        LogMode("    Attempting to set mode...");
        if (set_gfx_mode(GFX_XWINDOWS, w, h, 0, 0) != 0)
            return AppErrorSetGfxMode;
    }
    s.width = w;
    s.height = h;

    LogMode("    Initialize video memory/variables...");
    if (const INT e = InitBuffers_())
        return e;

    if (set_display_switch_mode(SWITCH_BACKAMNESIA) != 0)
        set_display_switch_mode(SWITCH_BACKGROUND);

    s.fullscreen = m;
    CRavenGUI::OnScreenModeChanged(m == 1);
    // The new page is blank: the GUI draws itself whole again.
    CRavenGUI::RequestGuiRefresh();
    CRender::RefreshViewport();

    // Every colour of the engine is 0xAARRGGBB: the screen must be 32 bits in that order.
    if (bitmap_color_depth(screen) != 32 || _rgb_r_shift_32 != 16 || _rgb_g_shift_32 != 8 || _rgb_b_shift_32 != 0)
        return AppErrorBitmapColorDepth;

    Pacetrue::SetFrameRate(s.refreshRate);
    Pacetrue::SetConfiguredSkipLevel(settings.Ensure(Video, "SkipLevel", Pacetrue::ConfiguredSkipLevel()));
    LogMode("    Done setting video mode.");
    LogMode("");

    Local::ResumeRetraceThread();
    (void)Pacetrue::TakeRetraces(0);
    s.suspendCount = 0;
    s.restoreCountdown = 0;
    s.syncCountdown = 4;
    return result;
}

INT InitBuffers_()
{
    Local::State& s = S();
    const INT rate = MeasuredRefreshRate();
    if (rate < 1)
        return AppErrorGetRefreshRate;
    s.refreshRate = rate;

    s.page = create_video_bitmap(s.width, s.height);
    if (!s.page) {
        DestroyBuffers_();
        return AppErrorCreateVideoBitmap;
    }
    s.backBuffer = create_bitmap_ex(32, s.width, s.height);
    if (!s.backBuffer)
        return AppErrorCreateBitmap;
    clear_bitmap(s.backBuffer);
    s.shownPage = s.currentPage = s.page;
    Local::AcquirePage(s.page);
    clear_bitmap(s.page);
    Local::ReleasePage(s.page);
    Local::ResetChanges();
    if (show_video_bitmap(s.page) != 0) {
        DestroyBuffers_();
        return AppErrorShowVideoBitmap;
    }
    // The library sends nothing for the page it already shows: the whole of it goes once.
    (void)Local::ShowChanges(s.page);
    ResetTiming_(rate);
    return 0;
}

void DestroyBuffers_()
{
    Local::State& s = S();
    Pacetrue::ResetStats();
    DestroyBitmapRef(s.page);
    DestroyBitmapRef(s.backBuffer);
    DestroyBitmapRef(s.strip);
    s.currentPage = s.shownPage = s.displayedPage = nullptr;
}

void ListModes(std::vector<VideoMode>& list)
{
    std::vector<PlatDisplayMode> modes;
    PlatWindow::ListModes(modes);
    list.clear();
    for (const PlatDisplayMode& mode : modes)
        list.push_back({mode.width, mode.height, mode.hz});
    Local::DropRepeatedNeighbours(list);
}

INT CurrentModeIndex() { return 0; }
INT IsFullscreen() { return S().fullscreen; }
INT ScreenWidth() { return S().width; }
INT ScreenHeight() { return S().height; }
INT GetRefreshRate() { return S().refreshRate; }
BITMAP* BackBuffer() { return S().backBuffer; }
void BackBufferChanged() { Local::MarkAllChanged(); }

INT GetSkipLevel() { return Pacetrue::ConfiguredSkipLevel(); }

void SetSkipLevel(INT level)
{
    Pacetrue::SetConfiguredSkipLevel(level);
    CMain::Settings().SetValue(Video, "SkipLevel", level);
}

INT GetCpuSaving() { return 0; }

void SaveModeSize(INT w, INT h, INT hz)
{
    CConfigManager& settings = CMain::Settings();
    settings.SetValue(Video, "W", w);
    settings.SetValue(Video, "H", h);
    settings.SetValue(Video, "Hz", hz);
}

INT GetEffectiveSkipLevel() { return Pacetrue::EffectiveSkipLevel(); }

void PumpMessages()
{
    PlatMessage message;
    while (PlatWindow::Peek(message)) {
        if (message.id == PlatMsg::Quit) {
            S().running = false;
            return;
        }
        CMainWndProc(CMain::MainWindow(), message.id, message.wParam, message.lParam);
    }
    // A later instance asking this one to come to the front, and other programs asking for our
    // clipboard contents, are answered here.
    PlatServeSingleInstance();
    PlatClipboardServe(0);
    PlatWindow::KeepScreenAwake();
}

BIT IsRunning() { return S().running.load(); }

namespace
{
// Outside a frame end every call asks the display.
BIT Minimised()
{
    Local::State::WindowAsk& ask = S().windowAsk;
    if (!ask.kept || ask.minimised < 0)
        ask.minimised = PlatWindow::IsMinimised() ? 1 : 0;
    return ask.minimised != 0;
}

BIT Foreground()
{
    Local::State::WindowAsk& ask = S().windowAsk;
    if (!ask.kept || ask.foreground < 0)
        ask.foreground = PlatWindow::IsForeground() ? 1 : 0;
    return ask.foreground != 0;
}
} // namespace

void KeepWindowAsk_() { S().windowAsk = {true, -1, -1}; }

void ForgetWindowAsk_() { S().windowAsk.kept = false; }

BIT IsActive() { return Foreground() && !ShouldMinimise_(); }

// Linux has no task bar to find: only the foreground window and the focus decide in full-screen.
BIT ShouldMinimise_()
{
    Local::State& s = S();
    if (Minimised())
        return true;
    if (!s.fullscreen)
        return false;
    if (!Foreground() || s.focusLost) {
        PlatWindow::Minimise();
        return true;
    }
    return false;
}

INT ActivityState()
{
    const BIT now = IsActive(), before = S().wasActive;
    return now ? (before ? 2 : 1) : (before ? 3 : 0);
}

void WaitWhileInactive()
{
    Local::State& s = S();
    s.reblit = true;
    // The answer of this frame's end, then one ask per wait: each ask reads the window's events.
    BIT active = IsActive();
    while (!active && !s.wasActive && s.running.load() && !s.closeRequested) {
        PlatClock::SleepMs(U32(1000 / (s.refreshRate > 0 ? s.refreshRate : 60)));
        KeepWindowAsk_(); // once per wait
        RedrawInactive_();
        PumpMessages();
        CInput::ResetAllStates();
        active = IsActive();
    }
    if (active && !s.wasActive) {
        CRavenGUI::RequestGuiRefresh();
        (void)Pacetrue::TakeRetraces(0);
    }
    PumpMessages();
    s.wasActive = IsActive();
    ForgetWindowAsk_();
    if (s.suspendCount > 0)
        --s.suspendCount;
}

// A windowed program behind others keeps showing its last frame, refreshed once per period.
void RedrawInactive_()
{
    Local::State& s = S();
    if (s.fullscreen)
        s.restoreCountdown = 3 * s.refreshRate;
    (void)Pacetrue::TakeRetraces(0);
    if (ShouldMinimise_() || s.fullscreen || !s.currentPage || !s.shownPage)
        return;
    // One page: it holds the last frame copied already.
    s.reblit = false;
    s.shownPage = s.currentPage;
    (void)ShowPage_(s.shownPage);
}

// The splash, through the render queue, centred on the GUI's main window frame.
void ShowSplash(U32 colour)
{
    Local::State& s = S();
    if (!s.backBuffer || !s.currentPage)
        return;
    BITMAP* splash = nullptr;
    {
        CanThrowScope scope;
        try {
            splash = LoadPNG(LoadInternalResource("PNG_QUILMZK_SPLASH").Value());
        } catch (const exception&) {
            splash = nullptr; // a missing splash image only leaves the background colour
        }
    }
    S32 l = 0, t = 0, r = s.width, b = s.height;
    if (CRavenGUI::CountWindows() > 0) {
        const SGuiWindow& main = CRavenGUI::GetWindow(0);
        l = main.left, t = main.top, r = main.right, b = main.bottom;
    }
    CRender::BeginFrame();
    CRender::SetScreenSpace(1);
    CRender::RectFill(l, t, r - 1, b - 1, colour, 1, 0);
    if (splash)
        CRender::DrawBitmap(splash, S32((S64(l) + ((S64(r) - l - splash->w) >> 1))),
                            S32((S64(t) + ((S64(b) - t - splash->h) >> 1))), 0xFFFFFFFF, 3, 1, 0);
    CRender::Flush(s.backBuffer);
    CRender::SetScreenSpace(0);
    CRender::BeginFrame();
    DestroyBitmapRef(splash);
    Local::MarkAllChanged();
    Local::AcquirePage(s.currentPage);
    (void)Local::CopyChangesTo(s.currentPage);
    Local::ReleasePage(s.currentPage);
    s.shownPage = s.currentPage;
    (void)Local::ShowChanges(s.currentPage);
}

void RequestClose() { S().closeRequested = true; }
void SetFocusLost(BIT lost) { S().focusLost = lost; }
INT SuspendCount() { return S().suspendCount; }
} // namespace CVideo
