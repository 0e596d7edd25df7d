#pragma once
// State that the parts of the input manager share (manager, raw-input translation, queries,
// device maps). Main thread only.

#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/CInputDevice.h"
#include "Main/Engine/Input/CInputPlayer.h"

#include <array>
#include <memory>
#include <vector>

namespace CInput::Local
{
using DeviceList = std::vector<std::unique_ptr<CInputDevice>>;

struct State
{
    std::vector<std::unique_ptr<CInputPlayer>> players; // nine once Init succeeded
    DeviceList attached;   // ascending by id
    DeviceList remembered; // from the device map, ascending by id once sorted
    std::vector<U08> rawBuffer;
    U64 window = 0;
    std::string mapFile;
    BIT initialised = false;
    BIT enabled = true;
    BIT autoLink = true;
    S32 captureTarget = 0;
    S32 captureFilter = 0;
    std::array<U32, SysKeyCount> sysKeys{};
    U64 sysModifiers = 0;
    // Whether no system key acts (HoldSysKeys).
    BIT sysKeysHeld = false;
    U32 combo = 0;
};

// Inline so that each query's look-up is a guard test, not a call.
inline State& S()
{
    static State state;
    return state;
}

// The player, or null for a number above 8 or before Init.
inline CInputPlayer* PlayerAt(U32 index)
{
    State& s = S();
    return index < s.players.size() ? s.players[index].get() : nullptr;
}

// Steps the word that TrackSystemCombo keeps by one key; true when the key is the press that
// makes Alt+F4 the window's close command.
BIT StepSystemCombo(U32& word, U32 code, BIT down);

// Least-significant-digit radix sort on the unsigned id, four bits a pass. With
// `firstPassFromBack` the first pass walks the list from its end, so equal ids end reversed.
void RadixSortById(DeviceList& list, BIT firstPassFromBack);
// Destroys the devices last to first and empties the list.
void DestroyDevices(DeviceList& list);
// Bisection on the id of a sorted list.
CInputDevice* FindById(const DeviceList& list, U32 id);
} // namespace CInput::Local
