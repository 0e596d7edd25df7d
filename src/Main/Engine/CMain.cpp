// Program start-up and shut-down.
#include "Main/Engine/CMain.h"
#include "RGUI/CRavenGUI.h"

#include "Fwk/CErrorLog.h"
#include "Fwk/FilePaths.h"
#include "Fwk/InternalResources.h"
#include "Fwk/CResDataArchive.h"
#include "Fwk/SystemUtils.h"
#include "Fwk/Log.h"
#include "Fwk/SErrorInfo.h"
#include "Fwk/FileTypeInfo/CFileTypeManager.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "Main/Engine/Audio/AudioSkipLevel.h"
#include "Main/Engine/Audio/CAudio.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/KeyCodes.h"
#include "Main/Engine/ProgramEntry.h"
#include "Main/Engine/Render/CRender.h"
#include "Libs/sysmf/sysmf.h"
#include "Platform/PlatDesktop.h"
#include "Platform/PlatFiles.h"
#include "Platform/PlatWindow.h"

#include <allegro.h>

#include <cctype>
#include <cerrno>

namespace CMain
{
namespace
{
LogSwitches Log;
CConfigManager Store;
U64 Window = 0;
std::vector<std::string> Args;

constexpr U32 SplashColour = 0xFF5A577C; // ARGB (255, 90, 87, 124)

void InitLine(const std::string& what)
{
    if (Log.init)
        LogLine("CMain::Init(): " + what);
}

void ExitLine(const std::string& what)
{
    if (Log.exit)
        LogLine("CMain::Exit(): " + what);
}

// The start-up failure dialog; then, past the window steps, the failure path of shut-down.
INT Failed(INT code, BIT started)
{
    ShowFailure(U32(code));
    if (started)
        Fail();
    return code;
}
} // namespace

const LogSwitches& Switches() { return Log; }

void SetSwitches(const INT (&v)[10])
{
    const BIT all = v[0] != 0;
    auto on = [&](INT value) { return all || value != 0; };
    Log = {all, on(v[1]), on(v[2]), on(v[3]), on(v[4]), on(v[5]), on(v[6]), on(v[7]), on(v[8]), on(v[9])};
}

void ReadSwitches()
{
    INT values[10];
    for (INT i = 0; i < 10; ++i)
        values[i] = Store.Ensure("Log", LogKeys[i], 0);
    SetSwitches(values);
}

CConfigManager& Settings() { return Store; }
U64 MainWindow() { return Window; }
const std::vector<std::string>& Arguments() { return Args; }

std::string LastQlmArgument(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return {};
    const std::string& last = arguments.back();
    const size_t dot = last.find_last_of('.');
    const size_t slash = last.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = last.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "qlm" ? last : std::string();
}

INT Init(const std::vector<std::string>& arguments)
{
    Args = arguments;
    LogLine("CMain::Init()");
    // Another instance was brought to the front: end without starting anything, its log and
    // settings untouched.
    if (!CheckSingleInstance()) {
        LeaveLog();
        LogLine(std::string(ProgramTitle) + " is already running: its window was brought to the front.");
        return OtherInstanceRunning;
    }
    ClaimLog();

    PlatSetCurrentFolder(GetModuleFolder());
    InstallCrashFilter();
    PlatWindow::InstallCloseSignals();

    // The window is the graphics library's own, made when it is installed: registering a class
    // and creating a window become checks that the display can hold it.
    if (!PlatWindow::OpenDisplay())
        return Failed(AppErrorRegisterClass, false);
    if (!PlatWindow::HasTrueColour())
        return Failed(AppErrorCreateWindow, false);
    LoadSystemCursors();
    SetCursorShape(1);

    Store.Load(GetFileTitle(GetModuleFilePath()) + ".ini");
    ReadSwitches();
    CErrorLog::SetModes(Log.quilmErrors, 1);
    if (const std::string project = LastQlmArgument(Args); !project.empty())
        Store.SetString("QUILM", "LastQLM", project);
    try {
        // Declared inside the try: the scope is closed again when the handler reports.
        CanThrowScope scope;
        const SResData archive = LoadInternalResource("FILES_RGUI_FOLDER");
        CResDataArchive::Init(archive.data, archive.size);
    } catch (const exception& e) {
        ReportError(__PRETTY_FUNCTION__, e.message);
    }

    InitLine("Initializing Allegro");
    if (install_allegro(SYSTEM_XWINDOWS, &errno, nullptr) != 0 || !PlatWindow::Attach(ProgramTitle))
        return Failed(AppErrorInstallAllegro, true);
    Window = PlatWindow::Handle();
    PlatSetMainWindow(Window);
    // The library installs handlers of its own for these signals: ours take over again.
    InstallAbortHandler();
    InstallCrashFilter();
    PlatWindow::InstallCloseSignals();
    InitLine("Initializing Allegro - COMPLETE");
    three_finger_flag = 0;

    InitLine("Initializing RavenGUI Windowing");
    if (const S32 r = CRavenGUI::InitGuiWindowing(-1, -1, 512, 512))
        return Failed(r, true);
    InitLine("Initializing RavenGUI Windowing - COMPLETE");
    InitLine("Initializing Video with Pacetrue Timing Engine");
    if (Log.videoModeList) {
        LogLine("    Available Video Modes:");
        std::vector<VideoMode> modes;
        CVideo::ListModes(modes);
        for (const VideoMode& m : modes)
            LogLine("    " + std::to_string(m.Width()) + "x" + std::to_string(m.Height()) + "x32 @ " +
                    std::to_string(m.Hz()) + " Hz");
    }
    // Full screen that cannot be had leaves the window, in which the program starts.
    if (const INT r = CVideo::SetScreenMode(-1); r != 0 && !(r == AppErrorSetGfxMode && CVideo::BackBuffer()))
        return Failed(r, true);
    CRender::Init();
    InitLine("Initializing Video - COMPLETE");
    CVideo::ShowSplash(SplashColour);
    SetCursorShape(1);

    InitLine("Initializing GameData Master");
    CGameDataMaster::Init();
    InitLine("Initializing GameData Master - COMPLETE");
    InitLine("Initializing File Manager");
    CFileInfoManager::ScanAll();
    InitLine("Initializing File Manager - COMPLETE");
    if (Log.lucids)
        CFileInfoManager::Dump();

    InitLine("Initializing RavenGUI");
    if (const S32 r = CRavenGUI::LoadGui())
        return Failed(r, true);
    InitLine("Initializing RavenGUI - COMPLETE");
    InitLine("Initializing Input");
    CInput::SetMessageHandler_([](PlatMsg m, U64 w, S64 l) { return CMainWndProc(Window, m, w, l); });
    CRender::SetCursorReader_([] { return std::array<S32, 2>{CInput::Key(Key::CursorX, 0), CInput::Key(Key::CursorY, 0)}; });
    if (CInput::Init(Window) != 0)
        return Failed(AppErrorInputInit, true);
    InitLine("Initializing Input - COMPLETE");
    InitLine("Initializing Audio");
    SetAudioSkipLevelSource_(CVideo::GetEffectiveSkipLevel);
    CAudio::Init();
    if (!CAudio::IsAvailable())
        LogLine(CAudio::IsOutputDisabled()
                    ? "CMain::Init(): Initializing Audio - OUTPUT DISABLED!! (See the INI file for this setting.)"
                    : "CMain::Init(): Initializing Audio - OUTPUT NOT AVAILABLE!!");
    else
        InitLine("Initializing Audio - COMPLETE");
    CVideo::PumpMessages();
    LogLine("CMain::Init() SUCCESSFUL");
    return 0;
}

void Exit(INT code)
{
    LogLine("CMain::Exit()");
    // A box of the shut-down (a device map that cannot be written) shows when a person asked for
    // the end, who is there to read it; after a close signal the box routing sends it to the log.
    ExitLine("Shutting Down Audio");
    CAudio::Exit();
    ExitLine("Shutting Down Audio - COMPLETE");
    ExitLine("Shutting Down RavenGUI");
    CRavenGUI::ExitGui();
    ExitLine("Shutting Down RavenGUI - COMPLETE");
    ExitLine("Shutting Down File Manager");
    CFileInfoManager::Clear();
    ExitLine("Shutting Down File Manager - COMPLETE");
    ExitLine("Shutting Down GameData Master");
    CGameDataMaster::Exit();
    ExitLine("Shutting Down GameData Master - COMPLETE");
    ExitLine("Shutting Down Input");
    CInput::Exit();
    ExitLine("Shutting Down Input - COMPLETE");
    if (code == 0) {
        if (Store.Save())
            LogLine("CMain::Exit(): the settings file \"" + LogQuoted(Store.GetFileName()) +
                    "\" could not be written.");
        PlatWindow::LowerToBottom();
        CVideo::DestroyBuffers_();
    } else {
        // The settings file is not saved after a failed start-up.
        PostCloseToMainWindow();
    }
    Store.Clear();

    ExitLine("Shutting Down Allegro");
    // The retrace thread waits on the library's screen: it ends before the library does.
    CVideo::StopRetraceThread_();
    allegro_exit();
    MarkShuttingDown();
    ExitLine("Shutting Down Allegro - COMPLETE");
    ExitLine("Almost There!! Some Other Extras to Clean Up After...");
    UnloadShimLibrary();
    CFileTypeManager::Clear();
    CResDataArchive::Release();
    PlatWindow::Detach();
    LogLine("CMain::Exit() COMPLETED");
}

void Fail()
{
    LogLine("CMain::Fail()");
    Exit(1);
}
} // namespace CMain
