#pragma once
// One track of an audio group: its dynamics, which play together, with its name, author and
// flags. Held through Sx by its group.

#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DAudioDynamic.h"

#include <string>
#include <vector>

// Flag bits of a track.
constexpr U32 AudioTrackSoftMix = 0x01;
constexpr U32 AudioTrackInPlaylist = 0x02;

class DAudioTrack
{
public:
    DAudioTrack() = default;
    // The copy gets a copy of its own of every dynamic.
    DAudioTrack(const DAudioTrack& other);
    DAudioTrack& operator=(const DAudioTrack&) = delete;

    void SetName(const std::string& name) { name_ = name; }
    void SetAuthor(const std::string& author) { author_ = author; }
    void SetFlags(U32 flags) { flags_ = flags; }
    std::string GetName() const { return name_; }
    std::string GetAuthor() const { return author_; }
    U32 GetFlags() const { return flags_; }

    void AddDynamic(const Sx<DAudioDynamic>& dynamic) { dynamics_.push_back(dynamic); }
    U32 GetDynamicCount() const { return U32(dynamics_.size()); }
    // Index below the count; any other is an out-of-range access.
    Sx<DAudioDynamic> GetDynamic(U32 i) const { return dynamics_.at(i); }
    void ClearDynamics() { dynamics_.clear(); }

private:
    std::vector<Sx<DAudioDynamic>> dynamics_;
    std::string name_;
    std::string author_;
    U32 flags_ = 0;
};
