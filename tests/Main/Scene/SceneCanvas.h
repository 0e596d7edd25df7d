#pragma once
// The drawing calls of the test scene, so that one description of the scene feeds both the
// renderer and the reference painter. Arguments as the renderer's queued front ends take them;
// sprite frames are frames of the scene sprite's animation 0, text is in the scene font.

#include "Main/Types/QTypes.h"

#include <string_view>

struct BITMAP;

namespace scene
{
class SceneCanvas
{
public:
    virtual ~SceneCanvas() = default;
    virtual void SetClip(S32 x1, S32 y1, S32 x2, S32 y2) = 0;
    virtual void ResetClip() = 0;
    virtual void RectFill(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags) = 0;
    virtual void Rect(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags) = 0;
    virtual void Line(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags) = 0;
    virtual void DrawBitmap(BITMAP* bitmap, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror) = 0;
    virtual void DrawSpriteFrame(U32 frame, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror) = 0;
    virtual void DrawText(S32 x, S32 y, U32 colour, U32 op, U32 opFlags, std::string_view text) = 0;
};
} // namespace scene
