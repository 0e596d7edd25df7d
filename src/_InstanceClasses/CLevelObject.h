#pragma once
// The level object: a layer of type 0 with a position, an animation of a sprite, two banks of 256
// values that scripts and engines read and write (its built-in properties live in them at fixed
// indices), up to nineteen engine slots, event slots, collision segments and a compiled script.
// Every behaviour message goes out through the object, which makes itself the current object
// first. Made by the counted allocator, shared through Sx.
// Threads: the main thread, and the walk pool's workers in three walks while the main thread waits:
// the activation step's first walk (it saves the position, in the object's draw record too,
// puts the object to sleep and clears its event words), the collision stage's snapshot (reads
// only) and pass 1's runs of objects that only move (position, path state, clock, draw record).
// A worker touches only the object of its own entry, makes no Sx handle and counts nothing; the
// members it calls say so.

#include "Libs/Nvwa/debug_new.h"
#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/QGEID.h"
#include "_InstanceClasses/CEasyScriptRunner.h"
#include "_InstanceClasses/CLevelObjectEngine.h"
#include "_InstanceClasses/CollisionSegment.h"
#include "_InstanceClasses/ILevelLayer.h"
#include "_InstanceClasses/LayerDrawing.h"

#include <array>
#include <atomic>
#include <bit>
#include <memory>
#include <string>
#include <vector>

// One engine slot: the engine and the block of per-object data it keeps for this object, null
// until message 4 allocates it and again after message 6 frees it.
struct EngineSlot
{
    Sx<BLevelObjectEngine> engine;
    void* data = nullptr;
};

// One text shown at the object.
struct ObjectMessage
{
    std::string text;
    QGEID font = NoQGEID;
    S64 offsetX = 0;
    S64 offsetY = 0;
};

// The most messages one object shows at a time: each is drawn in every frame.
constexpr std::size_t MaxObjectMessages = 256;
// What a message of that text takes in memory, as the game's memory budget counts it.
inline U64 MessageBytes(const std::string& text) { return sizeof(ObjectMessage) + text.size(); }

class BLevelPath;

// A level's drawing reads the records of its entries in blocks and keeps, for each block, what its
// records could draw over; a record tells the drawing that read it of each change by a mark of its
// block, and the drawing reads a marked block's records again before it passes the block by. Kept
// outside the counted allocator, as the records are, and never freed: a record of an object that
// outlives its level marks nothing, or a block of the level that takes the marks over next, which
// then only reads that block again.
struct DrawBlockMarks
{
    // One a block; the drawing sizes them (on the main thread, while no walk runs) and clears a
    // block's mark when it reads the block.
    U08* marks = nullptr;
    std::size_t count = 0, capacity = 0;
    DrawBlockMarks* nextSpare = nullptr;
    // Workers: the walks that write records mark them, on several threads at once.
    void Mark(U32 block)
    {
        if (block < count) {
            std::atomic_ref<U08> mark(marks[block]);
            if (mark.load(std::memory_order_relaxed) == 0)
                mark.store(1, std::memory_order_relaxed);
        }
    }
};

// What the level's drawing reads of an object to tell that its drawing queues nothing, kept apart
// from the object in blocks of records handed out as objects are made, so that the drawing's walk
// reads them nearly in order and no line of an object it leaves out. The object's writers of
// these fields write its record too; BLevel::checkWalkNotes checks the two against each other.
struct ObjectDrawRecord
{
    // x, y, previous x, previous y.
    std::array<F64, 4> position{};
    const DAnimation* animation = nullptr;
    // The animation handle's shared count (null for none) and whether it is counted: what Live
    // reads.
    const S32* animationCount = nullptr;
    // The marks of the drawing that last read the record in blocks, and its block there.
    DrawBlockMarks* marks = nullptr;
    U32 block = 0;
    BIT animationCounted = false;
    // False once the address of a position cell was handed out or the object may show texts:
    // the drawing then asks the object itself.
    BIT kept = true;

    void Changed() const
    {
        if (marks)
            marks->Mark(block);
    }
    // A value written again unchanged marks nothing: the activation step saves every awake
    // object's position each tick.
    void Place(U32 k, F64 value)
    {
        if (std::bit_cast<U64>(position[k]) != std::bit_cast<U64>(value)) {
            position[k] = value;
            Changed();
        }
    }
    void Unkeep()
    {
        if (kept) {
            kept = false;
            Changed();
        }
    }
};

// Where each cell of a value bank lives: its place among the cells the object holds itself, or
// ColdCell for the others.
namespace ObjectBanks
{
constexpr U08 ColdCell = 0xFF;
template <std::size_t N>
constexpr std::array<U08, 256> PlacesOf(const std::array<U32, N>& held)
{
    std::array<U08, 256> places{};
    places.fill(ColdCell);
    for (std::size_t k = 0; k < N; ++k)
        places[held[k]] = U08(k);
    return places;
}
} // namespace ObjectBanks

class alignas(64) BLevelObject final : public ILevelLayer
{
public:
    static constexpr U32 ValueCount = 256;
    static constexpr U32 EngineCount = 3;
    static constexpr U32 InheritedCount = 16;
    static constexpr U32 EventCount = 8;
    static constexpr U32 SegmentSlots = 32;
    static constexpr U32 GroupLimit = 32;

    // Reserved indices of the value banks.
    static constexpr U32 AnimTimeIndex = 97, AnimSpeedIndex = 98, PrevAnimTimeIndex = 99, PrevAnimSpeedIndex = 100;
    static constexpr U32 PrevXIndex = 117, PrevYIndex = 118, XIndex = 120, YIndex = 121;
    static constexpr U32 DrawParam1Index = 97, DrawColourIndex = 99, PathIndexIndex = 100, PropertyIndex = 102;

    // Bits of the property word.
    static constexpr U64 DeletedBit = 1u << 0, EnabledBit = 1u << 1, AlwaysEnabledBit = 1u << 2,
                         VisibleBit = 1u << 3, PhysicsBit = 1u << 4, PlatformBit = 1u << 5,
                         ScreenCoordinatesBit = 1u << 6, LevelFlagBit = 1u << 7, PayloadBit = U64{1} << 32;

    BLevelObject();
    // An object of the loaded sprite at (x, y), named after the sprite's file, with the given
    // engines (the sprite's own engine, when it names one, in the second slot), the sprite's
    // script and its first animation; visible, enabled, with physics.
    BLevelObject(QGEID engine1, QGEID engine2, QGEID engine3, QGEID sprite, INT x, INT y);
    ~BLevelObject() override;
    // Every field but the preview, the engine data blocks and the start state: the copy keeps its
    // own, so no block is ever freed through two objects and no copy refers to itself.
    BLevelObject& operator=(const BLevelObject& other);
    BLevelObject(const BLevelObject&) = delete;

    // The cells of the banks the tick's walks read, held in the object in this order; the other
    // cells are made by the first value stored there that is not 0, or the first cell handed out
    // (until then they read 0), and then stay where they are.
    static constexpr std::array<U32, 8> HeldFlos = {XIndex,         YIndex,         PrevXIndex,        PrevYIndex,
                                                    AnimTimeIndex, AnimSpeedIndex, PrevAnimTimeIndex, PrevAnimSpeedIndex};
    static constexpr std::array<U32, 4> HeldInts = {DrawParam1Index, DrawColourIndex, PropertyIndex, PathIndexIndex};
    static constexpr std::array<U08, ValueCount> FloPlaces = ObjectBanks::PlacesOf(HeldFlos);
    static constexpr std::array<U08, ValueCount> IntPlaces = ObjectBanks::PlacesOf(HeldInts);

    // Value banks: an index past 255 reads 0 and stores nothing.
    S64 GetInt(U32 i) const
    {
        if (i >= ValueCount)
            return 0;
        const U32 k = IntPlaces[i];
        return k != ObjectBanks::ColdCell ? HeldInt_(k) : coldValues_ ? coldValues_->ints[i] : 0;
    }
    void SetInt(S64 value, U32 i)
    {
        if (i >= ValueCount)
            return;
        if (const U32 k = IntPlaces[i]; k != ObjectBanks::ColdCell) {
            if (k == PropertyCell)
                NoteKeyWrite_();
            HeldInt_(k) = value;
        } else if (coldValues_ || value != 0) {
            ColdValues_().ints[i] = value;
        }
    }
    // Workers: the collision snapshot reads the held position and clock cells.
    F64 GetFlo(U32 i) const
    {
        if (i >= ValueCount)
            return 0.0;
        const U32 k = FloPlaces[i];
        return k != ObjectBanks::ColdCell ? flos_[k] : coldValues_ ? coldValues_->flos[i] : 0.0;
    }
    void SetFlo(F64 value, U32 i)
    {
        if (i >= ValueCount)
            return;
        if (const U32 k = FloPlaces[i]; k != ObjectBanks::ColdCell) {
            if (k <= YCell)
                NoteKeyWrite_();
            flos_[k] = value;
            if (k < DrawnCells)
                draw_->Place(k, value);
        } else if (coldValues_ || std::bit_cast<U64>(value) != 0) {
            ColdValues_().flos[i] = value;
        }
    }
    // The cells themselves, for the debugger's watches, which read and write them within a tick;
    // null past 255. Workers: the collision snapshot hints a held cell (nothing is made for it).
    S64* IntCell(U32 i)
    {
        if (i >= ValueCount)
            return nullptr;
        const U32 k = IntPlaces[i];
        return k != ObjectBanks::ColdCell ? &HeldInt_(k) : &ColdValues_().ints[i];
    }
    F64* FloCell(U32 i)
    {
        if (i >= ValueCount)
            return nullptr;
        const U32 k = FloPlaces[i];
        // A position written through the address would pass the record by.
        if (k < DrawnCells)
            draw_->Unkeep();
        return k != ObjectBanks::ColdCell ? &flos_[k] : &ColdValues_().flos[i];
    }
    // The start banks are made by the first value stored that is not 0: until then they read 0.
    S64 GetStartInt(U32 i) const { return i < ValueCount && startValues_ ? startValues_->ints[i] : 0; }
    void SetStartInt(S64 value, U32 i)
    {
        if (i < ValueCount && (startValues_ || value != 0))
            StartValues_().ints[i] = value;
    }
    F64 GetStartFlo(U32 i) const { return i < ValueCount && startValues_ ? startValues_->flos[i] : 0.0; }
    void SetStartFlo(F64 value, U32 i)
    {
        if (i < ValueCount && (startValues_ || std::bit_cast<U64>(value) != 0))
            StartValues_().flos[i] = value;
    }

    U64 GetPropertyWord() const { return U64(ints_[PropertyCell]); } // workers: the activation walk
    void SetPropertyWord(U64 word)
    {
        NoteKeyWrite_();
        ints_[PropertyCell] = S64(word);
    }

    std::string GetText() const { return text_; }
    void SetText(const std::string& text) { text_ = text; }
    Sx<DSprite> GetSprite() const { return sprite_; }
    void SetSprite(const Sx<DSprite>& sprite) { sprite_ = sprite; }
    Sx<DAnimation> GetAnimation() const { return animation_; }
    const Sx<DAnimation>& AnimationRef() const { return animation_; } // workers: the collision snapshot
    void SetAnimation(const Sx<DAnimation>& animation)
    {
        animation_ = animation;
        KeepDrawRecord_();
    }
    U32 GetAnimationNumber() const { return animationNumber_; }
    void SetAnimationNumber(U32 n) { animationNumber_ = n; }

    Sx<BLevelObjectEngine> GetFirstEngine() const { return engines_[0].engine; }
    Sx<BLevelObjectEngine> GetSecondEngine() const { return engines_[1].engine; }
    Sx<BLevelObjectEngine> GetThirdEngine() const { return engines_[2].engine; }
    void SetFirstEngine(const Sx<BLevelObjectEngine>& engine) { SetEngine_(0, engine); }
    void SetSecondEngine(const Sx<BLevelObjectEngine>& engine) { SetEngine_(1, engine); }
    void SetThirdEngine(const Sx<BLevelObjectEngine>& engine) { SetEngine_(2, engine); }
    Sx<BLevelObjectEngine> GetInheritedEngine(U32 i) const;
    // Setting an engine leaves the slot's data block in place, except that a block of another
    // engine becomes one of the new engine's size (its bytes kept as far as both reach).
    void SetInheritedEngine(const Sx<BLevelObjectEngine>& engine, U32 i);
    // Slot 0-2 the fixed engines, 3-18 the inherited ones, in the order messages go out.
    const EngineSlot& GetEngineSlot(U32 i) const { return i < EngineCount ? engines_[i] : inheritedEngines_[i - EngineCount]; }

    S32 GetPayload() const { return payload_; }
    void SetPayload(S32 index) { payload_ = index; }
    U32 GetEvent(U32 i) const { return i < EventCount ? events_[i] : 0; }
    void SetEvent(U32 value, U32 i) { if (i < EventCount) events_[i] = value; }
    // Words already clear are not written again: the line stays clean. Workers: the activation
    // walk, on its own entry's object.
    void ClearEvents()
    {
        U32 any = 0;
        for (const U32 word : events_)
            any |= word;
        if (any != 0)
            events_.fill(0);
    }
    U32 GetGroupIndex() const { return groupIndex_; }
    void SetGroupIndex(U32 group) { if (group < GroupLimit) groupIndex_ = group; }
    U32 GetSecondGroupIndex() const { return secondGroupIndex_; }
    void SetSecondGroupIndex(U32 group) { if (group < GroupLimit) secondGroupIndex_ = group; }

    // The object's own segments, relative to its position. Segment 0 for an index past 31; a
    // setter past 31 stores nothing and never changes the count. The 32 slots are made when one
    // is first stored or handed out to change, and then stay where they are; until then every
    // slot reads as an empty segment.
    const CollisionSegment& GetSegment(U32 i) const { return segments_ ? (*segments_)[i < SegmentSlots ? i : 0] : NoSegment_; }
    CollisionSegment& GetSegment(U32 i) { return Segments_()[i < SegmentSlots ? i : 0]; }
    void SetSegment(const CollisionSegment& segment, U32 i) { if (i < SegmentSlots) Segments_()[i] = segment; }
    U32 GetSegmentCount() const { return segmentCount_; }
    void SetSegmentCount(U32 count) { segmentCount_ = count; }
    // The segments in use: never more than the slots.
    U32 UsedSegments() const { return segmentCount_ < SegmentSlots ? segmentCount_ : SegmentSlots; }
    // Appends the crossings of the line from (fromX, fromY) to (toX, toY) with the segments in use,
    // placed at the start-of-tick position, where the line runs against them; true when any was
    // appended. The entries refer to the object's own records without owning them.
    BIT CollectCrossings(F64 fromX, F64 fromY, F64 toX, F64 toY, std::vector<SegmentCrossing>& out);

    std::vector<U64>& ScriptWords() { return scriptWords_; }
    std::vector<U64>& ScriptData() { return scriptData_; }
    const std::vector<U64>& ScriptWords() const { return scriptWords_; }
    const std::vector<U64>& ScriptData() const { return scriptData_; }
    const Sx<CEasyScriptRunner>& GetScriptRunner() const { return scriptRunner_; }
    // Counted as a change (IdOrEngineChanges): whether pass 1 runs a script is noted with the
    // quiet word.
    void SetScriptRunner(const Sx<CEasyScriptRunner>& runner)
    {
        scriptRunner_ = runner;
        CountChange_();
    }

    U32 GetTickCount() const { return tickCount_; }
    // True while any engine slot is filled: only then can a message run anything.
    BIT HasEngines() const { return engineSlots_ != 0; }
    // Texts added through the list are drawn: from then on the drawing asks the object itself.
    std::vector<ObjectMessage>& Messages()
    {
        draw_->Unkeep();
        return messages_;
    }
    const std::vector<ObjectMessage>& Messages() const { return messages_; }
    const Sx<DirtPile>& GetDirtPile() const { return dirtPile_; }
    const Sx<BLevelObject>& GetStartState() const { return startState_; }
    // Whether the value banks made on demand are held: the cold values and the startup values.
    BIT HoldsColdValues() const { return coldValues_ != nullptr; }
    BIT HoldsStartValues() const { return startValues_ != nullptr; }
    // What one such bank costs in its own block.
    static constexpr U64 BankBytes = 2 * ValueCount * 8 + 16;
    BIT GetCollisionsEnabled() const { return collisionsEnabled_; } // workers: the collision snapshot
    void SetCollisionsEnabled(BIT on) { collisionsEnabled_ = on; }
    U32 GetCollisionBox() const { return collisionBox_; }
    void SetCollisionBox(U32 box) { collisionBox_ = box; }

    // Layer slots.
    void SetDrawParamHigh(S32 value) override;
    void SetDrawParam1(S32 value) override;
    void SetDrawParamLow(S32 value) override;
    void SetDrawColour(U32 colour) override;
    void SetMirror(S32 mirror) override;
    S32 GetDrawParamHigh() const override { return S32((GetPropertyWord() >> 23) & 0x1FF); }
    S32 GetDrawParam1() const override { return S32(U32(ints_[DrawParam1Cell])); }
    S32 GetDrawParamLow() const override { return S32((GetPropertyWord() >> 10) & 0x1FFF); }
    U32 GetDrawColour() const override { return U32(ints_[DrawColourCell]); }
    S32 GetMirror() const override { return S32((GetPropertyWord() >> 8) & 3); }
    U08 GetSortKeyByte(U32 key, U32 byte) const override;
    U64 GetSortKey(U32 key) const override;
    // Inline: the activation step asks it of every awake object.
    U64 GetSortKeyBytes(U32 key) const override
    {
        if (!IsEnabled() && key <= 3)
            return ~U64{0};
        const U32 k = key & 3;
        // The id's four bytes answer bytes 0-3 and again 4-7.
        if (k == 2)
            return U64(U32(orderKey_)) * 0x100000001u;
        return SortKeyOf(k < 2 ? flos_[XCell + k] : GetFlo(XIndex + k));
    }
    BLevelObject* AsLevelObject() override { return this; } // workers: the collision snapshot
    // Cache hints for the walks over the level's sorted lists: the flag word with the position a
    // key reads (keys 0 and 1), and the event words the activation step clears. Workers: the
    // activation walk hints its own entries.
    void PrefetchSortKey(U32 key) const
    {
        __builtin_prefetch(&ints_);
        if ((key & 3) < 2)
            __builtin_prefetch(&flos_);
    }
    void PrefetchEvents() const { __builtin_prefetch(events_.data(), 1); }
    S32 GetLayerType() const override { return LayerTypeObject; }
    // A new object with every field of this one and the same start state; slots whose block this
    // object holds get fresh blocks, and a script runner is made anew from the script.
    Sx<ILevelLayer> Clone() const override;
    void WriteChunk(CFileIO& file) override;
    void ReadChunk(CFileIO& file) override;
    // Entry: message 4 to every engine, a fresh script runner, the path restarted at node 0 with
    // its first node where the object stands.
    void OnLevelEnter() override;
    void OnLevelClose() override;
    // Inline: the activation step saves every awake object's position. Workers: the activation
    // walk, on its own entry's object; it writes only the four previous cells.
    void SavePrevious() override
    {
        flos_[PrevXCell] = flos_[XCell];
        flos_[PrevYCell] = flos_[YCell];
        draw_->Place(PrevXCell, flos_[XCell]);
        draw_->Place(PrevYCell, flos_[YCell]);
        flos_[PrevAnimTimeCell] = flos_[AnimTimeCell];
        flos_[PrevAnimSpeedCell] = flos_[AnimSpeedCell];
    }
    // Pass 1: message 7, one step of the script, the path or orbit movement, the animation clock.
    // The camera is not used.
    void UpdatePass1(F64 cameraX, F64 cameraY) override;
    // What remains of pass 1 for an object that runs no script and whose engines leave message 7
    // without effect, owned by `level`: the path or orbit movement and the animation clock. It
    // does not make the object current.
    void MovePass1(const BLevel* level);
    // Whether that movement reads no other object (a path, or no orbit around another object),
    // so that objects of this kind may be moved in any order. Workers: reads the path state.
    BIT MovesAlone(const BLevel* level) const { return FollowedPath_(level) != nullptr || orbitTarget < 0; }
    // MovePass1 of such an object on a walk pool worker: the same writes, but its key writes are
    // not counted; it answers what it would have counted, for the caller to count on the main
    // thread. Workers: the object of its own entry.
    enum class KeyWrite : U08 { None, Joined, Any };
    KeyWrite MovePass1Uncounted(const BLevel* level);
    void UpdatePass2() override;
    void UpdatePass3() override;
    void Draw(BITMAP* target, F64 cameraX, F64 cameraY, F64 fraction) override;
    // True when Draw at the view would queue nothing and send nothing: it would only make the
    // object current if it is visible. Reads neither the flag word nor the drawing words.
    BIT DrawQueuesNothing(FrameCull& cull, F64 viewX, F64 viewY, F64 fraction) const;
    // The same from the object's record, for an object quiet for message 9 whose record is kept:
    // reads no line of the object.
    // Inline: the level's drawing asks it of every object it leaves out.
    static BIT DrawQueuesNothing(const ObjectDrawRecord& record, FrameCull& cull, F64 viewX, F64 viewY, F64 fraction)
    {
        // As Live asks of the handle.
        const BIT live = record.animation &&
                         (!record.animationCounted || (record.animationCount && *record.animationCount > 0));
        return cull.MissesAt(live ? record.animation : nullptr, record.position, viewX, viewY, fraction);
    }
    const ObjectDrawRecord* DrawRecord() const { return draw_; }
    // Whether a kept record says what the object holds (an unkept one always does).
    BIT DrawRecordHolds() const;
    // Message 4 only to slots without a block: a slot that already holds one keeps it.
    void SetDirtPile(Sx<DirtPile> pile) override;
    void OnLevelDiscard() override { OnLevelClose(); }
    void Advance(const LayerDrawWords& words) override;
    void DrawRegion(F64 fraction, F64 x, F64 y, F64 left, F64 top, F64 right, F64 bottom) override;
    void DrawToBitmap(BITMAP* target, F64 cameraX, F64 cameraY, F64 fraction, const S32* rect) override;
    LayerRect GetSpriteBounds() const override;
    void SetX(F64 x) override
    {
        NoteKeyWrite_();
        flos_[XCell] = x;
        draw_->Place(XCell, x);
    }
    F64 GetX() const override { return flos_[XCell]; } // workers: the activation walk
    void SetY(F64 y) override
    {
        NoteKeyWrite_();
        flos_[YCell] = y;
        draw_->Place(YCell, y);
    }
    F64 GetY() const override { return flos_[YCell]; } // workers: the activation walk
    BIT IsVisible() const override { return (GetPropertyWord() & VisibleBit) != 0; }
    BIT IsEnabled() const override { return (GetPropertyWord() & EnabledBit) != 0; }
    BIT IsAlwaysEnabled() const override { return (GetPropertyWord() & AlwaysEnabledBit) != 0; }
    BIT IsPayload() const override { return isPayload_; }
    void SetVisible(BIT on) override { SetBits_(VisibleBit, on); }
    // Workers: the activation walk puts its own entry's object to sleep (false only); the flag
    // word is the only thing written.
    void SetEnabled(BIT on) override { SetBits_(EnabledBit, on); }
    void SetAlwaysEnabled(BIT on) override { SetBits_(AlwaysEnabledBit, on); }
    void SetIsPayload(BIT on) override;
    BIT HasPalette() const override;
    BITMAP* RenderPreview(BITMAP* target) override;
    LayerRect GetBounds() const override;
    S64 GetTag() const override { return pathIndex_; }
    void SetTag(S64 tag) override { pathIndex_ = tag; }
    void SaveStartState() override;
    void RestoreStartState(S32 unused) override;
    void OnLevelExit() override {}
    F64 GetAnimationSpeed() const override { return flos_[AnimSpeedCell]; }
    void SetAnimationSpeed(F64 speed) override { flos_[AnimSpeedCell] = speed; }

    // The collision-box message: message 10 with the other object's id, the contact point and
    // two further words.
    void NotifyCollision(U64 a, F64 b, F64 c, U64 d, U64 e);

    // Makes this object the current one (see currentObject).
    void MakeCurrent();

    // Counts the objects made and freed, and every id, group, engine, script runner or owning
    // level given to one (copies included): while the count stands, what a walk noted of an
    // object's id, group, quiet word, script runner and level still holds.
    static U64 IdOrEngineChanges() { return idOrEngineChanges_; }
    // Counts the writes that may change a sort key of an object in a level's awake lists (its
    // position, flag word or id): while the count stands, lists sorted by those keys still are.
    // An object counts from the time a level lists it (MarkListed); the debugger, which writes
    // through its cells, counts its writes itself. Workers: the activation step's sleeping.
    static U64 KeyWrites() { return keyWrites_.load(std::memory_order_relaxed); }
    static void NoteAnyKeyWrite()
    {
        // Never below what any thread saw: any write since a look leaves the count above it.
        keyWrites_.store(keyWrites_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    // Counts what MovePass1Uncounted answered. Main thread.
    static void CountKeyWrite(KeyWrite write)
    {
        if (write == KeyWrite::Joined)
            joinedLastWritten_.store(true, std::memory_order_relaxed);
        else if (write == KeyWrite::Any)
            NoteAnyKeyWrite();
    }
    void MarkListed() { listed_ = true; }
    // The object a level joined last, whose own key writes are noted apart (a script that makes a
    // copy and then places it moves nothing else): the level puts it right itself. Main thread.
    static void SetJoinedLast(const BLevelObject* object)
    {
        if (joinedLastWritten_.exchange(false, std::memory_order_relaxed))
            NoteAnyKeyWrite();
        joinedLast_ = object;
    }
    static const BLevelObject* JoinedLast() { return joinedLast_; }
    // Whether the object joined last wrote a key since SetJoinedLast; true clears it.
    static BIT TakeJoinedLastWritten() { return joinedLastWritten_.exchange(false, std::memory_order_relaxed); }
    void SetOrderKey(S32 key) override
    {
        NoteKeyWrite_();
        ILevelLayer::SetOrderKey(key);
        CountChange_();
    }
    S32 SetGroup(S32 group) override
    {
        CountChange_();
        return ILevelLayer::SetGroup(group);
    }
    void SetOwnerLevel(BLevel* level) override
    {
        ILevelLayer::SetOwnerLevel(level);
        CountChange_();
    }

    // The lines the passes and the drawing read past the first: the script runner, the held
    // cells, the animation with the slot mask and the texts, the path state, and the fixed slots
    // unless every engine leaves every message of the walks without effect.
    void Prefetch() const override
    {
        __builtin_prefetch(&scriptRunner_);
        __builtin_prefetch(&flos_);
        __builtin_prefetch(&ints_);
        __builtin_prefetch(&animation_);
        __builtin_prefetch(&pathNode);
        if (quietMessages_ != BLevelObjectEngine::KeptMessages) {
            __builtin_prefetch(&engines_);
            __builtin_prefetch(reinterpret_cast<const char*>(&engines_ + 1) - 1);
        }
    }

    // The close makes the object current and frees each engine's block: the first line, the
    // fixed slots, then the blocks and their records in the engines' table.
    void PrefetchClose(BIT blocks) const override
    {
        if (!blocks) {
            __builtin_prefetch(&engineSlots_);
            __builtin_prefetch(&engines_);
            __builtin_prefetch(reinterpret_cast<const char*>(&engines_ + 1) - 1);
            return;
        }
        for (U32 left = engineSlots_; left != 0; left &= left - 1)
            BLevelObjectEngine::PrefetchBlock(GetEngineSlot(U32(std::countr_zero(left))).data);
    }

    // Pass 1 reads the script runner, the position and clock and the path state; the drawing the
    // position and clock and the animation with the texts; the other passes
    // only the fan-out's slots. Each also reads the fixed slots when an engine acts on it.
    void PrefetchFor(U32 message) const override
    {
        if (message == EnginePass1) {
            __builtin_prefetch(&scriptRunner_);
            __builtin_prefetch(&flos_);
            __builtin_prefetch(&pathIndex_);
        } else if (message == EngineDraw) {
            // The drawing words only of the few drawn: most objects are left out from these.
            __builtin_prefetch(&flos_);
            __builtin_prefetch(&animation_);
        }
        if ((quietMessages_ >> message & 1) == 0) {
            __builtin_prefetch(&engineSlots_);
            __builtin_prefetch(&engines_);
            __builtin_prefetch(reinterpret_cast<const char*>(&engines_ + 1) - 1);
        }
    }

    // The line of the clock and the position, which SavePrevious writes. Workers: the activation
    // walk.
    void PrefetchPrevious() const override { __builtin_prefetch(&flos_, 1); }
    // What IsVisible and MakeCurrent read: the first line and the flag word.
    void PrefetchVisibility() const
    {
        __builtin_prefetch(this, 1);
        __builtin_prefetch(&ints_[PropertyCell]);
    }
    // The lines MovePass1 reads and writes: the position and clock, the path state, and the line
    // of the draw record's address.
    // The line of the path state, which MovesAlone reads. Workers: pass 1's runs.
    void PrefetchPath() const { __builtin_prefetch(&pathIndex_); }
    void PrefetchMovement() const
    {
        __builtin_prefetch(&flos_, 1);
        __builtin_prefetch(&pathIndex_, 1);
        __builtin_prefetch(&draw_);
    }

    // The font of the debug id (bit 2 of GUI register 8): the runtime's boot font once it sets it.
    static void SetDebugIdFont(QGEID font);

private:
    // Makes the object current and sends to each engine in slot order. Message Number (0 for one
    // the engines always get) is left out where every engine leaves it without effect.
    template <U08 Number, class Send>
    void FanOut_(Send&& send);
    // Keeps quietMessages_: the messages every filled slot's engine leaves without effect.
    void KeepQuietMessages_();
    // The path of `level` the path index names; null for none.
    const BLevelPath* FollowedPath_(const BLevel* level) const;
    // The movements answer whether they wrote the position; Counted: through SetX and SetY.
    template <BIT Counted>
    BIT MoveAlongPath_(const BLevelPath& path);
    template <BIT Counted>
    BIT MoveInOrbit_(const BLevel* level);
    template <BIT Counted>
    BIT MovePass1_(const BLevel* level);
    template <BIT Counted>
    void Place_(F64 x, F64 y);
    void SetBits_(U64 bits, BIT on);
    EngineSlot& Slot_(U32 i) { return i < EngineCount ? engines_[i] : inheritedEngines_[i - EngineCount]; }
    // Stores the engine of slot i (0-2 fixed, 3-18 inherited) and keeps the slot's bit of
    // engineSlots_.
    void SetEngine_(U32 i, const Sx<BLevelObjectEngine>& engine);
    BIT HasAnimation_() const;
    U32 Flags_() const { return U32(GetMirror()); }
    U32 DrawParam2_() const { return U32(GetPropertyWord() >> 10); }
    SubClip Clip_() const { return {clipRect_[0], clipRect_[1], clipRect_[2], clipRect_[3]}; }
    using SegmentSlotArray = std::array<CollisionSegment, SegmentSlots>;
    SegmentSlotArray& Segments_()
    {
        if (!segments_)
            segments_ = std::make_unique<SegmentSlotArray>();
        return *segments_;
    }
    struct Banks
    {
        std::array<F64, ValueCount> flos{};
        std::array<S64, ValueCount> ints{};
    };
    Banks& StartValues_()
    {
        if (!startValues_)
            startValues_ = std::make_unique<Banks>();
        return *startValues_;
    }
    Banks& ColdValues_()
    {
        if (!coldValues_)
            coldValues_ = std::make_unique<Banks>();
        return *coldValues_;
    }
    static const CollisionSegment NoSegment_;
    // The one writer of IdOrEngineChanges: every setter of what the walks note calls it.
    static void CountChange_() { ++idOrEngineChanges_; }
    static inline U64 idOrEngineChanges_ = 0;
    void NoteKeyWrite_() const
    {
        if (!listed_)
            return;
        if (this == joinedLast_)
            joinedLastWritten_.store(true, std::memory_order_relaxed);
        else
            NoteAnyKeyWrite();
    }
    static inline std::atomic<U64> keyWrites_{0};
    static inline const BLevelObject* joinedLast_ = nullptr;
    static inline std::atomic<BIT> joinedLastWritten_{false};

    // The held cells' places in flos_ and ints_ (HeldFlos, HeldInts).
    static constexpr U32 XCell = 0, YCell = 1, PrevXCell = 2, PrevYCell = 3, AnimTimeCell = 4, AnimSpeedCell = 5,
                         PrevAnimTimeCell = 6, PrevAnimSpeedCell = 7;
    // The cells the draw record repeats, in its order.
    static constexpr U32 DrawnCells = 4;
    // Writes the record from the position cells and the animation.
    void KeepDrawRecord_();
    static constexpr U32 DrawParam1Cell = 0, DrawColourCell = 1, PropertyCell = 2, PathIndexCell = 3;
    S64& HeldInt_(U32 k) { return k == PathIndexCell ? pathIndex_ : ints_[k]; }
    const S64& HeldInt_(U32 k) const { return k == PathIndexCell ? pathIndex_ : ints_[k]; }

    // The fields the tick's walks and the drawing read come first, line by line (the object is
    // aligned to a line): each walk reads only the lines of its fields. In the base's last line,
    // what pass 1 reads besides the path state.
    Sx<CEasyScriptRunner> scriptRunner_;
    U32 tickCount_ = 0;
    // Bit i set while slot i (as GetEngineSlot counts) holds an engine: a fan-out skips the rest.
    U32 engineSlots_ = 0;
    // The position and the animation clock: every walk.
    alignas(64) std::array<F64, 8> flos_{};
    // The drawing words and the flag word, with the event words the activation step clears.
    alignas(64) std::array<S64, 3> ints_{};
    std::array<U32, EventCount> events_{};
    // The object's own record, for its life; every position writer writes it. In the line the
    // activation step reads beside the position.
    ObjectDrawRecord* const draw_;
    // The collision stage's and the drawing's.
    alignas(64) Sx<DAnimation> animation_;
    BIT collisionsEnabled_ = true;
    U32 segmentCount_ = 0;
    std::vector<ObjectMessage> messages_;

    // The path index (a cell of the bank) with the path and orbit state that level entry and
    // pass 1 drive.
    alignas(64) S64 pathIndex_ = 0;

public:
    U32 pathNode = 0;
    U32 pathPassedNode = 0;
    S32 orbitTarget = -1;

private:
    // A level lists it (never copied): its key writes count. In the line pass 1 moves from, so
    // that its position writes read no further line.
    BIT listed_ = false;

public:
    F64 pathOriginX = 0.0, pathOriginY = 0.0;
    F64 orbitRadius = 32.0;
    F64 pathSpeed = 1.0;
    F64 pathProgress = 0.0;

private:
    // Read by the fan-outs of messages some engine acts on.
    alignas(64) std::array<EngineSlot, EngineCount> engines_{};
    // Read by no walk of an ordinary tick.
    Sx<DirtPile> dirtPile_;
    std::array<EngineSlot, InheritedCount> inheritedEngines_{};
    std::unique_ptr<Banks> coldValues_;
    std::unique_ptr<Banks> startValues_;
    std::string text_;
    Sx<DSprite> sprite_;
    U32 animationNumber_ = 0;
    BIT isPayload_ = false;
    S32 payload_ = -1;
    U32 groupIndex_ = 0;
    U32 secondGroupIndex_ = 0;
    std::unique_ptr<SegmentSlotArray> segments_;
    std::vector<U64> scriptWords_;
    std::vector<U64> scriptData_;
    U32 collisionBox_ = 0;
    Sx<BLevelObject> startState_;

public:
    // The segment the level's movement keeps the object on.
    Sx<CollisionSegment> moveSegment;
};

// The object whose message is being delivered, or whose last message was, and its id. Engine
// functions that act on the calling object read them; they keep their value after a fan-out.
// The handle is borrowed: whoever tells an object to send holds it for the fan-out (the level's
// walks hold each layer they visit), so making an object current touches no count, and an
// object that goes while current empties the handle.
extern Sx<BLevelObject> currentObject;
extern S32 currentObjectId;

// Inline: every fan-out starts here.
inline void BLevelObject::MakeCurrent()
{
    if (currentObject.Get() != this)
        currentObject = Sx<BLevelObject>::Borrowed(this);
    currentObjectId = orderKey_;
}
