#pragma once
// The base of every loaded data object. Objects are made by the counted allocator and shared
// through Sx; the loaded-data registry holds one reference per object it keeps.

#include "Main/Types/QTypes.h"

class IGameData
{
public:
    IGameData() = default;
    virtual ~IGameData() = default;
    IGameData(const IGameData&) = default;
    IGameData& operator=(const IGameData&) = default;

    // The catalogue index of the file the object came from; -1 for none.
    S32 GetId() const { return id_; }
    void SetId(S32 id) { id_ = id; }

private:
    S32 id_ = -1;
};
