/*
 * Looks up a sprite's animations and frames, answering a bad index or an empty animation handle
 * with an empty handle, and passes thumbnail making on to the animations present.
 */
#include "_DataClasses/DSprite.h"

Sx<DAnimation> DSprite::GetAnimation(U32 i) const
{
    return i < animations_.size() ? animations_[i] : Sx<DAnimation>();
}

Sx<DGraphic> DSprite::GetFrame(S32 animation, S32 frame) const
{
    // Checked before the casts, which would turn -1 into 4294967295.
    if (animation < 0 || frame < 0)
        return {};
    const Sx<DAnimation> sequence = GetAnimation(U32(animation));
    return sequence ? sequence->GetFrame(U32(frame)) : Sx<DGraphic>();
}

void DSprite::MakeThumbnails(BIT small)
{
    for (const Sx<DAnimation>& animation : animations_)
        if (animation)
            animation->MakeThumbnails(small);
}
