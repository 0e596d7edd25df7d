#pragma once
// The level's swept collision stage. Each awake object's boxes (at the start of the tick, now,
// and their union, the swept box) are taken once per stage; a sweep along one axis finds the
// pairs whose swept boxes meet, and each object's partners are kept in list order, so an object
// is tested only against those, in the order a walk over the whole list would meet them. An
// object engine told of a collision may change anything; after every such message the kept
// state is checked against the objects and the changed entries are taken again, so every test
// sees what a walk over the live list would see. Main thread only.

#include "Main/Types/QTypes.h"
#include "_InstanceClasses/LayerLists.h"

#include <algorithm>
#include <cstddef>
#include <vector>

class BLevelObject;
class DAnimation;
class ILevelLayer;
struct FrameBox;

// An axis-aligned box in level coordinates, closed on every side.
struct CollisionBox
{
    F64 minX, minY, maxX, maxY;

    // The frame box b placed at (x, y), its corners in any order.
    static CollisionBox At(F64 x, F64 y, const FrameBox& b);
    // The box of corners (x1, y1) and (x2, y2) placed at (x, y).
    static CollisionBox At(F64 x, F64 y, F64 x1, F64 y1, F64 x2, F64 y2)
    {
        return {std::min(x + x1, x + x2), std::min(y + y1, y + y2), std::max(x + x1, x + x2), std::max(y + y1, y + y2)};
    }
    CollisionBox Union(const CollisionBox& o) const
    {
        return {std::min(minX, o.minX), std::min(minY, o.minY), std::max(maxX, o.maxX), std::max(maxY, o.maxY)};
    }
    // Sharing an edge counts. Apart only where the larger minimum is greater than the smaller
    // maximum on an axis, this box's values first: no comparison with NaN says apart.
    BIT Meets(const CollisionBox& o) const
    {
        return !(std::max(minX, o.minX) > std::min(maxX, o.maxX)) && !(std::max(minY, o.minY) > std::min(maxY, o.maxY));
    }
};

// Box 0 of the frame the object showed at its previous animation time; false without one.
BIT CollisionBoxOf(const BLevelObject& object, FrameBox& box);

class CollisionStage
{
public:
    // Every entry of the list whose collisions are enabled, in list order, tested against the
    // others; the list's length is read anew before every entry.
    // With objects, an entry k whose layer is objects[k] is taken as a level object without
    // asking the layer (whose first line is then not read); the caller vouches that each such
    // layer is one.
    void Run(LayerList& list, const std::vector<const ILevelLayer*>* objects = nullptr);
    // One object, which need not be in the list, against every entry of the list.
    void TestOne(LayerList& list, BLevelObject& object);

    // Told of every pair that passes the test of the swept boxes, before its closer test: a seam
    // for the tests, null in the program.
    using PairObserver = void (*)(const BLevelObject& a, const BLevelObject& b);
    static PairObserver pairObserver;

private:
    struct Entry
    {
        ILevelLayer* layer = nullptr;
        BLevelObject* object = nullptr;
        // What the boxes are made of, compared bit for bit with the object after a message.
        const DAnimation* animation = nullptr;
        F64 x = 0, y = 0, px = 0, py = 0, animTime = 0;
        // The frame box, corners as the frame gives them.
        F64 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        BIT enabled = false;
        // Enabled and boxed: a partner for others and, with a box, a tester itself.
        BIT boxed = false;

        CollisionBox Previous() const { return CollisionBox::At(px, py, x1, y1, x2, y2); }
        CollisionBox Current() const { return CollisionBox::At(x, y, x1, y1, x2, y2); }
        CollisionBox Swept() const { return Previous().Union(Current()); }
    };
    // What an object's test keeps of itself from its start.
    struct Tester
    {
        BLevelObject* object;
        F64 x, y, px, py;
        CollisionBox previous, current, swept;
    };
    enum class Change
    {
        None,
        Values,
        List,
    };

    // The frame box last found for one animation at one time, while nothing can change either.
    struct FrameMemo;
    // The entry as the object stands; with a memo, frame boxes are looked up through it.
    static void Take_(Entry& e, ILevelLayer* layer, BLevelObject* object, FrameMemo* memo = nullptr);
    // Packs entry i's swept box and its kind.
    void Pack_(std::size_t i);
    // The entry still holds what its object holds.
    static BIT Same_(const Entry& e);
    void Snapshot_(const LayerList& list, const std::vector<const ILevelLayer*>* objects);
    // The directed pairs of the entries whose swept boxes meet, grouped by the first entry and
    // in list order of the second; false, with none kept, when there are too many to keep.
    BIT BuildPairs_();
    Change Revalidate_(const LayerList& list);
    // No entry counts as changed since the pairs were built.
    void ClearDirty_();
    // One pair, B taken from the entry; true when a message went to an engine.
    BIT Pair_(const Tester& a, const Entry& b);
    // A's test over the partners the sweep found for entry index (every entry for -1), checking
    // the entries after each message an engine heard.
    void Test_(LayerList& list, const Tester& a, std::ptrdiff_t index);
    // A's test over the entries from `from` on, each read from its object as it is reached.
    void TestLive_(LayerList& list, const Tester& a, std::size_t from);
    void TestOne_(LayerList& list, BLevelObject& object);

    std::vector<Entry> entries_;
    // Partners of entry i: partners_[first_[i]] up to partners_[first_[i + 1]].
    std::vector<U32> first_;
    std::vector<U32> partners_;
    BIT pairsValid_ = false;
    // The list changed under a message: the sweep is done again before the next object's test.
    BIT pairsStale_ = false;
    // Messages engines heard in this stage, and whether the rest of it reads every entry as it
    // is reached instead of checking them all after each message.
    std::size_t heard_ = 0;
    BIT live_ = false;
    // The object under test, held from its first message to the end of its test.
    Sx<ILevelLayer> held_;
    // Entries changed by a message since the pairs were built, in list order, with their marks.
    std::vector<U32> dirty_;
    std::vector<U08> dirtyMark_;
    // Work space of the sweep, kept between stages: the keys in the order the last sweep sorted
    // them, and its axis.
    // A box along the sweep's axis and across it, rounded to F32: rounding keeps the order of
    // any two values, though it may make them equal.
    struct SweepKey
    {
        F32 lo, cross, hi, crossHi;
        U32 index;
    };
    std::vector<SweepKey> order_;
    std::vector<U08> placed_;
    BIT alongY_ = false;
    // How often the sweepable boxes of the last snapshot cover their range on each axis, and how
    // often one of them starts before the one before it in list order.
    F64 coverX_ = 0, coverY_ = 0;
    std::size_t backX_ = 0, backY_ = 0;
    // Sweeps to go before the list order is tried again.
    U32 listTryAfter_ = 0;
    std::vector<U32> odd_;
    // Each entry's swept box and what the sweep makes of it, packed for its passes; kept with
    // the entries.
    enum : U08
    {
        Unboxed,
        Sweepable,
        WithNan,
    };
    std::vector<CollisionBox> box_;
    std::vector<U08> boxKind_;
    SweepKey Key_(U32 i) const
    {
        const CollisionBox& b = box_[i];
        return alongY_ ? SweepKey{F32(b.minY), F32(b.minX), F32(b.maxY), F32(b.maxX), i}
                       : SweepKey{F32(b.minX), F32(b.minY), F32(b.maxX), F32(b.maxY), i};
    }
    std::vector<std::pair<U32, U32>> pairs_;
    std::vector<U32> counts_;
    std::vector<U32> byPartner_;
};
