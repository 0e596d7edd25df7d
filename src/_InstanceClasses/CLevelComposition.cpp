/*
 * Runs the layer's stored operation, parameter and colour over a full-size rectangle, on the game
 * view or in a bitmap. Draw hands the clip rectangle over as extra parameters set around the fill,
 * whereas DrawToBitmap passes it with the call. RenderPreview uses none of these settings and
 * draws a fixed text card in the font shared by all instances.
 */
#include "_InstanceClasses/CLevelComposition.h"

#include "Main/Engine/Render/CRender.h"
#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/DrawOpDesc.h"
#include "_FileTypeClasses/FileTypes/SerializeChunk.h"

#include <allegro.h>

namespace {

constexpr U32 OpMagicPink = 2;
constexpr U32 OpText = 5;
constexpr U32 MagicPinkClear = 0x00FF00FF;
constexpr U32 CardBackground = 0xFF202020;
constexpr U32 CardText = 0xFFFFFFFF;
constexpr U32 NoSubClip = 0xFFFFFFFF;

QGEID previewFont = NoQGEID;

} // namespace

void BLevelComposition::SetPreviewFont(QGEID font) { previewFont = font; }
QGEID BLevelComposition::GetPreviewFont() { return previewFont; }

BLevelComposition::BLevelComposition()
{
    Init();
    SetName("Composition Layer");
    // Draw parameter 1 is read back as the operation number, so a new layer starts with operation
    // 2 and colour 0x00FF00FF.
    SetDrawParam1(OpMagicPink);
    SetDrawColour(MagicPinkClear);
}

BLevelComposition::BLevelComposition(S32 cellWidth, S32 cellHeight, S32 columns, S32 rows) : BLevelComposition()
{
    grid_ = LayerGrid::Of(cellWidth, cellHeight, columns, rows);
}

void BLevelComposition::WriteChunk(CFileIO& file)
{
    SerializeChunk::WriteComposition(file, Sx<BLevelComposition>(this));
}

void BLevelComposition::ReadChunk(CFileIO& file)
{
    (void)SerializeChunk::ReadComposition(file, Sx<BLevelComposition>(this), 1);
}

void BLevelComposition::Draw(BITMAP*, F64, F64, F64)
{
    const U32 op = U32(GetDrawParam1());
    // The unsigned conversion lets one comparison reject negative values too: -1 becomes
    // 0xFFFFFFFF. It must come before the descriptor lookup below, which takes op as given.
    if (!IsVisible() || op >= DrawOpCount)
        return;
    const BIT framed = DrawOpDescriptor(op).name[0] == '*';
    const S32* clip = GetClipRect();
    if (framed)
        CRender::SetExtraParams(U32(clip[0]), U32(clip[1]), U32(clip[2]), U32(clip[3]));
    S32 w = 0, h = 0;
    CRender::GetGameResolution(&w, &h);
    CRender::RectFill(0, 0, w - 1, h - 1, GetDrawColour(), op, U32(GetDrawParam2()));
    // Paired with the set above under the same flag, so this layer's rectangle does not stay set
    // for later drawing.
    if (framed)
        CRender::ClearExtraParams();
}

void BLevelComposition::DrawToBitmap(BITMAP* target, F64, F64, F64, const S32*)
{
    if (!target)
        return;
    const S32* clip = GetClipRect();
    CRender::FillRectTo(target, 0, 0, target->w - 1, target->h - 1, U32(GetDrawParam1()), U32(GetDrawParam2()),
                        GetDrawColour(), U32(clip[0]), U32(clip[1]), U32(clip[2]), U32(clip[3]));
}

BITMAP* BLevelComposition::RenderPreview(BITMAP* target)
{
    if (!target)
        target = GetPreview();
    if (!target)
        return nullptr;
    clear_to_color(target, S32(CardBackground));
    // Centres the text: on a 128 by 96 target, text 60 wide starts at (34, 38). Text wider than
    // the target gets a negative x, so both ends overhang.
    const auto [x, y] = PreviewTextPosition(target->w, target->h, CRender::TextWidth(previewFont, PreviewText));
    CRender::DrawTextTo(previewFont, target, x, y, OpText, 0, CardText, PreviewText, NoSubClip, NoSubClip, NoSubClip,
                        NoSubClip);
    return target;
}
