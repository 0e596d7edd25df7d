/*
 * Copies a track by cloning its dynamics in order; each handle is dereferenced, so none may be
 * empty.
 */
#include "_DataClasses/DAudioTrack.h"

DAudioTrack::DAudioTrack(const DAudioTrack& other) : name_(other.name_), author_(other.author_), flags_(other.flags_)
{
    dynamics_.reserve(other.dynamics_.size());
    for (const Sx<DAudioDynamic>& dynamic : other.dynamics_)
        dynamics_.push_back(Sx<DAudioDynamic>(SITE_NEW DAudioDynamic(*dynamic)));
}
