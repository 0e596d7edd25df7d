/*
 * Hands each scene drawing call on to CRender, adding only the sprite or font from the assets, so
 * one scene function can drive both the renderer and ReferenceCanvas.
 */
#include "RenderCanvas.h"

#include "Main/Engine/Render/CRender.h"

namespace scene
{
void RenderCanvas::SetClip(S32 x1, S32 y1, S32 x2, S32 y2) { CRender::SetClip(x1, y1, x2, y2); }
void RenderCanvas::ResetClip() { CRender::ResetClip(); }

void RenderCanvas::RectFill(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags)
{
    CRender::RectFill(x1, y1, x2, y2, colour, op, opFlags);
}

void RenderCanvas::Rect(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags)
{
    CRender::Rect(x1, y1, x2, y2, colour, op, opFlags);
}

void RenderCanvas::Line(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags)
{
    CRender::Line(x1, y1, x2, y2, colour, op, opFlags);
}

void RenderCanvas::DrawBitmap(BITMAP* bitmap, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror)
{
    CRender::DrawBitmap(bitmap, x, y, colour, op, opFlags, mirror);
}

void RenderCanvas::DrawSpriteFrame(U32 frame, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror)
{
    // The frame index goes on unchecked, while ReferenceCanvas skips one past its frame list, so
    // scenes must stay within the sprite's frames.
    CRender::DrawSpriteFrame(assets_.sprite, 0, S32(frame), x, y, colour, op, opFlags, mirror);
}

void RenderCanvas::DrawText(S32 x, S32 y, U32 colour, U32 op, U32 opFlags, std::string_view text)
{
    // Line breaks and bit 7 are left to CRender: to match ReferenceCanvas, byte 0xC1 must draw
    // glyph 0x41.
    CRender::DrawText(assets_.font, x, y, colour, op, opFlags, text);
}
} // namespace scene
