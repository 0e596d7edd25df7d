/*
 * Runs one activation step on a level: wakes objects whose start position lies near the camera,
 * disables active ones that have left a second region, then rebuilds the active lists.
 * UpdateActivation finds its candidates with range searches, so the start and active lists must
 * already be sorted by their keys on entry. Waking and sleeping only flip the enabled state at
 * first; the lists change afterwards, through Sort and the removal passes. Sleepers that can
 * return are parked in respawnWaitList, which the next call examines first.
 */
#pragma once
// The level's activation step as it was before its walks were trimmed (a dynamic_cast and a
// counted handle for every entry, one erase for every entry that leaves the id list, the sorts
// with their byte-by-byte keys), kept as the reference the randomised comparison runs against.

#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace oldactivation
{
inline BLevelObject* AsObject(const Sx<ILevelLayer>& layer) { return dynamic_cast<BLevelObject*>(layer.Get()); }

// A layer that is no BLevelObject gives 0, so it counts as having none of the property bits set.
inline U64 PropertyWord(const Sx<ILevelLayer>& layer)
{
    const BLevelObject* object = AsObject(layer);
    return object ? object->GetPropertyWord() : 0;
}

struct Region
{
    F64 left, top, right, bottom;
    // Left and top belong to the region, right and bottom do not; a region from 50 to 790 holds 50
    // but not 790.
    BIT Holds(F64 x, F64 y) const { return x >= left && y >= top && x < right && y < bottom; }
};

// The layer-list sort as its definition reads: stable, by the eight bytes GetSortKeyByte gives.
inline void Sort(LayerList& list, U32 keyIndex)
{
    std::vector<U64> keys(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        for (U32 b = 0; b < 8; ++b)
            keys[i] |= U64(list[i] ? list[i]->GetSortKeyByte(keyIndex, b) : 0xFF) << (8 * b);
    std::vector<std::size_t> order(list.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    LayerList sorted;
    for (const std::size_t i : order)
        sorted.push_back(list[i]);
    list.swap(sorted);
}

inline void UpdateActivation(BLevel& level)
{
    // Margins are added to the screen's edges, so negative left and top values widen the region.
    // Camera 100, width 640 and margins -50 and 50 span 50 to 790.
    const auto region = [&](const std::array<S32, 4>& margin) {
        return Region{level.cameraX + margin[0], level.cameraY + margin[1], level.cameraX + level.screenWidth + margin[2],
                      level.cameraY + level.screenHeight + margin[3]};
    };
    const Region wake = region(level.activationMargin);
    const Region sleep = region(level.deactivationMargin);
    const U64 frameCounter = level.frameCounter;

    // Walks backwards so that an erase does not shift entries still to come. The changed state is
    // cleared before the wake walk, which skips changed layers.
    for (std::size_t i = level.respawnWaitList.size(); i-- > 0;) {
        const Sx<ILevelLayer>& layer = level.respawnWaitList[i];
        if (!wake.Holds(layer->GetX(), layer->GetY())) {
            layer->ClearChanged();
            level.respawnWaitList.erase(level.respawnWaitList.begin() + std::ptrdiff_t(i));
        }
    }

    LayerList woken;
    const auto [firstX, endX] = LayerIndexFindRange(level.objectsByStartX, 4, SortKeyOf(wake.left), SortKeyOf(wake.right));
    if (firstX < endX) {
        // The X walk marks its range and the Y walk accepts only this frame's marks, which
        // intersects the two ranges. Marks from a frame with another counter value do not match,
        // so none need clearing.
        for (U32 i = firstX; i < endX; ++i)
            level.objectsByStartX[i]->SetActivationMark(frameCounter);
        const auto [firstY, endY] = LayerIndexFindRange(level.objectsByStartY, 5, SortKeyOf(wake.top), SortKeyOf(wake.bottom));
        for (U32 i = firstY; i < endY; ++i) {
            const Sx<ILevelLayer>& layer = level.objectsByStartY[i];
            if (layer->GetActivationMark() != frameCounter || layer->IsAlwaysEnabled() || layer->IsEnabled() ||
                layer->IsChanged())
                continue;
            const S32 group = layer->GetGroup();
            if (group == 0) {
                woken.push_back(layer);
                layer->SetEnabled(true);
                continue;
            }
            // One member in range wakes the whole group, wherever the others are. Enabling each at
            // once keeps it from being added again when the walk reaches another member.
            for (const Sx<ILevelLayer>& member : level.groupLists[U32(group) & 15])
                if (!member->IsEnabled()) {
                    woken.push_back(member);
                    member->SetEnabled(true);
                }
        }
    }

    const auto [xFirst, xEnd] = LayerIndexFindRange(level.activeByX, 0, SortKeyOf(sleep.left), SortKeyOf(sleep.right));
    const auto [yFirst, yEnd] = LayerIndexFindRange(level.activeByY, 1, SortKeyOf(sleep.top), SortKeyOf(sleep.bottom));
    const auto sleepOutside = [](const LayerList& list, U32 first, U32 end) {
        for (U32 i = 0; i < list.size(); ++i) {
            // Jumps over the range inside the region: with 10 entries, first 3 and end 7, entries
            // 0 to 2 and 7 to 9 are tested. End may equal the size, hence the second check.
            if (i == first)
                i = end;
            if (i >= list.size())
                break;
            const Sx<ILevelLayer>& layer = list[i];
            if (layer->IsAlwaysEnabled() || layer->GetGroup() != 0 ||
                (PropertyWord(layer) & BLevelObject::ScreenCoordinatesBit) != 0)
                continue;
            layer->SetEnabled(false);
        }
    };
    // Being outside on either axis is enough to fall asleep.
    sleepOutside(level.activeByX, xFirst, xEnd);
    sleepOutside(level.activeByY, yFirst, yEnd);

    for (U32 g = 1; g < level.groupLists.size(); ++g) {
        const LayerList& group = level.groupLists[g];
        // The first member's state stands for the group, which sleeps only once no member is
        // inside. Groups woken above are tested too.
        if (group.empty() || !group.front()->IsEnabled())
            continue;
        const BIT inside = std::any_of(group.begin(), group.end(), [&](const Sx<ILevelLayer>& member) {
            return sleep.Holds(member->GetX(), member->GetY());
        });
        if (!inside)
            for (const Sx<ILevelLayer>& member : group)
                member->SetEnabled(false);
    }

    // Added only after the sleep walks, whose index ranges an earlier insert and sort would have
    // made stale.
    for (LayerList* list : {&level.activeByX, &level.activeByY, &level.ChangeActiveById()})
        list->insert(list->end(), woken.begin(), woken.end());
    Sort(level.activeByX, 0);
    Sort(level.activeByY, 1);
    Sort(level.ChangeActiveById(), 2);

    // Stops at the first enabled entry from the back, so it relies on keys 0 and 1 sorting
    // disabled layers last.
    for (LayerList* list : {&level.activeByX, &level.activeByY})
        while (!list->empty() && !list->back()->IsEnabled())
            list->pop_back();

    for (std::size_t i = level.ActiveById().size(); i-- > 0;) {
        // A handle of its own, not a reference, since the entry is erased below while the layer is
        // still in use.
        const Sx<ILevelLayer> layer = level.ActiveById()[i];
        if (layer->IsEnabled()) {
            if (BLevelObject* object = AsObject(layer))
                for (U32 e = 0; e < BLevelObject::EventCount; ++e)
                    object->SetEvent(0, e);
            continue;
        }
        // Always-enabled and deleted layers just leave the list, with no restored start state and
        // no place in the wait list.
        const BIT parked = !layer->IsAlwaysEnabled() && (PropertyWord(layer) & BLevelObject::DeletedBit) == 0;
        if (parked) {
            layer->RestoreStartState(1);
            level.respawnWaitList.push_back(layer);
        }
        LayerList& awake = level.ChangeActiveById();
        awake.erase(awake.begin() + std::ptrdiff_t(i));
    }

    for (std::size_t w = level.flagBits.size(); w-- > 0;)
        level.flagBits[w] = 0;
}
} // namespace oldactivation
