#pragma once
// The input manager: starts and stops raw input for the main window, owns the nine players and
// every input device, latches them once per logic tick and answers the input queries of the
// engine functions, the GUI and the dialogs. A static class; all state is the manager's own,
// used on the main thread only.
//
// Queries never fail: out-of-range players, buttons and keys, empty slots and, for the gated
// ones, a disabled input flag give the neutral values 0, 255, 2147483647 or an empty text.

#include "Fwk/CanThrow.h"
#include "Main/Types/QTypes.h"
#include "Platform/PlatWindow.h"

#include <string>

class CFileIO;
class CInputDevice;
class CInputPlayer;

namespace CInput
{
inline constexpr U32 PlayerCount = 9;
inline constexpr U32 SysKeyCount = 8;
inline constexpr U32 RawBufferSize = 65536;

// Start-up and shut-down ------------------------------------------------------------------------
// 0 on success; 1 when raw input or the device notification cannot be registered.
S32 Init(U64 window);
// Saves the device map and releases everything; nothing before a successful Init.
void Exit();
BIT IsInitialised();

// Per tick and per message -------------------------------------------------------------------------
// Pumps the waiting raw input, latches every attached device and steps the players 8 down to 0.
void Update();
// Hands every waiting input message of the queue to the window procedure, leaving the others.
void PumpRawInput_();
// The window procedure the pump hands input messages to; without one they go straight to
// OnRawInput. The program installs its own at start-up.
using MessageHandler = S64 (*)(PlatMsg message, U64 wParam, S64 lParam);
void SetMessageHandler_(MessageHandler handler);
// Reads and parses one raw-input record; always 0.
S64 OnRawInput(U64 wParam, S64 lParam);
// Refreshes the attached flags after a device arrived or left.
void OnDeviceChange(U64 eventCode);
// Whether the input not read yet completes a left click inside the rectangle (cursor
// coordinates, half-open), as the GUI judges one: a release there after a press there, the press
// waiting or held since it was read. A press alone, held or dragged off, is no click. Pumps the
// raw-input source first, so that what the system holds comes in; nothing is read, dropped or
// reordered.
BIT LeftClickWaitingIn(S32 left, S32 top, S32 right, S32 bottom);
// Whether player 0's left button, down as of this tick, was let go in the input read already:
// its release latches at the next tick.
BIT LeftReleaseRead();
// Whether the input not read yet asks the program to close by keys, as reading it would: Alt+F4
// pressed where no window manager takes it, or the system key `exitKey` pressed on player 0's
// keyboard with its modifiers (a double press is none, as for the GUI). Pumps the raw-input
// source first; nothing is read, dropped or reordered.
BIT CloseKeyWaiting(U32 exitKey);
// As a modal box on the screen is answered, before it goes: what came in up to then, its answer
// included, was the box's; what comes once a person has seen it go is read as ever. The waiting
// records are read and dropped, and every player forgets its input, as after a focus change (a
// key held into the box reads up until pressed again); positions stay.
void ForgetInputOfABox();

void SetEnabled(BIT enabled);
BIT IsEnabled();
// Every player forgets its input: button text, key states and typed texts of linked devices.
void ResetAllStates();
void TrackSystemCombo(U32 code, BIT down);
// True once after Ctrl+Alt+Delete or Windows+L was seen.
BIT TakeSystemCombo();

// Device capture for the input dialog: the next active device of the filter's type (0 mouse,
// 1 keyboard, 2 pad, 3 any) is linked to the player 1..8.
void SetCaptureTarget(S32 player, S32 filter);
BIT IsCaptureIdle();
void ClearCaptureTarget();
// Forces the edge state of one key of player 0; always 0.
S32 FirstPlayerKey(U32 code, S32 state);
void DefaultSysKeys();

// Raw-input translation and the device lists ----------------------------------------------------------
void ReadAndParse_(S64 record);
// Copies the record into the 65536-byte buffer; `size` receives its length.
BIT ReadRawInput_(U08* buffer, S64 record, U32& size);
void ParseRawInput_(const U08* record, U32 size);
CInputDevice* FindDevice_(U32 handle);
CInputDevice* FindRememberedDevice_(U32 id);
void SortDevices_();
void SortRememberedDevices_();
S32 FindDeviceIndex_(U32 type, const std::string& name);
std::string DeviceName_(U32 handle);
CInputDevice* AdoptRememberedDevice_(const std::string& name, U32 handle);
// The lists as they stand (tests and the dialogs).
U32 AttachedCount();
CInputDevice* AttachedDevice(U32 index);
U32 RememberedCount();
CInputDevice* RememberedDevice(U32 index);
CInputPlayer* Player(U32 index);
BIT IsAutoLinking();
S32 CaptureTarget();

// Queries ---------------------------------------------------------------------------------------
std::string KeyText(BIT lines, U32 player);
// Drops what the player's keyboard typed before this tick, or before this tick's last press of a
// mouse button when there was one, from the buffer KeyText reads; nothing while input is off.
void DropEarlierKeyText(BIT lines, U32 player);
std::string ButtonText(U32 player);
std::string KeyName(U32 key);
std::string ButtonName(U32 button);
U32 AnyKey(U32 player);
U32 AnyButton(U32 player);
U32 KeyFromChar(U32 character);
std::string CharFromKey(U32 key);
S32 Button(U32 button, U32 player);
S32 ButtonState(U32 button, U32 player);
S32 ButtonStateEx(U32 button, U32 player);
S32 Key(U32 key, U32 player);
S32 KeyState(U32 key, U32 player);
S32 KeyStateEx(U32 key, U32 player);
S32 KeyTime(U32 key, U32 player);
S32 ButtonTime(U32 button, U32 player);
U32 ButtonKey(U32 button, U32 player);
BIT Position(S32* x, S32* y, U32 player);
S32 PositionX(U32 player);
S32 PositionY(U32 player);
U32 KeyAxis(U32 key);
U32 ButtonAxis(U32 button, U32 player);
std::string SysKeyName(U32 sysKey);
S32 SysKey(U32 sysKey);
S32 SysKeyState(U32 sysKey);
U64 SysKeyModifiers();
void SetSysKeyModifiers(U64 word);
void SetSysKey(U32 sysKey, U32 key, U32 modifiers);
void ClearSysKey(U32 sysKey);
U32 SysKeyCode(U32 sysKey);
// While held no system key acts: a key that a dialog captures is not also a system key.
void HoldSysKeys(BIT held);
void SetButtonKey(U32 player, U32 button, U32 key);
void ClearButtonKey(U32 player, U32 button);
void UnlinkDevice(U32 player, U32 slot);
std::string LinkedDeviceName(U32 player, U32 slot);

// Button profiles and device maps -------------------------------------------------------------------
// The inner operations work on an image; with `passOn` a failure is raised again to the caller,
// otherwise dropped. What was changed before a failure stays.
can_throw_t SaveButtonProfile_(CFileIO& file, U32 player, BIT passOn);
can_throw_t LoadButtonProfile_(CFileIO& file, U32 player, BIT passOn);
can_throw_t SaveDeviceMap_(CFileIO& file, BIT passOn);
can_throw_t LoadDeviceMap_(CFileIO& file, BIT passOn);
// The file operations show a failure in the "Input Configuration Error" box; the readers do
// nothing when no file exists at the path.
void SaveButtonProfile(const std::string& path, U32 player);
void LoadButtonProfileFile(const std::string& path, U32 player);
void SaveDeviceMap(const std::string& path);
void LoadDeviceMap(const std::string& path);
// The device map's file name: the program's file title with ".xdq", in the current folder.
std::string DeviceMapFileName();
} // namespace CInput
