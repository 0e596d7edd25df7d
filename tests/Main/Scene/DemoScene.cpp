#include "DemoScene.h"

namespace scene
{
void DrawDemoScene(SceneCanvas& c, const SceneAssets& assets, S32 w, S32 h)
{
    c.ResetClip();
    c.RectFill(0, 0, w - 1, h - 1, 0xFF182838, 1, 0);

    // Fills and outlines; the translucent ones blend over what is there (op 3, reading the target).
    c.RectFill(40, 40, 439, 239, 0xFF3060A0, 1, 0);
    c.RectFill(300, 150, 599, 349, 0x80F0A020, 3, 1);
    c.RectFill(610, 30, 610, 90, 0xFFE0E0E0, 1, 0); // one column
    c.Rect(20, 20, 619, 369, 0xFFFFFFFF, 1, 0);
    c.Rect(60, 260, 259, 339, 0x80FFFFFF, 3, 1); // its corners are blended twice

    // Lines: horizontal, vertical, diagonal, shallow and steep, one blended.
    c.Line(40, 400, 600, 400, 0xFF20FF40, 1, 0);
    c.Line(620, 380, 620, 40, 0xFFFF4020, 1, 0);
    c.Line(640, 40, 900, 300, 0xFFFFFF00, 1, 0);
    c.Line(640, 300, 1000, 60, 0xC000FFFF, 3, 1);
    c.Line(760, 100, 700, 380, 0xFFFF80FF, 1, 0);

    // The bitmap: plain, flipped top to bottom and left to right, cut by the left edge.
    c.DrawBitmap(assets.picture, 680, 400, 0, 1, 0, 0);
    c.DrawBitmap(assets.picture, 740, 400, 0, 1, 0, 2);
    c.DrawBitmap(assets.picture, 800, 400, 0, 1, 0, 3);
    c.DrawBitmap(assets.picture, -20, 420, 0, 1, 0, 0);

    // Inside a request clip: the bitmap and an alpha frame reach past it on every side.
    c.SetClip(100, 480, 220, 560);
    c.DrawBitmap(assets.picture, 80, 470, 0, 1, 0, 1);
    c.DrawSpriteFrame(FrameAlpha, 200, 540, 0, 3, 1, 0);
    c.RectFill(90, 550, 300, 600, 0xFF808080, 1, 0);
    c.ResetClip();

    // Sprite frames, plain and mirrored, masked and blended over the fills.
    c.DrawSpriteFrame(FrameOpaque, 460, 60, 0, 1, 0, 0);
    c.DrawSpriteFrame(FrameOpaque, 500, 60, 0, 1, 0, 1);
    c.DrawSpriteFrame(FrameOpaque, 540, 60, 0, 1, 0, 3);
    c.DrawSpriteFrame(FrameMasked, 460, 110, 0, 2, 1, 0);
    c.DrawSpriteFrame(FrameMasked, 500, 110, 0, 2, 1, 1);
    c.DrawSpriteFrame(FrameAlpha, 420, 220, 0, 3, 1, 0);
    c.DrawSpriteFrame(FrameAlpha, 460, 220, 0, 3, 1, 1);
    c.DrawSpriteFrame(FrameAlpha, 470, 230, 0, 3, 1, 2); // overlapping the one before
    // Cut by the right and top edges of the screen.
    c.DrawSpriteFrame(FrameOpaque, w - 20, 200, 0, 1, 0, 0);
    c.DrawSpriteFrame(FrameMasked, w - 10, 250, 0, 2, 1, 1);
    c.DrawSpriteFrame(FrameAlpha, 900, -12, 0, 3, 1, 0);

    // Text in the sprite font: blended in a colour (op 5) over two lines, masked (op 2), and over
    // the translucent fill; bytes with bit 7 set draw the glyph of their low 7 bits.
    c.DrawText(40, 620, 0xFFFFE060, 5, 1, "QUILM draws text in sprite fonts.\nSecond line: 0123456789 !?\t<tab>");
    c.DrawText(40, 660, 0, 2, 1, "Masked glyphs, the ink as drawn.");
    c.DrawText(320, 300, 0xFF40FFFF, 5, 1, "Over a translucent fill \xC1\xC2\xC3");
    c.DrawText(w - 60, 700, 0xFFFFFFFF, 5, 1, "cut by the right edge");
}

void DrawGameScene(SceneCanvas& c)
{
    c.RectFill(0, 0, GameW - 1, GameH - 1, 0xFF402018, 1, 0);
    c.RectFill(10, 150, 120, 215, 0xFF2080C0, 1, 0);
    c.RectFill(60, 170, 200, 220, 0x80FFFF40, 3, 1);
    c.Line(0, 160, GameW - 1, GameH - 1, 0xFFFFFFFF, 1, 0);
    c.Line(130, 150, 130, GameH - 1, 0xFF00FF80, 1, 0);
    c.DrawSpriteFrame(FrameOpaque, 224, 40, 0, 1, 0, 0);
    c.DrawSpriteFrame(FrameOpaque, 140, 160, 0, 1, 0, 1);
    c.DrawSpriteFrame(FrameAlpha, 180, 175, 0, 3, 1, 0);
    c.DrawSpriteFrame(FrameMasked, GameW - 16, 200, 0, 2, 1, 0); // cut by the right edge
    c.DrawSpriteFrame(FrameAlpha, -8, 190, 0, 3, 1, 1);         // and by the left
    c.DrawText(4, 200, 0xFFFFFFFF, 5, 1, "Game space");
    c.DrawText(GameW - 20, 120, 0xFFFF8080, 5, 1, "cut");
}
} // namespace scene
