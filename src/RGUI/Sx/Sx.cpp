#include "RGUI/Sx/Sx.h"

#include <cstdint>

namespace
{
// The address is kept inverted: a leak checker then sees no reference to the object here, so an
// object no handle reaches any more is reported as lost.
struct SxNode
{
    std::uintptr_t key;
    S32 count;
    SxNode* next;
};

std::uintptr_t KeyOf(const void* object) { return ~reinterpret_cast<std::uintptr_t>(object); }

constexpr std::size_t SxBucketCount = std::size_t(1) << 20;

// Zero-initialised before any code runs, so handles made by static constructors work too.
constinit SxNode* SxBuckets[SxBucketCount] = {};
constinit S32 SxNodes = 0;
} // namespace

S32 SxRegistryNodeCount() { return SxNodes; }

S32* SxRegistryLookup(const void* object)
{
    const std::size_t index = (reinterpret_cast<std::uintptr_t>(object) >> 3) & (SxBucketCount - 1);
    const std::uintptr_t key = KeyOf(object);
    SxNode** link = &SxBuckets[index];
    while (*link) {
        if ((*link)->key == key)
            return &(*link)->count;
        link = &(*link)->next;
    }
    *link = SITE_NEW SxNode{key, 0, nullptr};
    ++SxNodes;
    return &(*link)->count;
}
