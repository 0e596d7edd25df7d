#include "Main/Engine/CEngine.h"
#include "RGUI/CRavenGUI.h"

#include "Fwk/CTimeStamp.h"
#include "Fwk/Log.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/Audio/CAudio.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Engine/TickClock.h"
#include "___Game/CGameEngine.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/CFileInfoManager.h"

namespace CEngine
{
namespace
{
TickClock Ticks;
FrameDrawHook GameDraw = nullptr;
// Made once, at the start of the first loop; lives until the process ends.
DGameSettings* Settings = nullptr;

// One logic tick. TODO, once its subsystem exists: after the game view and input enable, dialog
// events (which poll the file-type manager), before the game runtime's update.
void RunTick(BIT firstFrame)
{
    CFileInfoManager::Poll();
    CursorTick();
    if (firstFrame)
        SetCursorShape(1); // the wait cursor shows while the first frame's ticks run
    CInput::Update();
    Pacetrue::StartSlot(5);
    CAudio::Update();
    Pacetrue::StopSlot(5);
    Pacetrue::StartSlot(6);
    CRavenGUI::UpdateWindowFrames(false);
    CRavenGUI::HandleGuiInput();
    Pacetrue::StopSlot(6);
    CRender::RefreshViewport();
    // Whatever switched input off during the last tick, queries answer again from here on.
    CInput::SetEnabled(true);
    CGameEngine::Update();
    CTimeStamp now;
    now.SetNow();
    Ticks.Tick(now.Packed());
}
} // namespace

void RunLoop()
{
    LogLine("CEngine::RunLoop() BEGIN");
    if (Settings == nullptr)
        Settings = SITE_NEW DGameSettings();
    CGameEngine::SetGameSettings(Settings);
    // TODO: the dialog handlers start here once they exist; the dialog set-up then completes the
    // engine function table and registry in place of these two calls.
    InitEngineFunctionTable();
    BuildEngineFunctionRegistry();
    CGameEngine::Init();
    BIT firstFrame = true;
    while (CVideo::IsRunning()) {
        Pacetrue::BeginFrame();
        for (INT pass = 0, passes = firstFrame ? 4 : 1; pass < passes; ++pass)
            for (INT k = Pacetrue::FramesPerStep(); k > 0; --k)
                for (INT n = Pacetrue::TicksDue(); n > 0; --n)
                    RunTick(firstFrame);
        Pacetrue::EndTicks();
        CRender::SetScreenSpace(1);
        const F64 t = Pacetrue::Interpolation();
        // TODO: the dialogs' three draw hooks join the GUI's passes once the dialogs exist.
        CRavenGUI::UpdateGuiWindows();
        CRavenGUI::RegisterWindowRects();
        CRavenGUI::GuiFrameEnd(t);
        CRavenGUI::DrawGui(t);
        CRender::SetScreenSpace(0);
        CRender::ResetClip();
        CGameEngine::Draw(t);
        if (GameDraw)
            GameDraw(t);
        CVideo::EndFrame();
        if (firstFrame)
            Pacetrue::RestartFrameClock();
        CVideo::WaitWhileInactive();
        Pacetrue::EndFrame();
        firstFrame = false;
    }
    CGameEngine::Shutdown();
    // TODO: the dialog handlers shut down here once they exist.
    CRender::Exit();
    LogLine("CEngine::RunLoop() END");
}

void SetFrameDrawHook_(FrameDrawHook hook) { GameDraw = hook; }

DGameSettings* GameSettings() { return Settings; }

U64 TickCount() { return Ticks.Count(); }
S64 TicksThisSecond() { return Ticks.SinceSecond(); }
} // namespace CEngine
