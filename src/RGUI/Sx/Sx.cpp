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
};

std::uintptr_t KeyOf(const void* object) { return ~reinterpret_cast<std::uintptr_t>(object); }

// Open addressing with linear probing: a slot holds the node's key beside the node, so a lookup
// reads one run of slots and never a node it does not return, and a growth reads the old table
// in order instead of following chains through every node (at a few hundred thousand nodes
// those reads were most of the work). The table starts at FirstBits slots and doubles whenever
// the nodes would pass half the slots. It is taken from malloc, not the counted allocator, so it
// is no block that leak counts or live-block figures see. Nodes never move: the count addresses
// handed out stay valid across every growth.
constexpr unsigned FirstBits = 10;

struct SxSlot
{
    std::uintptr_t key;
    SxNode* node; // null: a free slot
};

struct SxTable
{
    SxSlot* slots = nullptr;
    unsigned shift = 64 - FirstBits; // 64 - log2(slots): the top bits of the hash index
    std::size_t size = 0;            // slots; 0 before the first lookup
};

// Zero-initialised before any code runs, so handles made by static constructors work too.
constinit SxTable Table;
constinit S32 SxNodes = 0;

// Fibonacci hashing: the product's top bits mix every bit of the address, so blocks a size
// class apart spread over the whole table whatever its size.
std::size_t SlotOf(std::uintptr_t key, unsigned shift)
{
    return std::size_t((std::uint64_t(~key) * 0x9E3779B97F4A7C15ull) >> shift);
}

// The first slot from the key's own that holds the key or is free.
SxSlot* Probe(SxSlot* slots, std::size_t size, unsigned shift, std::uintptr_t key)
{
    const std::size_t mask = size - 1;
    for (std::size_t at = SlotOf(key, shift);; at = (at + 1) & mask)
        if (!slots[at].node || slots[at].key == key)
            return &slots[at];
}

// The table at twice its size (FirstBits slots at first), every node moved to its new slot.
void Grow()
{
    const std::size_t size = Table.size ? Table.size * 2 : std::size_t(1) << FirstBits;
    const unsigned shift = Table.size ? Table.shift - 1 : 64 - FirstBits;
    auto* slots = static_cast<SxSlot*>(std::calloc(size, sizeof(SxSlot)));
    if (!slots)
        throw std::bad_alloc();
    for (std::size_t i = 0; i < Table.size; ++i)
        if (Table.slots[i].node)
            *Probe(slots, size, shift, Table.slots[i].key) = Table.slots[i];
    std::free(Table.slots);
    Table.slots = slots;
    Table.shift = shift;
    Table.size = size;
}
} // namespace

S32 SxRegistryNodeCount() { return SxNodes; }

S32* SxRegistryLookup(const void* object)
{
    const std::uintptr_t key = KeyOf(object);
    if (Table.slots) [[likely]] {
        if (SxSlot* const slot = Probe(Table.slots, Table.size, Table.shift, key); slot->node)
            return &slot->node->count;
    }
    // A new address: the node is made first, so a failed allocation leaves the table as it was.
    SxNode* const node = SITE_NEW SxNode{key, 0};
    if (std::size_t(SxNodes) + 1 > Table.size / 2) {
        try {
            Grow();
        } catch (...) {
            delete node;
            throw;
        }
    }
    *Probe(Table.slots, Table.size, Table.shift, key) = SxSlot{key, node};
    ++SxNodes;
    return &node->count;
}
