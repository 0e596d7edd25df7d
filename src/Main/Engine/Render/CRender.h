#pragma once
// The renderer's front: everything draws through it. Drawing during a frame appends fixed-size
// requests to a list that the frame end flushes, in order, into the current render mode, which
// then composes the back buffer; the immediate operations draw at once into a caller's bitmap.
// Also the render modes, the clips, the screen flag and the game viewport settings. A namespace
// with its state in the .cpp; main thread only.

#include "Main/Types/QTypes.h"
#include "_FileTypeClasses/QGEID.h"

#include <array>
#include <string>
#include <string_view>

struct BITMAP;
class CPhazon;
class OcclusionPass;

// One queued drawing request. Fields a kind does not use are 0 (kind 15's coordinates -1).
struct RenderRequest
{
    U32 kind = 0;
    U32 screen = 0;            // 1 screen space, 0 game space
    BITMAP* bitmap = nullptr;  // kinds 7 and 9..12
    U32 a3 = 0;                // kind 5: the sprite's QGEID; kind 15: the layer value
    S32 a4 = 0;                // kind 5: animation; kind 18: radius
    S32 a5 = 0;                // kind 5: frame
    U32 colour = 0;            // the draw commands' parameter word
    U32 op = 0;
    U32 opFlags = 0;
    U32 mirror = 0;            // bit 0 left-right, bit 1 top-bottom
    S32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::array<S32, 4> clip{}; // the request clip when queued
    std::array<U32, 4> extra{}; // kind 16
};

namespace CRender
{
enum RequestKind : U32
{
    KindPutPixel = 1,
    KindLine = 2,
    KindRect = 3,
    KindRectFill = 4,
    KindSpriteFrame = 5,
    KindSetDrawColor = 6,
    KindBitmap = 7,
    KindGradientH = 9,
    KindGradientV = 10,
    KindBarH = 11,
    KindBarV = 12,
    KindExcludeRect = 13,
    KindMarkWindowRect = 14,
    KindSelectLayer = 15,
    KindSetExtraParams = 16,
    KindClearExtraParams = 17,
    KindArc = 18,
    KindCircle = 19,
};

constexpr std::array<S32, 4> FullClip{0, 0, 65536, 65536};

// Makes the render mode, reads and writes back [Video] "ScaleMode" and "CoverMenu", clears the
// viewport-active flag, makes the marquee pattern and computes the game view once.
void Init();
// Resets and releases every render mode; destroys the marquee pattern and the prepared sources.
void Exit();
BIT IsInitialised();
// The current render mode; null outside Init and Exit.
CPhazon* CurrentMode();

// Empties the request list (its storage stays) and begins the mode's frame.
void BeginFrame();
// Executes every queued request on the current mode, in order, then composes into the target.
// The list is kept: a second Flush executes the same requests again.
void Flush(BITMAP* target);
// Tests: with false, Flush runs every request as queued, without leaving out what later opaque
// copies draw over (true by default); the frame's pixels are the same either way.
void SetOcclusion_(BIT on);
// What the last Flush left out and cut.
const OcclusionPass& Occlusion_();
// The requests queued since the last BeginFrame (tests and diagnostics).
const RenderRequest* Requests();
U64 RequestCount();

void SetScreenSpace(U08 screen);
U32 GetScreenSpace();
void SetClip(const S32 rect[4]);
void SetClip(S32 x1, S32 y1, S32 x2, S32 y2);
void ResetClip();
std::array<S32, 4> GetClip();
void SetImmediateClip(const S32 rect[4]);
void SetImmediateClip(S32 x1, S32 y1, S32 x2, S32 y2);
void ResetImmediateClip();
std::array<S32, 4> GetImmediateClip();
// Stores the front-end colour and queues it for the mode (game-space flag, current clip).
void SetDrawColor(U32 colour);
U32 GetDrawColor();

// Queued drawing, in the space the screen flag names, clipped by the request clip.
void PutPixel(S32 x, S32 y, U32 colour, U32 op, U32 opFlags);
void Line(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags);
// Angles in the graphics library's fixed-point units: 256 << 16 is a full turn.
void Arc(S32 x, S32 y, S32 startAngle, S32 endAngle, S32 radius, U32 colour, U32 op, U32 opFlags);
void Circle(S32 x, S32 y, S32 radius, U32 colour, U32 op, U32 opFlags);
void Rect(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags);
void RectFill(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags);
// The sprite is looked up when the request is flushed; a missing sprite, animation or frame
// draws nothing.
void DrawSpriteFrame(QGEID sprite, S32 animation, S32 frame, S32 x, S32 y, U32 colour, U32 op, U32 opFlags,
                     U32 mirror);
// The frame repeated over the whole game resolution, aligned to (x, y).
void DrawSpriteFrameTiled(QGEID sprite, S32 animation, S32 frame, S32 x, S32 y, U32 colour, U32 op,
                          U32 opFlags, U32 mirror);
// False when a w x h bitmap at (x, y) cannot touch the target: in game space while the game view
// is live, outside the request clip or the game area. Such a request would draw nothing at flush
// and is not queued; otherwise true.
BIT BitmapReaches(S32 x, S32 y, S64 w, S64 h);
// The area BitmapReaches tests against as {left, top, right, bottom} (right and bottom
// exclusive); false when every bitmap reaches.
BIT BitmapCullArea(std::array<S64, 4>* area);
// Tests: with false, every bitmap request is queued again, as the frame's picture needs none of
// those left out (true by default and at Init).
void SetBitmapCull_(BIT on);
// The bitmap must live until the frame has been flushed.
void DrawBitmap(BITMAP* bitmap, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror);
// Queued only when x2 > x1 (y2 > y1).
void DrawGradientH(BITMAP* bitmap, S32 x1, S32 x2, S32 y, U32 op, U32 opFlags);
void DrawGradientV(BITMAP* bitmap, S32 y1, S32 y2, S32 x, U32 op, U32 opFlags);
void DrawBarH(BITMAP* bitmap, S32 x1, S32 x2, S32 y, U32 op, U32 opFlags);
void DrawBarV(BITMAP* bitmap, S32 y1, S32 y2, S32 x, U32 op, U32 opFlags);
// Black and white runs of 2^shift pixels along x + y + phase.
void DottedLine(S32 x1, S32 y1, S32 x2, S32 y2, S32 phase, U08 shift);
void DottedRect(S32 x1, S32 y1, S32 x2, S32 y2, S32 phase, U08 shift);
void ExcludeRect(S32 x1, S32 y1, S32 x2, S32 y2);
void MarkWindowRect(S32 x1, S32 y1, S32 x2, S32 y2);
// 0x8000 | n announces n window rectangles; any other value selects the window drawn next.
void SelectLayer(U32 value);
void SetExtraParams(U32 p1, U32 p2, U32 p3, U32 p4);
void ClearExtraParams();
void Queue_(U32 kind, U32 screen, BITMAP* bitmap, U32 a3, S32 a4, S32 a5, S32 x1, S32 y1, S32 x2, S32 y2,
            const std::array<S32, 4>& clip, U32 colour, U32 op, U32 opFlags, U32 mirror, U32 p1 = 0, U32 p2 = 0,
            U32 p3 = 0, U32 p4 = 0);

// Immediate drawing into a caller's bitmap with the immediate clip; e1..e4 are the extra
// parameter record of the operations that read one.
void DrawBitmapTo(BITMAP* source, BITMAP* target, S32 x, S32 y, U32 mirror, U32 op, U32 opFlags, U32 colour,
                  U32 e1, U32 e2, U32 e3, U32 e4);
// Both corners included.
void FillRectTo(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2, U32 op, U32 opFlags, U32 colour, U32 e1,
                U32 e2, U32 e3, U32 e4);
// A one-pixel outline made of four FillRectTo calls.
void FillRectToEx(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2, U32 op, U32 opFlags, U32 colour, U32 e1,
                  U32 e2, U32 e3, U32 e4);
// A one-pixel outline in the marquee pattern, its stripes shifted by phase & 15.
void DrawBitmapToEx(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2, S32 phase, U32 op, U32 opFlags, U32 colour,
                    U32 e1, U32 e2, U32 e3, U32 e4);
// The marquee pattern: screen-sized, diagonal black and white stripes 8 pixels wide.
BITMAP* MarqueePattern();

// The prepared copy of a source for the operations above 151, made once per source bitmap and
// kept until that bitmap is destroyed (ForgetBitmap) or the renderer exits.
BITMAP* PrepareHDSource_(BITMAP* source);
// Drops what the renderer keeps for a bitmap that is about to be destroyed.
void ForgetBitmap(const BITMAP* bitmap);
U64 PreparedSourceCount();

// Text in sprite fonts: a font is a sprite whose animation 0 holds at least 128 glyph frames;
// bytes are taken with bit 7 cleared. Measures give 0 (the hit test -1) and drawing does nothing
// for a font that is not usable.
S32 CountLines(std::string_view text);
S32 TextWidth(QGEID font, std::string_view text);
S32 TextHeight(QGEID font, std::string_view text);
S32 EditTextWidth(QGEID font, std::string_view text);
S32 EditTextPrefixWidth(QGEID font, std::string_view text, S32 count);
S32 EditTextHitTest(QGEID font, std::string_view text, S32 x1, S32 y1, S32 x2, S32 y2, S32 x, S32 y, S32 scroll);
std::string EllipsizeText(QGEID font, std::string_view text, S32 maxWidth);
// The text with line breaks put in at spaces so that every line fits the width, where a word
// alone does; a word wider than the width is broken between its characters. Its own line
// breaks stay; the space a line ends at goes.
std::string WrapText(QGEID font, std::string_view text, S32 maxWidth);
void DrawText(QGEID font, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, std::string_view text);
void DrawTextEx(QGEID font, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, std::string_view text);
void DrawTextTo(QGEID font, BITMAP* target, S32 x, S32 y, U32 op, U32 opFlags, U32 colour, std::string_view text,
                U32 e1, U32 e2, U32 e3, U32 e4);
void DrawEditText(QGEID font, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, std::string_view text, S32 selStart,
                  S32 selEnd, S32 caret, U32 selectedTextColour, U32 selectionColour, U32 caretColour);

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
// Where the desktop cursor comes from: player 0's cursor keys, installed by the program at
// start-up (input lies above the renderer).
using CursorReader = std::array<S32, 2> (*)();
void SetCursorReader_(CursorReader reader);
} // namespace CRender
