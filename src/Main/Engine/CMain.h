#pragma once
// Program start-up and shut-down and the main window's procedure. No instances: all state is at
// file scope, main thread only.

#include "Fwk/Config/CConfigManager.h"
#include "Main/Types/QTypes.h"
#include "Platform/PlatWindow.h"

#include <string>
#include <vector>

namespace CMain
{
constexpr const char* ProgramTitle = "QUILM Game Engine";
constexpr const char* WindowClassName = "QUILM_GE";

// A second instance ends start-up with this result: not success, and no failure dialog.
constexpr INT OtherInstanceRunning = 100;

// The [Log] switches, read by Init; all off before.
struct LogSwitches
{
    BIT all = false;
    BIT init = false;
    BIT lucids = false;
    BIT inputDevices = false;
    BIT videoModeList = false;
    BIT videoModes = false;
    BIT audioEvents = false;
    BIT misc = false;
    BIT exit = false;
    BIT quilmErrors = false;
};
const LogSwitches& Switches();
// The ten [Log] keys in the order they are read.
constexpr const char* LogKeys[10] = {"All",           "Init",      "LUCIDs", "InputDevices", "VideoModeList",
                                     "VideoModes",    "AudioEvents", "Misc", "Exit",         "QuilmErrors"};
// Sets the switches from the ten [Log] values in key order; "All" turns every one on.
void SetSwitches(const INT (&values)[10]);
// Reads the [Log] keys from the settings store (default 0, written back when missing).
void ReadSwitches();

// The settings store: the program file's title with ".ini", beside the program.
CConfigManager& Settings();

// The main window; 0 until start-up made it.
U64 MainWindow();

// 0 when the main loop may run, otherwise an application error code (Fwk/SErrorInfo.h).
INT Init(const std::vector<std::string>& arguments);
// 0 after a normal run, 1 on the failure path.
void Exit(INT code);
void Fail();
const std::vector<std::string>& Arguments();

// The last argument when its extension, compared without case, is "qlm"; empty otherwise.
std::string LastQlmArgument(const std::vector<std::string>& arguments);
} // namespace CMain

// The main window's procedure, entered only from the main thread's message pump.
S64 CMainWndProc(U64 window, PlatMsg message, U64 wParam, S64 lParam);
