// The swept collision stage: boxes taken once, the meeting pairs found by a sweep, and every
// object's test visiting its partners in list order, checked again after each message.
#include "_InstanceClasses/CollisionStage.h"

#include "Fwk/LoadingFrames.h"
#include "_DataClasses/DAnimation.h"
#include "_DataClasses/DGraphic.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CollisionSegment.h"
#include "Fwk/WalkPool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace
{
// Beyond this many directed pairs (a crowd in which most boxes meet most others) the stage walks
// the whole list for each object instead of keeping every pair.
constexpr std::size_t PairLimit = std::size_t(1) << 22;
// Entries in one run of the snapshot's reading.
constexpr std::size_t ReadRun = 4096;

BIT SameBits(F64 a, F64 b) { return std::bit_cast<U64>(a) == std::bit_cast<U64>(b); }

// Whether a box that follows `last` keeps the keys in order along x (by minX, then minY) and
// along y (by minY, then minX).
template <class Box>
void KeepsOrder(const Box& b, const Box& last, BIT& alongX, BIT& alongY)
{
    alongX &= b.minX != last.minX ? b.minX > last.minX : b.minY >= last.minY;
    alongY &= b.minY != last.minY ? b.minY > last.minY : b.minX >= last.minX;
}

BIT HasNan(const CollisionBox& b)
{
    return std::isnan(b.minX) || std::isnan(b.minY) || std::isnan(b.maxX) || std::isnan(b.maxY);
}

} // namespace

CollisionStage::PairObserver CollisionStage::pairObserver = nullptr;

CollisionBox CollisionBox::At(F64 x, F64 y, const FrameBox& b) { return At(x, y, b.x1, b.y1, b.x2, b.y2); }

namespace
{
BIT FrameBoxAt(const DAnimation& animation, F64 time, FrameBox& box)
{
    const Sx<DGraphic> frame = animation.GetFrame(animation.GetFrameAt(time));
    if (!frame)
        return false;
    box = frame->GetBox(0);
    return true;
}

// The same on a walk pool worker: it makes no handle and keeps no answer in the animation.
BIT FrameBoxInRun(const DAnimation& animation, F64 time, FrameBox& box)
{
    const DGraphic* frame = animation.FrameAt(animation.SearchFrameAt(time));
    if (!frame)
        return false;
    box = frame->GetBox(0);
    return true;
}
} // namespace

BIT CollisionBoxOf(const BLevelObject& object, FrameBox& box)
{
    const Sx<DAnimation>& animation = object.AnimationRef();
    if (!animation)
        return false;
    return FrameBoxAt(*animation, object.GetFlo(BLevelObject::PrevAnimTimeIndex), box);
}

struct CollisionStage::FrameMemo
{
    const DAnimation* animation = nullptr;
    F64 time = 0;
    // The frame box's place, NoFrame without a frame.
    U32 frame = NoFrame;
};

inline BLevelObject* CollisionStage::Entry::Object() const
{
    return isObject ? static_cast<BLevelObject*>(layer) : nullptr;
}

[[gnu::always_inline]] inline BIT CollisionStage::Read_(Entry& e, ILevelLayer* layer, BLevelObject* object)
{
    e.layer = layer;
    e.isObject = object != nullptr;
    e.boxed = false;
    e.enabled = false;
    e.animation = nullptr;
    if (!object)
        return false;
    e.animation = object->AnimationRef().Get();
    e.enabled = object->GetCollisionsEnabled();
    // Without both, nothing else of the object counts: it is neither tester nor partner.
    if (!e.enabled || !e.animation)
        return false;
    e.x = object->GetFlo(BLevelObject::XIndex), e.y = object->GetFlo(BLevelObject::YIndex);
    e.px = object->GetFlo(BLevelObject::PrevXIndex), e.py = object->GetFlo(BLevelObject::PrevYIndex);
    e.animTime = object->GetFlo(BLevelObject::PrevAnimTimeIndex);
    return true;
}

BIT CollisionStage::Take_(Entry& e, ILevelLayer* layer, BLevelObject* object, Corners& frame)
{
    FrameBox box;
    if (!Read_(e, layer, object) || !FrameBoxAt(*e.animation, e.animTime, box))
        return false;
    frame = {box.x1, box.y1, box.x2, box.y2};
    e.boxed = true;
    return true;
}

U32 CollisionStage::FrameIndex_(const Corners& frame)
{
    const auto bits = [](F64 v) { return std::bit_cast<U64>(v); };
    if (2 * (frames_.size() + 1) > frameSlots_.size()) {
        // Placed again in a larger table, each at its place as before.
        std::vector<Corners> old;
        old.swap(frames_);
        frameSlots_.assign(std::max<std::size_t>(64, 2 * frameSlots_.size()), NoFrame);
        for (const Corners& f : old)
            (void)FrameIndex_(f);
    }
    const std::size_t mask = frameSlots_.size() - 1;
    const U64 mix = (bits(frame.x1) * 0x9E3779B97F4A7C15u ^ bits(frame.y1)) * 0xC2B2AE3D27D4EB4Fu ^
                    (bits(frame.x2) * 0x165667B19E3779F9u ^ bits(frame.y2)) * 0x27D4EB2F165667C5u;
    for (std::size_t h = std::size_t(mix >> 32) & mask;; h = (h + 1) & mask) {
        const U32 k = frameSlots_[h];
        if (k == NoFrame) {
            frameSlots_[h] = U32(frames_.size());
            frames_.push_back(frame);
            return frameSlots_[h];
        }
        const Corners& f = frames_[k];
        if (SameBits(f.x1, frame.x1) && SameBits(f.y1, frame.y1) && SameBits(f.x2, frame.x2) && SameBits(f.y2, frame.y2))
            return k;
    }
}

[[gnu::always_inline]] inline U08 CollisionStage::Keep_(std::size_t i, ILevelLayer* layer, BLevelObject* object, FrameMemo& memo,
                                                     CollisionBox& swept)
{
    (void)Read_(entries_[i], layer, object);
    return KeepRead_(i, memo, swept);
}

[[gnu::always_inline]] inline U08 CollisionStage::KeepRead_(std::size_t i, FrameMemo& memo, CollisionBox& swept)
{
    Entry& e = entries_[i];
    U08 kind = Unboxed;
    if (e.isObject && e.enabled && e.animation) {
        if (e.animation != memo.animation || !SameBits(e.animTime, memo.time)) {
            FrameBox box;
            memo.animation = e.animation;
            memo.time = e.animTime;
            memo.frame = FrameBoxAt(*e.animation, e.animTime, box) ? FrameIndex_({box.x1, box.y1, box.x2, box.y2}) : NoFrame;
        }
        if (memo.frame != NoFrame) {
            e.frame = memo.frame;
            e.boxed = true;
            swept = e.Swept(frames_[memo.frame]);
            kind = HasNan(swept) ? WithNan : Sweepable;
            round_[i] = {F32(swept.minX), F32(swept.minY), F32(swept.maxX), F32(swept.maxY)};
        }
    }
    boxKind_[i] = kind;
    still_[i] = kind == Sweepable && SameBits(e.x - e.px, commonDx_) && SameBits(e.y - e.py, commonDy_);
    return kind;
}

BIT CollisionStage::Same_(const Entry& e)
{
    const BLevelObject* o = e.Object();
    if (!o)
        return true;
    if (o->AnimationRef().Get() != e.animation || o->GetCollisionsEnabled() != e.enabled)
        return false;
    if (!e.enabled || !e.animation)
        return true;
    return SameBits(o->GetFlo(BLevelObject::XIndex), e.x) && SameBits(o->GetFlo(BLevelObject::YIndex), e.y) &&
           SameBits(o->GetFlo(BLevelObject::PrevXIndex), e.px) && SameBits(o->GetFlo(BLevelObject::PrevYIndex), e.py) &&
           SameBits(o->GetFlo(BLevelObject::PrevAnimTimeIndex), e.animTime);
}

void CollisionStage::Snapshot_(const LayerList& list, const std::vector<const ILevelLayer*>* objects)
{
    animationsFreed_ = DAnimation::FreedCount();
    entries_.resize(list.size());
    round_.resize(list.size());
    boxKind_.resize(list.size());
    still_.resize(list.size());
    frames_.clear();
    frameSlots_.assign(std::min<std::size_t>(std::max<std::size_t>(frameSlots_.size(), 64), 1024), NoFrame);
    const std::size_t n = list.size();
    const std::size_t known = objects ? std::min(objects->size(), n) : 0;
    // Entry k as an object: from the caller's list where it names the entry's layer.
    const auto objectAt = [&](std::size_t k) -> BLevelObject* {
        ILevelLayer* layer = list[k].Get();
        if (k < known && layer && (*objects)[k] == layer)
            return static_cast<BLevelObject*>(layer);
        return layer ? layer->AsLevelObject() : nullptr;
    };
    // A visit is short and reads a few lines of an object far from the last one: the first line of
    // the layer 32 places on is asked for (unless the caller's list says what it is), then the
    // lines Read_ reads of the object 16 places on.
    constexpr std::size_t Far = 32, Near = 16;
    const auto near = [&](std::size_t k) {
        if (BLevelObject* object = objectAt(k)) {
            // The position and clock cells are held on one line.
            __builtin_prefetch(&object->AnimationRef());
            __builtin_prefetch(object->FloCell(BLevelObject::PrevAnimTimeIndex));
        }
    };
    // The first line only where the layer is asked what it is.
    const auto far = [&](std::size_t k) {
        if (k >= known || (*objects)[k] != list[k].Get())
            __builtin_prefetch(list[k].Get());
    };
    spanOf_.resize(n);
    motion_.resize(n);
    votes_.resize(n);
    if (runPlacesSize_ < n) {
        runPlaces_.reset(new RunPlaces[n]);
        runTotals_.reset(new RunTotals[n]);
        runPlacesSize_ = n;
    }
    RunPlaces* const places = runPlaces_.get();
    RunTotals* const totals = runTotals_.get();
    // Nothing runs during the snapshot, and reading the objects writes only each one's entry and
    // places: the entries are read in runs, on several threads, with their boxes, each run's frame
    // boxes kept in its own places; the frames then get the stage's places in list order.
    const auto read = [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < std::min(end, begin + Far); ++k)
            far(k);
        for (std::size_t k = begin; k < std::min(end, begin + Near); ++k)
            near(k);
        // The frame box of one animation at one time stays the same.
        FrameMemo memo;
        U32 frames = 0;
        RunTotals t{};
        t.loX = t.loY = std::numeric_limits<F64>::infinity();
        t.hiX = t.hiY = -t.loX;
        t.sortedX = t.sortedY = true;
        for (std::size_t i = begin; i < end; ++i) {
            if (i + Far < end)
                far(i + Far);
            if (i + Near < end)
                near(i + Near);
            Entry& e = entries_[i];
            U08 kind = Unboxed;
            votes_[i] = Read_(e, list[i].Get(), objectAt(i));
            if (votes_[i]) {
                motion_[i] = {e.x - e.px, e.y - e.py};
                if (e.animation != memo.animation || !SameBits(e.animTime, memo.time)) {
                    FrameBox box;
                    memo.animation = e.animation;
                    memo.time = e.animTime;
                    memo.frame = NoFrame;
                    if (FrameBoxInRun(*e.animation, e.animTime, box)) {
                        const Corners c{box.x1, box.y1, box.x2, box.y2};
                        const Corners* lastKept = frames ? &places[begin + frames - 1].frame : nullptr;
                        // A run's frames in the order it met them; a repeat of the last is kept once.
                        if (!lastKept || !SameBits(lastKept->x1, c.x1) || !SameBits(lastKept->y1, c.y1) ||
                            !SameBits(lastKept->x2, c.x2) || !SameBits(lastKept->y2, c.y2))
                            places[begin + frames++].frame = c;
                        memo.frame = frames - 1;
                    }
                }
                if (memo.frame != NoFrame) {
                    e.frame = memo.frame;
                    e.boxed = true;
                    const CollisionBox b = e.Swept(places[begin + memo.frame].frame);
                    kind = HasNan(b) ? WithNan : Sweepable;
                    const RoundBox r{F32(b.minX), F32(b.minY), F32(b.maxX), F32(b.maxY)};
                    round_[i] = r;
                    if (kind == Sweepable) {
                        spanOf_[i] = {b.maxX - b.minX, b.maxY - b.minY};
                        t.loX = std::min(t.loX, b.minX), t.hiX = std::max(t.hiX, b.maxX);
                        t.loY = std::min(t.loY, b.minY), t.hiY = std::max(t.hiY, b.maxY);
                        if (t.sweepable != 0) {
                            t.backX += b.minX != t.last.minX ? b.minX < t.last.minX : b.minY < t.last.minY;
                            t.backY += b.minY != t.last.minY ? b.minY < t.last.minY : b.minX < t.last.minX;
                            KeepsOrder(r, t.lastRound, t.sortedX, t.sortedY);
                        } else {
                            t.first = b, t.firstRound = r;
                        }
                        t.last = b, t.lastRound = r;
                        ++t.sweepable;
                    }
                }
            }
            boxKind_[i] = kind;
        }
        places[begin].frameCount = frames;
        places[begin].end = U32(end);
        totals[begin] = t;
    };
    WalkPool::ForRuns(n, ReadRun, read);
    // The motion most entries share, by a majority vote (standing still unless a finite one
    // wins): two boxes that both move so have no motion between them.
    commonDx_ = commonDy_ = 0.0;
    std::size_t votes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!votes_[i])
            continue;
        const F64 dx = motion_[i][0], dy = motion_[i][1];
        if (votes == 0)
            commonDx_ = dx, commonDy_ = dy;
        if (SameBits(dx, commonDx_) && SameBits(dy, commonDy_))
            ++votes;
        else
            --votes;
    }
    if (!std::isfinite(commonDx_) || !std::isfinite(commonDy_))
        commonDx_ = commonDy_ = 0.0;
    // The frames' places in the order the entries first show them, run after run.
    for (std::size_t begin = 0; begin < n; begin = places[begin].end)
        for (U32 k = 0; k < places[begin].frameCount; ++k)
            places[begin + k].frameOf = FrameIndex_(places[begin + k].frame);
    // The runs are those of the read: the same places and length.
    WalkPool::ForRuns(n, ReadRun, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            Entry& e = entries_[i];
            if (e.boxed)
                e.frame = places[begin + e.frame].frameOf;
            still_[i] = boxKind_[i] == Sweepable && SameBits(motion_[i][0], commonDx_) && SameBits(motion_[i][1], commonDy_);
        }
    });
    F64 loX = std::numeric_limits<F64>::infinity(), hiX = -loX, loY = loX, hiY = -loX, spanX = 0, spanY = 0;
    // The runs' totals in list order, each joined to the last sweepable box before it, to count
    // the places where list order goes back on each axis and to see whether the rounded keys
    // stand in order in it; the smallest and largest keep the first of equals, as one walk would.
    CollisionBox last{};
    RoundBox lastRound{};
    BIT sortedX = true, sortedY = true;
    std::size_t sweepable = 0;
    backX_ = backY_ = 0;
    for (std::size_t begin = 0; begin < n; begin = places[begin].end) {
        const RunTotals& t = totals[begin];
        if (t.sweepable == 0)
            continue;
        loX = std::min(loX, t.loX), hiX = std::max(hiX, t.hiX);
        loY = std::min(loY, t.loY), hiY = std::max(hiY, t.hiY);
        if (sweepable != 0) {
            const CollisionBox& b = t.first;
            backX_ += b.minX != last.minX ? b.minX < last.minX : b.minY < last.minY;
            backY_ += b.minY != last.minY ? b.minY < last.minY : b.minX < last.minX;
            KeepsOrder(t.firstRound, lastRound, sortedX, sortedY);
        }
        backX_ += t.backX, backY_ += t.backY;
        sortedX = sortedX && t.sortedX, sortedY = sortedY && t.sortedY;
        last = t.last, lastRound = t.lastRound;
        sweepable += t.sweepable;
    }
    // The spans are added in list order: another order could round them otherwise.
    for (std::size_t i = 0; i < n; ++i)
        if (boxKind_[i] == Sweepable)
            spanX += spanOf_[i][0], spanY += spanOf_[i][1];
    coverX_ = spanX / (hiX - loX), coverY_ = spanY / (hiY - loY);
    sortedKnown_ = true, sortedX_ = sortedX, sortedY_ = sortedY, sweepable_ = sweepable;
    ClearDirty_();
    dirtyMark_.resize(list.size(), 0);
    pairsValid_ = false;
}

[[gnu::always_inline]] inline void CollisionStage::Candidate_(const SweepKey& a, const SweepKey& b)
{
    const U32 ia = a.index, ib = b.index;
    const F32 end = a.hi, cLo = a.cross, cHi = a.crossHi;
    // Both sides at once: most candidates miss, on either side alike.
    const BIT across = !(b.cross > cHi) & !(cLo > b.crossHi);
    if (across && entries_[ia].layer != entries_[ib].layer) {
        // Rounding keeps the order of any two values: keys strictly within each other's on every
        // side are of boxes that meet.
        const BIT within = b.lo < end && a.lo < b.hi && b.cross < cHi && cLo < b.crossHi;
        if (within || SweptOf_(ia).Meets(SweptOf_(ib))) {
            pairs_.push_back({ia, ib});
            pairs_.push_back({ib, ia});
        }
    }
}

template <class KeyAt>
BIT CollisionStage::Sweep_(std::size_t m, const KeyAt& key)
{
    // The keys hold each box rounded: keys that say apart are of boxes apart, and a pair the keys
    // let through is tested on the boxes themselves. Boxes without NaN have min <= max on both
    // axes, so meeting is symmetric: the sweep along one axis finds every meeting pair once.
    // Two boxes that both stand still, or both move as most do (still_), have no motion between
    // them, and their test ends there: such pairs are not kept, so a crowd on one point that
    // stands or moves together costs no more than its sweep. Such a box is paired only with the
    // others after it, which are found in sweep order apart (movers_ holds their places).
    movers_.clear();
    for (std::size_t s = 0; s < m; ++s)
        if (!still_[key(s).index])
            movers_.push_back(U32(s));
    const BIT someStill = movers_.size() != m;
    std::size_t runEnd = 0; // the first place after the current run of equal starts
    std::size_t nextMover = 0; // the first of movers_ after the place s
    for (std::size_t s = 0; s < m; ++s) {
        const SweepKey a = key(s);
        if (runEnd <= s)
            for (runEnd = s + 1; runEnd < m && key(runEnd).lo == a.lo;)
                ++runEnd;
        while (nextMover < movers_.size() && movers_[nextMover] <= s)
            ++nextMover;
        const U32 ia = a.index;
        const F32 end = a.hi, cHi = a.crossHi;
        if (someStill && still_[ia]) {
            for (std::size_t q = nextMover; q < movers_.size();) {
                const std::size_t t = movers_[q];
                const SweepKey b = key(t);
                if (!(b.lo <= end))
                    break;
                // In a's own run the rest starts beyond a on the other axis too.
                if (t < runEnd && b.cross > cHi) {
                    q = std::size_t(std::lower_bound(movers_.begin() + std::ptrdiff_t(q), movers_.end(), U32(runEnd)) -
                                    movers_.begin());
                    continue;
                }
                Candidate_(a, b);
                ++q;
            }
        } else {
            for (std::size_t t = s + 1; t < m;) {
                const SweepKey b = key(t);
                if (!(b.lo <= end))
                    break;
                if (t < runEnd && b.cross > cHi) {
                    t = runEnd;
                    continue;
                }
                Candidate_(a, b);
                ++t;
            }
        }
        if (pairs_.size() > PairLimit)
            return false;
    }
    return true;
}

BIT CollisionStage::BuildPairs_()
{
    const std::size_t n = entries_.size();
    pairs_.clear();
    odd_.clear();
    // The boxes with NaN in them are tested on their own, after the sweep.
    for (std::size_t i = 0; i < n; ++i)
        if (boxKind_[i] == WithNan)
            odd_.push_back(U32(i));
    if (!sortedKnown_) {
        // An entry was taken again since the snapshot: whether the keys stand in order in the
        // list is seen anew.
        const RoundBox* last = nullptr;
        sortedX_ = sortedY_ = true, sweepable_ = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (boxKind_[i] != Sweepable)
                continue;
            const RoundBox& r = round_[i];
            if (last)
                KeepsOrder(r, *last, sortedX_, sortedY_);
            last = &r;
            ++sweepable_;
        }
        sortedKnown_ = true;
    }
    // The axis to sweep along: the one on which the boxes cover the occupied range fewer times
    // over; along the other, each candidate of the sweep is checked. Any axis finds the same
    // pairs.
    const BIT finite = std::isfinite(coverX_) && std::isfinite(coverY_);
    // Where the list stands in order along an axis but for a few places (objects made row by
    // row), the keys are taken in list order along it; else in the last sweep's order, and the
    // axis changes only when the other is clearly better, so that the last order holds. A list
    // order that proves far from sorted is not tried again for a while.
    constexpr std::size_t Few = 16;
    const BIT inListOrder = listTryAfter_ == 0 && std::min(backX_, backY_) <= Few;
    BIT alongY = finite && (alongY_ ? !(coverX_ < 0.75 * coverY_) : coverY_ < 0.75 * coverX_);
    if (inListOrder && backX_ != backY_)
        alongY = backY_ < backX_;
    listTryAfter_ -= listTryAfter_ != 0;
    alongY_ = alongY;

    // By the start on the sweep's axis, then on the other: boxes that start together (a grid of
    // objects in rows or columns) stand in the order of the other axis, so a test can pass over
    // the rest of such a run at once. The order is total: there is one sorted order of the keys.
    if (inListOrder && (alongY ? sortedY_ : sortedX_)) {
        // The keys stand in order in the list: they are swept from there.
        orderInList_ = true;
        if (sweepable_ == n) {
            if (!Sweep_(n, [this](std::size_t s) { return Key_(U32(s)); }))
                return false;
        } else {
            listed_.clear();
            for (std::size_t i = 0; i < n; ++i)
                if (boxKind_[i] == Sweepable)
                    listed_.push_back(U32(i));
            if (!Sweep_(listed_.size(), [this](std::size_t s) { return Key_(listed_[s]); }))
                return false;
        }
    } else {
        // Where objects moved little the start is nearly sorted, and an insertion sort puts each
        // key right as it comes.
        const auto before = [](const SweepKey& a, const SweepKey& b) {
            return a.lo != b.lo ? a.lo < b.lo : a.cross != b.cross ? a.cross < b.cross : a.index < b.index;
        };
        std::size_t moves = 0, kept = 0;
        const std::size_t budget = (inListOrder ? 2 : 8) * std::max(order_.size(), n) + 64;
        // Places the key at `kept`, among the keys before it while the budget lasts.
        const auto insert = [&](const SweepKey& k) {
            std::size_t t = kept++;
            for (; t > 0 && moves <= budget && before(k, order_[t - 1]); --t, ++moves)
                order_[t] = order_[t - 1];
            order_[t] = k;
        };
        // The last order, where the last sweep kept none, is the list's.
        if (inListOrder || orderInList_) {
            order_.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                if (boxKind_[i] == Sweepable)
                    insert(Key_(U32(i)));
            order_.resize(kept);
        } else {
            // The boxes are read in the last order, far from one another: each is asked for some
            // keys ahead. The keys taken are placed over those read, never ahead of them.
            constexpr std::size_t Ahead = 16;
            placed_.assign(n, 0);
            for (std::size_t s = 0; s < order_.size(); ++s) {
                if (s + Ahead < order_.size() && order_[s + Ahead].index < n)
                    __builtin_prefetch(&round_[order_[s + Ahead].index]);
                const U32 i = order_[s].index;
                if (i < n && boxKind_[i] == Sweepable && !placed_[i]) {
                    placed_[i] = 1;
                    insert(Key_(i));
                }
            }
            order_.resize(kept);
            for (std::size_t i = 0; i < n; ++i)
                if (boxKind_[i] == Sweepable && !placed_[i]) {
                    order_.push_back({});
                    insert(Key_(U32(i)));
                }
        }
        if (moves > budget) {
            std::sort(order_.begin(), order_.end(), before);
            if (inListOrder)
                listTryAfter_ = 64;
        }
        orderInList_ = false;
        if (!Sweep_(order_.size(), [this](std::size_t s) { return order_[s]; }))
            return false;
    }
    // A box with NaN in it meets what the test itself says, in each direction on its own.
    for (std::size_t k = 0; k < odd_.size(); ++k) {
        const U32 o = odd_[k];
        const CollisionBox odd = SweptOf_(o);
        for (std::size_t i = 0; i < n; ++i) {
            const Entry& e = entries_[i];
            if (!e.boxed || e.layer == entries_[o].layer || (boxKind_[i] == WithNan && i < o))
                continue;
            const CollisionBox box = SweptOf_(i);
            if (odd.Meets(box))
                pairs_.push_back({o, U32(i)});
            if (box.Meets(odd))
                pairs_.push_back({U32(i), o});
        }
        if (pairs_.size() > PairLimit)
            return false;
    }

    // Grouped by the first entry with the partners ascending. Each pair is there once: a few are
    // sorted as they are, many by a counting sort by partner, then a stable one by first.
    first_.assign(n + 1, 0);
    if (pairs_.size() < n / 16) {
        std::sort(pairs_.begin(), pairs_.end());
        partners_.resize(pairs_.size());
        for (std::size_t k = 0; k < pairs_.size(); ++k) {
            ++first_[pairs_[k].first + 1];
            partners_[k] = pairs_[k].second;
        }
        for (std::size_t i = 0; i < n && !pairs_.empty(); ++i)
            first_[i + 1] += first_[i];
        ClearDirty_();
        return true;
    }
    counts_.assign(n + 1, 0);
    for (const auto& p : pairs_)
        ++counts_[p.second + 1];
    for (std::size_t i = 0; i < n; ++i)
        counts_[i + 1] += counts_[i];
    byPartner_.resize(pairs_.size());
    for (U32 k = 0; k < pairs_.size(); ++k)
        byPartner_[counts_[pairs_[k].second]++] = k;
    for (const auto& p : pairs_)
        ++first_[p.first + 1];
    for (std::size_t i = 0; i < n; ++i)
        first_[i + 1] += first_[i];
    counts_.assign(first_.begin(), first_.end() - 1);
    partners_.resize(pairs_.size());
    for (const U32 k : byPartner_)
        partners_[counts_[pairs_[k].first]++] = pairs_[k].second;
    ClearDirty_();
    return true;
}

void CollisionStage::ClearDirty_()
{
    for (const U32 i : dirty_)
        dirtyMark_[i] = 0;
    dirty_.clear();
}

CollisionStage::Change CollisionStage::Revalidate_(const LayerList& list)
{
    BIT changed = list.size() != entries_.size();
    for (std::size_t i = 0; i < list.size() && !changed; ++i)
        changed = list[i].Get() != entries_[i].layer;
    // An entry knows its animation by address: once one has gone, another may stand there.
    if (changed || DAnimation::FreedCount() != animationsFreed_) {
        Snapshot_(list, nullptr);
        return Change::List;
    }
    Change result = Change::None;
    FrameMemo memo;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (Same_(e))
            continue;
        CollisionBox swept;
        (void)Keep_(i, e.layer, e.Object(), memo, swept);
        sortedKnown_ = false;
        result = Change::Values;
        if (!dirtyMark_[i]) {
            dirtyMark_[i] = 1;
            dirty_.insert(std::upper_bound(dirty_.begin(), dirty_.end(), U32(i)), U32(i));
        }
    }
    return result;
}

BIT CollisionStage::Pair_(const Tester& a, const Entry& b, const Corners frame)
{
    BLevelObject* const other = b.Object();
    if (other == a.object)
        return false;
    const CollisionBox previous = b.Previous(frame), current = b.Current(frame);
    if (!a.swept.Meets(previous.Union(current)))
        return false;
    // Without motion between the two nothing can come of the pair.
    const F64 rx = (a.x - a.px) - (b.x - b.px), ry = (a.y - a.py) - (b.y - b.py);
    if (rx == 0.0 && ry == 0.0)
        return false;
    if (pairObserver)
        pairObserver(*a.object, *other);
    const BIT overlap = a.previous.Meets(previous) || a.previous.Meets(current) || a.current.Meets(previous) ||
                        a.current.Meets(current);
    // The offsets of A's previous box at which it meets B's previous box.
    const CollisionBox m{previous.minX - a.previous.maxX, previous.minY - a.previous.maxY,
                         previous.maxX - a.previous.minX, previous.maxY - a.previous.minY};
    const CSegment motion{0.0, 0.0, rx, ry, 0, 0};
    const CSegment edges[4] = {{m.minX, m.minY, m.minX, m.maxY, 0, 0},
                               {m.minX, m.minY, m.maxX, m.minY, 0, 0},
                               {m.maxX, m.minY, m.maxX, m.maxY, 0, 0},
                               {m.minX, m.maxY, m.maxX, m.maxY, 0, 0}};
    F64 best = std::numeric_limits<F64>::infinity();
    BIT found = false;
    SSegmentHit nearest;
    for (const CSegment& edge : edges) {
        SSegmentHit hit;
        if (!motion.Intersect(hit, edge, true))
            continue;
        const F64 distance = hit.x * hit.x + hit.y * hit.y;
        if (distance < best) {
            best = distance;
            nearest = hit;
            found = true;
        }
    }
    if (!found && !overlap)
        return false;
    const U64 otherId = U64(U32(b.layer->GetOrderKey()));
    F64 x = a.x, y = a.y;
    if (found) {
        x = a.px + (a.x - a.px) * (nearest.x / (rx != 0.0 ? rx : 1.0));
        y = a.py + (a.y - a.py) * (nearest.y / (ry != 0.0 ? ry : 1.0));
    }
    // Held from its first message on: a message may take it out of the list. Before one nothing
    // can.
    if (ILevelLayer* self = a.object; held_.Get() != self)
        held_ = Sx<ILevelLayer>(self);
    // Only a message that reaches an engine can change anything.
    const BIT heard = a.object->HasEngines();
    a.object->NotifyCollision(otherId, x, y, 0, 0);
    return heard;
}

BIT CollisionStage::Counted_()
{
    if (++pairsSincePulse_ < PulsePairs)
        return true;
    pairsSincePulse_ = 0;
    closing_ = closing_ || !LoadingFrames::Pulse();
    return !closing_;
}

void CollisionStage::TestLive_(const LayerList& list, const Tester& a, std::size_t from)
{
    for (std::size_t k = from; k < list.size(); ++k) {
        if (!Counted_())
            return;
        ILevelLayer* layer = list[k].Get();
        Entry b;
        if (Corners frame; Take_(b, layer, layer ? layer->AsLevelObject() : nullptr, frame))
            (void)Pair_(a, b, frame);
    }
}

void CollisionStage::Test_(const LayerList& list, const Tester& a, std::ptrdiff_t index)
{
    // Partners of the sweep while they hold for this object, else every entry.
    BIT linear = index < 0 || !pairsValid_;
    std::size_t at = linear ? 0 : first_[std::size_t(index)];
    const std::size_t end = linear ? 0 : first_[std::size_t(index) + 1];
    constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

    for (std::size_t next = 0;;) {
        std::size_t k = next;
        if (!linear) {
            while (at < end && partners_[at] < next)
                ++at;
            k = at < end ? partners_[at] : None;
            // Entries a message changed since the sweep are asked again, wherever they stand now.
            if (const auto d = std::lower_bound(dirty_.begin(), dirty_.end(), U32(next)); d != dirty_.end())
                k = std::min<std::size_t>(k, *d);
        }
        if (k >= list.size() || !Counted_())
            return;
        next = k + 1;
        if (!Pair_(a, entries_[k]))
            continue;
        // Checking every entry after each message costs a pass over the entries, some times
        // cheaper than a walk that reads every object afresh: once the checks have cost about
        // as much as walking the list for every object, the rest of the stage walks.
        if (++heard_ > 4 * entries_.size() + 64) {
            live_ = true;
            TestLive_(list, a, next);
            return;
        }
        if (Revalidate_(list) == Change::List) {
            linear = true;
            pairsStale_ = true;
        }
    }
}

void CollisionStage::Run(const LayerList& list, const std::vector<const ILevelLayer*>* objects)
{
    Snapshot_(list, objects);
    pairsValid_ = BuildPairs_();
    pairsStale_ = false;
    live_ = false;
    heard_ = 0;
    closing_ = false;
    // No two boxes meet: no test has anything to do.
    if (pairsValid_ && partners_.empty())
        return;
    for (std::size_t k = 0; k < list.size() && !closing_; ++k) {
        if (live_) {
            BLevelObject* object = list[k] ? list[k]->AsLevelObject() : nullptr;
            if (object && object->GetCollisionsEnabled())
                TestOne_(list, *object);
            continue;
        }
        if (boxKind_[k] == Unboxed)
            continue;
        // Many messages changed many objects, or the list changed: the sweep is done again.
        if (pairsStale_ || (pairsValid_ && dirty_.size() > 64 + entries_.size() / 16)) {
            pairsValid_ = BuildPairs_();
            pairsStale_ = false;
        }
        // No partner and no entry changed since the sweep: nothing to test.
        if (pairsValid_ && !dirtyMark_[k] && first_[k] == first_[k + 1] && dirty_.empty())
            continue;
        const Entry& e = entries_[k];
        const Corners& frame = frames_[e.frame];
        const Tester a{e.Object(), e.x, e.y, e.px, e.py, e.Previous(frame), e.Current(frame), e.Swept(frame)};
        Test_(list, a, dirtyMark_[k] ? -1 : std::ptrdiff_t(k));
        held_ = {};
    }
}

void CollisionStage::TestOne_(const LayerList& list, BLevelObject& object)
{
    FrameBox box;
    // The object's own enabled flag is the caller's business.
    if (!CollisionBoxOf(object, box))
        return;
    const F64 x = object.GetFlo(BLevelObject::XIndex), y = object.GetFlo(BLevelObject::YIndex);
    const F64 px = object.GetFlo(BLevelObject::PrevXIndex), py = object.GetFlo(BLevelObject::PrevYIndex);
    const CollisionBox previous = CollisionBox::At(px, py, box), current = CollisionBox::At(x, y, box);
    TestLive_(list, {&object, x, y, px, py, previous, current, previous.Union(current)}, 0);
    held_ = {};
}

void CollisionStage::TestOne(const LayerList& list, BLevelObject& object) { TestOne_(list, object); }
