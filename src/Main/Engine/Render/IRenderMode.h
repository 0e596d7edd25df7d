#pragma once
// The interface of a render mode: the renderer calls these in request order during a frame and
// composes the frame into the back buffer at its end. The immediate operations (BlitRows to
// FillRectTo) draw at once into a caller's bitmap and may be called at any time.
// `screen` nonzero means screen space, zero game space. Clips are half-open {x1, y1, x2, y2}.

#include "Main/Types/QTypes.h"
#include "_FileTypeClasses/QGEID.h"

#include <array>

struct BITMAP;

using ClipRect = std::array<S32, 4>;

class IRenderMode
{
public:
    virtual ~IRenderMode() = default;

    virtual void Init() = 0;
    virtual void Reset() = 0;
    virtual void BeginFrame() = 0;
    virtual void Compose(BITMAP* target) = 0;

    virtual void SetDrawColor(U32 colour) = 0;
    virtual void PutPixel(const ClipRect& clip, U32 screen, S32 x, S32 y, U32 colour, U32 op, U32 opFlags) = 0;
    virtual void Line(const ClipRect& clip, U32 screen, S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op,
                      U32 opFlags) = 0;
    // Angles in the graphics library's fixed-point format: 256 << 16 is a full turn.
    virtual void Arc(const ClipRect& clip, U32 screen, S32 x, S32 y, S32 startAngle, S32 endAngle, S32 radius,
                     U32 colour, U32 op, U32 opFlags) = 0;
    virtual void Circle(const ClipRect& clip, U32 screen, S32 x, S32 y, S32 radius, U32 colour, U32 op,
                        U32 opFlags) = 0;
    virtual void Rect(const ClipRect& clip, U32 screen, S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op,
                      U32 opFlags) = 0;
    virtual void RectFill(const ClipRect& clip, U32 screen, S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op,
                          U32 opFlags) = 0;
    // Mirror bit 0 flips left-right, bit 1 top-bottom.
    // A frame of a loaded sprite, drawn as its bitmap with the top-left pixel at (x, y): the
    // hotspot is left to the caller. Nothing when the sprite, the animation or the frame does not
    // exist. Text is drawn glyph by glyph this way.
    virtual void DrawSpriteFrame(const ClipRect& clip, U32 screen, QGEID sprite, S32 animation, S32 frame, S32 x,
                                 S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror) = 0;
    virtual void DrawBitmap(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 x, S32 y, U32 colour, U32 op,
                            U32 opFlags, U32 mirror) = 0;
    virtual void GradientH(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 x1, S32 x2, S32 y, U32 op,
                           U32 opFlags) = 0;
    virtual void GradientV(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 y1, S32 y2, S32 x, U32 op,
                           U32 opFlags) = 0;
    virtual void BarH(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 x1, S32 x2, S32 y, U32 op,
                      U32 opFlags) = 0;
    virtual void BarV(const ClipRect& clip, U32 screen, BITMAP* bitmap, S32 y1, S32 y2, S32 x, U32 op,
                      U32 opFlags) = 0;

    virtual void ExcludeRect(S32 x1, S32 y1, S32 x2, S32 y2) = 0;
    virtual void MarkWindowRect(S32 x1, S32 y1, S32 x2, S32 y2) = 0;
    virtual void SelectLayer(U32 value) = 0;
    virtual void SetExtraParams(U32 p1, U32 p2, U32 p3, U32 p4) = 0;
    virtual void ClearExtraParams() = 0;

    virtual void SetViewport(S32 gameW, S32 gameH, S32 viewX, S32 viewY, S32 viewW, S32 viewH, S32 screenW,
                             S32 screenH, S32 scaleMode) = 0;
    virtual void SetViewportActive(BIT active) = 0;

    virtual void BlitRows(BITMAP* source, BITMAP* target, S32 x, S32 y, U32 mode, U32 param,
                          const ClipRect& clip) = 0;
    virtual void FillColumnRows(BITMAP* source, BITMAP* target, S32 x1, S32 x2, S32 y) = 0;
    virtual void CopyRowDown(BITMAP* source, BITMAP* target, S32 y1, S32 y2, S32 x) = 0;
    virtual void DrawBitmapTo(BITMAP* source, BITMAP* target, S32 x, S32 y, U32 mirror, U32 op, U32 opFlags,
                              U32 colour, U32 e1, U32 e2, U32 e3, U32 e4, const ClipRect& clip) = 0;
    virtual void FillRectTo(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2, U32 op, U32 opFlags, U32 colour,
                            U32 e1, U32 e2, U32 e3, U32 e4, const ClipRect& clip) = 0;
};
