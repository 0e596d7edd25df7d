// The level's floating map blocks: lifting the selected cells of the edited tile or physics map
// and anchoring the block back.
#include "_InstanceClasses/CLevel.h"

#include "Libs/Nvwa/debug_new.h"

namespace {

// Map is BLevelTileMap or BLevelPhysMap; entryOf names the record's set entry member.
template <class Map, class Cell, class Entry>
BIT LiftSelection(const Sx<Map>& edited, Sx<Map>& block, const Sx<DirtPile>& dirtPile, U32 colour,
                  std::shared_ptr<Entry> Cell::*entryOf, const std::shared_ptr<Entry>& blank)
{
    // The old block goes first, so a failed lift also leaves the caller without one.
    block.Release();
    if (!edited || !blank)
        return false;
    Map* made = SITE_NEW Map();
    block = Sx<Map>(made);
    made->SetDirtPile(dirtPile);
    made->CopyStateFrom(*edited);
    made->SetHighlight(1);
    made->SetOverlayColour(colour);
    // The block gets its own record for the outside cell, sharing only the entry, so later changes
    // to that record do not reach the edited map.
    const std::shared_ptr<Cell>& outside = *edited->GetCell(-1, -1);
    *made->GetCell(-1, -1) = std::make_shared<Cell>(outside ? outside.get()->*entryOf : nullptr, 0, 1);

    BIT lifted = false;
    for (INT y = 0; y < made->GetHeight(); ++y)
        for (INT x = 0; x < made->GetWidth(); ++x) {
            std::shared_ptr<Cell>& source = *edited->GetCell(x, y);
            std::shared_ptr<Cell>& copy = *made->GetCell(x, y);
            if (!source) {
                copy = nullptr;
                continue;
            }
            // Copied before the source changes, so a lifted cell keeps its entry and Selected flag
            // in the block. With A selected and B not, the map ends as blank, B and the block as
            // A, blank.
            copy = std::make_shared<Cell>(*source);
            if (source->Selected) {
                source.get()->*entryOf = blank;
                source->Selected = source->Selecting = 0;
                lifted = true;
            } else {
                copy.get()->*entryOf = blank;
                copy->IsOutside = 0;
            }
        }
    // With nothing selected no source cell was altered, so dropping the block undoes the whole
    // attempt.
    if (!lifted) {
        block.Release();
        return false;
    }
    return true;
}

// The set's empty entry; null without a set or entries.
template <class Set>
auto FirstEntry(const std::shared_ptr<Set>& set)
{
    return set && !set->Entries.empty() ? set->Entries[0] : nullptr;
}

} // namespace

BIT BLevel::LiftTileSelection()
{
    // The arguments are evaluated before LiftSelection can test the map, hence the null check
    // here; a null blank entry makes the lift fail.
    if (!LiftSelection(editedTileMap, tileBlock, dirtPile, TileBlockColour, &TileCell::Tile,
                       editedTileMap ? FirstEntry(editedTileMap->GetTileSet()) : nullptr))
        return false;
    // Cropping waits for a successful lift: only then are both maps non-null and the lifted cells
    // already blank in the edited one.
    editedTileMap->CropToTiles();
    tileBlock->CropToSelection();
    return true;
}

BIT BLevel::LiftPhysicsSelection()
{
    if (!LiftSelection(editedPhysMap, physBlock, dirtPile, PhysicsBlockColour, &PhysCell::Shape,
                       editedPhysMap ? FirstEntry(editedPhysMap->GetPhysSet()) : nullptr))
        return false;
    editedPhysMap->CropToShapes();
    physBlock->CropToSelection();
    return true;
}

void BLevel::CommitTileBlock(BIT drop)
{
    if (editedTileMap)
        editedTileMap->MergeFrom(tileBlock);
    // Released only after the merge has read it. With drop false the block stays and can be merged
    // again; with drop true it goes even when no map was there to receive it.
    if (drop)
        tileBlock.Release();
}

void BLevel::CommitPhysicsBlock(BIT drop)
{
    if (editedPhysMap)
        editedPhysMap->MergeFrom(physBlock);
    if (drop)
        physBlock.Release();
}
