#pragma once
// What the renderer's source files share.

#include "Main/Types/QTypes.h"

namespace CRender::Local
{
// Makes the marquee pattern for a screen of w x h (none when empty) and starts forgetting
// destroyed bitmaps.
void InitImmediate_(S32 screenW, S32 screenH);
// Destroys the marquee pattern and every prepared source.
void ExitImmediate_();
} // namespace CRender::Local
