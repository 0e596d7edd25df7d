#include "RGUI/Sx/Sx.h"

#include <cstdint>
#include <cstdlib>
#include <new>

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

// The bucket table grows with the nodes: it starts at FirstBits buckets and doubles whenever
// the nodes would pass half the buckets, so chains stay short and the table costs a few bytes
// a node instead of a fixed 8 MiB. It is taken from malloc, not the counted allocator, so it is
// no block that leak counts or live-block figures see. Nodes never move: the count addresses
// handed out stay valid across every growth.
constexpr unsigned FirstBits = 10;

struct SxTable
{
    SxNode** buckets = nullptr;
    unsigned shift = 64 - FirstBits; // 64 - log2(buckets): the top bits of the hash index
    std::size_t size = 0;            // buckets; 0 before the first lookup
};

// Zero-initialised before any code runs, so handles made by static constructors work too.
constinit SxTable Table;
constinit S32 SxNodes = 0;

// Fibonacci hashing: the product's top bits mix every bit of the address, so blocks a size
// class apart spread over the whole table whatever its size.
std::size_t BucketOf(const void* object, unsigned shift)
{
    return std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(object)) * 0x9E3779B97F4A7C15ull) >> shift);
}

// The table at twice its size (FirstBits buckets at first), every node moved to its new chain.
void Grow()
{
    const std::size_t size = Table.size ? Table.size * 2 : std::size_t(1) << FirstBits;
    const unsigned shift = Table.size ? Table.shift - 1 : 64 - FirstBits;
    auto* buckets = static_cast<SxNode**>(std::calloc(size, sizeof(SxNode*)));
    if (!buckets)
        throw std::bad_alloc();
    for (std::size_t i = 0; i < Table.size; ++i) {
        for (SxNode* node = Table.buckets[i]; node;) {
            SxNode* const next = node->next;
            SxNode** const head = &buckets[BucketOf(reinterpret_cast<const void*>(~node->key), shift)];
            node->next = *head;
            *head = node;
            node = next;
        }
    }
    std::free(Table.buckets);
    Table.buckets = buckets;
    Table.shift = shift;
    Table.size = size;
}
} // namespace

S32 SxRegistryNodeCount() { return SxNodes; }

S32* SxRegistryLookup(const void* object)
{
    const std::uintptr_t key = KeyOf(object);
    if (Table.buckets) [[likely]] {
        for (SxNode* node = Table.buckets[BucketOf(object, Table.shift)]; node; node = node->next)
            if (node->key == key)
                return &node->count;
    }
    // A new address: the node is made first, so a failed allocation leaves the table as it was.
    SxNode* const node = SITE_NEW SxNode{key, 0, nullptr};
    if (std::size_t(SxNodes) + 1 > Table.size / 2) {
        try {
            Grow();
        } catch (...) {
            delete node;
            throw;
        }
    }
    SxNode** link = &Table.buckets[BucketOf(object, Table.shift)];
    while (*link)
        link = &(*link)->next;
    *link = node;
    ++SxNodes;
    return &node->count;
}
