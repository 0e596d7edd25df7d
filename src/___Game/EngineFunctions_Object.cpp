/*
 * Carries out the object calls on the current level: it finds an object by id, then reads or
 * changes it. Simple setters and getters go through With and Read, and longer ones call Hold
 * themselves; both ways keep a counted reference until the work is done. Visibility, physics,
 * platform role, enabling, deletion and the coordinate form are bits of one property word, which
 * SetBits and Switch read, mask and write back. Creating a payload copy is the one call that adds
 * to the level, and it charges the level's memory budget first.
 */
#include "___Game/EngineFunctions_Object.h"

#include "Main/Types/Saturate.h"
#include "_DataClasses/DAnimation.h"
#include "_DataClasses/DGraphic.h"
#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/CFileInfo.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "___Game/EngineFunctionLevel.h"
#include "___Game/EngineFunctions_Program.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CLevelTileMap.h"

#include <cmath>

namespace {

constexpr U32 NoObject = 0xFFFFFFFFu;
// Each event word holds 32 flags. Event numbers are checked against this limit before they are
// split, since a larger one would name a word past the last.
constexpr U32 EventLimit = BLevelObject::EventCount * 32;
constexpr U32 EngineTable = 0;

using Object = Sx<BLevelObject>;

Object Hold(U32 id) { return EngineLevel::HoldObject(id); }

// Runs f on the object the id names, held for the call; nothing for none.
template <class F>
void With(U32 obj, F&& f)
{
    if (const Object o = Hold(obj))
        f(*o);
}

// What f reads from the object the id names; the neutral value for none.
template <class R, class F>
R Read(U32 obj, R neutral, F&& f)
{
    // The answer leaves by value as R, so it outlives the reference held here.
    const Object o = Hold(obj);
    return o ? f(*o) : neutral;
}

void SetBits(U32 obj, U64 bits, BIT on)
{
    With(obj, [&](BLevelObject& o) {
        // The other bits of the word are carried over unchanged: word 0101 with bits 0100 switched
        // off becomes 0001.
        const U64 word = o.GetPropertyWord();
        o.SetPropertyWord(on ? word | bits : word & ~bits);
    });
}

// Bit 1 on or off, bit 2 from always.
void Switch(U32 obj, BIT enabled, S64 always)
{
    With(obj, [&](BLevelObject& o) {
        // Both bits are cleared first, so a call with always = 0 also takes back an earlier
        // always. The new word is stored in one write.
        U64 word = o.GetPropertyWord() & ~(BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit);
        if (enabled)
            word |= BLevelObject::EnabledBit;
        if (always != 0)
            word |= BLevelObject::AlwaysEnabledBit;
        o.SetPropertyWord(word);
    });
}

void RaiseOn(BLevelObject& o, U32 event)
{
    // Event 37 is bit 5 of word 1. The OR keeps the other events of that word raised. The caller
    // must have checked the number against EventLimit.
    const U32 word = event / 32;
    o.SetEvent(o.GetEvent(word) | (1u << (event % 32)), word);
}

F64 Distance(const ILevelLayer& a, const ILevelLayer& b)
{
    const F64 dx = a.GetX() - b.GetX(), dy = a.GetY() - b.GetY();
    return std::sqrt(dx * dx + dy * dy);
}

// The camera of the current level moves a position between the two forms.
void Convert(U32 obj, BIT toScreen)
{
    const Object o = Hold(obj);
    if (!o)
        return;
    const BIT onScreen = (o->GetPropertyWord() & BLevelObject::ScreenCoordinatesBit) != 0;
    // An object already in the wanted form is left alone; otherwise the camera would be applied
    // twice.
    if (onScreen == toScreen)
        return;
    // Hold found the object in the current level, so there is a level to read the camera from.
    const BLevel& level = *EngineLevel::Level();
    // With cameraX at 400, level x 500 becomes screen x 100, and going back adds 400 again. The
    // camera of the moment is used, so a round trip across a camera move ends at a different level
    // position.
    const F64 sign = toScreen ? -1.0 : 1.0;
    o->SetX(o->GetX() + sign * level.cameraX);
    o->SetY(o->GetY() + sign * level.cameraY);
    SetBits(obj, BLevelObject::ScreenCoordinatesBit, toScreen);
}

// (a - b) / size truncated toward zero; 0 for a size of 0.
S64 TileOffset(F64 a, F64 b, INT size) { return size == 0 ? 0 : TruncateS64((a - b) / F64(size)); }

} // namespace

// Identity, search and distance ------------------------------------------------------------------

U32 object_get_id() { return U32(currentObjectId); }

U32 object_get_engine_id(U32 obj)
{
    // Follows a chain from the object to its second engine, that engine's file record and the
    // record's list of loads; the first missing link ends in NoQGEID.
    const Object o = Hold(obj);
    const Sx<BLevelObjectEngine> engine = o ? o->GetSecondEngine() : Sx<BLevelObjectEngine>();
    if (!engine)
        return NoQGEID;
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(engine->GetId());
    if (!info)
        return NoQGEID;
    const std::vector<LoadedRecord>& loaded = info->GetLoadedList(EngineTable);
    return loaded.empty() ? NoQGEID : loaded.back().handle;
}

std::string object_get_name(U32 obj)
{
    return Read<std::string>(obj, {}, [](const BLevelObject& o) { return o.GetName(); });
}

U32 object_find(U32 obj, F64 px, F64 py, S64 flags)
{
    BLevel* level = EngineLevel::Level();
    if (!level)
        return NoObject;
    Object o;
    // Id -1 skips the lookup and is passed to FindObject as -1. Any other id must name an object,
    // which stays held through the search.
    if (obj != NoObject) {
        o = Hold(obj);
        if (!o)
            return NoObject;
    }
    return U32(level->FindObject(S32(obj), px, py, U64(flags)));
}

std::vector<U32> object_find_all_in_area(U32, F64 L, F64 T, F64 R, F64 B, U32 qgeid, const std::string& name, S64)
{
    BLevel* level = EngineLevel::Level();
    // The object argument and the flags go unused; the search gets -1 in place of an object. The
    // cast turns a qgeid of 4294967295 into -1, meaning any engine.
    return level ? level->FindObjectsInArea(-1, L, T, R, B, S32(qgeid), name) : std::vector<U32>();
}

std::vector<U32> object_find_all_in_radius(U32, F64 X, F64 Y, F64 radius, U32 qgeid, const std::string& name,
                                           S64 flags)
{
    BLevel* level = EngineLevel::Level();
    // Here the flags are handed on to the search, unlike in the area version.
    return level ? level->FindObjectsInRadius(-1, X, Y, radius, S32(qgeid), name, U64(flags)) : std::vector<U32>();
}

F64 object_get_distance_to(U32 obj)
{
    const Object self = EngineLevel::HoldCurrentObject(), o = Hold(obj);
    return self && o ? Distance(*self, *o) : 0.0;
}

// Values, variables and layer flags --------------------------------------------------------------

void object_set_int(U32 obj, U32 code, S64 value)
{
    With(obj, [&](BLevelObject& o) { o.SetInt(value, code); });
}

S64 object_get_int(U32 obj, U32 code)
{
    return Read<S64>(obj, 0, [&](const BLevelObject& o) { return o.GetInt(code); });
}

void object_set_flo(U32 obj, U32 code, F64 value)
{
    With(obj, [&](BLevelObject& o) { o.SetFlo(value, code); });
}

F64 object_get_flo(U32 obj, U32 code)
{
    return Read<F64>(obj, 0.0, [&](const BLevelObject& o) { return o.GetFlo(code); });
}

// A variable's name is simply a value code, so variable 5 and int code 5 are the same slot, and
// likewise for floats.
void object_set_variable_int(U32 obj, U32 name, S64 value) { object_set_int(obj, name, value); }
S64 object_get_variable_int(U32 obj, U32 name) { return object_get_int(obj, name); }
void object_set_variable_flo(U32 obj, U32 name, F64 value) { object_set_flo(obj, name, value); }
F64 object_get_variable_flo(U32 obj, U32 name) { return object_get_flo(obj, name); }

void object_set_flags(U32 obj, S64 flags)
{
    With(obj, [&](BLevelObject& o) { o.SetUserFlags(U64(flags)); });
}

S64 object_get_flags(U32 obj)
{
    return Read<S64>(obj, 0, [&](const BLevelObject& o) { return S64(o.GetUserFlags()); });
}

// Events, inheritance and payloads ---------------------------------------------------------------

void object_raise_event(U32 obj, U32 event)
{
    if (event >= EventLimit)
        return;
    if (const Object o = Hold(obj))
        RaiseOn(*o, event);
}

void object_raise_event_radius(U32 obj, U32 event, F64 radius)
{
    const Object centre = Hold(obj);
    if (!centre || event >= EventLimit)
        return;
    // Copied: nothing may change the view under the walk.
    const LayerList view = EngineLevel::Level()->ActiveById();
    for (auto it = view.rbegin(); it != view.rend(); ++it) {
        // The cast gives null for an empty entry or a layer that is not an object, and the test
        // below skips both.
        auto* o = dynamic_cast<BLevelObject*>(it->Get());
        // An object exactly on the edge counts. A negative or NaN radius reaches nothing, not even
        // the centre.
        if (o && radius >= Distance(*centre, *o))
            RaiseOn(*o, event);
    }
}

S64 object_respond_to_event(U32 obj, U32 event)
{
    const Object o = Hold(obj);
    if (!o || event >= EventLimit)
        return 0;
    // Splits the number as RaiseOn does, so event 37 reads bit 5 of word 1. Asking does not lower
    // the event.
    return (o->GetEvent(event / 32) >> (event % 32)) & 1u;
}

void object_inherit(U32 obj, U32 inherit)
{
    With(obj, [&](BLevelObject& o) { o.SetInheritedEngine(CGameDataMaster::Get<BLevelObjectEngine>(inherit), 0); });
}

void object_uninherit(U32 obj, S64)
{
    With(obj, [&](BLevelObject& o) { o.SetInheritedEngine(Sx<BLevelObjectEngine>(), 0); });
}

void object_set_payload(U32 obj, U32 payload)
{
    // Only the id is stored; whether it names an object is found out when object_create_payload
    // uses it. Id 4294967295 becomes -1, the same as removing the payload.
    With(obj, [&](BLevelObject& o) { o.SetPayload(S32(payload)); });
}

void object_remove_payload(U32 obj)
{
    With(obj, [&](BLevelObject& o) { o.SetPayload(-1); });
}

namespace
{
// An engine block's record in the engines' table of blocks: its node and its bucket.
constexpr U64 EngineBlockRecordBytes = 64;
// An awake object's share of the level's work lists (the sorts' records, the collision stage's
// entries, the frame's draw requests): measured as what a loop of copies holds beyond the rest of
// the charge, about 1,260 bytes a copy, and the 34 bytes the tick's runs on the workers take for
// each (the collision snapshot's span, motion and vote, pass 1's note).
constexpr U64 ObjectWorkBytes = 1280 + 34;
} // namespace

U32 object_create_payload(U32 obj)
{
    const Object o = Hold(obj);
    if (!o || o->GetPayload() == -1)
        return NoObject;
    const Object templ = Hold(U32(o->GetPayload()));
    if (!templ)
        return NoObject;
    // What the copy makes, at its real size, before anything is copied: its record as a shared
    // object, its entries in the level's layer list and three awake lists (each with the room a
    // list keeps to grow), the value banks it takes from the template and its startup copy, its
    // script's words and data and its messages, its engines' blocks with their records, and its
    // share of what the level's tick and frame hold for each awake object.
    const Sx<BLevelObject>& start = templ->GetStartState();
    // Takes the bank test as a member pointer, so one lambda serves both banks. A bank is charged
    // once whether the template, its startup copy or both hold it.
    const auto holds = [&](BIT (BLevelObject::*bank)() const) {
        return ((*templ).*bank)() || (start && ((*start).*bank)());
    };
    // The script part is the number of words and data entries together times 8 bytes: 10 words and
    // 6 entries add 128.
    U64 bytes = GameMemoryBudget::SharedObjectCost(sizeof(BLevelObject)) + 3 * 2 * sizeof(Sx<ILevelLayer>) +
                ObjectWorkBytes + (U64(templ->ScriptWords().size()) + templ->ScriptData().size()) * sizeof(U64);
    for (const auto bank : {&BLevelObject::HoldsColdValues, &BLevelObject::HoldsStartValues})
        bytes += holds(bank) ? BLevelObject::BankBytes : 0;
    for (const ObjectMessage& m : templ->Messages())
        bytes += MessageBytes(m.text);
    // Runs over the object's own and inherited slots; a slot counts only when it has both a data
    // block and the engine that tells the block's size.
    for (U32 i = 0; i < BLevelObject::EngineCount + BLevelObject::InheritedCount; ++i)
        if (const EngineSlot& slot = templ->GetEngineSlot(i); slot.data && slot.engine)
            bytes += GameMemoryBudget::BlockCost(slot.engine->GetDataSize()) + EngineBlockRecordBytes;
    // A refusal ends the call here, before the clone, so there is nothing to undo.
    if (!EngineLevel::Level()->madeMemory.Take(bytes, "object_create_payload"))
        return NoObject;
    const Sx<ILevelLayer> copy = templ->Clone();
    // The copy is put back to its startup state before the level receives it, so the template's
    // present values do not carry over. ClearChanged comes after the restore so that any marks the
    // restore leaves are dropped too.
    copy->RestoreStartState(0);
    copy->ClearChanged();
    EngineLevel::Level()->AddObject(copy);
    // Read after AddObject, because an id is a place in the level's layer list and the copy has
    // none until it is appended.
    return U32(copy->GetOrderKey());
}

// Position and coordinates ------------------------------------------------------------------------

void object_set_position(U32 obj, F64 X, F64 Y)
{
    // The numbers are stored as given, in whichever form the object is in; no camera conversion is
    // made here.
    With(obj, [&](BLevelObject& o) {
        o.SetX(X);
        o.SetY(Y);
    });
}

std::array<F64, 2> object_get_position(U32 obj)
{
    using XY = std::array<F64, 2>;
    return Read<XY>(obj, {0.0, 0.0}, [](const BLevelObject& o) { return XY{o.GetX(), o.GetY()}; });
}

std::array<F64, 2> object_get_startup_position(U32 obj)
{
    const Object o = Hold(obj);
    const Object start = o ? o->GetStartState() : Object();
    // An object without a startup copy gives zeros here, whereas the math functions fall back to
    // where it stands.
    return start ? std::array<F64, 2>{start->GetX(), start->GetY()} : std::array<F64, 2>{0.0, 0.0};
}

void object_switch_to_screen_coords(U32 obj) { Convert(obj, true); }
void object_switch_to_level_coords(U32 obj) { Convert(obj, false); }

std::array<S64, 2> object_get_nearest_tile_coords(U32 obj, U32 layer)
{
    const Object o = Hold(obj);
    ILevelLayer* found = o ? EngineLevel::Layer(layer) : nullptr;
    const auto* map =
        found && found->GetLayerType() == LayerTypeTileMap ? dynamic_cast<BLevelTileMap*>(found) : nullptr;
    if (!map)
        return {0, 0};
    // Measured from the map's position, unlike layer_get_tile_coords. With the map at x 20 and
    // 16-pixel tiles, an object at x 100 gives 5, and one at x 10 gives -0.625, cut to 0.
    return {TileOffset(o->GetX(), map->GetX(), map->GetTileWidth()),
            TileOffset(o->GetY(), map->GetY(), map->GetTileHeight())};
}

// Sprite, animation and frame ---------------------------------------------------------------------

void object_set_sprite(U32 obj, U32 qpx)
{
    const Object o = Hold(obj);
    const Sx<DSprite> sprite = o ? CGameDataMaster::Get<DSprite>(qpx) : Sx<DSprite>();
    const Sx<DAnimation> first = sprite ? sprite->GetAnimation(0) : Sx<DAnimation>();
    // The first animation must be found before anything is changed, so the object never takes a
    // new sprite while keeping an animation of the old one.
    if (!first)
        return;
    o->SetSprite(sprite);
    o->SetAnimation(first);
}

void object_set_animation(U32 obj, const std::string& name)
{
    const Object o = Hold(obj);
    const Sx<DSprite> sprite = o ? o->GetSprite() : Sx<DSprite>();
    if (!sprite)
        return;
    for (U32 i = 0; i < sprite->GetAnimationCount(); ++i) {
        const Sx<DAnimation> animation = sprite->GetAnimation(i);
        // The first animation of that exact name wins; empty entries are passed over.
        if (animation && animation->GetName() == name) {
            o->SetAnimation(animation);
            return;
        }
    }
}

void object_set_animation_by_id(U32 obj, U32 which)
{
    const Object o = Hold(obj);
    const Sx<DSprite> sprite = o ? o->GetSprite() : Sx<DSprite>();
    if (const Sx<DAnimation> animation = sprite ? sprite->GetAnimation(which) : Sx<DAnimation>())
        o->SetAnimation(animation);
}

void object_set_animation_speed(U32 obj, F64 speed)
{
    // Speed and frame position are ordinary float values, so object_set_flo with the same index
    // changes them too.
    With(obj, [&](BLevelObject& o) { o.SetFlo(speed, BLevelObject::AnimSpeedIndex); });
}

void object_set_frame_number(U32 obj, F64 frame)
{
    With(obj, [&](BLevelObject& o) { o.SetFlo(frame, BLevelObject::AnimTimeIndex); });
}

// Physics, collisions and platforms ---------------------------------------------------------------

void object_physics_set_handler(U32 obj, U32 qlo)
{
    With(obj, [&](BLevelObject& o) { o.SetThirdEngine(CGameDataMaster::Get<BLevelObjectEngine>(qlo)); });
}

void object_physics_enable(U32 obj) { SetBits(obj, BLevelObject::PhysicsBit, true); }
void object_physics_disable(U32 obj) { SetBits(obj, BLevelObject::PhysicsBit, false); }

void object_collisions_enable(U32 obj)
{
    With(obj, [&](BLevelObject& o) { o.SetCollisionsEnabled(true); });
}

void object_collisions_disable(U32 obj)
{
    With(obj, [&](BLevelObject& o) { o.SetCollisionsEnabled(false); });
}

void object_collisions_select_block_box(U32 obj, U32 boxid)
{
    With(obj, [&](BLevelObject& o) { o.SetCollisionBox(boxid); });
}

void object_collisions_get_coords(U32 obj, S64, S64 start_code)
{
    const Object o = Hold(obj);
    if (!o)
        return;
    // Starts as zeros, so a missing sprite, animation, frame or box still overwrites the four
    // variables. Only a missing object leaves them untouched.
    std::array<F64, 4> corners{};
    const Sx<DSprite> sprite = o->GetSprite();
    const Sx<DAnimation> animation = sprite ? sprite->GetAnimation(o->GetAnimationNumber()) : Sx<DAnimation>();
    if (animation && animation->GetFrameCount() != 0) {
        // Position 7.9 in an animation of 4 frames gives 7 and then frame 3. The frame count was
        // checked above because the remainder needs a nonzero divisor.
        const U32 n = U32(TruncateS32(o->GetFlo(BLevelObject::AnimTimeIndex)));
        const Sx<DGraphic> frame = animation->GetFrame(n % animation->GetFrameCount());
        if (frame && frame->GetBoxCount() != 0) {
            const FrameBox box = frame->GetBox(0);
            corners = {box.x1, box.y1, box.x2, box.y2};
        }
    }
    for (U32 k = 0; k < 4; ++k)
        ProgramFloVariables[(U64(start_code) + k) % ProgramFloVariables.size()] = corners[k];
}

void object_platform_enable(U32 obj) { SetBits(obj, BLevelObject::PlatformBit, true); }
void object_platform_disable(U32 obj) { SetBits(obj, BLevelObject::PlatformBit, false); }

// Enable, visibility and deletion -----------------------------------------------------------------

void object_enable(U32 obj, S64 always) { Switch(obj, true, always); }
void object_disable(U32 obj, S64 always) { Switch(obj, false, always); }
void object_hide(U32 obj) { SetBits(obj, BLevelObject::VisibleBit, false); }
void object_show(U32 obj) { SetBits(obj, BLevelObject::VisibleBit, true); }

void object_delete(U32 obj)
{
    // Nothing is taken out of the layer list here, so the ids of other objects keep their meaning.
    // The second step clears the enabled bit and sets the always bit; visibility is left as it
    // was.
    SetBits(obj, BLevelObject::DeletedBit, true);
    Switch(obj, false, 1);
}

S64 object_is_deleted(U32 obj)
{
    // The answer is the masked bit at its own value, so test it against 0 and not against 1.
    return Read<S64>(obj, 0, [](const BLevelObject& o) { return S64(o.GetPropertyWord() & BLevelObject::DeletedBit); });
}
