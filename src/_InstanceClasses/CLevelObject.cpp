/*
 * Keeps a level object's position, timing and draw settings in numbered cells, moves it along a
 * path or orbit, and draws its animation, texts and collision segments. Its engines hear of each
 * event through FanOut_, which makes the object current and visits the occupied slots. In a tick,
 * UpdatePass1 sends the engines their message, runs the script and then moves the object; passes 2
 * and 3 just send messages. The drawn cells and the animation are mirrored in a pooled draw
 * record, so code that writes them directly must update the record too.
 */
#include "Fwk/FileTypeIds.h"
#include "_InstanceClasses/CLevelObject.h"

#include "Fwk/Format/Format.h"
#include "Fwk/Hash/Random64.h"
#include "Main/Engine/BitmapEffects.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Types/Saturate.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_FileTypeClasses/FileTypes/SerializeChunk.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/LayerDrawing.h"

#include <allegro.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <type_traits>

// The object whose engines or script are running, with its id below. FanOut_ sets it through
// MakeCurrent, Clone puts it back afterwards, and the destructor clears it when it names the dying
// object.
Sx<BLevelObject> currentObject;
const CollisionSegment BLevelObject::NoSegment_{};
S32 currentObjectId = -1;

namespace {

constexpr U32 PreviewBackground = 0xFF101010;
constexpr U32 SegmentLineColour = 0xFFFF0000;
constexpr U32 DebugIdColour = 0xFFFFFF;
constexpr U32 TextOp = 5;
constexpr S32 DebugIdBit = 2;

QGEID debugIdFont = NoQGEID;

// A counted handle may still point to an object whose count has fallen to zero, so a test for null
// isn't enough. A handle that isn't counted passes as live.
template <class T>
BIT Live(const Sx<T>& handle)
{
    return handle && (!handle.IsCounted() || handle.Count() > 0);
}

S32 Trunc(F64 value) { return TruncateS32(value); }

// The draw records, in blocks that are never freed, handed out in the order objects are made; a
// freed one is handed out again first. Once every record is back (a level and all its objects
// gone), the blocks are handed out again from the first one on, so that the next level's records
// lie in the order its objects were made, as the drawing walks them. The blocks come from malloc,
// outside the counted allocator's accounting of the game's objects; each ends with the address of
// the block after it.
class DrawRecordPool
{
public:
    ObjectDrawRecord* Take()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++live_;
        if (!free_) {
            // A full or absent current block leads here. The pool starts in that state, with used_
            // at its limit, so the first call needs no case of its own.
            if (used_ == BlockRecords) {
                // A reference to the link itself, either first_ or the tail of the current block,
                // so that storing a new block there also chains it.
                ObjectDrawRecord*& next = block_ ? NextOf(block_) : first_;
                if (!next) {
                    void* raw = std::malloc(BlockRecords * sizeof(ObjectDrawRecord) + sizeof(ObjectDrawRecord*));
                    if (!raw) {
                        // The count was raised on entry and must be taken back, or it could never
                        // fall to zero and the blocks would never start over.
                        --live_;
                        throw std::bad_alloc();
                    }
                    next = static_cast<ObjectDrawRecord*>(raw);
                    ::new (static_cast<void*>(next + BlockRecords)) ObjectDrawRecord*(nullptr);
                }
                block_ = next;
                used_ = 0;
            }
            return new (&block_[used_++]) ObjectDrawRecord{};
        }
        Free* const taken = free_;
        // The link has to be read before the new record is built over the same memory.
        free_ = taken->next;
        return new (static_cast<void*>(taken)) ObjectDrawRecord{};
    }
    void Give(ObjectDrawRecord* record)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The record's own memory holds the link of the free list, so its contents are lost from
        // here on.
        free_ = new (static_cast<void*>(record)) Free{free_};
        // The free list is dropped but first_ stays, so the chain is walked again without new
        // memory. After 5000 records have come back, the next 4096 come from the first block in
        // order and the one after them from the second.
        if (--live_ == 0) {
            free_ = nullptr;
            block_ = nullptr;
            used_ = BlockRecords;
        }
    }

private:
    struct Free
    {
        Free* next;
    };
    // A record is overwritten by the link without a destructor call, so it must need none and must
    // be large enough for the link.
    static_assert(sizeof(Free) <= sizeof(ObjectDrawRecord) && std::is_trivially_destructible_v<ObjectDrawRecord>);
    static constexpr std::size_t BlockRecords = 4096;
    static ObjectDrawRecord*& NextOf(ObjectDrawRecord* block)
    {
        return *std::launder(reinterpret_cast<ObjectDrawRecord**>(block + BlockRecords));
    }
    std::mutex mutex_;
    ObjectDrawRecord* first_ = nullptr;
    ObjectDrawRecord* block_ = nullptr;
    std::size_t used_ = BlockRecords;
    std::size_t live_ = 0;
    Free* free_ = nullptr;
};

DrawRecordPool& DrawRecords()
{
    // Never destroyed: an object freed during the program's exit still gives its record back.
    alignas(DrawRecordPool) static unsigned char storage[sizeof(DrawRecordPool)];
    // The language runs this initialiser once, even when several threads arrive together; the
    // pool's own mutex guards what follows.
    static DrawRecordPool* const pool = new (storage) DrawRecordPool();
    return *pool;
}

} // namespace

BLevelObject::BLevelObject() : draw_(DrawRecords().Take())
{
    Init();
    SetName("Object");
    // With no engine bound, each kept message counts as quiet, so FanOut_ can return early.
    KeepQuietMessages_();
    // Init wrote the base defaults through the overrides; the banks start clear all the same.
    flos_.fill(0.0);
    ints_.fill(0);
    pathIndex_ = 0;
}

// Builds an object from ids. A live sprite supplies the name, the script and the first animation,
// and may replace the second engine; without one the object keeps the name from Init and draws no
// animation.
BLevelObject::BLevelObject(QGEID engine1, QGEID engine2, QGEID engine3, QGEID spriteId, INT x, INT y)
    : draw_(DrawRecords().Take())
{
    Init();
    KeepQuietMessages_();
    flos_.fill(0.0);
    ints_.fill(0);
    pathIndex_ = 0;
    sprite_ = CGameDataMaster::Get<DSprite>(spriteId);
    if (Live(sprite_)) {
        if (const Sx<CFileInfo> info = CFileInfoManager::GetInfo(sprite_->GetId()))
            SetName(info->GetName());
        // The sprite's own engine takes the second slot.
        const LUCID engine = sprite_->GetLucid();
        // A LUCID with at least one byte set overrides the engine2 that was passed in; otherwise
        // the caller's choice stands.
        if (std::any_of(engine.bytes.begin(), engine.bytes.end(), [](U08 b) { return b != 0; }))
            engine2 = CGameDataMaster::Load(engine, FileType::Qlo, 0);
        if (!sprite_->GetValuesA().empty()) {
            scriptWords_ = sprite_->GetValuesA();
            scriptData_ = sprite_->GetValuesB();
        }
        if (sprite_->GetAnimationCount() > 0)
            animation_ = sprite_->GetAnimation(0);
    }
    animationNumber_ = 0;
    ints_[DrawParam1Cell] = 2;
    ints_[DrawColourCell] = 0xFFFFFFFF;
    pathIndex_ = -1;
    // The 9 lands in bits 23 to 31, the field that SetDrawParamHigh writes.
    SetPropertyWord(EnabledBit | VisibleBit | PhysicsBit | (U64(9) << 23));
    flos_[AnimSpeedCell] = 1.0;
    flos_[PrevAnimSpeedCell] = 1.0;
    // Previous and current position start out equal, so the first drawn frame isn't placed between
    // the origin and the object.
    flos_[XCell] = flos_[PrevXCell] = F64(x);
    flos_[YCell] = flos_[PrevYCell] = F64(y);
    // The cells above were written directly, past the setters, so the record has to be brought up
    // to date here.
    KeepDrawRecord_();
    SetEngine_(0, CGameDataMaster::Get<BLevelObjectEngine>(engine1));
    SetEngine_(1, CGameDataMaster::Get<BLevelObjectEngine>(engine2));
    SetEngine_(2, CGameDataMaster::Get<BLevelObjectEngine>(engine3));
}

BLevelObject::~BLevelObject()
{
    CountChange_();
    // Both shared references to this object are cleared before it goes, so that neither is left
    // pointing at freed memory.
    if (joinedLast_ == this)
        SetJoinedLast(nullptr);
    if (currentObject.Get() == this)
        currentObject.Release();
    // The record goes back last, since from then on another object may be given the same memory.
    DrawRecords().Give(draw_);
}

// Copies the state but neither the engines' data blocks nor startState_. Clone therefore makes
// blocks of its own and sets the start state itself, and RestoreStartState can assign from the
// start state without replacing it halfway through.
BLevelObject& BLevelObject::operator=(const BLevelObject& other)
{
    if (this == &other)
        return *this;
    NoteKeyWrite_();
    ILevelLayer::operator=(other);
    CountChange_();
    dirtPile_ = other.dirtPile_;
    flos_ = other.flos_;
    ints_ = other.ints_;
    pathIndex_ = other.pathIndex_;
    // Cells once made keep their place, as the segment slots do.
    if (other.coldValues_)
        ColdValues_() = *other.coldValues_;
    else if (coldValues_)
        *coldValues_ = Banks{};
    // A deep copy, so later changes to one object's start values don't reach the other.
    startValues_ = other.startValues_ ? std::make_unique<Banks>(*other.startValues_) : nullptr;
    text_ = other.text_;
    sprite_ = other.sprite_;
    animation_ = other.animation_;
    animationNumber_ = other.animationNumber_;
    // Goes through SetEngine_ so that the slot bits and the quiet messages follow, and a block
    // this object already has is fitted to the new engine.
    for (U32 i = 0; i < EngineCount + InheritedCount; ++i)
        SetEngine_(i, other.GetEngineSlot(i).engine);
    isPayload_ = other.isPayload_;
    payload_ = other.payload_;
    events_ = other.events_;
    groupIndex_ = other.groupIndex_;
    secondGroupIndex_ = other.secondGroupIndex_;
    // Slots once made keep their place: what refers to them stays valid.
    if (other.segments_)
        Segments_() = *other.segments_;
    else if (segments_)
        segments_->fill(CollisionSegment{});
    segmentCount_ = other.segmentCount_;
    scriptWords_ = other.scriptWords_;
    scriptData_ = other.scriptData_;
    tickCount_ = other.tickCount_;
    // Both objects share one runner after this; Clone gives its copy another.
    scriptRunner_ = other.scriptRunner_;
    pathNode = other.pathNode;
    pathPassedNode = other.pathPassedNode;
    orbitTarget = other.orbitTarget;
    pathOriginX = other.pathOriginX;
    pathOriginY = other.pathOriginY;
    orbitRadius = other.orbitRadius;
    pathSpeed = other.pathSpeed;
    pathProgress = other.pathProgress;
    moveSegment = other.moveSegment;
    messages_ = other.messages_;
    collisionsEnabled_ = other.collisionsEnabled_;
    collisionBox_ = other.collisionBox_;
    KeepDrawRecord_();
    // A kept record promises an object without texts, which is what DrawRecordHolds checks, so
    // copied texts end the keeping.
    if (!messages_.empty())
        draw_->Unkeep();
    return *this;
}

Sx<BLevelObjectEngine> BLevelObject::GetInheritedEngine(U32 i) const
{
    return i < InheritedCount ? inheritedEngines_[i].engine : Sx<BLevelObjectEngine>();
}

void BLevelObject::SetInheritedEngine(const Sx<BLevelObjectEngine>& engine, U32 i)
{
    // The inherited engines follow the object's own in one numbering, so inherited engine 0 is
    // slot EngineCount. An index out of range is ignored.
    if (i < InheritedCount)
        SetEngine_(EngineCount + i, engine);
}

void BLevelObject::SetEngine_(U32 i, const Sx<BLevelObjectEngine>& engine)
{
    EngineSlot& slot = Slot_(i);
    slot.engine = engine;
    // Bit i tells whether slot i has an engine: engines in slots 0 and 2 give binary 101. FanOut_
    // visits just the slots whose bit is set.
    engineSlots_ = engine ? engineSlots_ | (1u << i) : engineSlots_ & ~(1u << i);
    // A block the slot keeps from an earlier engine grows when the new engine needs more.
    if (slot.data && Live(slot.engine))
        slot.engine->AdoptBlock(slot.data);
    KeepQuietMessages_();
}

void BLevelObject::KeepQuietMessages_()
{
    CountChange_();
    // An engine that is gone counts as one that is not quiet; one bound later is asked again
    // only when a slot changes, so it counts as not quiet meanwhile.
    U32 quiet = BLevelObjectEngine::KeptMessages;
    // The step clears the lowest set bit, so the loop runs once per occupied slot.
    for (U32 left = engineSlots_; left != 0; left &= left - 1) {
        const EngineSlot& slot = Slot_(U32(std::countr_zero(left)));
        quiet &= Live(slot.engine) ? slot.engine->QuietMessages() : 0;
    }
    quietMessages_ = quiet;
}

void BLevelObject::SetBits_(U64 bits, BIT on)
{
    const U64 word = GetPropertyWord();
    SetPropertyWord(on ? word | bits : word & ~bits);
}

// The full value stays in drawParamHigh_, while the property word takes just its lowest nine bits.
void BLevelObject::SetDrawParamHigh(S32 value)
{
    drawParamHigh_ = value;
    const U64 high = U64(U32(value) & 0x1FF) << 23;
    SetPropertyWord((GetPropertyWord() & ~(U64{0x1FF} << 23)) | high);
}

void BLevelObject::SetDrawParam1(S32 value)
{
    drawParam1_ = value;
    // Widened without sign: -1 is stored as 4294967295, not as a 64-bit -1.
    ints_[DrawParam1Cell] = S64(U64(U32(value)));
}

void BLevelObject::SetDrawParamLow(S32 value)
{
    drawParamLow_ = value;
    // The shift is taken in 32 bits: a value of 8192 or more reaches the high part.
    const U64 word = GetPropertyWord() & ~(U64{0x1FFF} << 10);
    // The high part is not cleared first, so 8192, which shifts to bit 23, sets its lowest bit and
    // leaves the others.
    SetPropertyWord(word | U64(U32(value) << 10));
}

void BLevelObject::SetDrawColour(U32 colour)
{
    drawColour_ = colour;
    ints_[DrawColourCell] = S64(U64(colour));
}

void BLevelObject::SetMirror(S32 mirror)
{
    // Two bits are kept, so 5 is stored as 1. Bit 0 swaps left and right, bit 1 top and bottom, as
    // GetSpriteBounds applies them.
    SetPropertyWord((GetPropertyWord() & ~U64{0x300}) | (U64(U32(mirror) & 3) << 8));
}

void BLevelObject::SetIsPayload(BIT on)
{
    isPayload_ = on;
    SetBits_(PayloadBit, on);
}

U08 BLevelObject::GetSortKeyByte(U32 key, U32 byte) const
{
    // A disabled object answers with the highest byte throughout, which places it last in an
    // ascending sort by keys 0 to 3.
    if (!IsEnabled() && key <= 3)
        return 0xFF;
    const U32 k = key & 3;
    // Key 2 is the order key, not a position. It has four bytes, so byte 5 reads the same one as
    // byte 1.
    if (k == 2)
        return U08(U32(orderKey_) >> (8 * (byte & 3)));
    return SortKeyByteOf(SortKeyOf(GetFlo(XIndex + k)), byte);
}

U64 BLevelObject::GetSortKey(U32 key) const
{
    if (key <= 3)
        return SortKeyOf(GetFlo(XIndex + key));
    // The start position; this position while no start state was saved.
    const BLevelObject& from = Live(startState_) ? *startState_ : *this;
    // Key 5, for example, reads the cell at XIndex + 1 of the start state.
    return SortKeyOf(from.GetFlo(XIndex + (key & 3)));
}

BIT BLevelObject::HasAnimation_() const { return Live(animation_); }

// Must follow any direct write to the drawn cells or to animation_. The record is told of an
// animation change only when the pointer, the count's address or the counting differs, so an
// unchanged one costs no notice.
void BLevelObject::KeepDrawRecord_()
{
    for (U32 k = 0; k < DrawnCells; ++k)
        draw_->Place(k, flos_[k]);
    const auto* count = static_cast<const S32*>(animation_.CountAddress());
    if (draw_->animation != animation_.Get() || draw_->animationCount != count ||
        draw_->animationCounted != animation_.IsCounted()) {
        draw_->animation = animation_.Get();
        draw_->animationCount = count;
        draw_->animationCounted = animation_.IsCounted();
        draw_->Changed();
    }
}

BIT BLevelObject::DrawRecordHolds() const
{
    const ObjectDrawRecord& r = *draw_;
    // A record that isn't kept makes no promise about the object, so there is nothing to
    // contradict.
    if (!r.kept)
        return true;
    for (U32 k = 0; k < DrawnCells; ++k)
        if (std::bit_cast<U64>(r.position[k]) != std::bit_cast<U64>(flos_[k]))
            return false;
    return r.animation == animation_.Get() && r.animationCount == animation_.CountAddress() &&
           r.animationCounted == animation_.IsCounted() && messages_.empty();
}

LayerRect BLevelObject::GetSpriteBounds() const
{
    std::array<S32, 4> b = HasAnimation_() ? animation_->GetBounds() : std::array<S32, 4>{0, 0, 0, 0};
    F64 left = b[0], top = b[1], right = b[2], bottom = b[3];
    const S32 mirror = GetMirror();
    // Mirroring swaps the edges as well as their signs, which keeps left below right: -10 to 30
    // becomes -30 to 10.
    if (mirror & 1) {
        const F64 l = left;
        left = -right;
        right = -l;
    }
    if (mirror & 2) {
        const F64 t = top;
        top = -bottom;
        bottom = -t;
    }
    const F64 x = GetX(), y = GetY();
    // The half turns the cut into rounding for positive values: 10.7 becomes 11.2 and then 11.
    return {Trunc(left + x + 0.5), Trunc(top + y + 0.5), Trunc(right + x + 0.5), Trunc(bottom + y + 0.5)};
}

// A single point without area; the extent of the picture comes from GetSpriteBounds.
LayerRect BLevelObject::GetBounds() const
{
    const S32 x = Trunc(GetX()), y = Trunc(GetY());
    return {x, y, x, y};
}

BIT BLevelObject::HasPalette() const
{
    if (!HasAnimation_() || animation_->GetFrameCount() == 0)
        return false;
    // The first frame answers for the whole animation.
    const Sx<DGraphic> frame = animation_->GetFrame(0);
    return frame && frame->GetPaletteSize() != 0;
}

Sx<ILevelLayer> BLevelObject::Clone() const
{
    BLevelObject* clone = SITE_NEW BLevelObject();
    // Held from the start, so the copy is freed if anything below throws.
    Sx<ILevelLayer> held(clone);
    *clone = *this;
    clone->startState_ = startState_;
    // A runner and blocks of its own, so that nothing is run or freed through two objects.
    if (scriptRunner_) {
        clone->scriptRunner_ = Sx<CEasyScriptRunner>(SITE_NEW CEasyScriptRunner());
        (void)clone->scriptRunner_->Load(scriptWords_, scriptData_);
    }
    // The copy is current while its blocks are made; whoever copies it, a script of the current
    // object for one, finds that object current again afterwards. The caller is held meanwhile,
    // since a handler of the copy's messages may let it go.
    const Sx<BLevelObject> caller(currentObject.Get());
    const S32 callerId = currentObjectId;
    for (U32 i = 0; i < EngineCount + InheritedCount; ++i) {
        const EngineSlot& from = GetEngineSlot(i);
        EngineSlot& to = i < EngineCount ? clone->engines_[i] : clone->inheritedEngines_[i - EngineCount];
        // The copy gets a block where the original has one, but made by the engine's created
        // message; the original's contents are not copied here.
        if (from.data && Live(to.engine)) {
            // Repeated for each slot, since the handler before it may have made another object
            // current.
            clone->MakeCurrent();
            to.engine->SendCreated(to.data);
        }
    }
    currentObject = Sx<BLevelObject>::Borrowed(caller.Get());
    currentObjectId = callerId;
    return held;
}

void BLevelObject::WriteChunk(CFileIO& file) { SerializeChunk::WriteObjects(file, Sx<BLevelObject>(this)); }

void BLevelObject::ReadChunk(CFileIO& file) { (void)SerializeChunk::ReadObjects(file, Sx<BLevelObject>(this), 1); }

void BLevelObject::SaveStartState()
{
    // The object kept from an earlier save is used again. It gets no start state of its own,
    // because assignment doesn't copy that.
    if (!Live(startState_))
        startState_ = Sx<BLevelObject>(SITE_NEW BLevelObject());
    *startState_ = *this;
}

void BLevelObject::RestoreStartState(S32)
{
    // Without a saved state the object stays as it is. The saved state itself is left intact, so
    // it can be restored any number of times.
    if (!Live(startState_))
        return;
    *this = *startState_;
    changed_ = true;
}

BIT BLevelObject::CollectCrossings(F64 fromX, F64 fromY, F64 toX, F64 toY, std::vector<SegmentCrossing>& out)
{
    // Returning here also keeps Segments_ from making slots for an object that uses none.
    if (UsedSegments() == 0)
        return false;
    // The segments are placed at the object's previous position, not at its current one.
    return CollectSegmentCrossings(Segments_().data(), UsedSegments(), flos_[PrevXCell], flos_[PrevYCell],
                                   fromX, fromY, toX, toY, out);
}

template <U08 Number, class Send>
void BLevelObject::FanOut_(Send&& send)
{
    // Comes before the quiet test, so the object becomes current even when no message is sent.
    MakeCurrent();
    // Nothing would come of it: the engines' selected blocks are read only after a later select.
    if (Number != 0 && (quietMessages_ >> Number & 1) != 0)
        return;
    // Slot by slot in order, the occupied ones only; the bits are read again after each message,
    // which may change the slots.
    for (U32 left = engineSlots_; left != 0;) {
        const U32 i = U32(std::countr_zero(left));
        EngineSlot& slot = Slot_(i);
        if (Live(slot.engine))
            send(*slot.engine, slot.data);
        // The mask covers slots 0 to i: after slot 1 it is 3, so slot 2 is the next candidate. An
        // engine added to a later slot during the message is still visited, one added to an
        // earlier slot is not.
        left = engineSlots_ & ~((2u << i) - 1);
    }
}

const BLevelPath* BLevelObject::FollowedPath_(const BLevel* level) const
{
    // The level first: in a level without paths the index need not be read.
    if (level == nullptr || level->GetPathCount() == 0)
        return nullptr;
    const S64 index = pathIndex_;
    // The sign is tested first, since -1, the value of an object without a path, would turn into a
    // huge unsigned index.
    if (index < 0 || U64(index) >= level->GetPathCount())
        return nullptr;
    return level->GetPath(U32(index));
}

void BLevelObject::OnLevelEnter()
{
    // Message 4 once per slot: a slot that already holds a block keeps it.
    FanOut_<0>([](BLevelObjectEngine& engine, void*& data) {
        if (!data)
            engine.SendCreated(data);
    });
    if (!scriptWords_.empty()) {
        // Each entry replaces the runner, so a script starts afresh and keeps nothing from an
        // earlier run.
        SetScriptRunner(Sx<CEasyScriptRunner>(SITE_NEW CEasyScriptRunner()));
        (void)scriptRunner_->Load(scriptWords_, scriptData_);
    }
    pathNode = 0;
    pathPassedNode = 0;
    // The path's first node lies where the object stands.
    if (const BLevelPath* path = FollowedPath_(GetOwnerLevel()); path != nullptr && path->GetPoints().size() >= 2) {
        // With the object at 100 and the first node at 40 the origin is 60, so a node at 90 puts
        // the object at 150.
        pathOriginX = GetX() - path->GetPoints()[0]->GetX();
        pathOriginY = GetY() - path->GetPoints()[0]->GetY();
    }
}

void BLevelObject::UpdatePass1(F64, F64)
{
    FanOut_<EnginePass1>([](BLevelObjectEngine& engine, void*& data) { engine.SendPass1(data); });
    // Held across the step: the script may reset the level, which replaces this object's runner.
    if (const Sx<CEasyScriptRunner> runner = scriptRunner_; Live(runner))
        (void)runner->Run();
    // Moves last, so a speed, path or target set by an engine or the script counts in this same
    // tick.
    MovePass1(GetOwnerLevel());
}

void BLevelObject::MovePass1(const BLevel* level) { (void)MovePass1_<true>(level); }

// Moves without the setters and reports instead whether a sort key was written. An object that
// didn't move or isn't listed gives None; the one that joined last is told apart from the rest.
BLevelObject::KeyWrite BLevelObject::MovePass1Uncounted(const BLevel* level)
{
    if (!MovePass1_<false>(level) || !listed_)
        return KeyWrite::None;
    return this == joinedLast_ ? KeyWrite::Joined : KeyWrite::Any;
}

template <BIT Counted>
BIT BLevelObject::MovePass1_(const BLevel* level)
{
    BIT placed = false;
    // A path takes precedence over an orbit, and an orbitTarget of -1 means that there is no orbit
    // either.
    if (const BLevelPath* path = FollowedPath_(level))
        placed = MoveAlongPath_<Counted>(*path);
    else if (orbitTarget != -1)
        placed = MoveInOrbit_<Counted>(level);
    // The animation runs on whether or not the object was moved.
    flos_[PrevAnimTimeCell] = flos_[AnimTimeCell];
    flos_[AnimTimeCell] += flos_[AnimSpeedCell];
    return placed;
}

template <BIT Counted>
void BLevelObject::Place_(F64 x, F64 y)
{
    if constexpr (Counted) {
        SetX(x);
        SetY(y);
    } else {
        // Without the setters the cells and the draw record must be written together, or the
        // record would show the old place.
        flos_[XCell] = x;
        flos_[YCell] = y;
        draw_->Place(XCell, x);
        draw_->Place(YCell, y);
    }
}

template <BIT Counted>
BIT BLevelObject::MoveAlongPath_(const BLevelPath& path)
{
    const auto& points = path.GetPoints();
    const U64 n = points.size();
    // Gives null past the last node, so the looks one and two nodes ahead need no range test of
    // their own.
    const auto point = [&](U64 k) -> const BLevelPathPoint* { return k < n ? points[k].Get() : nullptr; };
    const auto snapToEnd = [&] {
        Place_<Counted>(points[n - 1]->GetX() + pathOriginX, points[n - 1]->GetY() + pathOriginY);
        // A cleared speed and progress keep the object resting on the last node.
        pathSpeed = 0.0;
        pathProgress = 0.0;
    };
    if (n == 0) {
        pathPassedNode = pathNode;
        return false;
    }
    if (n == 1 || pathNode >= n - 1) {
        snapToEnd();
    } else {
        const BIT backwards = points[pathNode]->IsCounterClockwise(point(pathNode + 1), point(pathNode + 2));
        // The speed is spread over 60 ticks: 120 adds 2 per tick, or takes 2 away when the node
        // runs backwards.
        pathProgress += (backwards ? -pathSpeed : pathSpeed) / 60.0;
        // The distance left beyond a node carries into the next segments within this tick.
        for (;;) {
            U32 advanced = 1;
            F64 px = pathOriginX, py = pathOriginY;
            const F64 rest = points[pathNode]->Advance(pathProgress, px, py, advanced, point(pathNode + 1), point(pathNode + 2));
            if (rest == 0) {
                Place_<Counted>(pathOriginX + px, pathOriginY + py);
                break;
            }
            pathProgress = rest;
            // Advance may pass more than one node at once and reports how many; the count starts
            // at 1.
            pathNode += advanced;
            if (pathNode < n - 1)
                continue;
            snapToEnd();
            break;
        }
    }
    pathPassedNode = pathNode;
    return true;
}

template <BIT Counted>
BIT BLevelObject::MoveInOrbit_(const BLevel* level)
{
    // The angle is in radians and goes on even while the target is missing, so the object rejoins
    // the orbit further round. At angle 0 and radius 50 the offset is 50 across and 0 down.
    pathProgress += pathSpeed / 60.0;
    const F64 dx = std::cos(pathProgress) * orbitRadius, dy = std::sin(pathProgress) * orbitRadius;
    // A target of -2 circles the fixed point in pathOriginX and pathOriginY; values from 0 up are
    // layer numbers in the level.
    if (orbitTarget == -2) {
        Place_<Counted>(dx + pathOriginX, dy + pathOriginY);
        return true;
    }
    // A target that is no object of the level keeps this object where it is.
    if (level == nullptr || orbitTarget < 0)
        return false;
    const Sx<ILevelLayer> target = level->GetLayer(U32(orbitTarget));
    if (!target || target->GetLayerType() != LayerTypeObject)
        return false;
    Place_<Counted>(target->GetX() + dx, target->GetY() + dy);
    return true;
}

void BLevelObject::OnLevelClose()
{
    // Sent as number 0, so an engine with otherwise quiet messages still gets to deal with its
    // block.
    FanOut_<0>([](BLevelObjectEngine& engine, void*& data) { engine.SendDestroyed(data); });
}

void BLevelObject::UpdatePass2()
{
    FanOut_<EnginePass2>([](BLevelObjectEngine& engine, void*& data) { engine.SendPass2(data); });
}

void BLevelObject::UpdatePass3()
{
    FanOut_<EnginePass3>([](BLevelObjectEngine& engine, void*& data) { engine.SendPass3(data); });
}

void BLevelObject::NotifyCollision(U64 a, F64 b, F64 c, U64 d, U64 e)
{
    FanOut_<EngineCollision>([&](BLevelObjectEngine& engine, void*& data) { engine.SendCollision(data, S64(a), b, c, S64(d), S64(e)); });
}

void BLevelObject::SetDirtPile(Sx<DirtPile> pile)
{
    // Same rule as in OnLevelEnter: a block is made where none exists, so calling both, in either
    // order, makes no second one.
    FanOut_<0>([](BLevelObjectEngine& engine, void*& data) {
        if (!data)
            engine.SendCreated(data);
    });
    if (dirtPile_.Get() != pile.Get())
        dirtPile_ = pile;
    // A random point of the animation, from 0 up to its full duration, so that objects sharing an
    // animation don't run in step.
    if (HasAnimation_())
        flos_[AnimTimeCell] = F64(Rand15()) / 32767.0 * animation_->GetDuration();
}

void BLevelObject::Advance(const LayerDrawWords&)
{
    ++tickCount_;
    // Saved before the engines are called, so that what they move counts as this tick's movement.
    SavePrevious();
    FanOut_<EngineAdvance>([](BLevelObjectEngine& engine, void*& data) { engine.SendAdvance(data); });
    flos_[PrevAnimTimeCell] = flos_[AnimTimeCell];
    flos_[AnimTimeCell] += flos_[AnimSpeedCell];
}

void BLevelObject::SetDebugIdFont(QGEID font) { debugIdFont = font; }

void BLevelObject::Draw(BITMAP*, F64 cameraX, F64 cameraY, F64 fraction)
{
    // An object in screen coordinates ignores the camera, so it stays put while the level scrolls.
    if (GetPropertyWord() & ScreenCoordinatesBit)
        cameraX = cameraY = 0.0;
    const F64 x = GetX(), y = GetY();
    const U32 colour = U32(ints_[DrawColourCell]);
    if (IsVisible()) {
        if (HasAnimation_())
            QueueAnimationFrame(animation_, x - cameraX, y - cameraY, flos_[PrevXCell] - cameraX,
                                flos_[PrevYCell] - cameraY, Flags_(), U32(ints_[DrawParam1Cell]),
                                DrawParam2_(), colour, Clip_(), &flos_[AnimTimeCell],
                                &flos_[PrevAnimTimeCell], S64(colour), fraction);
        BIT ran = false;
        FanOut_<EngineDraw>([fraction, &ran](BLevelObjectEngine& engine, void*& data) {
            engine.SendDraw(data, fraction);
            ran = true;
        });
        // An engine's code may have switched the debug bits.
        if (ran)
            ForgetLayerGuiBits();
    }
    // The texts and the debug id lie outside the visibility test, so they are drawn for a hidden
    // object too.
    for (const ObjectMessage& m : messages_)
        CRender::DrawTextEx(m.font, Trunc(F64(m.offsetX) + x - cameraX), Trunc(F64(m.offsetY) + y - cameraY), colour,
                            TextOp, DrawParam2_(), m.text);
    if (LayerGuiBit(DebugIdBit))
        CRender::DrawTextEx(debugIdFont, Trunc(x - cameraX), Trunc(y - cameraY), DebugIdColour, TextOp, 0,
                            Format("%8id", orderKey_));
}

BIT BLevelObject::DrawQueuesNothing(FrameCull& cull, F64 viewX, F64 viewY, F64 fraction) const
{
    // An engine that listens to drawing, or a text, could draw anywhere, so the place of the
    // picture decides only when there is neither.
    if ((quietMessages_ >> EngineDraw & 1) == 0 || !messages_.empty())
        return false;
    const std::array<F64, 4> position{flos_[XCell], flos_[YCell], flos_[PrevXCell], flos_[PrevYCell]};
    return cull.MissesAt(HasAnimation_() ? animation_.Get() : nullptr, position, viewX, viewY, fraction);
}


void BLevelObject::DrawRegion(F64 fraction, F64, F64, F64, F64, F64, F64)
{
    const F64 x = GetX(), y = GetY();
    if (HasAnimation_())
        MarkAnimationDirty(animation_, x, y, flos_[PrevXCell], flos_[PrevYCell], Flags_(), fraction,
                           dirtPile_);
    if (!dirtPile_)
        return;
    for (U32 i = 0; i < UsedSegments(); ++i) {
        const CSegment& s = GetSegment(i).Geometry;
        const S32 minX = Trunc(std::fmin(s.x1, s.x2)), maxX = Trunc(std::fmax(s.x1, s.x2));
        const S32 minY = Trunc(std::fmin(s.y1, s.y2)), maxY = Trunc(std::fmax(s.y1, s.y2));
        // The added 1 takes in the last pixel: a vertical segment at 5 on an object at 10 gives 15
        // to 16, not an empty width.
        dirtPile_->AddRect(Trunc(minX + x), Trunc(minY + y), Trunc(maxX + x + 1), Trunc(maxY + y + 1));
    }
}

void BLevelObject::DrawToBitmap(BITMAP* target, F64 cameraX, F64 cameraY, F64 fraction, const S32*)
{
    if (!target)
        return;
    const F64 x = GetX(), y = GetY();
    if (HasAnimation_())
        DrawAnimationFrame_(animation_, target, x - cameraX, y - cameraY, flos_[PrevXCell] - cameraX,
                            flos_[PrevYCell] - cameraY, Flags_(), U32(ints_[DrawParam1Cell]) & 0x1FF,
                            DrawParam2_(), U32(ints_[DrawColourCell]), Clip_(), &flos_[AnimTimeCell],
                            &flos_[PrevAnimTimeCell], S64(U32(ints_[DrawColourCell])), fraction,
                            GetSecondMark() != 0, GetThirdMark() != 0, tickCount_);
    // Segments are drawn here as plain lines over the animation, at the current position without
    // regard to fraction.
    for (U32 i = 0; i < UsedSegments(); ++i) {
        const CSegment& s = GetSegment(i).Geometry;
        line(target, Trunc(x + s.x1 - cameraX), Trunc(y + s.y1 - cameraY), Trunc(x + s.x2 - cameraX),
             Trunc(y + s.y2 - cameraY), S32(SegmentLineColour));
    }
}

BITMAP* BLevelObject::RenderPreview(BITMAP* target)
{
    if (!target)
        target = GetPreview();
    if (!target || !HasAnimation_())
        return target;
    // A target without area has no proportions to fit.
    if (target->w <= 0 || target->h <= 0)
        return target;
    const std::array<S32, 4> b = animation_->GetBounds();
    // Widened before subtracting, since the difference of two extreme 32-bit bounds wouldn't fit
    // in 32 bits.
    const F64 w = F64(S64(b[2]) - b[0]), h = F64(S64(b[3]) - b[1]);
    const F64 tw = target->w, th = target->h;
    F64 boxW = w, boxH = h;
    // The box takes the target's proportions and encloses the whole picture, so scaling doesn't
    // distort it. For a picture of 200 by 100 and a target of 64 by 64, 100 isn't above 200, so
    // the height grows and the box is 200 by 200.
    if ((tw / th) * h > w)
        boxW = (tw / th) * h;
    else
        boxH = (th / tw) * w;
    const S32 bw = Trunc(boxW), bh = Trunc(boxH);
    // Bounds from a file: refuse a box no preview needs rather than allocate it.
    constexpr S32 MaxBox = 4096;
    if (bw <= 0 || bh <= 0 || bw > MaxBox || bh > MaxBox) {
        clear_to_color(target, S32(PreviewBackground));
        return target;
    }
    BITMAP* box = create_bitmap_ex(32, bw, bh);
    if (!box)
        return target;
    clear_to_color(box, S32(PreviewBackground));
    // Centres the picture and cancels the offset of its bounds. With box height 200, picture
    // height 100 and top -50, py is 50 + 50 = 100, so the picture starts at row 50.
    const F64 px = F64(((bw - S32(w)) >> 1) - b[0]), py = F64(((bh - S32(h)) >> 1) - b[1]);
    const F64 zero = 0.0;
    const U32 colour = U32(ints_[DrawColourCell]);
    // Position and time are passed as both current and previous, so the preview shows time 0
    // without any movement between frames.
    DrawAnimationFrame_(animation_, box, px, py, px, py, Flags_(), U32(ints_[DrawParam1Cell]) & 0x1FF,
                        DrawParam2_(), colour, Clip_(), &zero, &zero, S64(colour), 1.0, false, false, 0);
    ResampleBitmap(box, target, PreviewBackground);
    DestroyBitmapPtr(box);
    return target;
}
