#pragma once
// The abstract base of everything that lives in a level: map layers, backgrounds, base backings,
// compositions and level objects. Layers are made by the counted allocator, shared through Sx
// and deleted through this virtual destructor; main thread only.

#include "Main/Types/QTypes.h"

class ILevelLayer
{
public:
    virtual ~ILevelLayer() = 0;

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

protected:
    ILevelLayer() = default;
    ILevelLayer(const ILevelLayer&) = default;
    ILevelLayer& operator=(const ILevelLayer&) = default;

    U08 mark_ = 0;
    U08 secondMark_ = 0;
    U08 thirdMark_ = 0;
    BIT changed_ = false;
};
