// The main window's procedure: what each message of the platform's queue does.
#include "Main/Engine/CMain.h"

#include "Fwk/Log.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/CVideo.h"

namespace
{
void LogMisc(const char* text)
{
    if (CMain::Switches().misc)
        LogLine(text);
}
} // namespace

S64 CMainWndProc(U64 window, PlatMsg message, U64 wParam, S64)
{
    switch (message) {
    case PlatMsg::Input:
        // TODO: raw input goes to the input part here, unless suspended, once input exists.
        return 0;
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
        // TODO: device arrival and removal go to the input part here once input exists.
        return 0;
    case PlatMsg::SysCommand:
        if (PlatSysCommand(wParam) == PlatSysCommand::Close) {
            LogMisc("WM_SYSCOMMAND: SC_CLOSE");
            // The GUI and the game runtime decide what quitting means.
            SetQuitFlag();
            if (CVideo::ActivityState() == 0)
                CVideo::RequestClose();
        }
        // Screen saver and monitor power-down are swallowed; nothing else reaches here.
        return 0;
    case PlatMsg::Close:
        LogMisc("WM_CLOSE");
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
