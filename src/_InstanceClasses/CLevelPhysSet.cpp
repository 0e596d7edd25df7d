/*
 * Fills a set with one entry per shape of its physics data, and passes a cell record's shape and
 * state on to the shared physics drawing helpers.
 */
#include "_InstanceClasses/CLevelPhysSet.h"

#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/LayerDrawing.h"

BLevelPhysSet::BLevelPhysSet(QGEID id) : DataId(id), Data(CGameDataMaster::Get<DPhysics>(id))
{
    if (Data)
        AddEntries_(Data->GetSetCount(), [this](U32 i) { return Data->GetSet(i); });
}

BLevelPhysSet::~BLevelPhysSet()
{
    // Entries is a base class member and would otherwise outlive Data, so it is cleared here to
    // let go of the set's entries before the data handle.
    Entries.clear();
    Data.Release();
}

PhysCell::~PhysCell()
{
    for (const Sx<CollisionSegment>& segment : Segments)
        if (segment && segment->Owner == this)
            segment->ClearLinks();
}

void PhysCell::MarkDirty(F64, INT x, INT y, const Sx<DirtPile>& pile) const
{
    if (!Shape || !pile)
        return;
    MarkPhysicsCellDirty(*Shape, x, y, pile, Marked != 0, IsSelected());
}

void PhysCell::Draw(INT x, INT y, U32 colour, U32) const
{
    if (Shape)
        QueuePhysicsSet(*Shape, x, y, Flags, colour);
}

void PhysCell::DrawDetailed(BITMAP* target, INT x, INT y, const LayerDrawWords& words, const Sx<DirtPile>*, F64,
                            U32 phase, U32 outlineColour, F64 scale) const
{
    // A default-constructed record has no shape, so it draws nothing even when marked or selected.
    if (!Shape || !target)
        return;
    DrawPhysicsSetTo(*Shape, target, x, y, Flags, U32(words.colour), Marked != 0, IsSelected(), OutlineMask(), phase,
                     outlineColour, scale);
}
