// The level's logic tick (the walks in id order with their notes, the camera, the call of the
// collision stage, which lives in CollisionStage.cpp) and its drawing.
#include "_InstanceClasses/CLevel.h"

#include "Fwk/LoadingFrames.h"
#include "Fwk/WalkPool.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Types/Saturate.h"
#include "RGUI/CRavenGUI.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/LayerDrawing.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <utility>


namespace
{
constexpr U32 CameraFollowsObject = 1;
constexpr U32 CameraCentresOnPoint = 2;
constexpr S32 DebugRegister = 8;
constexpr S32 OriginBit = 0, HalfwayBit = 1;
constexpr U32 MarkerColour = 0xFF0094FFu;
constexpr U32 OpNormal = 1, OpMagicPink = 2, OpAlphaOpacity = 4;
constexpr S32 OriginArm = 16;
// Pass 1's runs of objects that only move, on the walk pool.
constexpr std::size_t MoveRun = 2048;

// The other layer's id as the unsigned comparison of the merged walk sees it: -1 is the largest.
U32 IdKey(const ILevelLayer& layer) { return U32(layer.GetOrderKey()); }

// The drawings' marks, never freed (a record may still name them); those of levels gone are
// handed out again.
struct DrawMarksStore
{
    std::mutex mutex;
    DrawBlockMarks* spare = nullptr;
};
DrawMarksStore& DrawMarks()
{
    alignas(DrawMarksStore) static unsigned char storage[sizeof(DrawMarksStore)];
    static DrawMarksStore* const store = new (storage) DrawMarksStore();
    return *store;
}

// Sizes the marks to `count` blocks; the blocks added are marked.
void SizeMarks(DrawBlockMarks& marks, std::size_t count)
{
    if (count > marks.capacity) {
        const std::size_t capacity = std::max(count, marks.capacity * 2);
        void* grown = std::realloc(marks.marks, capacity);
        if (!grown)
            throw std::bad_alloc();
        marks.marks = static_cast<U08*>(grown);
        marks.capacity = capacity;
    }
    if (count > marks.count)
        std::fill(marks.marks + marks.count, marks.marks + count, U08{1});
    marks.count = count;
}

// Whether an entry of a walk that sends engine message Quiet is quiet for it: it would only make
// itself current. Pass 1 runs an object's script besides; only objects are quiet.
template <U08 Quiet>
BIT IsQuietFor(const ILevelLayer& layer)
{
    if (Quiet == 0 || (layer.GetQuietMessages() >> Quiet & 1) == 0)
        return false;
    return Quiet != EnginePass1 || !static_cast<const BLevelObject&>(layer).GetScriptRunner();
}
} // namespace

// Where one walk in id order stands, shared by its phases.
struct BLevel::IdWalk_
{
    // The next entries of activeById_ and otherLayers.
    std::size_t i = 0, j = 0;
    // The last of a run of quiet objects passed by: made current before the next visit.
    BLevelObject* pending = nullptr;
    // Whether the notes of pass 1 may be read for an entry that still holds its layer.
    BIT useNotes = false;
    // Pass 1 left a note on every entry so far; the counts when the walk began.
    BIT whole = true;
    U64 listChangesBefore = 0, idChangesBefore = 0;
    // Pass 1: the entries before this one end a stretch of objects that only move too short for
    // the walk pool.
    std::size_t shortRunEnd = 0;

    void MakePendingCurrent()
    {
        if (pending)
            std::exchange(pending, nullptr)->MakeCurrent();
    }
};

// Pass 1 notes each object's id and quiet word; the later walks that pass quiet objects by take
// them from the notes while they hold, and make only the last object of a run of quiet ones
// current, since nothing runs between them. Pass 1 itself takes from the notes of the one before
// the objects that only move (their note's bit of message 7), and moves them without reading
// their first lines.
template <BIT Hold, U08 Quiet, BIT VisitQuiet, class Visit>
void BLevel::VisitInIdOrder_(Visit&& visit)
{
    constexpr BIT Notes = Hold && Quiet == EnginePass1;
    constexpr BIT ReadsNotes = Hold && Quiet != 0 && Quiet != EnginePass1 && !VisitQuiet;
    if constexpr (Notes)
        RenewNotes_();
    IdWalk_ walk;
    walk.useNotes = (ReadsNotes || Notes) && seenChanges_ == BLevelObject::IdOrEngineChanges();
    if (Notes && walk.useNotes && checkWalkNotes)
        CheckNotes_(false);
    walk.listChangesBefore = activeById_.Changes();
    walk.idChangesBefore = BLevelObject::IdOrEngineChanges();
    if constexpr (Notes)
        notesWhole_ = false;
    if constexpr (ReadsNotes) {
        if (VisitByNotes_<Quiet>(walk, visit))
            return;
        walk.useNotes = seenChanges_ == BLevelObject::IdOrEngineChanges();
    }
    while (walk.i < activeById_.size() || walk.j < otherLayers.size())
        StepInIdOrder_<Hold, Quiet, VisitQuiet>(walk, visit);
    walk.MakePendingCurrent();
    if constexpr (Notes)
        FinishNotes_(walk);
}

void BLevel::RenewNotes_()
{
    // Notes of before that no longer hold are not left among the new ones.
    if (seenChanges_ != BLevelObject::IdOrEngineChanges()) {
        seen_.assign(activeById_.size(), {});
        seenObjects_.assign(activeById_.size(), nullptr);
        seenDraws_.assign(activeById_.size(), nullptr);
        seenChanges_ = BLevelObject::IdOrEngineChanges();
        notesAccounted_ = false;
    } else if (seen_.size() != activeById_.size()) {
        seen_.resize(activeById_.size());
        seenObjects_.resize(activeById_.size());
        seenDraws_.resize(activeById_.size());
        notesAccounted_ = false;
    }
}

BIT BLevel::NotesTrusted_() const
{
    return notesWhole_ && notesListChanges_ == activeById_.Changes() &&
           seenChanges_ == BLevelObject::IdOrEngineChanges() && seen_.size() == activeById_.size();
}

template <U08 Quiet, class Visit>
BIT BLevel::VisitByNotes_(IdWalk_& walk, Visit& visit)
{
    // While pass 1's notes are whole and still hold, only the entries they name and the other
    // layers are visited; the quiet ones between are passed by without being read, the last of
    // each run made current. Once they no longer hold, the walk goes on entry by entry.
    static_assert(Quiet == EnginePass2 || Quiet == EnginePass3);
    const std::vector<std::size_t>& visits = notedVisits_[Quiet == EnginePass2 ? 0 : 1];
    std::size_t q = 0;
    if (checkWalkNotes && NotesTrusted_())
        CheckNotes_(true);
    while (NotesTrusted_()) {
        const std::size_t n = activeById_.size();
        // The first entry named at or after i (i only grows).
        while (q < visits.size() && visits[q] < walk.i)
            ++q;
        const std::size_t next = q < visits.size() ? visits[q] : n;
        std::size_t stop = next;
        BIT takeOther = false;
        if (walk.j < otherLayers.size()) {
            if (!otherLayers[walk.j])
                break;
            const std::size_t low = NotedBelow_(walk.i, std::min(next + 1, n), IdKey(*otherLayers[walk.j]));
            takeOther = low < std::min(next + 1, n) || next >= n;
            if (takeOther)
                stop = low;
        } else if (next >= n) {
            // The visits made meanwhile changed nothing the count missed.
            if (checkWalkNotes)
                CheckNotes_(true);
            if (walk.i < n)
                static_cast<BLevelObject*>(activeById_[n - 1].Get())->MakeCurrent();
            return true;
        }
        if (stop > walk.i)
            walk.pending = static_cast<BLevelObject*>(activeById_[stop - 1].Get());
        walk.i = stop;
        walk.MakePendingCurrent();
        const Sx<ILevelLayer> layer = takeOther ? otherLayers[walk.j++] : activeById_[walk.i++];
        if (layer)
            visit(*layer);
    }
    return false;
}

std::size_t BLevel::NotedBelow_(std::size_t from, std::size_t end, U32 key) const
{
    // The first entry from `from` on whose noted id is not below the key, looked for no further
    // than end: ahead in growing steps, then halving.
    std::size_t low = from, step = 1;
    while (low < end && seen_[low].id < key) {
        const std::size_t probe = std::min(low + step, end);
        if (probe < end && seen_[probe].id < key) {
            low = probe + 1;
            step *= 2;
            continue;
        }
        for (std::size_t high = probe; high - low > 1;) {
            const std::size_t mid = low + (high - low) / 2;
            (seen_[mid].id < key ? low : high) = mid;
        }
        ++low;
        break;
    }
    return low;
}

inline BLevelObject* BLevel::NotedObject_(std::size_t k) const
{
    return static_cast<BLevelObject*>(const_cast<ILevelLayer*>(seen_[k].layer));
}

[[gnu::always_inline]] inline BIT BLevel::Noted_(const IdWalk_& walk, std::size_t k) const
{
    return walk.useNotes && k < seen_.size() && k < activeById_.size() && seen_[k].layer == activeById_[k].Get();
}

template <BIT Hold, U08 Quiet, BIT VisitQuiet, class Visit>
[[gnu::always_inline]] inline void BLevel::StepInIdOrder_(IdWalk_& walk, Visit& visit)
{
    constexpr BIT Notes = Hold && Quiet == EnginePass1;
    constexpr BIT ReadsNotes = Hold && Quiet != 0 && Quiet != EnginePass1 && !VisitQuiet;
    const std::size_t i = walk.i;
    const BIT haveObject = i < activeById_.size();
    const BIT haveOther = walk.j < otherLayers.size();
    const BIT fromNote = haveObject && Noted_(walk, i);
    const BIT takeOther = haveOther && (!haveObject || (fromNote ? seen_[i].id : IdKey(*activeById_[i])) >=
                                                           IdKey(*otherLayers[walk.j]));
    if (!Hold) {
        // The position save: nothing to hold, and the hints, for its lines only, go further
        // ahead.
        if (!takeOther)
            PrefetchFarAhead(activeById_, i, [](const ILevelLayer& layer) { layer.PrefetchPrevious(); });
        if (ILevelLayer* layer = (takeOther ? otherLayers[walk.j++] : activeById_[walk.i++]).Get())
            visit(*layer);
        return;
    }
    if (Notes && fromNote && !takeOther && NotedQuiet_<Quiet>(i)) {
        if (!MoveNotedRun_(walk, haveOther ? U64(IdKey(*otherLayers[walk.j])) : U64{1} << 32))
            MoveNotedObject_(walk);
        return;
    }
    if (ReadsNotes && fromNote && !takeOther) {
        if (PassNotedQuiet_<Quiet>(walk))
            return;
    } else if (Quiet != 0 && !takeOther) {
        if (PassQuiet_<Notes, Quiet, VisitQuiet>(walk, visit))
            return;
    } else if (!takeOther) {
        PrefetchLayersAhead(activeById_, i);
        if (i + 2 < activeById_.size())
            activeById_[i + 2].PrefetchCount();
    }
    if constexpr (Notes)
        if (!takeOther)
            NoteEntry_(walk);
    walk.MakePendingCurrent();
    // Held for the visit, which may take the entry out of its list.
    const Sx<ILevelLayer> layer = takeOther ? otherLayers[walk.j++] : activeById_[walk.i++];
    if (layer)
        visit(*layer);
    walk.useNotes = (ReadsNotes || Notes) && seenChanges_ == BLevelObject::IdOrEngineChanges();
}

[[gnu::always_inline]] inline void BLevel::MoveNotedObject_(IdWalk_& walk)
{
    // Pass 1 of an object that only moves: moved without reading its first line, made current only
    // as the last of its run.
    constexpr std::size_t Ahead = 16;
    if (const std::size_t k = walk.i + Ahead; k < activeById_.size()) {
        if (Noted_(walk, k) && NotedQuiet_<EnginePass1>(k))
            static_cast<const BLevelObject*>(activeById_[k].Get())->PrefetchMovement();
        else
            __builtin_prefetch(activeById_[k].Get());
    }
    BLevelObject* object = static_cast<BLevelObject*>(activeById_[walk.i++].Get());
    walk.pending = object;
    object->MovePass1(this);
}

BIT BLevel::MoveNotedRun_(IdWalk_& walk, U64 otherKey)
{
    if (walk.i < walk.shortRunEnd)
        return false;
    const std::size_t from = walk.i, n = activeById_.size();
    std::size_t end = from;
    while (end < n && Noted_(walk, end) && NotedQuiet_<EnginePass1>(end) && seen_[end].id < otherKey)
        ++end;
    if (end - from < std::max<std::size_t>(movesInRunsFrom, 1)) {
        walk.shortRunEnd = end;
        return false;
    }
    MoveInRuns_(from, end);
    walk.i = end;
    walk.pending = static_cast<BLevelObject*>(activeById_[end - 1].Get());
    return true;
}

void BLevel::MoveInRuns_(std::size_t from, std::size_t end)
{
    // Nothing runs between these objects, and each move writes only its own object and record:
    // those that move alone may move in any order. One whose movement reads another object
    // (an orbit around it) parts them: it moves after those before it and before those after it,
    // here, as the walk in order would move it.
    constexpr U08 Alone = 1, Moved = 2;
    const std::size_t count = end - from;
    const Sx<ILevelLayer>* const list = activeById_.data() + from;
    const ObjectDrawRecord* const* const records = seenDraws_.data() + from;
    moveWords_.resize(count);
    U08* const words = moveWords_.data();
    const auto object = [list](std::size_t k) { return static_cast<BLevelObject*>(list[k].Get()); };
    constexpr std::size_t Ahead = 16;
    WalkPool::ForRuns(count, MoveRun, [&](std::size_t, std::size_t begin, std::size_t stop) {
        for (std::size_t k = begin; k < stop; ++k) {
            if (k + Ahead < stop)
                object(k + Ahead)->PrefetchPath();
            words[k] = object(k)->MovesAlone(this) ? Alone : 0;
        }
    });
    const auto moveAlone = [&](std::size_t first, std::size_t stop) {
        WalkPool::ForRuns(stop - first, MoveRun, [&](std::size_t, std::size_t begin, std::size_t last) {
            for (std::size_t k = first + begin; k < first + last; ++k) {
                if (k + Ahead < first + last) {
                    object(k + Ahead)->PrefetchMovement();
                    __builtin_prefetch(records[k + Ahead], 1);
                }
                words[k] = U08(Moved + U08(object(k)->MovePass1Uncounted(this)));
            }
        });
    };
    const auto moveHere = [&](std::size_t k) {
        if (k + Ahead < count)
            object(k + Ahead)->PrefetchMovement();
        object(k)->MovePass1(this);
        words[k] = Moved;
    };
    for (std::size_t k = 0; k < count;) {
        std::size_t stop = k;
        while (stop < count && words[stop] == Alone)
            ++stop;
        if (stop - k >= std::max<std::size_t>(movesInRunsFrom, 1))
            moveAlone(k, stop);
        else
            for (std::size_t j = k; j < stop; ++j)
                moveHere(j);
        // The object that ends the stretch.
        if (stop < count)
            moveHere(stop);
        k = stop + 1;
    }
    BIT any = false, joined = false;
    for (std::size_t k = 0; k < count; ++k) {
        any |= words[k] == Moved + U08(BLevelObject::KeyWrite::Any);
        joined |= words[k] == Moved + U08(BLevelObject::KeyWrite::Joined);
    }
    if (joined)
        BLevelObject::CountKeyWrite(BLevelObject::KeyWrite::Joined);
    if (any)
        BLevelObject::CountKeyWrite(BLevelObject::KeyWrite::Any);
}

template <U08 Quiet>
[[gnu::always_inline]] inline BIT BLevel::PassNotedQuiet_(IdWalk_& walk)
{
    // Only the objects that will be visited are hinted.
    const std::size_t i = walk.i;
    constexpr std::size_t Far = 16, Near = 8;
    if (Noted_(walk, i + Far) && !NotedQuiet_<Quiet>(i + Far))
        __builtin_prefetch(activeById_[i + Far].Get());
    if (Noted_(walk, i + Near) && !NotedQuiet_<Quiet>(i + Near)) {
        activeById_[i + Near]->PrefetchFor(Quiet);
        activeById_[i + Near].PrefetchCount();
    }
    if (!NotedQuiet_<Quiet>(i))
        return false;
    walk.pending = static_cast<BLevelObject*>(activeById_[walk.i++].Get());
    return true;
}

template <BIT Notes, U08 Quiet, BIT VisitQuiet, class Visit>
[[gnu::always_inline]] inline BIT BLevel::PassQuiet_(IdWalk_& walk, Visit& visit)
{
    // Most objects of such a walk are quiet: their counts are not touched, and unless they are
    // visited only their first line is read.
    const std::size_t i = walk.i;
    PrefetchFarAhead(activeById_, i, [&](const ILevelLayer& layer) {
        if (VisitQuiet || !IsQuietFor<Quiet>(layer))
            layer.PrefetchFor(Quiet);
    });
    if (i + 2 < activeById_.size())
        if (const ILevelLayer* ahead = activeById_[i + 2].Get(); ahead && !IsQuietFor<Quiet>(*ahead))
            activeById_[i + 2].PrefetchCount();
    ILevelLayer* layer = activeById_[i].Get();
    if (!layer || !IsQuietFor<Quiet>(*layer))
        return false;
    if constexpr (Notes)
        NoteEntry_(walk);
    ++walk.i;
    walk.MakePendingCurrent();
    if (VisitQuiet)
        visit(*layer);
    else // its visit would make it current and do nothing else; only objects are quiet
        static_cast<BLevelObject*>(layer)->MakeCurrent();
    return true;
}

[[gnu::always_inline]] inline void BLevel::NoteEntry_(IdWalk_& walk)
{
    ILevelLayer* const layer = activeById_[walk.i].Get();
    if (layer && walk.i < seen_.size())
        Note_(walk.i, *layer);
    else
        walk.whole = false;
}

void BLevel::FinishNotes_(const IdWalk_& walk)
{
    // Pass 1 tells whether it left a note on every entry, and at its end what its notes name.
    notesWhole_ = walk.whole && activeById_.Changes() == walk.listChangesBefore &&
                  BLevelObject::IdOrEngineChanges() == walk.idChangesBefore && seenChanges_ == walk.idChangesBefore &&
                  seen_.size() == activeById_.size();
    notesListChanges_ = walk.listChangesBefore;
    // Read again only after notes changed: in a level at rest they stay as they were.
    if (notesWhole_ && !notesAccounted_) {
        notedVisits_[0].clear();
        notedVisits_[1].clear();
        notesAscending_ = true;
        U32 lastId = 0;
        for (std::size_t k = 0; k < seen_.size(); ++k) {
            const SeenObject_& note = seen_[k];
            notesAscending_ = notesAscending_ && note.id >= lastId;
            lastId = note.id;
            if ((note.quiet >> EnginePass2 & 1) == 0)
                notedVisits_[0].push_back(k);
            if ((note.quiet >> EnginePass3 & 1) == 0)
                notedVisits_[1].push_back(k);
        }
        notesAccounted_ = true;
    }
    notesWhole_ = notesWhole_ && notesAscending_;
}

BLevel::SeenObject_ BLevel::NoteOf_(ILevelLayer& layer) const
{
    U32 quiet = layer.GetQuietMessages();
    const BLevelObject* object = layer.AsLevelObject();
    // Pass 1 of an object of another level, or one with a script, does more than move it.
    if (object && (object->GetScriptRunner() || object->GetOwnerLevel() != this))
        quiet &= ~(1u << EnginePass1);
    return SeenObject_{&layer, IdKey(layer), quiet};
}

void BLevel::Note_(std::size_t i, ILevelLayer& layer)
{
    const SeenObject_ note = NoteOf_(layer);
    BLevelObject* object = layer.AsLevelObject();
    SeenObject_& seen = seen_[i];
    const ObjectDrawRecord* const record = object ? object->DrawRecord() : nullptr;
    if (seen.layer != note.layer || seen.id != note.id || seen.quiet != note.quiet || seenDraws_[i] != record) {
        seen = note;
        notesAccounted_ = false;
        seenDraws_[i] = record;
        MarkDrawEntry_(i);
    }
    seenObjects_[i] = object;
}

void BLevel::MarkDrawEntry_(std::size_t i)
{
    if (DrawBlockMarks* marks = drawMarks_.IfHeld(); marks && i / DrawBlock < marks->count)
        marks->marks[i / DrawBlock] = 1;
}

BLevel::HeldDrawMarks_::~HeldDrawMarks_()
{
    if (!marks_)
        return;
    // Records that still name them mark nothing until another level takes them.
    marks_->count = 0;
    DrawMarksStore& store = DrawMarks();
    const std::lock_guard<std::mutex> lock(store.mutex);
    marks_->nextSpare = store.spare;
    store.spare = marks_;
}

DrawBlockMarks& BLevel::HeldDrawMarks_::Get()
{
    if (marks_)
        return *marks_;
    DrawMarksStore& store = DrawMarks();
    const std::lock_guard<std::mutex> lock(store.mutex);
    if (store.spare) {
        marks_ = std::exchange(store.spare, store.spare->nextSpare);
    } else {
        void* raw = std::malloc(sizeof(DrawBlockMarks));
        if (!raw)
            throw std::bad_alloc();
        marks_ = ::new (raw) DrawBlockMarks();
    }
    return *marks_;
}

BIT BLevel::DrawBounds_::operator==(const DrawBounds_& other) const
{
    for (std::size_t p = 0; p < DrawParts; ++p) {
        const DrawPart_ &a = parts[p], &b = other.parts[p];
        for (std::size_t k = 0; k < a.span.size(); ++k)
            if (std::bit_cast<U64>(a.span[k]) != std::bit_cast<U64>(b.span[k]))
                return false;
        if (a.animation != b.animation || a.animationCount != b.animationCount || a.animationCounted != b.animationCounted)
            return false;
    }
    return partCount == other.partCount && lastId == other.lastId && usable == other.usable;
}

BLevel::DrawBounds_ BLevel::BoundsOf_(std::size_t block) const
{
    constexpr F64 Inf = std::numeric_limits<F64>::infinity();
    const std::size_t from = block * DrawBlock;
    DrawBounds_ bounds{};
    bounds.lastId = seen_[from + DrawBlock - 1].id;
    bounds.usable = true;
    for (std::size_t k = from; k < from + DrawBlock && bounds.usable; ++k) {
        const ObjectDrawRecord* r = seenDraws_[k];
        if (!r || !r->kept || (seen_[k].quiet >> EngineDraw & 1) == 0) {
            bounds.usable = false;
            break;
        }
        // Without an animation a record queues nothing wherever it stands.
        if (!r->animation)
            continue;
        const std::array<F64, 4>& p = r->position;
        if (p[0] != p[0] || p[1] != p[1] || p[2] != p[2] || p[3] != p[3]) {
            bounds.usable = false;
            break;
        }
        U32 part = 0;
        while (part < bounds.partCount &&
               (bounds.parts[part].animation != r->animation || bounds.parts[part].animationCount != r->animationCount ||
                bounds.parts[part].animationCounted != r->animationCounted))
            ++part;
        if (part == DrawParts) {
            bounds.usable = false;
            break;
        }
        DrawPart_& into = bounds.parts[part];
        if (part == bounds.partCount) {
            into = {{Inf, Inf, -Inf, -Inf}, r->animation, r->animationCount, r->animationCounted};
            ++bounds.partCount;
        }
        into.span = {std::min({into.span[0], p[0], p[2]}), std::min({into.span[1], p[1], p[3]}),
                     std::max({into.span[2], p[0], p[2]}), std::max({into.span[3], p[1], p[3]})};
    }
    return bounds;
}

const BLevel::DrawBounds_& BLevel::BlockBounds_(DrawBlockMarks& marks, std::size_t b)
{
    DrawBounds_& bounds = drawBounds_[b];
    if (marks.marks[b] == 0) {
        // A clean block's records are as they were when it was read: a writer that marked
        // nothing shows here.
        if (checkWalkNotes && !(bounds == BoundsOf_(b)))
            StaleNote_("draw block's bounds", b * DrawBlock);
        return bounds;
    }
    marks.marks[b] = 0;
    const std::size_t from = b * DrawBlock;
    for (std::size_t k = from; k < from + DrawBlock; ++k)
        __builtin_prefetch(seenDraws_[k]);
    bounds = BoundsOf_(b);
    // From now on the records mark this block; a drawing that read one before reads its block
    // again.
    for (std::size_t k = from; k < from + DrawBlock; ++k) {
        const ObjectDrawRecord* r = seenDraws_[k];
        if (!r || (r->marks == &marks && r->block == b))
            continue;
        r->Changed();
        auto& taken = const_cast<ObjectDrawRecord&>(*r);
        taken.marks = &marks;
        taken.block = U32(b);
    }
    return bounds;
}

void BLevel::StaleNote_(const char* what, std::size_t k)
{
    std::fprintf(stderr, "The level's walk notes are out of date (%s, entry %zu): a change went uncounted\n", what, k);
    std::abort();
}

void BLevel::CheckNotes_(BIT whole) const
{
    const std::size_t n = std::min(seen_.size(), activeById_.size());
    const auto fail = StaleNote_;
    if (whole && seen_.size() != activeById_.size())
        fail("length", n);
    for (std::size_t k = 0; k < n; ++k) {
        ILevelLayer* const layer = activeById_[k].Get();
        if (seen_[k].layer != layer) {
            if (whole)
                fail("layer", k);
            continue;
        }
        if (!layer)
            continue;
        const SeenObject_ now = NoteOf_(*layer);
        if (now.id != seen_[k].id || now.quiet != seen_[k].quiet)
            fail("id or quiet word", k);
        BLevelObject* const object = layer->AsLevelObject();
        if (seenObjects_.size() > k && seenObjects_[k] != object)
            fail("object", k);
        if (seenDraws_.size() > k && seenDraws_[k] != (object ? object->DrawRecord() : nullptr))
            fail("draw record", k);
        if (object && !object->DrawRecordHolds())
            fail("draw record's fields", k);
    }
}

void BLevel::BeginTick()
{
    previousCameraX = cameraX;
    previousCameraY = cameraY;
    // Saving a position runs nothing else and cannot change the lists: no layer is held for it.
    VisitInIdOrder_<false>([](ILevelLayer& layer) { layer.SavePrevious(); });
}

void BLevel::UpdateCameraTarget_()
{
    if (cameraMode == CameraFollowsObject) {
        // Only an object of this level can be followed; any other id leaves the target alone.
        if (followedObject < 0 || U32(followedObject) >= layers.size())
            return;
        const Sx<ILevelLayer>& followed = layers[U32(followedObject)];
        if (!followed || followed->GetLayerType() != LayerTypeObject)
            return;
        cameraTargetX = followed->GetX() + F64(cameraOffsetX) - F64(screenWidth >> 1);
        cameraTargetY = followed->GetY() + F64(cameraOffsetY) - F64(screenHeight >> 1);
    } else if (cameraMode == CameraCentresOnPoint) {
        // The differences wrap in 32 bits as the stored words do.
        cameraTargetX = F64(S32(U32(cameraOffsetX) - U32(screenWidth >> 1)));
        cameraTargetY = F64(S32(U32(cameraOffsetY) - U32(screenHeight >> 1)));
    }
}

void BLevel::Update()
{
    // A tick of many objects may take longer than a frame: its long stages pulse the loading
    // frames, which show the last picture again and compute nothing.
    const LoadingFrames::Scope longTick;
    // BeginTick, with the awake objects' positions saved in the activation step's first walk.
    previousCameraX = cameraX;
    previousCameraY = cameraY;
    for (std::size_t j = 0; j < otherLayers.size(); ++j)
        if (ILevelLayer* layer = otherLayers[j].Get())
            layer->SavePrevious();
    UpdateActivation_(true);
    UpdateCameraTarget_();
    // A smoothing of 0 would divide by zero: the camera stays where it is.
    if (cameraSmoothing != 0.0) {
        cameraX += (cameraTargetX - cameraX) / cameraSmoothing;
        cameraY += (cameraTargetY - cameraY) / cameraSmoothing;
    }

    // The camera is read at every visit: a visit that moves it hands the new position on. An
    // object quiet for message 7 without a script runs no code of the game: nothing can take it
    // away during its visit.
    VisitInIdOrder_<true, EnginePass1, true>([this](ILevelLayer& layer) { layer.UpdatePass1(cameraX, cameraY); });
    RunCollisionStage();
    VisitInIdOrder_<true, EnginePass2>([](ILevelLayer& layer) { layer.UpdatePass2(); });
    VisitInIdOrder_<true, EnginePass3>([](ILevelLayer& layer) { layer.UpdatePass3(); });

    ++frameCounter;
    if (fadeRemaining != 0)
        --fadeRemaining;
}

void BLevel::Fade(U64 ticks)
{
    fadeDirection ^= 1;
    fadeRemaining = ticks;
    fadeTotal = ticks;
}

template <class Visit>
void BLevel::DrawFromRecords_(IdWalk_& walk, Visit& visit, std::vector<LeftOut_>& leftOut, FrameCull& cull,
                              F64 viewX, F64 viewY, F64 t)
{
    if (!NotesTrusted_() || seenDraws_.size() != activeById_.size())
        return;
    if (checkWalkNotes)
        CheckNotes_(true);
    DrawBlockMarks& marks = drawMarks_.Get();
    // The list cannot change while the notes hold.
    SizeMarks(marks, activeById_.size() / DrawBlock);
    drawBounds_.resize(marks.count);
    constexpr std::size_t Ahead = 16;
    // Each round leaves out a run of objects, then steps to the entry that ended it; whatever that
    // visit runs may end the notes' hold or switch the cull off; while the cull is off every object
    // is asked in full, as the former walk asks it.
    while (NotesTrusted_() && cull.Active()) {
        const std::size_t n = activeById_.size();
        const BIT haveOther = walk.j < otherLayers.size();
        if (haveOther && !otherLayers[walk.j])
            return;
        const U32 otherKey = haveOther ? IdKey(*otherLayers[walk.j]) : 0;
        std::size_t i = walk.i;
        while (i < n && !(haveOther && seen_[i].id >= otherKey)) {
            // A whole block whose records all queue nothing is passed by in one test.
            if (i % DrawBlock == 0 && i / DrawBlock < marks.count) {
                const DrawBounds_& bounds = BlockBounds_(marks, i / DrawBlock);
                BIT passes = bounds.usable && !(haveOther && bounds.lastId >= otherKey) && cull.Active();
                for (U32 p = 0; passes && p < bounds.partCount; ++p) {
                    const DrawPart_& part = bounds.parts[p];
                    // As Live asks of the handle.
                    const BIT live = !part.animationCounted || (part.animationCount && *part.animationCount > 0);
                    passes = cull.MissesAllWithin(live ? part.animation : nullptr, part.span, viewX, viewY, t);
                }
                if (passes) {
                    i += DrawBlock;
                    ++drawBlocksPassed_;
                    continue;
                }
            }
            if (i + Ahead < n)
                __builtin_prefetch(seenDraws_[i + Ahead]);
            const ObjectDrawRecord* record = seenDraws_[i];
            if (!record || !record->kept || (seen_[i].quiet >> EngineDraw & 1) == 0 ||
                !BLevelObject::DrawQueuesNothing(*record, cull, viewX, viewY, t))
                break;
            ++i;
        }
        // A note names the entry's layer while the notes hold.
        if (i > walk.i)
            leftOut.push_back({nullptr, walk.i, i});
        walk.i = i;
        if (i >= n && !haveOther)
            return;
        // The visit asks the last one left out whether it is visible, and reads the entry it
        // visits: both misses at once, not one after the other.
        if (!leftOut.empty())
            (leftOut.back().object ? leftOut.back().object : NotedObject_(leftOut.back().to - 1))->PrefetchVisibility();
        if (i < n)
            __builtin_prefetch(seen_[i].layer);
        StepInIdOrder_<true, EngineDraw, true>(walk, visit);
    }
}

void BLevel::Draw(F64 t)
{
    const F64 viewX = previousCameraX + (cameraX - previousCameraX) * t;
    const F64 viewY = previousCameraY + (cameraY - previousCameraY) * t;
    // An object's drawing runs no code of its engines where they leave message 9 without effect:
    // nothing can take it away meanwhile.
    const LayerGuiBitsHeld heldBits;
    // An object whose drawing would queue nothing is left out; each of them would have made itself
    // current if visible, and nothing runs between them: the last visible one of a run is made
    // current before the next drawing and at the end.
    FrameCull cull;
    std::vector<LeftOut_>& leftOut = leftOutDraws_;
    leftOut.clear();
    const auto makeLastVisibleCurrent = [&] {
        for (std::size_t k = leftOut.size(); k-- > 0;) {
            const LeftOut_& run = leftOut[k];
            BLevelObject* visible = nullptr;
            if (run.object)
                visible = run.object->IsVisible() ? run.object : nullptr;
            else // nothing ran since the run was left out: its notes still name its objects
                for (std::size_t e = run.to; !visible && e-- > run.from;)
                    if (BLevelObject* object = NotedObject_(e); object->IsVisible())
                        visible = object;
            if (visible) {
                visible->MakeCurrent();
                break;
            }
        }
        leftOut.clear();
    };
    const auto draw = [&](ILevelLayer& layer) {
        // Only objects are quiet.
        if ((layer.GetQuietMessages() >> EngineDraw & 1) != 0) {
            BLevelObject& object = static_cast<BLevelObject&>(layer);
            if (object.DrawQueuesNothing(cull, viewX, viewY, t)) {
                leftOut.push_back({&object, 0, 0});
                return;
            }
        }
        makeLastVisibleCurrent();
        layer.Draw(nullptr, viewX, viewY, t);
        cull.Forget();
    };
    // The walk in id order of VisitInIdOrder_<true, EngineDraw, true>, its first phase from the
    // draw records.
    IdWalk_ walk;
    if (drawFromRecords_)
        DrawFromRecords_(walk, draw, leftOut, cull, viewX, viewY, t);
    while (walk.i < activeById_.size() || walk.j < otherLayers.size())
        StepInIdOrder_<true, EngineDraw, true>(walk, draw);
    walk.MakePendingCurrent();
    makeLastVisibleCurrent();

    // The markers stand at the camera of the last tick, not at the interpolated view.
    if (CRavenGUI::GetGuiBit(DebugRegister, OriginBit)) {
        const S32 left = TruncateS32(-OriginArm - cameraX), right = TruncateS32(OriginArm - cameraX);
        const S32 top = TruncateS32(-OriginArm - cameraY), bottom = TruncateS32(OriginArm - cameraY);
        const S32 originX = TruncateS32(0.0 - cameraX), originY = TruncateS32(0.0 - cameraY);
        CRender::Rect(left, originY, right, originY, MarkerColour, OpNormal, 0);
        CRender::Rect(originX, top, originX, bottom, MarkerColour, OpNormal, 0);
    }
    if (CRavenGUI::GetGuiBit(DebugRegister, HalfwayBit)) {
        const S32 x = TruncateS32(F64(width) * 0.5 - cameraX);
        const S32 lastRow = S32(height - 1u);
        CRender::Rect(x, TruncateS32(0.0 - cameraY), x, TruncateS32(F64(lastRow) - cameraY), MarkerColour, OpNormal, 0);
    }

    if (fadeRemaining == 0 && fadeDirection != 0)
        return;
    S32 w = 0, h = 0;
    CRender::GetGameResolution(&w, &h);
    if (fadeRemaining != 0) {
        const S32 a = TruncateS32(F64(S64(fadeRemaining)) / F64(S64(fadeTotal)) * 255.0);
        const U32 alpha = (fadeDirection != 0 ? U32(a) : U32(a) ^ 0xFFu) & 0xFFu;
        CRender::RectFill(0, 0, w - 1, h - 1, alpha << 24, OpAlphaOpacity, 0);
    } else {
        // After a fade to black the screen stays black.
        CRender::RectFill(0, 0, w - 1, h - 1, 0xFF000000u, OpMagicPink, 0);
    }
}

// The stage state is in use while a stage or a test runs: one started by a message inside it
// gets a state of its own.
template <class Use>
void BLevel::WithCollisionStage_(Use&& use)
{
    if (collisionStageBusy_) {
        CollisionStage own;
        use(own);
        return;
    }
    struct Busy
    {
        BIT& flag;
        explicit Busy(BIT& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    } busy(collisionStageBusy_);
    use(collisionStage_);
}

void BLevel::RunCollisionStage()
{
    // The notes of pass 1 tell which entries are objects while no object was freed since.
    const BIT noted = seenChanges_ == BLevelObject::IdOrEngineChanges();
    if (noted && checkWalkNotes)
        CheckNotes_(false);
    WithCollisionStage_([&](CollisionStage& stage) { stage.Run(activeById_, noted ? &seenObjects_ : nullptr); });
}

void BLevel::TestObjectCollisions(Sx<BLevelObject> object)
{
    if (!object)
        return;
    WithCollisionStage_([&](CollisionStage& stage) { stage.TestOne(activeById_, *object); });
}
