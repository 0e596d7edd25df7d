#pragma once
// The screen: display modes, the video page and the 32-bit back buffer, the frame end with
// its retrace pacing, the message pump and the program's activity. No instances; main thread,
// except the retrace thread, which only counts retraces.

#include "Main/Types/QTypes.h"

#include <vector>

struct BITMAP;

// One display mode of the mode list.
struct VideoMode
{
    INT width = 0;
    INT height = 0;
    INT hz = 0;
    INT Width() const { return width; }
    INT Height() const { return height; }
    INT Hz() const { return hz; }
    BIT operator==(const VideoMode&) const = default;
};

// What the last frame end did: requests flushed, commands composed and rows composed, copied
// into the page and shown, and the bytes of them sent to the window.
struct FrameCounts
{
    U64 requests = 0;
    U64 commands = 0;
    S32 rowsComposed = 0;
    S32 rowsCopied = 0;
    S32 rowsShown = 0;
    U64 bytesShown = 0;
};

namespace CVideo
{
// Modes and buffers ---------------------------------------------------------------------------

// -1: the configured mode; 0 windowed, 1 full-screen (bit 0 counts). 0 or an application error
// code (AppErrorSetGfxMode to AppErrorBitmapColorDepth). Full screen that cannot be had, or that
// gets no keyboard or pointer, gives AppErrorSetGfxMode with the window set and stored instead.
INT SetScreenMode(INT mode);
INT InitBuffers_();
void DestroyBuffers_();
void ListModes(std::vector<VideoMode>& list);
INT CurrentModeIndex();
// Writes [Video] "W", "H" and "Hz".
void SaveModeSize(INT w, INT h, INT hz);
INT IsFullscreen();
INT ScreenWidth();
INT ScreenHeight();
INT GetRefreshRate();
// The back buffer every frame is composed into; null without a mode. Whoever draws into it
// outside the render queue calls BackBufferChanged: only what the frame end knows of is sent.
BITMAP* BackBuffer();
void BackBufferChanged();

// Ends the retrace thread and waits for it; before the graphics library shuts down.
void StopRetraceThread_();

// Frame-skip levels -----------------------------------------------------------------------------

INT GetSkipLevel();
void SetSkipLevel(INT level);
// The CPU saving in force: there is none (0) in this edition.
INT GetCpuSaving();
INT GetEffectiveSkipLevel();

// The start-up splash: the splash image centred on `colour` (0xAARRGGBB), shown at once.
void ShowSplash(U32 colour);

// Messages and activity -----------------------------------------------------------------------

// Dispatches every waiting message to the window procedure; a quit clears the running flag.
void PumpMessages();
BIT IsRunning();
BIT IsActive();
BIT ShouldMinimise_();
void WaitWhileInactive();
void RedrawInactive_();
// From a frame end to the end of its WaitWhileInactive, the window's state is asked of the
// display once (a change arrives as an event, seen by the next frame).
void KeepWindowAsk_();
void ForgetWindowAsk_();
// 0 inactive now and at the previous wait, 1 active now only, 2 active both times, 3 inactive now only.
INT ActivityState();
void RequestClose();
void SetFocusLost(BIT lost);
INT SuspendCount();

// Frame end -----------------------------------------------------------------------------------

void EndFrame();
// A frame while a load holds the loop: the picture last composed shown again with the timing
// strip brought up to date, standing for the `elapsed` clock counts since the last one; nothing
// is flushed or paced. False when frames are not shown now.
BIT ShowLoadingFrame(U64 elapsed);
// Steps of the frame end from the retrace count on: wait, show or drop, re-plan, synchronise.
void PaceFrame_();
INT ShowPage_(BITMAP* page);
void PaceFlip_();
void WaitRetrace_();
const FrameCounts& LastFrameCounts();

// Seam for tests: replaces the graphics library's page show (nullptr restores it).
void SetPageShowHook(INT (*show)(BITMAP* page));
// Seam for tests: the clock, plan and statistics the video buffers would reset, for `hz`,
// with the synchronisation countdown at 0.
void ResetTiming_(INT hz);
} // namespace CVideo
