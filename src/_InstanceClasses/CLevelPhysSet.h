#pragma once
// A physics map's shapes: one entry per shape of a loaded physics file (entry i is shape i,
// entry 0 the empty shape), and the cell record a map keeps per grid cell with its three
// drawers. Sets, entries and records are shared between a map and its copies by shared
// ownership; main thread only.

#include "Main/Types/DirtPile.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DPhysics.h"
#include "_FileTypeClasses/QGEID.h"
#include "_InstanceClasses/CollisionSegment.h"
#include "_InstanceClasses/ILevelLayer.h"
#include "_InstanceClasses/LayerCellGrid.h"
#include "_InstanceClasses/PhysSetEntry.h"

#include <memory>
#include <vector>

struct BITMAP;

class BLevelPhysSet : public BLevelEntrySet<PhysSetEntry>
{
public:
    // One entry per shape of the physics data in the slot; none when the slot holds none.
    explicit BLevelPhysSet(QGEID id);
    ~BLevelPhysSet();

    QGEID DataId = NoQGEID;
    Sx<DPhysics> Data;
};

struct PhysCell : GridCellMarks
{
    PhysCell() = default;
    PhysCell(std::shared_ptr<PhysSetEntry> shape, U32 flags, U08 isOutside)
        : GridCellMarks(flags, isOutside), Shape(std::move(shape))
    {
    }
    static std::shared_ptr<PhysSetEntry>& EntryOf(PhysCell& cell) { return cell.Shape; }
    static const std::shared_ptr<PhysSetEntry>& EntryOf(const PhysCell& cell) { return cell.Shape; }
    // A copy shares the segments; only the record that placed them unlinks them. Assigning over a
    // record would drop its segments without unlinking them, so records are replaced, never
    // assigned.
    PhysCell(const PhysCell&) = default;
    PhysCell& operator=(const PhysCell&) = delete;
    // Unlinks the segments placed for this record before letting them go: their junctions
    // reference each other both ways.
    ~PhysCell();

    // The outline mask the drawers get: none for a cell that is not selected.
    U08 OutlineMask() const { return U08(Selecting ? SelectionEdges : SelectionEdges * Selected); }

    // Adds the shape's rectangle at the level position when the cell is marked or selected.
    void MarkDirty(F64 fraction, INT x, INT y, const Sx<DirtPile>& pile) const;
    // Queues the shape's outline at the screen position, only with the physics debug switch on.
    void Draw(INT x, INT y, U32 colour, U32 unused) const;
    // Draws the shape with its selection outline into the bitmap at once, in the layer colour;
    // the pile and the fraction are not used.
    void DrawDetailed(BITMAP* target, INT x, INT y, const LayerDrawWords& words, const Sx<DirtPile>* pile,
                      F64 fraction, U32 phase, U32 outlineColour, F64 scale = 1.0) const;

    std::shared_ptr<PhysSetEntry> Shape;
    // The segments placed for the record (a run of Store's handles) and any put in by hand.
    RunList<Sx<CollisionSegment>> Segments;
    // The store of the last build that placed segments here; it keeps those of earlier builds.
    std::shared_ptr<SegmentStore> Store;
};

using PhysCellRef = std::shared_ptr<PhysCell>;
