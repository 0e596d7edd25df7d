#pragma once
// A loaded sprite, tile set, background or bitmap font: an ordered list of animations and the
// object engine and script words that objects made from it take. Shared through Sx.

#include "Fwk/GameMemoryBudget.h"
#include "Fwk/LUCID.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DAnimation.h"
#include "_DataClasses/IGameData.h"

#include <string>
#include <vector>

class DSprite : public IGameData
{
public:
    U32 GetAnimationCount() const { return U32(animations_.size()); }
    // An empty Sx for an index at or beyond the count.
    Sx<DAnimation> GetAnimation(U32 i) const;
    // Frame `frame` of animation `animation`; empty when either index is negative or out of range.
    Sx<DGraphic> GetFrame(S32 animation, S32 frame) const;
    void AddAnimation(const Sx<DAnimation>& animation) { animations_.push_back(animation); }

    void SetValue1(S32 value) { value1_ = value; }
    void SetValue2(S32 value) { value2_ = value; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetName() const { return name_; }
    void SetLucid(const LUCID& id) { engineLucid_ = id; }
    LUCID GetLucid() const { return engineLucid_; }

    // The two word lists of the compiled object script, filled in place by the reader.
    std::vector<U64>& GetValuesA() { return scriptWordsA_; }
    std::vector<U64>& GetValuesB() { return scriptWordsB_; }

    void MakeThumbnails(BIT small);
    // What the records of a game's sprite hold of the game's memory budget beside its frames'.
    GameMemoryBudget::Reservation& Memory() { return memory_; }

    // Whether an animation or a frame is held by anything beyond this sprite (an object, a text
    // being drawn): the sprite is then in use though no one holds the sprite itself.
    BIT PartsHeldElsewhere() const
    {
        for (const Sx<DAnimation>& animation : animations_)
            if (animation && (animation.Count() > 1 || animation->FramesHeldElsewhere()))
                return true;
        return false;
    }

private:
    std::vector<Sx<DAnimation>> animations_;
    S32 value1_ = 0, value2_ = 0;
    std::string name_ = "Spr";
    LUCID engineLucid_{};
    std::vector<U64> scriptWordsA_;
    std::vector<U64> scriptWordsB_;
    GameMemoryBudget::Reservation memory_;
};
