// The growing counter registry against the fixed table it replaced, on random addresses.
#include "RGUI/Sx/Sx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
// The registry as it was: 2^20 bucket heads indexed by (address >> 3), chains appended at their
// end, nodes never removed. Its nodes come from storage reserved up front, so that the test's
// own allocations stay out of the live-block figures compared below.
class FixedTableRegistry
{
public:
    explicit FixedTableRegistry(std::size_t nodes) : buckets_(BucketCount, nullptr) { nodes_.reserve(nodes); }

    // The node's count and whether the lookup made the node.
    std::pair<S32*, BIT> Lookup(const void* object)
    {
        const std::uintptr_t key = ~reinterpret_cast<std::uintptr_t>(object);
        Node** link = &buckets_[(reinterpret_cast<std::uintptr_t>(object) >> 3) & (BucketCount - 1)];
        while (*link) {
            if ((*link)->key == key)
                return {&(*link)->count, false};
            link = &(*link)->next;
        }
        nodes_.push_back(Node{key, 0, nullptr});
        *link = &nodes_.back();
        return {&nodes_.back().count, true};
    }

private:
    static constexpr std::size_t BucketCount = std::size_t(1) << 20;
    struct Node
    {
        std::uintptr_t key;
        S32 count;
        Node* next;
    };
    std::vector<Node*> buckets_;
    std::vector<Node> nodes_;
};

// Distinct addresses that no object of this process can have (the upper half of the address
// space), laid out as allocators lay out blocks: runs at fixed strides (size classes, pages,
// the fixed table's period of 8 MiB, so they all met in one old bucket) and scattered ones.
// The registry keeps every node for good: each call takes a region (1 to 31) of its own.
std::vector<std::uintptr_t> RandomAddresses(std::mt19937_64& random, std::size_t count, std::uintptr_t region)
{
    const std::uintptr_t Base = (std::uintptr_t(1) << 63) | (region << 58);
    constexpr std::uintptr_t Within = (std::uintptr_t(1) << 57) - 1;
    const std::uintptr_t strides[] = {8, 16, 48, 160, 176, 4096, 1 << 20, 1 << 23, 3 << 23};
    std::vector<std::uintptr_t> out;
    out.reserve(count);
    std::uintptr_t at = Base;
    while (out.size() < count) {
        const std::uintptr_t stride = strides[random() % std::size(strides)];
        const std::size_t run = 1 + random() % 2000;
        if (random() % 4 == 0)
            at = Base | (random() & Within);
        for (std::size_t i = 0; i < run && out.size() < count; ++i) {
            // The odd unaligned address: lookups never read through it.
            out.push_back(at + (random() % 16 == 0 ? random() % 8 : 0));
            at += stride;
        }
        at += stride * (1 + random() % 64);
    }
    // Runs may overlap: keep the first of each address so that "distinct" holds.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    std::shuffle(out.begin(), out.end(), random);
    return out;
}
} // namespace

TEST(SxRegistry, GrowingTableKeepsEveryResultOfTheFixedOne)
{
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937_64 random(seed);
        const std::vector<std::uintptr_t> addresses = RandomAddresses(random, 60000, seed);
        const std::size_t distinct = addresses.size();

        // Lookups: mostly addresses seen before (hot objects are looked up again and again),
        // each new one in the order the shuffled list gives.
        std::vector<std::size_t> order;
        order.reserve(distinct * 4);
        std::size_t introduced = 0;
        while (introduced < distinct) {
            if (introduced == 0 || random() % 3 == 0)
                order.push_back(introduced++);
            else
                order.push_back(random() % 8 == 0 ? random() % introduced : introduced - 1 - random() % std::min<std::size_t>(introduced, 64));
        }

        FixedTableRegistry fixed(distinct);
        std::vector<S32*> first(distinct, nullptr), firstFixed(distinct, nullptr);
        std::vector<S32> changes;
        changes.reserve(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            changes.push_back(S32(random() % 7) - 3);

        const S32 nodesBefore = SxRegistryNodeCount();
        S32 liveBefore = DebugNewLiveBlocks();
        S32 madeSinceCheck = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const void* object = reinterpret_cast<const void*>(addresses[order[i]]);
            const S32 nodes = SxRegistryNodeCount();
            S32* const counter = SxRegistryLookup(object);
            const auto [fixedCounter, made] = fixed.Lookup(object);
            ASSERT_EQ(SxRegistryNodeCount() - nodes, made ? 1 : 0) << "lookup " << i;
            madeSinceCheck += made;
            if (made) {
                ASSERT_EQ(*counter, 0);
                first[order[i]] = counter, firstFixed[order[i]] = fixedCounter;
            }
            // The same count as at the first lookup, whatever growth came between.
            ASSERT_EQ(counter, first[order[i]]) << "lookup " << i;
            ASSERT_EQ(*counter, *fixedCounter) << "lookup " << i;
            *counter += changes[i];
            *fixedCounter += changes[i];
            // Each new node is one more live block of the counted allocator; nothing else is.
            if (i % 50000 == 0 || i + 1 == order.size()) {
                const S32 live = DebugNewLiveBlocks();
                ASSERT_EQ(live - liveBefore, madeSinceCheck) << "lookup " << i;
                liveBefore = live, madeSinceCheck = 0;
            }
        }
        EXPECT_EQ(SxRegistryNodeCount() - nodesBefore, S32(distinct));
        for (std::size_t k = 0; k < distinct; ++k) {
            const void* object = reinterpret_cast<const void*>(addresses[k]);
            ASSERT_EQ(SxRegistryLookup(object), first[k]);
            ASSERT_EQ(*first[k], *firstFixed[k]);
        }
    }
}

namespace
{
struct Tracked
{
    explicit Tracked(int* deletions) : deletions(deletions) {}
    ~Tracked() { ++*deletions; }
    int* deletions;
};
} // namespace

TEST(SxRegistry, HandlesKeepTheirCountsWhileTheTableGrows)
{
    // Counted and uncounted objects held through handles, then enough new addresses to double
    // the table several times, then the handles let go in a random order.
    std::mt19937_64 random(7);
    int deletions = 0, memberDeletions = 0;
    // Elements of a vector's storage; the first starts the counted block, so it is left out.
    std::vector<Tracked> members;
    members.reserve(51);
    for (int i = 0; i < 51; ++i)
        members.emplace_back(&memberDeletions);
    std::vector<Sx<Tracked>> handles;
    std::vector<Tracked*> counted;
    for (int i = 0; i < 200; ++i)
        counted.push_back(SITE_NEW Tracked(&deletions));
    std::vector<BIT> held(counted.size(), false);
    for (int i = 0; i < 2000; ++i) {
        if (random() % 4 == 0) {
            handles.emplace_back(&members[1 + random() % (members.size() - 1)]);
        } else {
            const std::size_t k = random() % counted.size();
            handles.emplace_back(counted[k]);
            held[k] = true;
        }
    }
    std::vector<S32> counts;
    std::vector<const void*> places;
    for (const Sx<Tracked>& h : handles)
        counts.push_back(h.Count()), places.push_back(h.CountAddress());

    const S32 nodes = SxRegistryNodeCount();
    const std::vector<std::uintptr_t> fresh = RandomAddresses(random, 100000, 9);
    for (const std::uintptr_t a : fresh)
        SxRegistryLookup(reinterpret_cast<const void*>(a));
    EXPECT_EQ(SxRegistryNodeCount() - nodes, S32(fresh.size()));

    for (std::size_t i = 0; i < handles.size(); ++i) {
        ASSERT_EQ(handles[i].Count(), counts[i]);
        ASSERT_EQ(places[i], SxRegistryLookup(handles[i].Get()));
    }
    std::shuffle(handles.begin(), handles.end(), random);
    handles.clear();
    // Every counted object that had a handle went once, with its last handle; no member went.
    EXPECT_EQ(deletions, S32(std::count(held.begin(), held.end(), true)));
    for (std::size_t k = 0; k < counted.size(); ++k)
        if (!held[k])
            delete counted[k];
    EXPECT_EQ(deletions, S32(counted.size()));
    EXPECT_EQ(memberDeletions, 0);
}
