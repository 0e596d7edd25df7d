#pragma once
// A loaded physics set file: the cell size of the physics maps that use it and its sets, each a
// list of line segments with their properties. Sets and items are shared through Sx by the
// copies and by the physics maps; made by the counted allocator; main thread only.

#include "Fwk/CanThrow.h"
#include "Fwk/Geometry/CSegment.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/IGameData.h"

#include <array>
#include <vector>

class CFileIO;

// Lists an item keeps for level code; never held in the file.
struct DPhysicsWorkLists
{
    std::array<std::vector<U64>, 4> lists;
};

// One line segment of a set, its end points relative to the cell's top-left corner.
class DPhysicsItem
{
public:
    static constexpr U32 PayloadSize = 56;

    // The four coordinates; the axis and direction words are zero.
    CSegment AsSegment() const;
    // Moves the segment along x (y) so that its smaller x (y) becomes the given value.
    void MoveToX(F64 x);
    void MoveToY(F64 y);
    F64 GetLeft() const { return x1 < x2 ? x1 : x2; }
    F64 GetTop() const { return y1 < y2 ? y1 : y2; }
    // Mode 1 swaps the y ends, 2 the x ends, 3 both; other modes do nothing.
    void Flip(S32 mode);

    void SetFirstFlag(U08 v) { flags[0] = v; }
    U08 GetFirstFlag() const { return flags[0]; }
    void SetSecondFlag(U08 v) { flags[1] = v; }
    U08 GetSecondFlag() const { return flags[1]; }
    void SetThirdFlag(U08 v) { flags[2] = v; }
    U08 GetThirdFlag() const { return flags[2]; }

    // The 56-byte item chunk: x1, y1, x2, y2, value, the four properties.
    can_throw_t Read(CFileIO& io);
    void Write(CFileIO& io) const;

    Sx<DPhysicsWorkLists> workLists;
    F64 x1 = 0.0, y1 = 0.0;
    F64 x2 = 0.0, y2 = 0.0;
    U64 value = 0;
    std::array<U32, 4> properties{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    std::array<U08, 3> flags{};
};

// One set: the cell size its shape is drawn in and its segments in file order.
class DPhysicsSet
{
public:
    DPhysicsSet() = default;
    DPhysicsSet(U32 width, U32 height) : cellWidth(width), cellHeight(height) {}

    S32 GetCellWidth() const { return S32(cellWidth); }
    S32 GetCellHeight() const { return S32(cellHeight); }
    U32 GetItemCount() const { return U32(items.size()); }
    // An empty handle at or beyond the count.
    Sx<DPhysicsItem> GetItem(U32 i) const { return i < items.size() ? items[i] : Sx<DPhysicsItem>(); }

    U32 cellWidth = 16;
    U32 cellHeight = 32;
    std::vector<Sx<DPhysicsItem>> items;
};

class DPhysics : public IGameData
{
public:
    U32 GetCellWidth() const { return cellWidth_; }
    U32 GetCellHeight() const { return cellHeight_; }
    void SetCellSize(U32 width, U32 height) { cellWidth_ = width, cellHeight_ = height; }

    U32 GetSetCount() const { return U32(sets_.size()); }
    // An empty handle at or beyond the count.
    Sx<DPhysicsSet> GetSet(U32 i) const { return i < sets_.size() ? sets_[i] : Sx<DPhysicsSet>(); }
    void AddSet(const Sx<DPhysicsSet>& set) { sets_.push_back(set); }

private:
    U32 cellWidth_ = 16;
    U32 cellHeight_ = 32;
    std::vector<Sx<DPhysicsSet>> sets_;
};
