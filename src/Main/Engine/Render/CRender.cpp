/*
 * Keeps the list of render modes and the settings that decide where and how large the game picture
 * shows. Init builds one mode, loads the scale and menu settings and hands over a first viewport.
 * The setters afterwards change stored state, and the mode learns of it when UpdateViewport next
 * runs. Drawing code reaches the mode through CurrentMode and must accept null from it.
 * ScreenToGame goes the other way, from the desktop cursor through the mode's view rectangle to
 * game coordinates.
 */
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"

#include "Fwk/Config/CConfigManager.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRenderLocal.h"
#include "Main/Engine/Render/GameView.h"
#include "Main/Types/BitmapLifetime.h"
#include "RGUI/Sx/Sx.h"

#include <vector>

namespace CRender
{
namespace
{
constexpr const char* Video = "Video";

struct State
{
    std::vector<Sx<CPhazon>> modes;
    S32 currentMode = 0;
    BIT initialised = false;
    S32 gameWidth = 256;
    S32 gameHeight = 224;
    S32 scaleMode = 0;
    BIT coverMenu = false;
    BIT viewportActive = false;
    // A bitmap destroyed after the renderer's statics (an exit handler's shut-down) has no
    // render mode left to tell.
    ~State() { SetBitmapForgetter(nullptr); }
};

State& S()
{
    static State state;
    return state;
}

CursorReader ReadCursor = nullptr;

// The desktop cursor as input reads it; 0 before the reader is installed.
std::array<S32, 2> Cursor_() { return ReadCursor ? ReadCursor() : std::array<S32, 2>{0, 0}; }

// The GUI's first open window, the main window frame; the whole screen before it exists.
std::array<S32, 4> MainWindow_(BIT& maximised)
{
    if (CRavenGUI::CountWindows() > 0) {
        const SGuiWindow& main = CRavenGUI::GetWindow(0);
        maximised = main.maximised;
        return {main.left, main.top, main.right, main.bottom};
    }
    // With no window to ask, fullscreen stands in for maximised.
    maximised = CVideo::IsFullscreen() != 0;
    return {0, 0, S32(CVideo::ScreenWidth()), S32(CVideo::ScreenHeight())};
}
} // namespace

void Init()
{
    if (S().initialised)
        Exit(); // a second start-up begins from a fresh mode list
    State& s = S();
    s.modes.emplace_back(SITE_NEW CPhazon());
    s.modes.back()->SetHdSourcePreparer(&PrepareHDSource_);
    // The clip and the cull switch live in the queue's static state, which Exit leaves alone, so a
    // second start has to put them back.
    ResetClip();
    SetBitmapCull_(true);
    s.currentMode = 0;
    s.viewportActive = false;
    CConfigManager& settings = CMain::Settings();
    // The remainder brings a stored 7 down to 1, and the result is written back so that the
    // settings hold the value in use.
    s.scaleMode = settings.SetValue(Video, "ScaleMode", settings.GetValue(Video, "ScaleMode", 0) % 3);
    // Only bit 0 counts: a stored 2 reads as false and is written back as 0.
    s.coverMenu = (settings.GetValue(Video, "CoverMenu", 0) & 1) != 0;
    settings.SetValue(Video, "CoverMenu", s.coverMenu ? 1 : 0);
    CurrentMode()->Init();
    Local::InitImmediate_(S32(CVideo::ScreenWidth()), S32(CVideo::ScreenHeight()));
    s.initialised = true;
    UpdateViewport();
}

void Exit()
{
    State& s = S();
    for (Sx<CPhazon>& mode : s.modes)
        mode->Reset();
    // The list lets go of the modes before the prepared copies are destroyed, since a mode fetches
    // those copies through PrepareHDSource_.
    s.modes.clear();
    Local::ExitImmediate_();
    s.initialised = false;
}

BIT IsInitialised() { return S().initialised; }

CPhazon* CurrentMode()
{
    State& s = S();
    // Before Init and after Exit the list is empty, so index 0 already fails here and gives null.
    if (s.currentMode < 0 || U64(s.currentMode) >= s.modes.size())
        return nullptr;
    return s.modes[U64(s.currentMode)].Get();
}

void UpdateViewport()
{
    CPhazon* mode = CurrentMode();
    if (!mode)
        return;
    const State& s = S();
    BIT maximised = false;
    const auto window = MainWindow_(maximised);
    const BIT fullscreen = CVideo::IsFullscreen() != 0;
    const auto [x, y, w, h] = GameView::ViewFor(window, maximised, fullscreen, s.coverMenu);
    mode->SetViewport(s.gameWidth, s.gameHeight, x, y, w, h, S32(CVideo::ScreenWidth()),
                      S32(CVideo::ScreenHeight()), s.scaleMode);
    mode->SetViewportActive(s.viewportActive);
}

void RefreshViewport()
{
    if (S().initialised)
        UpdateViewport();
}

// Tiling and ScreenToGame use the new size at once, while the mode is told of it by the next
// UpdateViewport; call that after a change so the two agree.
void SetGameResolution(S32 width, S32 height)
{
    S().gameWidth = width;
    S().gameHeight = height;
}

void GetGameResolution(S32* width, S32* height)
{
    if (width)
        *width = S().gameWidth;
    if (height)
        *height = S().gameHeight;
}

void SetViewportActive(S32 value)
{
    BIT& flag = S().viewportActive;
    flag = value == -1 ? !flag : value != 0;
}

BIT GetViewportActive() { return S().viewportActive; }

void SetScaleMode(S32 value)
{
    S32& mode = S().scaleMode;
    mode = value == -1 ? (mode + 1) % 3 : value % 3;
    CMain::Settings().SetValue(Video, "ScaleMode", mode);
}

S32 GetScaleMode() { return S().scaleMode; }

void SetCoverMenu(S32 value)
{
    BIT& flag = S().coverMenu;
    flag = value == -1 ? !flag : value != 0;
    CMain::Settings().SetValue(Video, "CoverMenu", flag ? 1 : 0);
}

BIT GetCoverMenu() { return S().coverMenu; }

// A null reader is accepted and puts the cursor back at 0, 0.
void SetCursorReader_(CursorReader reader) { ReadCursor = reader; }

void ScreenToGame(S32 out[2])
{
    const CPhazon* mode = CurrentMode();
    const ClipRect picture = mode ? mode->GetViewRect() : ClipRect{};
    const auto [cx, cy] = Cursor_();
    const auto game = GameView::ToGame(picture, cx, cy, S().gameWidth, S().gameHeight);
    out[0] = game[0];
    out[1] = game[1];
}
} // namespace CRender
