// The render request queue: front ends append fixed-size records; Flush replays them, in order,
// on the current render mode and composes the frame.
#include "Main/Engine/Render/CRender.h"

#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/OcclusionPass.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>

#include <algorithm>
#include <vector>

namespace CRender
{
namespace
{
// The clip and the screen flag are copied into a drawing request when it is queued, so changing
// them later leaves earlier requests alone. The cull switch acts while queueing, the occlude
// switch during Flush.
struct QueueState
{
    std::vector<RenderRequest> requests;
    std::array<S32, 4> clip = FullClip;
    U32 screen = 1;
    U32 drawColour = 0x00FF00FF;
    BIT cull = true;
    OcclusionPass occlusion;
    BIT occlude = true;
};

[[gnu::always_inline]] inline QueueState& Q()
{
    static QueueState state;
    return state;
}

// Carried by the window and layer requests, for which Execute passes no clip on.
constexpr std::array<S32, 4> NoClip{0, 0, 0, 0};

BIT InsideClip(const std::array<S32, 4>& clip, S64 x, S64 y)
{
    return x >= clip[0] && x < clip[2] && y >= clip[1] && y < clip[3];
}

U32 StripeColour(S64 x, S64 y, S32 phase, U08 shift)
{
    const S64 s = x + y + phase;
    // With shift 2, sums 0 to 3 are black and 4 to 7 white. The right shift of a negative sum
    // rounds down, so the runs keep their length across zero: -4 to -1 are white. The cap keeps
    // the shift count below the 64 bits of the sum.
    return (s >> std::min<U32>(shift, 62)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
}

// A dotted pixel; one outside the request clip would draw nothing, so it is not queued.
void DotPixel(S64 x, S64 y, S32 phase, U08 shift)
{
    // The test comes before the casts: a point inside an S32 clip is sure to fit S32.
    if (InsideClip(Q().clip, x, y))
        PutPixel(S32(x), S32(y), StripeColour(x, y, phase, shift), 1, 0);
}

// [from, to] cut to the half-open [lo, hi); empty when from > to.
std::array<S64, 2> Within(S64 from, S64 to, S64 lo, S64 hi) { return {std::max(from, lo), std::min(to, hi - 1)}; }

// Reads the fields back the way the queueing functions packed them, so the two sides have to
// change together. Some fields change meaning with the kind, such as the arc's angles in x2 and
// y2.
void Execute(IRenderMode& mode, const RenderRequest& r)
{
    const ClipRect& clip = r.clip;
    switch (r.kind) {
    case KindPutPixel: mode.PutPixel(clip, r.screen, r.x1, r.y1, r.colour, r.op, r.opFlags); break;
    case KindLine: mode.Line(clip, r.screen, r.x1, r.y1, r.x2, r.y2, r.colour, r.op, r.opFlags); break;
    case KindRect: mode.Rect(clip, r.screen, r.x1, r.y1, r.x2, r.y2, r.colour, r.op, r.opFlags); break;
    case KindRectFill: mode.RectFill(clip, r.screen, r.x1, r.y1, r.x2, r.y2, r.colour, r.op, r.opFlags); break;
    case KindSpriteFrame:
        mode.DrawSpriteFrame(clip, r.screen, r.a3, r.a4, r.a5, r.x1, r.y1, r.colour, r.op, r.opFlags, r.mirror);
        break;
    // This and the other state requests act on the mode for the requests after them, which is why
    // the list has to run in order.
    case KindSetDrawColor: mode.SetDrawColor(r.colour); break;
    case KindBitmap:
        mode.DrawBitmap(clip, r.screen, r.bitmap, r.x1, r.y1, r.colour, r.op, r.opFlags, r.mirror);
        break;
    case KindGradientH: mode.GradientH(clip, r.screen, r.bitmap, r.x1, r.x2, r.y1, r.op, r.opFlags); break;
    case KindGradientV: mode.GradientV(clip, r.screen, r.bitmap, r.y1, r.y2, r.x1, r.op, r.opFlags); break;
    case KindBarH: mode.BarH(clip, r.screen, r.bitmap, r.x1, r.x2, r.y1, r.op, r.opFlags); break;
    case KindBarV: mode.BarV(clip, r.screen, r.bitmap, r.y1, r.y2, r.x1, r.op, r.opFlags); break;
    case KindExcludeRect: mode.ExcludeRect(r.x1, r.y1, r.x2, r.y2); break;
    case KindMarkWindowRect: mode.MarkWindowRect(r.x1, r.y1, r.x2, r.y2); break;
    case KindSelectLayer: mode.SelectLayer(r.a3); break;
    case KindSetExtraParams: mode.SetExtraParams(r.extra[0], r.extra[1], r.extra[2], r.extra[3]); break;
    case KindClearExtraParams: mode.ClearExtraParams(); break;
    case KindArc: mode.Arc(clip, r.screen, r.x1, r.y1, r.x2, r.y2, r.a4, r.colour, r.op, r.opFlags); break;
    case KindCircle: mode.Circle(clip, r.screen, r.x1, r.y1, r.x2, r.colour, r.op, r.opFlags); break;
    // Kinds without a case, such as 0 and 8, are passed over.
    default: break;
    }
}
} // namespace

void BeginFrame()
{
    // Also drops the bitmap pointers of the last frame; until this point another Flush would still
    // follow them.
    Q().requests.clear();
    if (CPhazon* mode = CurrentMode())
        mode->BeginFrame();
}

void Flush(BITMAP* target)
{
    CPhazon* mode = CurrentMode();
    if (!mode)
        return;
    QueueState& q = Q();
    const std::vector<RenderRequest>& requests = q.requests;
    if (!q.occlude) {
        q.occlusion.Run(nullptr, 0, *mode, target); // decides nothing
        for (U64 i = 0; i < requests.size(); ++i)
            Execute(*mode, requests[i]);
        mode->Compose(target);
        return;
    }
    // What later opaque copies draw over is left out: most of a crowded scene.
    OcclusionPass& pass = q.occlusion;
    // Has to see the whole list before the first request runs, because what hides a request comes
    // after it. Verdicts are looked up by index, so the list must not change until the loop ends.
    pass.Run(requests.data(), requests.size(), *mode, target);
    for (U64 i = 0; i < requests.size(); ++i) {
        switch (pass.VerdictOf(i)) {
        case OcclusionPass::Whole: Execute(*mode, requests[i]); break;
        case OcclusionPass::Hidden: break;
        case OcclusionPass::Cut: {
            const RowCut cut = pass.CutOf(i);
            // The mode is given the address of a local, so it must be taken back before this
            // iteration ends. Left in place, it would also trim the requests that follow.
            mode->SetRowCut(&cut);
            Execute(*mode, requests[i]);
            mode->SetRowCut(nullptr);
            break;
        }
        }
    }
    mode->Compose(target);
}

void SetOcclusion_(BIT on) { Q().occlude = on; }
const OcclusionPass& Occlusion_() { return Q().occlusion; }

// The pointer holds until the next request is queued, which may move the vector's storage.
const RenderRequest* Requests() { return Q().requests.data(); }
U64 RequestCount() { return Q().requests.size(); }

void SetScreenSpace(U08 screen) { Q().screen = screen; }
U32 GetScreenSpace() { return Q().screen; }
void SetClip(const S32 rect[4]) { SetClip(rect[0], rect[1], rect[2], rect[3]); }
void SetClip(S32 x1, S32 y1, S32 x2, S32 y2) { Q().clip = {x1, y1, x2, y2}; }
void ResetClip() { Q().clip = FullClip; }
std::array<S32, 4> GetClip() { return Q().clip; }

void SetDrawColor(U32 colour)
{
    // GetDrawColor sees the new colour at once, while the mode gets it at its place in the list
    // during Flush.
    Q().drawColour = colour;
    Queue_(KindSetDrawColor, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, Q().clip, colour, 0, 0, 0);
}

U32 GetDrawColor() { return Q().drawColour; }

// The parameters are not in the record's order: colour, op, opFlags and mirror follow the clip
// here but precede x1 in RenderRequest. The record is filled in the order its members are
// declared, so a field added or moved there must be matched in the emplace_back call.
void Queue_(U32 kind, U32 screen, BITMAP* bitmap, U32 a3, S32 a4, S32 a5, S32 x1, S32 y1, S32 x2, S32 y2,
            const std::array<S32, 4>& clip, U32 colour, U32 op, U32 opFlags, U32 mirror, U32 p1, U32 p2, U32 p3,
            U32 p4)
{
    // Made in place: a request built aside and copied in costs as much again.
    Q().requests.emplace_back(kind, screen, bitmap, a3, a4, a5, colour, op, opFlags, mirror, x1, y1, x2, y2, clip,
                              std::array<U32, 4>{p1, p2, p3, p4});
}

void PutPixel(S32 x, S32 y, U32 colour, U32 op, U32 opFlags)
{
    Queue_(KindPutPixel, Q().screen, nullptr, 0, 0, 0, x, y, 0, 0, Q().clip, colour, op, opFlags, 0);
}

void Line(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags)
{
    Queue_(KindLine, Q().screen, nullptr, 0, 0, 0, x1, y1, x2, y2, Q().clip, colour, op, opFlags, 0);
}

void Arc(S32 x, S32 y, S32 startAngle, S32 endAngle, S32 radius, U32 colour, U32 op, U32 opFlags)
{
    Queue_(KindArc, Q().screen, nullptr, 0, radius, 0, x, y, startAngle, endAngle, Q().clip, colour, op, opFlags,
           0);
}

void Circle(S32 x, S32 y, S32 radius, U32 colour, U32 op, U32 opFlags)
{
    // The radius travels in x2, unlike the arc's, which goes in a4 because its angles take x2 and
    // y2.
    Queue_(KindCircle, Q().screen, nullptr, 0, 0, 0, x, y, radius, 0, Q().clip, colour, op, opFlags, 0);
}

void Rect(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags)
{
    Queue_(KindRect, Q().screen, nullptr, 0, 0, 0, x1, y1, x2, y2, Q().clip, colour, op, opFlags, 0);
}

void RectFill(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags)
{
    Queue_(KindRectFill, Q().screen, nullptr, 0, 0, 0, x1, y1, x2, y2, Q().clip, colour, op, opFlags, 0);
}

void DrawSpriteFrame(QGEID sprite, S32 animation, S32 frame, S32 x, S32 y, U32 colour, U32 op, U32 opFlags,
                     U32 mirror)
{
    Queue_(KindSpriteFrame, Q().screen, nullptr, sprite, animation, frame, x, y, 0, 0, Q().clip, colour, op,
           opFlags, mirror);
}

void DrawSpriteFrameTiled(QGEID sprite, S32 animation, S32 frame, S32 x, S32 y, U32 colour, U32 op,
                          U32 opFlags, U32 mirror)
{
    // The sprite is looked up here as well as at the flush, because the tile size is needed to lay
    // out the requests, one for each tile.
    const Sx<DSprite> data = CGameDataMaster::Get<DSprite>(sprite);
    const Sx<DGraphic> graphic = data ? data->GetFrame(animation, frame) : Sx<DGraphic>();
    const BITMAP* bitmap = graphic ? graphic->GetBitmap() : nullptr;
    if (!bitmap || bitmap->w <= 0 || bitmap->h <= 0)
        return; // a frame without area would tile for ever
    const S64 w = bitmap->w, h = bitmap->h;
    S32 gameW = 0, gameH = 0;
    GetGameResolution(&gameW, &gameH);
    // Gives the last tile edge at or before 0 that lines up with v. For size 16, v = 5 gives -11,
    // so tiles start at -11, 5 and 21; v = 32 gives 0. Adding the size before the second remainder
    // handles a negative v: -3 becomes 13 and then -3 again.
    const auto start = [](S64 v, S64 size) {
        const S64 m = ((v % size) + size) % size;
        return m ? m - size : 0;
    };
    // Tiles wholly outside the request clip would draw nothing; they are not queued.
    const std::array<S32, 4> clip = Q().clip;
    for (S64 ty = start(y, h); ty < gameH; ty += h) {
        if (ty + h <= clip[1] || ty >= clip[3])
            continue;
        // The positions are S64, so stepping past the last tile cannot overflow; tiles that pass
        // the clip test are narrowed for the request.
        for (S64 tx = start(x, w); tx < gameW; tx += w)
            if (tx + w > clip[0] && tx < clip[2])
                DrawSpriteFrame(sprite, animation, frame, S32(tx), S32(ty), colour, op, opFlags, mirror);
    }
}

// The area is written only when the result is true, so a caller must not read it after false.
BIT BitmapCullArea(std::array<S64, 4>* area)
{
    const QueueState& q = Q();
    if (q.screen || !q.cull)
        return false; // screen space: a colour word leaves records on the rows it crosses
    const CPhazon* mode = CurrentMode();
    if (!mode || !mode->ViewportActive())
        return false;
    // With the full clip and a 256 x 224 game this is {0, 0, 256, 224}. The size comes from the
    // mode that will do the drawing, not from the stored resolution, which may be newer.
    const std::array<S32, 4>& clip = q.clip;
    *area = {std::max<S64>(clip[0], 0), std::max<S64>(clip[1], 0), std::min<S64>(clip[2], mode->GameWidth()),
             std::min<S64>(clip[3], mode->GameHeight())};
    return true;
}

BIT BitmapReaches(S32 x, S32 y, S64 w, S64 h)
{
    std::array<S64, 4> a;
    // The order of the test matters, as the area has no values when BitmapCullArea returns false.
    // Edges that just touch do not count: with a left edge of 0, a bitmap 16 wide misses at x =
    // -16 and reaches at x = -15.
    return !BitmapCullArea(&a) || (x < a[2] && x + w > a[0] && y < a[3] && y + h > a[1]);
}

void SetBitmapCull_(BIT on) { Q().cull = on; }

void DrawBitmap(BITMAP* bitmap, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror)
{
    // A null bitmap has no size to test and is queued as it is.
    if (bitmap && !BitmapReaches(x, y, bitmap->w, bitmap->h))
        return;
    Queue_(KindBitmap, Q().screen, bitmap, 0, 0, 0, x, y, 0, 0, Q().clip, colour, op, opFlags, mirror);
}

void DrawGradientH(BITMAP* bitmap, S32 x1, S32 x2, S32 y, U32 op, U32 opFlags)
{
    if (x2 > x1)
        Queue_(KindGradientH, Q().screen, bitmap, 0, 0, 0, x1, y, x2, 0, Q().clip, 0, op, opFlags, 0);
}

void DrawGradientV(BITMAP* bitmap, S32 y1, S32 y2, S32 x, U32 op, U32 opFlags)
{
    if (y2 > y1)
        Queue_(KindGradientV, Q().screen, bitmap, 0, 0, 0, x, y1, 0, y2, Q().clip, 0, op, opFlags, 0);
}

void DrawBarH(BITMAP* bitmap, S32 x1, S32 x2, S32 y, U32 op, U32 opFlags)
{
    Queue_(KindBarH, Q().screen, bitmap, 0, 0, 0, x1, y, x2, 0, Q().clip, 0, op, opFlags, 0);
}

void DrawBarV(BITMAP* bitmap, S32 y1, S32 y2, S32 x, U32 op, U32 opFlags)
{
    // The vertical kinds carry their span in y1 and y2 and their column in x1, leaving x2 at 0.
    Queue_(KindBarV, Q().screen, bitmap, 0, 0, 0, x, y1, 0, y2, Q().clip, 0, op, opFlags, 0);
}

void DottedLine(S32 x1, S32 y1, S32 x2, S32 y2, S32 phase, U08 shift)
{
    const std::array<S32, 4> clip = Q().clip;
    // Any difference in x makes this a horizontal line at y1, with y2 unused; otherwise it is a
    // vertical one.
    if (x1 != x2) {
        if (y1 < clip[1] || y1 >= clip[3])
            return;
        // Both ends are drawn: -5 to 300 in a clip of 0 to 256 walks 0 to 255. The ends must be in
        // ascending order, or the range is empty. The colour depends on the position and not on
        // the start, so cutting the line does not shift its stripes.
        const auto [from, to] = Within(x1, x2, clip[0], clip[2]);
        for (S64 x = from; x <= to; ++x)
            DotPixel(x, y1, phase, shift);
        return;
    }
    if (x1 < clip[0] || x1 >= clip[2])
        return;
    const auto [from, to] = Within(y1, y2, clip[1], clip[3]);
    for (S64 y = from; y <= to; ++y)
        DotPixel(x1, y, phase, shift);
}

void DottedRect(S32 x1, S32 y1, S32 x2, S32 y2, S32 phase, U08 shift)
{
    const std::array<S32, 4> clip = Q().clip;
    const auto [xFrom, xTo] = Within(x1, x2, clip[0], clip[2]);
    for (S64 x = xFrom; x <= xTo; ++x) {
        DotPixel(x, y1, phase, shift);
        DotPixel(x, y2, phase, shift);
    }
    // The rows already drew the corners, so the sides run from y1 + 1 to y2 - 1: 11 to 19 for a
    // rectangle from 10 to 20. Working in S64 keeps the two steps from overflowing.
    const auto [yFrom, yTo] = Within(S64(y1) + 1, S64(y2) - 1, clip[1], clip[3]);
    for (S64 y = yFrom; y <= yTo; ++y) {
        DotPixel(x1, y, phase, shift);
        DotPixel(x2, y, phase, shift);
    }
}

void ExcludeRect(S32 x1, S32 y1, S32 x2, S32 y2)
{
    Queue_(KindExcludeRect, Q().screen, nullptr, 0, 0, 0, x1, y1, x2, y2, NoClip, 0, 0, 0, 0);
}

void MarkWindowRect(S32 x1, S32 y1, S32 x2, S32 y2)
{
    // Rectangles have to come after the SelectLayer that announces them, front window first,
    // because the mode counts down and builds a block from the one in front. With three announced,
    // the first rectangle fills block 1, the second block 0, and the third is ignored, having no
    // window behind it.
    Queue_(KindMarkWindowRect, Q().screen, nullptr, 0, 0, 0, x1, y1, x2, y2, NoClip, 0, 0, 0, 0);
}

void SelectLayer(U32 value)
{
    Queue_(KindSelectLayer, Q().screen, nullptr, value, 0, 0, -1, -1, -1, -1, NoClip, 0, 0, 0, 0);
}

void SetExtraParams(U32 p1, U32 p2, U32 p3, U32 p4)
{
    // Queued like a drawing so that it takes effect between its neighbours; set on the mode
    // directly, it would act before the requests already waiting for the flush.
    Queue_(KindSetExtraParams, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, Q().clip, 0, 0, 0, 0, p1, p2, p3, p4);
}

void ClearExtraParams() { Queue_(KindClearExtraParams, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, Q().clip, 0, 0, 0, 0); }
} // namespace CRender
