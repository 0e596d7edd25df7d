#include "RGUI/Sx/Sx.h"

#include <cstdint>

namespace
{
struct SxNode
{
    const void* object;
    S32 count;
    SxNode* next;
};

constexpr std::size_t SxBucketCount = std::size_t(1) << 20;

// Zero-initialised before any code runs, so handles made by static constructors work too.
constinit SxNode* SxBuckets[SxBucketCount] = {};
constinit S32 SxNodes = 0;
} // namespace

S32 SxRegistryNodeCount() { return SxNodes; }

S32* SxRegistryLookup(const void* object)
{
    const std::size_t index = (reinterpret_cast<std::uintptr_t>(object) >> 3) & (SxBucketCount - 1);
    SxNode** link = &SxBuckets[index];
    while (*link) {
        if ((*link)->object == object)
            return &(*link)->count;
        link = &(*link)->next;
    }
    *link = SITE_NEW SxNode{object, 0, nullptr};
    ++SxNodes;
    return &(*link)->count;
}
