// Object queries of a level by position and by name over its awake objects, and objects added
// while it runs.
#include "_InstanceClasses/CLevel.h"

#include "_InstanceClasses/CLevelObject.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr LayerSortKey XKey = LayerSortKey::X, YKey = LayerSortKey::Y, IdKey = LayerSortKey::Id;
// The distance of an object standing exactly on the query point.
constexpr F64 SamePointDistance = 134217727.0;

F64 DistanceTo(const ILevelLayer& layer, F64 px, F64 py)
{
    const F64 x = layer.GetX(), y = layer.GetY();
    if (x == px && y == py)
        return SamePointDistance;
    return std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
}

// The first position whose key is not below the key, the last entry for none.
U32 NeighbourIn(const LayerList& list, LayerSortKey keyIndex, U64 key)
{
    const U32 at = LayerIndexFind(list, keyIndex, key) & ~LayerIndexMiss;
    return at < list.size() ? at : U32(list.size() - 1);
}

BIT PassesFilters(const ILevelLayer& layer, S32 qgeid, const std::string& name)
{
    if (qgeid != -1) {
        const BLevelObject* object = dynamic_cast<const BLevelObject*>(&layer);
        const Sx<BLevelObjectEngine> engine = object ? object->GetSecondEngine() : Sx<BLevelObjectEngine>();
        if (!engine || engine->GetEngineId() != QGEID(qgeid))
            return false;
    }
    return name.empty() || layer.GetName() == name;
}

U32 IdOf(const ILevelLayer& layer) { return U32(layer.GetOrderKey()); }
} // namespace

S32 BLevel::FindObject(S32 objectId, F64 px, F64 py, U64)
{
    if (activeByX.empty())
        return -1;
    if (objectId != -1) {
        if (objectId < 0 || U32(objectId) >= layers.size() || !layers[U32(objectId)])
            return -1;
        px = layers[U32(objectId)]->GetX();
        py = layers[U32(objectId)]->GetY();
    }
    const U32 ix = NeighbourIn(activeByX, XKey, SortKeyOf(px));
    const ILevelLayer* best = nullptr;
    F64 bestDistance = 0.0;
    const auto consider = [&](const Sx<ILevelLayer>& candidate) {
        const F64 distance = DistanceTo(*candidate, px, py);
        if (best == nullptr || distance < bestDistance) {
            best = candidate.Get();
            bestDistance = distance;
        }
    };
    consider(activeByX[ix]);
    if (ix > 0)
        consider(activeByX[ix - 1]);
    if (!activeByY.empty()) {
        const U32 iy = NeighbourIn(activeByY, YKey, SortKeyOf(py));
        consider(activeByY[iy]);
        if (iy > 0)
            consider(activeByY[iy - 1]);
    }
    return S32(IdOf(*best));
}

template <class Accept>
std::vector<U32> BLevel::FindInRanges_(F64 left, F64 top, F64 right, F64 bottom, S32 qgeid, const std::string& name,
                                       Accept&& accept)
{
    std::vector<U32> found;
    // The stamp marks the x range's objects, so the y range finds those of both without a set.
    const auto [firstX, endX] = LayerIndexFindRange(activeByX, XKey, SortKeyOf(left), SortKeyOf(right));
    for (U32 i = firstX; i < endX; ++i)
        activeByX[i]->SetQueryMark(queryStamp);
    const auto [firstY, endY] = LayerIndexFindRange(activeByY, YKey, SortKeyOf(top), SortKeyOf(bottom));
    for (U32 i = firstY; i < endY; ++i) {
        const ILevelLayer& layer = *activeByY[i];
        if (layer.GetQueryMark() == queryStamp && accept(layer) && PassesFilters(layer, qgeid, name))
            found.push_back(IdOf(layer));
    }
    ++queryStamp;
    return found;
}

std::vector<U32> BLevel::FindObjectsInArea(S32, F64 left, F64 top, F64 right, F64 bottom, S32 qgeid,
                                           const std::string& name)
{
    return FindInRanges_(left, top, right, bottom, qgeid, name, [](const ILevelLayer&) { return true; });
}

std::vector<U32> BLevel::FindObjectsInRadius(S32, F64 x, F64 y, F64 radius, S32 qgeid, const std::string& name, U64)
{
    return FindInRanges_(x - radius, y - radius, x + radius, y + radius, qgeid, name,
                         [&](const ILevelLayer& layer) { return DistanceTo(layer, x, y) <= radius; });
}

std::vector<U32> BLevel::FindActiveObjectsByName(const std::string& name) const
{
    std::vector<U32> found;
    for (const Sx<ILevelLayer>& layer : activeByX)
        if (layer->GetName() == name)
            found.push_back(IdOf(*layer));
    return found;
}

void BLevel::AddObject(const Sx<ILevelLayer>& object)
{
    if (!object)
        return;
    object->SetOrderKey(S32(layers.size()));
    layers.push_back(object);
    JoinAwakeLists_(object);
}

void BLevel::JoinAwakeLists_(const Sx<ILevelLayer>& object)
{
    const U32 passes = radixSorter.PassCount;
    // A sort of more than the packed bytes, or of an odd number of passes (whose result the sort
    // leaves in its scratch list), is left to the sort itself.
    const BIT packed = passes != 0 && passes <= 8 && passes % 2 == 0;
    // The object this level joined last notes its key writes apart; the one another level joined
    // last has them counted now, so that level sorts again at its next join.
    BIT lastMoved = false;
    if (joinedLast_ && BLevelObject::JoinedLast() == joinedLast_)
        lastMoved = BLevelObject::TakeJoinedLastWritten();
    else
        BLevelObject::SetJoinedLast(nullptr);
    LayerList& awake = activeById_.Change();
    const std::array<LayerList*, 3> lists{&activeByX, &activeByY, &awake};
    // The lists stand as the last join left them, in the order of their keys, unless the id list
    // was edited or a listed object's key may have changed since (but the last joined one's).
    BIT sorted = packed && joinedLast_ && joinedKeyWrites_ == BLevelObject::KeyWrites() &&
                 joinedIdChanges_ + 1 == activeById_.Changes();
    for (U32 k = 0; k < 3 && sorted; ++k)
        sorted = joinedAt_[k] < lists[k]->size() && (*lists[k])[joinedAt_[k]].Get() == joinedLast_;
    BLevelObject* const added = object->AsLevelObject();
    if (added)
        added->MarkListed();
    const U64 mask = passes >= 8 ? ~U64{0} : (U64{1} << (8 * passes)) - 1;
    const auto keyOf = [mask](const ILevelLayer* layer, U32 key) {
        return (layer ? layer->GetSortKeyBytes(key) : ~U64{0}) & mask;
    };
    // The first place whose key is above `key` (or, not above, not below it), by halving.
    const auto bound = [&](const LayerList& list, U32 k, U64 key, BIT above) {
        std::size_t low = 0, high = list.size();
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            const U64 at = keyOf(list[mid].Get(), k);
            if (above ? at <= key : at < key)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    };
    if (!sorted) {
        // Appended and sorted again: the order the lists' present keys give, stable.
        for (U32 k = 0; k < 3; ++k) {
            LayerList& list = *lists[k];
            list.push_back(object);
            radixSorter.Sort(list, k);
            joinedAt_[k] = list.size() - 1;
            if (radixSorter.LastOrderKnown && !radixSorter.LastOrder.empty())
                joinedAt_[k] = std::size_t(std::find(radixSorter.LastOrder.begin(), radixSorter.LastOrder.end(),
                                                     U32(list.size() - 1)) -
                                           radixSorter.LastOrder.begin());
        }
    } else {
        if (lastMoved) {
            // The last joined object moved (a copy placed after it was made): it takes the place
            // the sort would give it, after the entries of its key that stood before it and
            // before those that stood after it.
            for (U32 k = 0; k < 3; ++k) {
                LayerList& list = *lists[k];
                const std::size_t was = joinedAt_[k];
                Sx<ILevelLayer> moved = std::move(list[was]);
                list.erase(list.begin() + std::ptrdiff_t(was));
                const U64 key = keyOf(moved.Get(), k);
                const std::size_t at = std::clamp(was, bound(list, k, key, false), bound(list, k, key, true));
                list.insert(list.begin() + std::ptrdiff_t(at), std::move(moved));
            }
        }
        // The place a stable sort of the list with the object appended gives it: after every
        // entry whose key is not above its own. Found by halving, so a copy costs the same in a
        // level of any size, where sorting the lists again made each copy dearer than the one
        // before.
        for (U32 k = 0; k < 3; ++k) {
            LayerList& list = *lists[k];
            joinedAt_[k] = bound(list, k, keyOf(object.Get(), k), true);
            list.insert(list.begin() + std::ptrdiff_t(joinedAt_[k]), object);
        }
    }
    joinedLast_ = packed ? added : nullptr;
    BLevelObject::SetJoinedLast(joinedLast_);
    joinedKeyWrites_ = BLevelObject::KeyWrites();
    joinedIdChanges_ = activeById_.Changes();
}
