#pragma once
// The input configuration window "config_input": a tab strip over the Global page (the eight
// system keys, their modifiers, reset, and the device map's save and load) and eight player pages
// (three device boxes, 32 button boxes with their name labels, six commands), with OK, Cancel and
// Apply. A static handler: the state below lives from program start to exit and is used on the
// main thread only. The start-up builds every path and tag handle once; the per-tick handling
// reaches them by index and looks nothing up by path.

#include "Fwk/CFileIO.h"
#include "Main/Types/QTypes.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/Sx/Sx.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogOpenFlag.h"

#include <array>
#include <string>
#include <vector>

class UList;

namespace HConfigInput
{
inline constexpr U32 PageCount = 8;
inline constexpr U32 SlotCount = 3;
inline constexpr U32 ButtonCount = 32;
inline constexpr U32 CommandCount = 6;
inline constexpr U32 SysKeyCount = 8;
// Logic ticks a capture waits: four seconds.
inline constexpr S32 CaptureTicks = 240;

extern DialogOpenFlag IsOpen;
extern std::string WindowName;
// The device map as it stood at the opening or the last Apply; Cancel loads it back.
extern CFileIO SavedConfig;
// One player's button profile on its way to or from the clipboard; emptied after each use.
extern CFileIO ClipboardFile;
extern U64 SavedSysKeyModifiers;

// By page n (1 to 8) and item: device slot s at 3(n-1)+s, button b at 32(n-1)+b, command c at
// 6(n-1)+c; the Global page's system key k at k. An empty handle stands for a missing tag.
extern std::vector<std::string> DevicePaths;
extern std::vector<Sx<IQtmlTag>> DeviceTextTags;
extern std::vector<std::string> ButtonPaths;
extern std::vector<Sx<IQtmlTag>> ButtonTextTags;
extern std::vector<Sx<IQtmlTag>> ButtonLabelTags;
extern std::vector<std::string> TabCommandPaths;
extern std::vector<std::string> SysKeyPaths;
extern std::vector<Sx<IQtmlTag>> SysKeyTextTags;
// The Global page's save (0) and load (1) buttons.
extern std::vector<std::string> GlobalCommandPaths;
extern std::string ResetPath;

// A capture runs while its tag handle is set.
extern Sx<IQtmlTag> DeviceCaptureTag;
extern S32 DeviceCaptureSlot;
extern S32 DeviceCaptureTicks;
extern Sx<IQtmlTag> ButtonCaptureTag;
extern S32 ButtonCapturePlayer;
extern S32 ButtonCaptureButton;
extern S32 ButtonCaptureTicks;
extern Sx<IQtmlTag> SysKeyCaptureTag;
extern S32 SysKeyCaptureIndex;
extern S32 SysKeyCaptureTicks;

// A Save Profile or Load Profile click waiting to open its file dialog, and its player.
extern BIT SaveProfilePending;
extern BIT LoadProfilePending;
extern S32 ProfilePlayer;

// The tab strip's list, whose selection is the page shown, and its nine items.
extern Sx<IQtmlTag> TabsListTag;
extern Sx<UList> TabItems;

// The order Configure All asks for the buttons in: a page's left column top to bottom, then its
// right column.
inline constexpr std::array<S32, ButtonCount> ConfigureAllOrder = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 22, 23, 31, 26, 14, 15, 16, 17, 27, 28, 29, 30, 18, 19, 20, 21, 24, 25};
// The step whose capture was started last, and the step that runs; -1 for none.
extern S32 ConfigureAllStarted;
extern S32 ConfigureAllStep;

// Start-up, after the GUI has loaded its markup: the paths, the tag handles and the tab strip.
void HConfigInput();
// Releases the tab strip's list binding; everything else keeps its value.
void Shutdown();
// The polled opening; always false.
BIT Show(U32 requestId, BIT openNow);
// One logic tick of the open window's events.
void OnEvent();

// What takes the opening's and Apply's snapshot of the device map into the image, raising a
// failure (tests: a seam; null restores CInput::SaveDeviceMap_ with failures passed on).
using SnapshotWriter = void (*)(CFileIO& image);
void SetSnapshotWriter_(SnapshotWriter writer);
} // namespace HConfigInput
