#pragma once
// One frame of a sprite animation: a 32-bit bitmap owned by the frame, its hotspot, its place on
// the animation's time line, optional palettes and up to 32 collision boxes. Made by the counted
// allocator and shared through Sx; main thread only.

#include "Fwk/GameMemoryBudget.h"
#include "Main/Types/QTypes.h"

#include <array>
#include <string>
#include <vector>

struct BITMAP;

// A collision box in pixels relative to the frame's drawing position. The kind belongs to the
// object engines; nothing here interprets it.
struct FrameBox
{
    U32 kind = 0;
    F64 x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
};

class DGraphic
{
public:
    static constexpr U32 MaxBoxes = 32;

    DGraphic();
    ~DGraphic();
    DGraphic(const DGraphic&) = delete;
    DGraphic& operator=(const DGraphic&) = delete;

    BITMAP* GetBitmap() const { return bitmap_; }
    S32 GetWidth() const;
    S32 GetHeight() const;
    // Takes the bitmap over (a null bitmap is refused: a frame always has one).
    void SetBitmap(BITMAP* bitmap);
    // What a game's frame image holds of the game's memory budget, given back with the frame.
    GameMemoryBudget::Reservation& Memory() { return memory_; }

    S32 GetHotspotX() const { return hotspotX_; }
    S32 GetHotspotY() const { return hotspotY_; }
    std::array<S32, 2> GetHotspot() const { return {hotspotX_, hotspotY_}; }
    void SetHotspot(S32 x, S32 y) { hotspotX_ = x, hotspotY_ = y; }
    void SetHotspotX(S32 x) { hotspotX_ = x; }
    void SetHotspotY(S32 y) { hotspotY_ = y; }

    F64 GetDuration() const { return duration_; }
    void SetDuration(F64 duration) { duration_ = duration; }
    F64 GetStartTime() const { return startTime_; }
    void SetStartTime(F64 time)
    {
        startTime_ = time;
        ++startTimeGeneration_;
    }
    // Counts every SetStartTime of any frame: a time line that kept an answer knows it still holds.
    static U64 StartTimeGeneration() { return startTimeGeneration_; }

    void SetValue1(U32 value) { value1_ = value; }
    void SetValue2(U32 value) { value2_ = value; }
    void SetColour(U32 colour) { colour_ = colour; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetName() const { return name_; }

    // The bitmap rectangle (empty when a side is 1 or less) moved by minus the hotspot:
    // left, top, right, bottom; computed in 64 bits, each side held in the 32-bit range.
    std::array<S32, 4> GetBounds() const;
    // Whether every side of that box is inside the 32-bit range (a reader refuses frames
    // whose hotspot puts it outside).
    BIT BoundsFit() const;

    U32 GetPaletteSize() const { return U32(basePalette_.size()); }
    U32 GetPaletteVariantCount() const { return U32(paletteVariants_.size()); }
    // Null without a base palette; the base palette for v = 0 or a variant that does not exist;
    // else variant v. Every palette handed out holds at least GetPaletteSize() colours.
    const U32* GetPalette(U32 v) const;
    // Points every pixel whose low 16 bits index past the base palette at colour 0 (alpha kept),
    // once per bitmap and base palette: draws look every pixel up, transparent ones included.
    void ClampPaletteIndices();
    // Palette v as a palette draw reads it, after ClampPaletteIndices; null without a palette.
    const U32* GetDrawPalette(U32 v);
    // Palette v = 0 is the base, 1 and up the variants; the variant list grows with empty lists
    // up to v. A variant shorter than the base is completed from the base's colours.
    void SetPalette(const std::vector<U32>& colours, U32 v);

    void SetBox(const FrameBox& box, U32 i);
    void SetBoxCount(U32 n);
    FrameBox GetBox(U32 i) const;
    U32 GetBoxCount() const { return boxCount_; }

private:
    std::array<S64, 4> WideBounds_() const;
    void PadVariant_(std::vector<U32>& variant) const;

    BITMAP* bitmap_ = nullptr;
    GameMemoryBudget::Reservation memory_;
    S32 hotspotX_ = 0, hotspotY_ = 0;
    U32 value1_ = 0, value2_ = 0;
    U32 colour_ = 0x00FF00FF;
    F64 duration_ = 1.0;
    std::vector<U32> basePalette_;
    std::vector<std::vector<U32>> paletteVariants_;
    std::string name_ = "Gfx";
    F64 startTime_ = 0.0;
    static inline U64 startTimeGeneration_ = 0;
    std::array<FrameBox, MaxBoxes> boxes_{};
    U32 boxCount_ = 0;
    BIT indicesClamped_ = false;
};
