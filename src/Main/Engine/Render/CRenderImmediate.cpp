// The renderer's immediate operations into a caller's bitmap, the marquee pattern and the
// prepared sources of the HD operations.
#include "Main/Engine/Render/CRender.h"

#include "Main/Engine/BitmapEffects.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRenderLocal.h"
#include "Main/Types/BitmapLifetime.h"
#include "Main/Types/Saturate.h"

#include <allegro.h>

#include <algorithm>
#include <unordered_map>

namespace CRender
{
namespace
{
// Kept apart from the request queue's state, so the immediate clip and the request clip never
// affect each other. It owns the marquee and the prepared copies, which ExitImmediate_ destroys.
struct ImmediateState
{
    std::array<S32, 4> clip = FullClip;
    BITMAP* marquee = nullptr;
    // The pattern's size, made on first use: it is as large as the screen at start-up.
    S32 marqueeW = 0, marqueeH = 0;
    // Source bitmap -> its prepared copy; an entry goes when its source is destroyed.
    std::unordered_map<const BITMAP*, BITMAP*> prepared;
    // A bitmap destroyed after this static would otherwise reach ForgetBitmap and a map that no
    // longer exists.
    ~ImmediateState() { SetBitmapForgetter(nullptr); }
};

ImmediateState& I()
{
    static ImmediateState state;
    return state;
}

// The immediate clip cut to the half-open rectangle [x1, x2) x [y1, y2).
ClipRect ImmediateClipWithin(S64 x1, S64 y1, S64 x2, S64 y2)
{
    // The S64 arguments let a caller pass x2 + 1 even at the largest S32. Where the two areas do
    // not meet, the result has its left at or past its right, or its top at or past its bottom.
    const std::array<S32, 4>& c = I().clip;
    return {SaturateS32(std::max<S64>(c[0], x1)), SaturateS32(std::max<S64>(c[1], y1)), SaturateS32(std::min<S64>(c[2], x2)),
            SaturateS32(std::min<S64>(c[3], y2))};
}

void MakeMarquee(S32 w, S32 h)
{
    // A failed attempt leaves the pointer null, so the next call tries again.
    if (I().marquee)
        return;
    BITMAP* pattern = w > 0 && h > 0 ? create_bitmap_ex(32, w, h) : nullptr;
    if (!pattern)
        return;
    for (S32 y = 0; y < h; ++y) {
        U32* row = reinterpret_cast<U32*>(pattern->line[y]);
        // Sums x + y of 0 to 7 give black and 8 to 15 white, so the pattern repeats every 16
        // pixels.
        for (S32 x = 0; x < w; ++x)
            row[x] = ((x + y) >> 3) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    I().marquee = pattern;
}
} // namespace

void SetImmediateClip(const S32 rect[4]) { SetImmediateClip(rect[0], rect[1], rect[2], rect[3]); }
void SetImmediateClip(S32 x1, S32 y1, S32 x2, S32 y2) { I().clip = {x1, y1, x2, y2}; }
void ResetImmediateClip() { I().clip = FullClip; }
std::array<S32, 4> GetImmediateClip() { return I().clip; }

void DrawBitmapTo(BITMAP* source, BITMAP* target, S32 x, S32 y, U32 mirror, U32 op, U32 opFlags, U32 colour,
                  U32 e1, U32 e2, U32 e3, U32 e4)
{
    if (CPhazon* mode = CurrentMode())
        mode->DrawBitmapTo(source, target, x, y, mirror, op, opFlags, colour, e1, e2, e3, e4, I().clip);
}

void FillRectTo(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2, U32 op, U32 opFlags, U32 colour, U32 e1,
                U32 e2, U32 e3, U32 e4)
{
    if (CPhazon* mode = CurrentMode())
        mode->FillRectTo(target, x1, y1, x2, y2, op, opFlags, colour, e1, e2, e3, e4, I().clip);
}

void FillRectToEx(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2, U32 op, U32 opFlags, U32 colour, U32 e1,
                  U32 e2, U32 e3, U32 e4)
{
    // The two sides take the corners and the top and bottom run between them, so a blending
    // operation does not meet a corner twice: for x from 10 to 20 the sides are at 10 and 20 and
    // the other two edges cover 11 to 19.
    FillRectTo(target, x1, y1, x1, y2, op, opFlags, colour, e1, e2, e3, e4);
    FillRectTo(target, x2, y1, x2, y2, op, opFlags, colour, e1, e2, e3, e4);
    FillRectTo(target, SaturateS32(S64(x1) + 1), y1, SaturateS32(S64(x2) - 1), y1, op, opFlags, colour, e1, e2, e3, e4);
    FillRectTo(target, SaturateS32(S64(x1) + 1), y2, SaturateS32(S64(x2) - 1), y2, op, opFlags, colour, e1, e2, e3, e4);
}

void DrawBitmapToEx(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2, S32 phase, U32 op, U32 opFlags, U32 colour,
                    U32 e1, U32 e2, U32 e3, U32 e4)
{
    CPhazon* mode = CurrentMode();
    BITMAP* pattern = mode ? MarqueePattern() : nullptr;
    if (!mode || !pattern)
        return;
    // The stripes repeat after 16 pixels, so the low four bits of the phase are enough: 19 shifts
    // like 3, and -1 like 15.
    const S32 left = -(phase & 15);
    // The pattern is laid at the same place four times, and one-pixel-wide clips let a single edge
    // through each time. That keeps the stripes continuous around the corners. The + 1 turns
    // inclusive corners into the exclusive ends a clip needs.
    const ClipRect edges[4] = {
        ImmediateClipWithin(x1, y1, S64(x1) + 1, S64(y2) + 1),
        ImmediateClipWithin(x1, y1, S64(x2) + 1, S64(y1) + 1),
        ImmediateClipWithin(x2, y1, S64(x2) + 1, S64(y2) + 1),
        ImmediateClipWithin(x1, y2, S64(x2) + 1, S64(y2) + 1),
    };
    for (const ClipRect& edge : edges)
        mode->DrawBitmapTo(pattern, target, left, 0, 0, op, opFlags, colour, e1, e2, e3, e4, edge);
}

BITMAP* MarqueePattern()
{
    ImmediateState& s = I();
    // Does nothing once the pattern exists; outside InitImmediate_ and ExitImmediate_ the size is
    // 0 and the result stays null.
    MakeMarquee(s.marqueeW, s.marqueeH);
    return s.marquee;
}

BITMAP* PrepareHDSource_(BITMAP* source)
{
    if (!source)
        return nullptr;
    auto& prepared = I().prepared;
    // A copy is returned as it was first made, so later drawing into the source does not show in
    // it.
    if (const auto found = prepared.find(source); found != prepared.end())
        return found->second;
    BITMAP* copy = source->w > 0 && source->h > 0 ? create_bitmap_ex(32, source->w, source->h) : nullptr;
    if (!copy)
        return nullptr;
    // The blit also converts a source of another colour depth to 32 bits; the HD conversion then
    // changes the copy and leaves the source as it was.
    blit(source, copy, 0, 0, 0, 0, source->w, source->h);
    ConvertToHDSource(copy);
    prepared.emplace(source, copy);
    return copy;
}

void ForgetBitmap(const BITMAP* bitmap)
{
    // Another bitmap may take its address: the last frame's sources no longer say what it held.
    if (CPhazon* mode = CurrentMode())
        mode->ForgetComposedRows();
    auto& prepared = I().prepared;
    // The map is keyed by address, so an entry left behind would be handed out for a new bitmap
    // that happens to take the same place.
    if (const auto found = prepared.find(bitmap); found != prepared.end()) {
        destroy_bitmap(found->second);
        prepared.erase(found);
    }
}

U64 PreparedSourceCount() { return I().prepared.size(); }

void Local::InitImmediate_(S32 screenW, S32 screenH)
{
    ExitImmediate_();
    I().clip = FullClip;
    I().marqueeW = screenW;
    I().marqueeH = screenH;
    // Has to follow ExitImmediate_, which takes the hook out.
    SetBitmapForgetter(&ForgetBitmap);
}

void Local::ExitImmediate_()
{
    ImmediateState& s = I();
    if (s.marquee)
        destroy_bitmap(s.marquee);
    s.marquee = nullptr;
    s.marqueeW = s.marqueeH = 0;
    for (const auto& [source, copy] : s.prepared)
        destroy_bitmap(copy);
    s.prepared.clear();
    SetBitmapForgetter(nullptr);
}
} // namespace CRender
