#pragma once
// The renderer's front: the render modes and the game viewport settings. A namespace with its
// state in the .cpp; main thread only.

#include "Main/Types/QTypes.h"

class CPhazon;

namespace CRender
{
// Makes the render mode, reads and writes back [Video] "ScaleMode" and "CoverMenu", clears the
// viewport-active flag and computes the game view once.
void Init();
// Resets and releases every render mode.
void Exit();
BIT IsInitialised();
// The current render mode; null outside Init and Exit.
CPhazon* CurrentMode();

// Hands the game view of the main window to the current mode.
void UpdateViewport();
// UpdateViewport once Init has finished; else nothing.
void RefreshViewport();
void SetGameResolution(S32 width, S32 height);
void GetGameResolution(S32* width, S32* height);
// -1 toggles; any other value sets (value != 0). The mode sees it at the next UpdateViewport.
void SetViewportActive(S32 value);
BIT GetViewportActive();
// -1 steps to (current + 1) % 3; any other value sets value % 3. Written to [Video] "ScaleMode".
void SetScaleMode(S32 value);
S32 GetScaleMode();
// -1 toggles; any other value sets (value != 0). Written to [Video] "CoverMenu".
void SetCoverMenu(S32 value);
BIT GetCoverMenu();
// The cursor in game coordinates: x in out[0], y in out[1].
void ScreenToGame(S32 out[2]);
} // namespace CRender
