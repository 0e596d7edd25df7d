/*
 * Turns a sprite into a tile set, one entry per animation, and lets a map cell queue its tile,
 * mark its area dirty or draw into a bitmap. The three cell methods do no pixel work themselves:
 * each passes the animation of the cell's entry, with the cell's flags, to a shared animation-cell
 * function. A cell without a tile does nothing in any of them.
 */
#include "_InstanceClasses/CLevelTileSet.h"

#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/LayerDrawing.h"

BLevelTileSet::BLevelTileSet(QGEID id) : SpriteId(id), Sprite(CGameDataMaster::Get<DSprite>(id))
{
    if (Sprite)
        AddEntries_(Sprite->GetAnimationCount(), [this](U32 i) { return Sprite->GetAnimation(i); });
}

BLevelTileSet::~BLevelTileSet()
{
    // The entries hold animations taken from the sprite, so the set drops them before it lets the
    // sprite go.
    Entries.clear();
    Sprite.Release();
}

namespace {

SubClip ClipOf(const LayerDrawWords& words) { return {words.clip[0], words.clip[1], words.clip[2], words.clip[3]}; }

} // namespace

void TileCell::Draw(F64 x, F64 y, const LayerDrawWords& words, F64 fraction) const
{
    if (!Tile)
        return;
    QueueAnimationCell(Tile->Animation, x, y, Flags, U32(words.param1), U32(words.param2), U32(words.colour),
                       ClipOf(words), words.clock, words.frameTime, words.colour, fraction);
}

void TileCell::MarkDirty(F64 fraction, INT x, INT y, const Sx<DirtPile>& pile) const
{
    if (!Tile || !pile)
        return;
    MarkAnimationCellDirty(Tile->Animation, x, y, x, y, Flags, fraction, pile, Marked != 0, IsSelected());
}

void TileCell::DrawTo(BITMAP* target, INT x, INT y, const LayerDrawWords& words, F64 fraction, U32 phase,
                      U32 overlayColour) const
{
    if (!Tile || !target)
        return;
    const BIT selected = IsSelected();
    DrawAnimationCellTo(Tile->Animation, target, x, y, x, y, Flags, U32(words.param1), U32(words.param2),
                        U32(words.colour), ClipOf(words), words.clock, words.frameTime, words.colour, fraction,
                        Marked != 0, selected, U08(selected ? SelectionEdges : 0), phase, overlayColour);
}
