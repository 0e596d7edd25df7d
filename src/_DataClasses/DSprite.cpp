#include "_DataClasses/DSprite.h"

Sx<DAnimation> DSprite::GetAnimation(U32 i) const
{
    return i < animations_.size() ? animations_[i] : Sx<DAnimation>();
}

void DSprite::MakeThumbnails(BIT small)
{
    for (const Sx<DAnimation>& animation : animations_)
        if (animation)
            animation->MakeThumbnails(small);
}
