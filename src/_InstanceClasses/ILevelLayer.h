#pragma once
// The abstract base of everything that lives in a level: map layers, backgrounds, base backings,
// compositions and level objects. The level drives every item only through the virtual
// operations below, declared in their fixed order. Layers are made by the counted allocator,
// shared through Sx and deleted through the virtual destructor.
// Threads: the main thread, and the walk pool's workers in the activation step's first walk and
// the collision stage's snapshot, which reach only level objects (BLevelObject says what they
// call) and, of this base, only the members marked for them; a worker touches only its own
// entry's layer, makes no Sx handle and counts nothing.

#include "Main/Types/DirtPile.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

#include <array>
#include <bit>
#include <string>

struct BITMAP;
class BLevel;
class BLevelObject;
class CFileIO;

// Layer type numbers; the type plus 8 is the layer's chunk id in a level file.
enum LayerType : S32
{
    LayerTypeObject = 0,
    LayerTypeTileMap = 1,
    LayerTypeBackground = 2,
    LayerTypeBaseBacking = 3,
    LayerTypePhysMap = 4,
    LayerTypeComposition = 5,
};

// A rectangle of four S32: left, top, right, bottom.
using LayerRect = std::array<S32, 4>;

// The box of the editing renders: it encloses every rectangle added with a margin of one pixel.
// It starts inverted, so with nothing added its size is not positive.
struct MarginBox
{
    S64 left = 2147483647, top = 2147483647, right = -2147483647, bottom = -2147483647;

    void Add(const LayerRect& r)
    {
        if (r[0] <= left)
            left = S64(r[0]) - 1;
        if (r[1] <= top)
            top = S64(r[1]) - 1;
        if (r[2] >= right)
            right = S64(r[2]) + 1;
        if (r[3] >= bottom)
            bottom = S64(r[3]) + 1;
    }
    S64 Width() const { return right - left; }
    S64 Height() const { return bottom - top; }
};

// The draw settings a layer hands to the cell drawers in one record: draw parameters 1 and 2, the
// colour, the sub-clip and the addresses of the layer's animation clock and its previous value.
struct LayerDrawWords
{
    S64 param1 = 0;
    S64 param2 = 0;
    S64 colour = 0;
    std::array<S32, 4> clip{};
    F64* clock = nullptr;
    F64* frameTime = nullptr;
};

// The sort keys a layer answers (GetSortKey, GetSortKeyBytes) and the level's lists are sorted by.
enum class LayerSortKey : U32
{
    X = 0,       // the position
    Y = 1,
    Id = 2,      // the order key, the object's id
    Further = 3, // a further object value
    StartX = 4,  // the startup position, which the activation step wakes objects by
    StartY = 5,
};

// The key every layer that is not an object answers: it sorts after every object.
inline constexpr U64 LargestSortKey = ~U64{0};

// The 64-bit image of a double whose unsigned order is the order of the doubles: a value with the
// sign bit clear gets it set, a value with the sign bit set has every bit inverted, so -0.0
// sorts just before +0.0.
constexpr U64 SortKeyOf(F64 value)
{
    const U64 bits = std::bit_cast<U64>(value);
    return (bits >> 63) ? ~bits : bits | (U64{1} << 63);
}

// Byte n of a key, 0 the least significant; bytes past 7 read 0.
constexpr U08 SortKeyByteOf(U64 key, U32 byte) { return byte < 8 ? static_cast<U08>(key >> (8 * byte)) : 0; }

class ILevelLayer
{
public:
    // 0-9: setters.
    virtual void SetOrderKey(S32 key) { orderKey_ = key; }
    virtual void SetName(const std::string& name) { name_ = name; }
    virtual void SetDrawParamHigh(S32 value) { drawParamHigh_ = value; }
    virtual void SetDrawParam1(S32 value) { drawParam1_ = value; }
    virtual void SetDrawParamLow(S32 value) { drawParamLow_ = value; }
    virtual void SetDrawColour(U32 colour) { drawColour_ = colour; }
    virtual void SetUserFlags(U64 flags) { userFlags_ = static_cast<U32>(flags); }
    // Keeps the low 4 bits and answers them.
    virtual S32 SetGroup(S32 group) { return group_ = group & 15; }
    virtual void SetMirror(S32) {}
    // Also takes the current draw parameter 1 as the fifth word.
    virtual void SetClipRect(S32 x1, S32 y1, S32 x2, S32 y2);

    // 10-19: getters.
    virtual S32 GetOrderKey() const { return orderKey_; } // workers: the activation walk
    virtual std::string GetName() const { return name_; }
    virtual S32 GetDrawParamHigh() const { return drawParamHigh_; }
    virtual S32 GetDrawParam1() const { return drawParam1_; }
    virtual S32 GetDrawParamLow() const { return drawParamLow_; }
    virtual U32 GetDrawColour() const { return drawColour_; }
    virtual U64 GetUserFlags() const { return userFlags_; }
    virtual S32 GetGroup() const { return group_; } // workers: the activation walk
    virtual S32 GetMirror() const { return 0; }
    // Five words: x1, y1, x2, y2 and the draw parameter 1 taken by the last SetClipRect.
    virtual const S32* GetClipRect() const { return clipRect_.data(); }

    // 20-21: the destructor and the deleting destructor Sx uses. Frees the preview.
    virtual ~ILevelLayer() = 0;

    // 22-24: sort keys (LayerSortKey: key 0 x, 1 y, 2 order key, 3 a further object value) and
    // the type.
    virtual U08 GetSortKeyByte(U32 key, U32 byte) const = 0;
    virtual U64 GetSortKey(U32 key) const = 0;
    virtual S32 GetLayerType() const = 0;

    // 25: the defaults, each through its virtual setter, and a fresh preview (cleared, or left to
    // be made cleared on first use). Every class constructor calls it.
    virtual void Init();
    // 26: a new layer of the same class, made by the counted allocator, every field copied.
    virtual Sx<ILevelLayer> Clone() const = 0;
    // 27-28: hand the layer to its class's chunk writer (which writes nothing) or reader.
    virtual void WriteChunk(CFileIO& file) = 0;
    virtual void ReadChunk(CFileIO& file) = 0;

    // 29-41: what the level calls on entry, per tick, per frame and on the way out.
    virtual void OnLevelEnter() = 0;
    virtual void OnLevelClose() = 0;
    virtual void SavePrevious() = 0;
    virtual void UpdatePass1(F64 cameraX, F64 cameraY) = 0;
    virtual void UpdatePass2() = 0;
    virtual void UpdatePass3() = 0;
    // The level passes no target: drawing queues render requests.
    virtual void Draw(BITMAP* target, F64 cameraX, F64 cameraY, F64 fraction) = 0;
    virtual void SetDirtPile(Sx<DirtPile> pile) = 0;
    virtual void OnLevelDiscard() = 0;
    // The words are handed over and read by no class.
    virtual void Advance(const LayerDrawWords& words) = 0;
    virtual void DrawRegion(F64 fraction, F64 x, F64 y, F64 left, F64 top, F64 right, F64 bottom) = 0;
    virtual void DrawToBitmap(BITMAP* target, F64 x, F64 y, F64 fraction, const S32* rect) = 0;
    // A slot without behaviour in any class; the order of the slots is fixed.
    virtual void Reserved41(U64) {}

    // 42-59: geometry, flags and the tag.
    virtual LayerRect GetSpriteBounds() const { return {0, 0, 0, 0}; }
    virtual void SetX(F64 x) = 0;
    virtual F64 GetX() const = 0;
    virtual void SetY(F64 y) = 0;
    virtual F64 GetY() const = 0;
    virtual BIT IsVisible() const { return true; }
    virtual BIT IsEnabled() const { return true; }
    virtual BIT IsAlwaysEnabled() const { return false; }
    virtual BIT IsPayload() const { return false; }
    virtual void SetVisible(BIT) {}
    virtual void SetEnabled(BIT) {}
    virtual void SetAlwaysEnabled(BIT) {}
    virtual void SetIsPayload(BIT) {}
    virtual BIT HasPalette() const { return false; }
    // Renders the layer into target, or into its own preview for null; answers the bitmap used.
    virtual BITMAP* RenderPreview(BITMAP* target) = 0;
    virtual LayerRect GetBounds() const = 0;
    virtual S64 GetTag() const { return -1; }
    virtual void SetTag(S64) {}

    // 60-64: start state, exit and the animation speed.
    virtual void SaveStartState() = 0;
    virtual void RestoreStartState(S32 unused) = 0;
    virtual void OnLevelExit() = 0;
    virtual F64 GetAnimationSpeed() const { return 0.0; }
    virtual void SetAnimationSpeed(F64) {}

    // Bytes 0 to 7 of the key as GetSortKeyByte answers them, byte n in bits 8n to 8n + 7: the
    // radix sort asks once per layer instead of once per byte. Classes may answer it faster.
    virtual U64 GetSortKeyBytes(U32 key) const
    {
        U64 bytes = 0;
        for (U32 b = 0; b < 8; ++b)
            bytes |= U64(GetSortKeyByte(key, b)) << (8 * b);
        return bytes;
    }

    // The layer as a level object, null for every other class: what a dynamic_cast to
    // BLevelObject answers, for the walks that ask it of every awake object each tick. Workers:
    // the collision snapshot.
    virtual BLevelObject* AsLevelObject() { return nullptr; }

    // A cache hint for walks over many layers (PrefetchLayersAhead): the fields the passes read.
    // It changes nothing; the base hints nothing.
    virtual void Prefetch() const {}
    // The same for the level's close, in two steps some layers apart: first the fields the close
    // reads, then (`blocks`, with those fields at hand) what they point to. The base hints nothing.
    virtual void PrefetchClose(BIT blocks) const { (void)blocks; }
    // The same for a walk that sends engine message `message` (pass 1, 2 or 3, or the drawing):
    // what that walk reads. By default all Prefetch hints.
    virtual void PrefetchFor(U32 message) const
    {
        (void)message;
        Prefetch();
    }
    // The same for the walk that saves the previous position (SavePrevious): only what it reads
    // and writes.
    virtual void PrefetchPrevious() const {}

    // Bit n set when engine message n, sent through this layer, would do nothing but make it the
    // current object: a level object whose engines all leave that message without effect. Only
    // level objects set bits (the level's walks then make the object current instead of visiting
    // it); it sits beside the id, which the walks read anyway.
    U32 GetQuietMessages() const { return quietMessages_; }

    // The level marks a layer it has just appended and tests the mark later.
    void SetMark(BIT marked) { mark_ = marked; }
    BIT GetMark() const { return mark_ != 0; }

    // Two more mark bytes kept for level code; stored and returned as they are.
    void SetSecondMark(U08 value) { secondMark_ = value; }
    U08 GetSecondMark() const { return secondMark_; }
    void SetThirdMark(U08 value) { thirdMark_ = value; }
    U08 GetThirdMark() const { return thirdMark_; }

    // The level's update step clears the flag of every layer before the layers run and reads it
    // afterwards; restoring a layer's start state sets it.
    void ClearChanged() { changed_ = false; }
    BIT IsChanged() const { return changed_; }

    // The frame counter of the last activation step and the stamp of the last area query that
    // saw this item; all ones until then, which no counter or stamp ever equals.
    void SetActivationMark(U64 mark) { activationMark_ = mark; }
    U64 GetActivationMark() const { return activationMark_; }
    void SetQueryMark(U64 mark) { queryMark_ = mark; }
    U64 GetQueryMark() const { return queryMark_; }

    // Six words kept for level code, -1 after Init; index 6 and beyond read -1 and store nothing.
    void SetKeptWord(U32 index, S32 value);
    S32 GetKeptWord(U32 index) const { return index < keptWords_.size() ? keptWords_[index] : -1; }

    // The level the item belongs to, set by the level at entry; not owned. (Level objects count
    // the change: the walks note an object's level.)
    virtual void SetOwnerLevel(BLevel* level) { level_ = level; }
    BLevel* GetOwnerLevel() const { return level_; }

    // The 128 x 96 picture RenderPreview(null) draws into, made on first use (only the editing
    // views ask for it); null when it could not be made.
    BITMAP* GetPreview() const
    {
        if (!preview_)
            MakePreview_(nullptr);
        return preview_;
    }

    // Draw parameter 2 of every request: the high part above the 13 bits of the low part.
    S32 GetDrawParam2() const { return static_cast<S32>((static_cast<U32>(drawParamHigh_) << 13) | static_cast<U32>(drawParamLow_)); }
    // The layer's draw words with the given clock addresses.
    LayerDrawWords GetDrawWords(F64* clock, F64* frameTime) const;

protected:
    ILevelLayer() = default;
    // Copies every base field; the copy gets a preview of its own with the same pixels (made on
    // first use when the source has none yet).
    ILevelLayer(const ILevelLayer& other);
    // Copies every base field but the preview, which stays this layer's own.
    ILevelLayer& operator=(const ILevelLayer& other);

    // What the level's walks read of every layer shares the first line with the table pointer.
    S32 orderKey_ = -1;
    // Kept by the layer itself from what it holds; not copied with the other fields.
    U32 quietMessages_ = 0;
    BLevel* level_ = nullptr;
    std::array<S32, 5> clipRect_{};
    S32 group_ = 0;
    U08 mark_ = 0;
    U08 secondMark_ = 0;
    U08 thirdMark_ = 0;
    BIT changed_ = false;
    S32 drawParamHigh_ = 9;
    S32 drawParam1_ = 2;
    S32 drawParamLow_ = 0;
    U32 drawColour_ = 0xFFFFFFFF;
    U32 userFlags_ = 0;
    U64 activationMark_ = ~U64{0};
    U64 queryMark_ = ~U64{0};
    // Made by the first GetPreview; a layer nobody previews never has one.
    mutable BITMAP* preview_ = nullptr;
    std::string name_;
    std::array<S32, 6> keptWords_{-1, -1, -1, -1, -1, -1};

private:
    void MakePreview_(const BITMAP* from) const;
};
