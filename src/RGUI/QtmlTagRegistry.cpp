#include "RGUI/QtmlTagRegistry.h"

#include "RGUI/IQtmlTag.h"

#include <vector>

namespace
{
// Set as the registry goes at exit: tags that outlive it release their slots into nothing.
BIT RegistryGone = false;

struct Registry
{
    std::vector<IQtmlTag*> entries;
    std::vector<U32> free;
    ~Registry() { RegistryGone = true; }
};

Registry& State()
{
    static Registry registry;
    return registry;
}
} // namespace

S32 RegisterTagSlot(IQtmlTag& tag)
{
    if (tag.registrySlot != -1)
        return tag.registrySlot;
    Registry& r = State();
    U32 slot;
    if (!r.free.empty()) {
        slot = r.free.back();
        r.free.pop_back();
        r.entries.at(slot) = &tag;
    } else {
        slot = U32(r.entries.size());
        r.entries.push_back(&tag);
    }
    tag.registrySlot = S32(slot);
    return tag.registrySlot;
}

void ReleaseTagSlot(IQtmlTag& tag)
{
    if (tag.registrySlot == -1)
        return;
    if (RegistryGone) {
        tag.registrySlot = -1;
        return;
    }
    Registry& r = State();
    const U32 slot = U32(tag.registrySlot);
    tag.registrySlot = -1;
    // Runs in destructors: a slot number the registry never gave out, or one another tag holds,
    // releases nothing.
    if (slot < r.entries.size() && r.entries[slot] == &tag) {
        r.entries[slot] = nullptr;
        r.free.push_back(slot);
    }
}

IQtmlTag* TagInSlot(U32 slot) { return State().entries.at(slot); }
U32 CountTagSlots() { return U32(State().entries.size()); }
