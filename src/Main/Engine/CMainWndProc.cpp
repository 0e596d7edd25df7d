// The main window's procedure: what each message of the platform's queue does.
#include "Main/Engine/CMain.h"

#include "Fwk/Log.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/CKeyState.h"
#include "___Game/CGameEngine.h"

namespace
{
void LogMisc(const char* text)
{
    if (CMain::Switches().misc)
        LogLine(text);
}
} // namespace

S64 CMainWndProc(U64 window, PlatMsg message, U64 wParam, S64 lParam)
{
    switch (message) {
    case PlatMsg::Input:
        // The four frames after a system combination hear nothing.
        if (CVideo::SuspendCount() > 0)
            return 0;
        return CInput::OnRawInput(wParam, lParam);
    case PlatMsg::SetFocus:
        // X11 does not say which window had the focus: it counts as another one.
        if (CVideo::IsFullscreen() && wParam != window)
            CVideo::SetFocusLost(false);
        return 0;
    case PlatMsg::KillFocus:
        if (CVideo::IsFullscreen() && wParam != window)
            CVideo::SetFocusLost(true);
        return 0;
    case PlatMsg::DeviceChange:
        CInput::OnDeviceChange(wParam);
        return 0;
    case PlatMsg::SysCommand:
        if (PlatSysCommand(wParam) == PlatSysCommand::Close) {
            LogMisc("WM_SYSCOMMAND: SC_CLOSE");
            // The Alt+F4 that closed the window must never read as a fresh press.
            CInput::FirstPlayerKey(Key::Alt, CKeyState::Held);
            CInput::FirstPlayerKey(Key::F4, CKeyState::Held);
            // The GUI and the game runtime decide what quitting means.
            SetQuitFlag();
            if (CVideo::ActivityState() == 0)
                CVideo::RequestClose();
        }
        // Screen saver and monitor power-down are swallowed; nothing else reaches here.
        return 0;
    case PlatMsg::Close:
        LogMisc("WM_CLOSE");
        // A close signal (SIGTERM, SIGINT) ends the program: a running game is stopped as part of
        // the shut-down that follows the main loop.
        PlatWindow::Post(PlatMsg::Destroy);
        return 0;
    case PlatMsg::Destroy:
        LogMisc("WM_DESTROY");
        PlatWindow::PostQuit(0);
        return 0;
    default:
        return 0;
    }
}
