#include "Main/Engine/CEngine.h"
#include "RGUI/CRavenGUI.h"

#include "Fwk/GameMemoryBudget.h"
#include "Fwk/LoadingFrames.h"
#include "Libs/Nvwa/debug_new.h"
#include "Fwk/Log.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/Audio/CAudio.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Engine/TickClock.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogHandlers.h"
#include "___Game/CGameEngine.h"
#include "___Game/EngineFunctions_Surface.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CEasyScriptRunner.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatMessageBox.h"
#include "Platform/PlatWindow.h"
#include "RGUI/IQtmlTag.h"

#include <algorithm>
#include <ctime>
#include <thread>

namespace CEngine
{
namespace
{
struct State
{
    TickClock Ticks;
    FrameDrawHook GameDraw = nullptr;
    // Made once, at the start of the first loop; lives until the process ends.
    DGameSettings* Settings = nullptr;
    // The close look's next time and its last answer.
    U64 nextCloseLook = 0;
    BIT closeWaiting = false;
    // The thread whose modal boxes the engine is told of: the main loop's.
    std::thread::id boxThread;
};

State& S()
{
    static State state;
    return state;
}

// Whether a close waits among the input not read yet: a click on the main window's close box,
// Alt+F4 where no window manager takes it, or the exit key. The GUI takes it in the next ticks,
// so the scripts under way end as for a close request. A press on the close box alone is no
// close: held or dragged off, it changes nothing. Input is looked at every 5 ms at most; between
// looks the last answer stands.
BIT CloseInputWaiting()
{
    const U64 now = PlatClock::Now();
    if (now < S().nextCloseLook)
        return S().closeWaiting;
    S().nextCloseLook = now + PlatClock::Frequency / 200;
    S().closeWaiting = CInput::CloseKeyWaiting(ExitSysKey);
    if (S().closeWaiting || CRavenGUI::CountWindows() == 0)
        return S().closeWaiting;
    Sx<IQtmlTag> box = CRavenGUI::FindTagInWindow(0, "caption.close");
    if (!box || !box->Visible())
        return false;
    const SGuiWindow& window = CRavenGUI::GetWindow(0);
    const QtmlRect& r = box->rect;
    S().closeWaiting = CInput::LeftClickWaitingIn(std::max(r.left, window.left), std::max(r.top, window.top),
                                                  std::min(r.right, window.right), std::min(r.bottom, window.bottom));
    return S().closeWaiting;
}

// After a modal box on the main thread: the time a person spent reading it is no script's
// stepping, and what they typed and clicked into it was the box's, never the game's or the GUI's.
void AfterABox(S64 waitedNanoseconds, BIT onScreen)
{
    if (std::this_thread::get_id() != S().boxThread)
        return;
    CEasyScriptRunner::LeaveUncounted(waitedNanoseconds);
    if (onScreen)
        CInput::ForgetInputOfABox();
}

// A close waits: the close box's quit, or a close request the message pump has not taken yet.
BIT CloseWaits() { return PlatWindow::CloseRequested() || QuitFlagSet(); }

// What a game may take, from [Limits] (written back when missing): the bytes of its surfaces
// and the wall time one tick's object scripts may spend stepping (0: unguarded). A script pass
// also ends while a close waits: the close box's quit, a close the input not read yet asks for
// or a close request the message pump has not taken yet.
void ReadLimits()
{
    CConfigManager& settings = CMain::Settings();
    const S32 mib = settings.Ensure("Limits", "SurfaceMemoryMiB", S32(EngineSurfaces::DefaultByteBudget >> 20));
    EngineSurfaces::SetByteBudget(U64(std::max(mib, 0)) << 20);
    const S32 ms = settings.Ensure("Limits", "ScriptTickMilliseconds", S32(CEasyScriptRunner::DefaultTickMilliseconds));
    CEasyScriptRunner::SetTickGuard(U32(std::max(ms, 0)));
    CEasyScriptRunner::SetCloseQuery([] { return CloseWaits() || CloseInputWaiting(); });
    S().boxThread = std::this_thread::get_id();
    PlatSetMessageBoxClosedHook(&AfterABox);
}

// The bytes of everything else a game makes (decoded media, objects, texts, maps, settings store).
void ReadGameMemoryLimit()
{
    const S32 mib = CMain::Settings().Ensure("Limits", "GameMemoryMiB", S32(GameMemoryBudget::DefaultLimit >> 20));
    GameMemoryBudget::SetLimit(U64(std::max(mib, 0)) << 20);
}

// One logic tick.
void RunTick(BIT firstFrame)
{
    CFileInfoManager::Poll();
    CursorTick();
    if (firstFrame)
        SetCursorShape(1); // the wait cursor shows while the first frame's ticks run
    CInput::Update();
    Pacetrue::StartSlot(Pacetrue::Slot::Audio);
    CAudio::Update();
    Pacetrue::StopSlot(Pacetrue::Slot::Audio);
    Pacetrue::StartSlot(Pacetrue::Slot::GuiInput);
    CRavenGUI::UpdateWindowFrames(false);
    CRavenGUI::HandleGuiInput();
    Pacetrue::StopSlot(Pacetrue::Slot::GuiInput);
    CRender::RefreshViewport();
    // Whatever switched input off during the last tick, queries answer again from here on.
    CInput::SetEnabled(true);
    RouteDialogEvents();
    CGameEngine::Update();
    // The local time's second turns with the calendar second: the latter is read without a
    // time-zone conversion per tick.
    S().Ticks.Tick(U64(std::time(nullptr)));
}
} // namespace

void RunLoop()
{
    LogLine("CEngine::RunLoop() BEGIN");
    if (S().Settings == nullptr)
        S().Settings = SITE_NEW DGameSettings();
    CGameEngine::SetGameSettings(S().Settings);
    ReadLimits();
    ReadGameMemoryLimit();
    SetupDialogHandlers();
    SetGameRunningQuery(&CGameEngine::IsRunning);
    CGameEngine::SetBootErrorFont(fontN12);
    CGameEngine::Init();
    // A game's start and a level's load and entry show frames of their own while they hold the
    // loop, and stop at a close request as the scripts do.
    LoadingFrames::SetPresenter(&CVideo::ShowLoadingFrame);
    LoadingFrames::SetCloseQuery(&CloseWaits);
    BIT firstFrame = true;
    BIT gameRan = false;
    BIT trimDue = false;
    BIT leftOut = false;
    while (CVideo::IsRunning()) {
        Pacetrue::BeginFrame();
        // Data looked up from here to the frame's end stays while memory is short: pointers
        // taken from it may wait in the render queue.
        CGameDataMaster::MarkFrame();
        for (INT pass = 0, passes = firstFrame ? 4 : 1; pass < passes; ++pass)
            for (INT k = Pacetrue::FramesPerStep(); k > 0; --k)
                // A frame runs all its due ticks, a close waiting or not.
                for (INT n = Pacetrue::TicksDue(); n > 0; --n)
                    RunTick(firstFrame);
        Pacetrue::EndTicks();
        // A close that cut a game's tick short is taken by the next tick: the picture between,
        // of a game about to stop, is left out (once in a row, so that a close nothing takes
        // never stills the screen), and the games list comes a frame sooner.
        leftOut = !leftOut && CGameEngine::IsRunning() && (CloseWaits() || CloseInputWaiting());
        if (!leftOut) {
            CRender::SetScreenSpace(1);
            const F64 t = Pacetrue::Interpolation();
            CRavenGUI::UpdateGuiWindows();
            DialogDrawHook1(t);
            CRavenGUI::RegisterWindowRects();
            CRavenGUI::GuiFrameEnd(t);
            DialogDrawHook2(t);
            CRavenGUI::DrawGui(t);
            DialogDrawHook3(t);
            CRender::SetScreenSpace(0);
            CRender::ResetClip();
            CGameEngine::Draw(t);
            if (S().GameDraw)
                S().GameDraw(t);
            CVideo::EndFrame();
            EngineSurfaces::EndFrame();
        }
        if (firstFrame)
            Pacetrue::RestartFrameClock();
        CVideo::WaitWhileInactive();
        // A stopped game's objects are freed a slice a frame once the list shows; when they have
        // gone, what the game held goes back to the system rather than staying with the idle
        // program.
        const BIT gameRuns = CGameEngine::IsRunning();
        const BIT freeing = CGameEngine::FreeStoppedGame();
        trimDue = (trimDue || (gameRan && !gameRuns)) && !gameRuns;
        if (trimDue && !freeing) {
            DebugNewReleaseFreeMemory();
            trimDue = false;
        }
        gameRan = gameRuns;
        Pacetrue::EndFrame();
        firstFrame = false;
    }
    // From here on the lines of the shut-down: the log keeps them past its size limit.
    LogEnding();
    LoadingFrames::SetPresenter(nullptr);
    LoadingFrames::SetCloseQuery(nullptr);
    CGameEngine::Shutdown();
    ShutdownDialogHandlers();
    CRender::Exit();
    LogLine("CEngine::RunLoop() END");
}

void SetFrameDrawHook_(FrameDrawHook hook) { S().GameDraw = hook; }

DGameSettings* GameSettings() { return S().Settings; }
void SetGameSettings_(DGameSettings* settings) { S().Settings = settings; }

U64 TickCount() { return S().Ticks.Count(); }
S64 TicksThisSecond() { return S().Ticks.SinceSecond(); }
} // namespace CEngine
