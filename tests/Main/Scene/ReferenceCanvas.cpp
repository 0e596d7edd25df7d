#include "ReferenceCanvas.h"

#include <allegro.h>

#include <algorithm>

namespace scene
{
namespace
{
constexpr std::array<S32, 4> FullClip{0, 0, 65536, 65536};

BIT Transparent(U32 p) { return (p >> 24) == 0 || (p & 0xFFFFFF) == 0xFF00FF; }

// Each of the four bytes: t + (s - t) * a / 256, rounded down.
U32 Blend(U32 s, U32 t, U32 a)
{
    U32 out = 0;
    for (U32 k = 0; k < 32; k += 8) {
        const S32 sk = S32((s >> k) & 0xFF), tk = S32((t >> k) & 0xFF);
        const S32 v = tk + (((sk - tk) * S32(a)) >> 8); // an arithmetic shift: rounds down
        out |= U32(v & 0xFF) << k;
    }
    return out;
}

U32 Apply(U32 op, U32 s, U32 t, U32 colour)
{
    if (op == 1)
        return s;
    if (Transparent(s))
        return t;
    switch (op) {
    case 2: return s;
    case 3: return Blend(s, t, s >> 24);
    case 5: return Blend((colour & 0xFFFFFF) | (s & 0xFF000000u), t, s >> 24);
    default: return t;
    }
}

struct LineState
{
    ReferenceCanvas* canvas;
    U32 colour;
    U32 op;
};
LineState* CurrentLine = nullptr;

void LinePixel(BITMAP*, int x, int y, int)
{
    CurrentLine->canvas->Plot(x, y, CurrentLine->colour, CurrentLine->colour, CurrentLine->op);
}
} // namespace

// Screen-space spans end at the screen width cut to a multiple of 4, game-space ones at the game
// width.
ReferenceCanvas::ReferenceCanvas(const SceneAssets& assets, S32 w, S32 h, BIT screen)
    : assets_(assets), w_(w), h_(h), right_(screen ? w & ~3 : w), pixels_(size_t(w) * size_t(h), 0),
      clip_(FullClip)
{
}

void ReferenceCanvas::SetClip(S32 x1, S32 y1, S32 x2, S32 y2) { clip_ = {x1, y1, x2, y2}; }
void ReferenceCanvas::ResetClip() { clip_ = FullClip; }

BIT ReferenceCanvas::Supported(U32 op, U32 opFlags)
{
    const BIT known = (op == 1 && opFlags <= 1) || ((op == 2 || op == 3 || op == 5) && opFlags == 1);
    if (!known)
        ++unsupported_;
    return known;
}

void ReferenceCanvas::Plot(S32 x, S32 y, U32 source, U32 colour, U32 op)
{
    const S32 right = std::min(clip_[2], right_), bottom = std::min(clip_[3], h_);
    if (x < std::max(clip_[0], 0) || x >= right || y < std::max(clip_[1], 0) || y >= bottom)
        return;
    U32& target = pixels_[size_t(y) * size_t(w_) + size_t(x)];
    target = Apply(op, source, target, colour);
}

void ReferenceCanvas::RectFill(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags)
{
    if (!Supported(op, opFlags))
        return;
    for (S32 y = y1; y <= y2; ++y)
        for (S32 x = x1; x <= x2; ++x)
            Plot(x, y, colour, colour, op);
}

void ReferenceCanvas::Rect(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags)
{
    // Four lines, left, right, top, bottom: a blend reaches each corner twice.
    if (x2 < x1 || y2 < y1)
        return;
    Line(x1, y1, x1, y2, colour, op, opFlags);
    Line(x2, y1, x2, y2, colour, op, opFlags);
    Line(x1, y1, x2, y1, colour, op, opFlags);
    Line(x1, y2, x2, y2, colour, op, opFlags);
}

void ReferenceCanvas::Line(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags)
{
    if (!Supported(op, opFlags))
        return;
    if (y1 == y2 || x1 == x2) {
        for (S32 y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
            for (S32 x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
                Plot(x, y, colour, colour, op);
        return;
    }
    LineState state{this, colour, op};
    CurrentLine = &state;
    do_line(nullptr, x1, y1, x2, y2, 0, LinePixel);
    CurrentLine = nullptr;
}

void ReferenceCanvas::DrawBitmap(BITMAP* bitmap, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror)
{
    if (!bitmap || !Supported(op, opFlags))
        return;
    for (S32 j = 0; j < bitmap->h; ++j) {
        const U32* row = reinterpret_cast<const U32*>(bitmap->line[mirror & 2 ? bitmap->h - 1 - j : j]);
        for (S32 i = 0; i < bitmap->w; ++i)
            Plot(x + i, y + j, row[mirror & 1 ? bitmap->w - 1 - i : i], colour, op);
    }
}

void ReferenceCanvas::DrawSpriteFrame(U32 frame, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror)
{
    // A frame is drawn at (x, y) by its top-left pixel: the hotspot plays no part.
    if (frame < assets_.frames.size())
        DrawBitmap(assets_.frames[frame], x, y, colour, op, opFlags, mirror);
}

void ReferenceCanvas::DrawText(S32 x0, S32 y, U32 colour, U32 op, U32 opFlags, std::string_view text)
{
    // Glyph c & 0x7F at the pen, which then moves right by the glyph's width; a line break moves
    // down by the height of the space and back to x0.
    S32 x = x0;
    for (const char byte : text) {
        const U32 c = U32(static_cast<unsigned char>(byte)) & 0x7F;
        if (c == 10) {
            y += assets_.glyphs[32]->h;
            x = x0;
            continue;
        }
        DrawBitmap(assets_.glyphs[c], x, y, colour, op, opFlags, 0);
        x += assets_.glyphs[c]->w;
    }
}
} // namespace scene
