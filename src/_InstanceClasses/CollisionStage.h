#pragma once
// The level's swept collision stage. Each awake object's boxes (at the start of the tick, now,
// and their union, the swept box) are taken once per stage; a sweep along one axis finds the
// pairs whose swept boxes meet, and each object's partners are kept in list order, so an object
// is tested only against those, in the order a walk over the whole list would meet them. An
// object engine told of a collision may change anything; after every such message the kept
// state is checked against the objects and the changed entries are taken again, so every test
// sees what a walk over the live list would see. Main thread only; the snapshot reads the
// objects in runs on the walk pool's workers.

#include "Main/Types/QTypes.h"
#include "_InstanceClasses/LayerLists.h"

#include <algorithm>
#include <cstddef>
#include <array>
#include <memory>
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
    void Run(const LayerList& list, const std::vector<const ILevelLayer*>* objects = nullptr);
    // One object, which need not be in the list, against every entry of the list.
    void TestOne(const LayerList& list, BLevelObject& object);

    // Told of every pair that passes the test of the swept boxes and moves against each other,
    // before its closer test: a seam for the tests, null in the program.
    using PairObserver = void (*)(const BLevelObject& a, const BLevelObject& b);
    static PairObserver pairObserver;

    // A stage of many thousand boxes that all meet (the pairs grow as the square of the objects)
    // pulses the loading frames every so many pairs, and a close request ends it there.
    static constexpr std::size_t PulsePairs = 4096;

private:
    // A frame box's corners as the frame gives them.
    struct Corners
    {
        F64 x1, y1, x2, y2;
    };
    struct Entry
    {
        ILevelLayer* layer = nullptr;
        // What the boxes are made of, compared bit for bit with the object after a message.
        const DAnimation* animation = nullptr;
        F64 x = 0, y = 0, px = 0, py = 0, animTime = 0;
        // The frame box's place in frames_.
        U32 frame = 0;
        // The layer is a level object.
        BIT isObject = false;
        BIT enabled = false;
        // Enabled and boxed: a partner for others and, with a box, a tester itself.
        BIT boxed = false;

        BLevelObject* Object() const;
        CollisionBox Previous(const Corners& f) const { return CollisionBox::At(px, py, f.x1, f.y1, f.x2, f.y2); }
        CollisionBox Current(const Corners& f) const { return CollisionBox::At(x, y, f.x1, f.y1, f.x2, f.y2); }
        [[gnu::always_inline]] CollisionBox Swept(const Corners& f) const { return Previous(f).Union(Current(f)); }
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
    // The entry as the object stands but for its frame box; true where it wants one (enabled,
    // with an animation).
    static BIT Read_(Entry& e, ILevelLayer* layer, BLevelObject* object);
    // The same with its frame box in `frame`: true with one.
    static BIT Take_(Entry& e, ILevelLayer* layer, BLevelObject* object, Corners& frame);
    // Entry i as the object stands, its frame box looked up through the memo, packed: its kind,
    // with its swept box unless unboxed.
    U08 Keep_(std::size_t i, ILevelLayer* layer, BLevelObject* object, FrameMemo& memo, CollisionBox& swept);
    // The same for an entry Read_ has filled.
    U08 KeepRead_(std::size_t i, FrameMemo& memo, CollisionBox& swept);
    // The place of a frame box in frames_, bit for bit, added when new.
    U32 FrameIndex_(const Corners& frame);
    [[gnu::always_inline]] CollisionBox SweptOf_(std::size_t i) const { return entries_[i].Swept(frames_[entries_[i].frame]); }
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
    BIT Pair_(const Tester& a, const Entry& b) { return b.boxed && Pair_(a, b, frames_[b.frame]); }
    // The same for a boxed B with its frame box.
    BIT Pair_(const Tester& a, const Entry& b, Corners frame);
    struct SweepKey;
    // Keeps the pair of a and of b, which starts after a along the sweep, when their boxes meet.
    void Candidate_(const SweepKey& a, const SweepKey& b);
    // Finds the pairs the keys in sweep order, key(0) to key(m - 1), let through.
    template <class KeyAt>
    BIT Sweep_(std::size_t m, const KeyAt& key);
    // A's test over the partners the sweep found for entry index (every entry for -1), checking
    // the entries after each message an engine heard.
    void Test_(const LayerList& list, const Tester& a, std::ptrdiff_t index);
    // A's test over the entries from `from` on, each read from its object as it is reached.
    void TestLive_(const LayerList& list, const Tester& a, std::size_t from);
    void TestOne_(const LayerList& list, BLevelObject& object);

    std::vector<Entry> entries_;
    // DAnimation::FreedCount() at the snapshot.
    U64 animationsFreed_ = 0;
    // The frame boxes of the entries, each once, and their places by the hash of their bits
    // (NoFrame where empty).
    static constexpr U32 NoFrame = ~U32{0};
    std::vector<Corners> frames_;
    std::vector<U32> frameSlots_;
    // The snapshot's work space, place by place, which its runs fill on the workers for the steps
    // in list order after them: each sweepable entry's swept width and height, each entry's
    // motion and whether it votes on the common one; from each run's first place, the run's
    // frame boxes in the order it first met them (its entries' frames count among them until the
    // stage's own places, frameOf, are known), their count and the run's end, and what the
    // run's sweepable boxes come to (RunTotals).
    std::vector<std::array<F64, 2>> spanOf_;
    std::vector<std::array<F64, 2>> motion_;
    std::vector<U08> votes_;
    // Left unwritten where a run meets few frames: the pages it never writes stay unmade.
    struct RunPlaces
    {
        Corners frame;
        U32 frameOf, frameCount, end;
    };
    std::unique_ptr<RunPlaces[]> runPlaces_;
    std::size_t runPlacesSize_ = 0;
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
    // Pairs tested since the last loading-frame pulse (every PulsePairs), and whether a close
    // request ended the stage.
    std::size_t pairsSincePulse_ = 0;
    BIT closing_ = false;
    // Counts one pair; false when the stage is to end for a close.
    BIT Counted_();
    // Entries changed by a message since the pairs were built, in list order, with their marks.
    std::vector<U32> dirty_;
    std::vector<U08> dirtyMark_;
    // Work space of the sweep, kept between stages: the keys in the order the last sweep sorted
    // them (unless it took them in list order), and its axis.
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
    // What the sweep makes of each entry's swept box, kept with the entries.
    enum : U08
    {
        Unboxed,
        Sweepable,
        WithNan,
    };
    // The swept boxes rounded to F32, minX, minY, maxX, maxY: the keys along either axis.
    struct RoundBox
    {
        F32 minX, minY, maxX, maxY;
    };
    std::vector<RoundBox> round_;
    // What a run of the snapshot's sweepable boxes comes to, at the run's first place (see
    // spanOf_).
    struct RunTotals
    {
        F64 loX, hiX, loY, hiY;
        std::size_t backX, backY, sweepable;
        BIT sortedX, sortedY;
        CollisionBox first, last;
        RoundBox firstRound, lastRound;
    };
    std::unique_ptr<RunTotals[]> runTotals_;
    std::vector<U08> boxKind_;
    // Sweepable and moving as most entries of the snapshot do (commonDx_, commonDy_, bit for
    // bit; standing still unless most share another finite motion).
    std::vector<U08> still_;
    F64 commonDx_ = 0.0, commonDy_ = 0.0;
    // The sweep's places of the sweepable entries that do not stand still.
    std::vector<U32> movers_;
    // Whether the sweepable keys stand in their order along each axis in list order, as the
    // last snapshot left them (unknown once an entry is taken again), and how many there are.
    BIT sortedKnown_ = false, sortedX_ = false, sortedY_ = false;
    std::size_t sweepable_ = 0;
    // The last sweep took the keys in list order without keeping them in order_.
    BIT orderInList_ = false;
    // The sweepable entries in list order, for such a sweep where some entries are not.
    std::vector<U32> listed_;
    SweepKey Key_(U32 i) const
    {
        const RoundBox& b = round_[i];
        return alongY_ ? SweepKey{b.minY, b.minX, b.maxY, b.maxX, i} : SweepKey{b.minX, b.minY, b.maxX, b.maxY, i};
    }
    std::vector<std::pair<U32, U32>> pairs_;
    std::vector<U32> counts_;
    std::vector<U32> byPartner_;
};
