/*
 * Fills a whole surface with the layer's draw colour, its top byte forced to 0xFF. The game view
 * and a given bitmap go through CRender, while a preview is cleared with Allegro directly. No path
 * reads the camera, offset or rectangle arguments, so the result depends on the colour and the
 * surface size alone.
 */
#include "_InstanceClasses/CLevelBaseBacking.h"

#include "Main/Engine/Render/CRender.h"
#include "_FileTypeClasses/FileTypes/SerializeChunk.h"

#include <allegro.h>

namespace {

constexpr U32 Opaque = 0xFF000000;
constexpr U32 OpNormal = 1;
constexpr U32 NoSubClip = 0xFFFFFFFF;

} // namespace

BLevelBaseBacking::BLevelBaseBacking()
{
    Init();
    SetName("Base Backing Layer");
    SetDrawColour(0xFF000000);
}

BLevelBaseBacking::BLevelBaseBacking(S32 cellWidth, S32 cellHeight, S32 columns, S32 rows) : BLevelBaseBacking()
{
    grid_ = LayerGrid::Of(cellWidth, cellHeight, columns, rows);
}

void BLevelBaseBacking::WriteChunk(CFileIO& file) { SerializeChunk::WriteBaseBacking(file, Sx<BLevelBaseBacking>(this)); }

void BLevelBaseBacking::ReadChunk(CFileIO& file)
{
    (void)SerializeChunk::ReadBaseBacking(file, Sx<BLevelBaseBacking>(this), 1);
}

void BLevelBaseBacking::Draw(BITMAP*, F64, F64, F64)
{
    S32 w = 0, h = 0;
    CRender::GetGameResolution(&w, &h);
    // The far corner is the last pixel, not one past it: 256 by 224 gives (255, 223). A colour of
    // 0x00102030 is drawn as 0xFF102030.
    CRender::RectFill(0, 0, w - 1, h - 1, GetDrawColour() | Opaque, OpNormal, 0);
}

void BLevelBaseBacking::DrawToBitmap(BITMAP* target, F64, F64, F64, const S32*)
{
    if (!target)
        return;
    CRender::FillRectTo(target, 0, 0, target->w - 1, target->h - 1, OpNormal, 0, GetDrawColour() | Opaque, NoSubClip,
                        NoSubClip, NoSubClip, NoSubClip);
}

BITMAP* BLevelBaseBacking::RenderPreview(BITMAP* target)
{
    // Without a target the layer's own preview bitmap is used; if that is null too, nothing is
    // cleared and null is returned.
    if (!target)
        target = GetPreview();
    if (target)
        clear_to_color(target, S32(GetDrawColour() | Opaque));
    return target;
}
