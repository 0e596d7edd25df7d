// Large-page tables: zero-filled, aligned, writable to their last byte, freed without leaking the
// mapping, small ones from the heap; the allocator serves a vector that grows.
#include "Platform/PlatLargePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The process's mapped bytes, from /proc/self/statm (pages).
U64 MappedPages()
{
    // The first field is the total mapped size in pages.
    std::ifstream statm("/proc/self/statm");
    U64 pages = 0;
    statm >> pages;
    return pages;
}
#if !defined(__SANITIZE_ADDRESS__)
// The process's resident pages, from /proc/self/statm.
U64 ResidentPages()
{
    std::ifstream statm("/proc/self/statm");
    // The resident count is the second field, so the mapped size has to be read past first.
    U64 mapped = 0, resident = 0;
    statm >> mapped >> resident;
    return resident;
}
#endif
} // namespace

TEST(PlatLargePages, TablesAreZeroAlignedAndWholeAtEverySize)
{
    // The sizes straddle 2 MiB by one byte on both sides, where the alignment rule changes, and
    // zero bytes must still give a pointer.
    for (const U64 bytes : {U64(0), U64(1), U64(4096), (U64(2) << 20) - 1, U64(2) << 20, (U64(2) << 20) + 1,
                            U64(35) << 20}) {
        SCOPED_TRACE(bytes);
        auto* memory = static_cast<U08*>(PlatAllocLargePages(bytes));
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 64, 0u);
#if !defined(__SANITIZE_ADDRESS__)
        if (bytes >= (U64(2) << 20)) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % (U64(2) << 20), 0u);
        }
#endif
        EXPECT_TRUE(std::all_of(memory, memory + bytes, [](U08 b) { return b == 0; }));
        // Fills the whole table, which proves the last byte writable and leaves dirt behind: if
        // the next allocation reuses this memory, it has to clear it to pass the zero check.
        std::fill(memory, memory + bytes, U08(0xA5));
        PlatFreeLargePages(memory, bytes);
    }
    PlatFreeLargePages(nullptr, 100);
}

TEST(PlatLargePages, FreedTablesGiveTheirMappingBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap keeps freed blocks mapped";
#endif
    const U64 bytes = U64(64) << 20;
    // The baseline for the limit below: 64 MiB is 16384 pages of 4096 bytes, so even one leaked
    // table would reach it.
    const U64 before = MappedPages();
    for (int k = 0; k < 20; ++k) {
        void* memory = PlatAllocLargePages(bytes);
        ASSERT_NE(memory, nullptr);
        PlatFreeLargePages(memory, bytes);
    }
    // Twenty leaked tables would map 1.25 GiB more.
    EXPECT_LT(MappedPages(), before + (bytes / 4096));
}

TEST(PlatLargePages, AVectorGrowsInThem)
{
    std::vector<U32, LargePageAllocator<U32>> values;
    // Three million 4-byte values end near 12 MB, so the growing vector passes from small blocks
    // into tables above 2 MiB and has to carry its contents along.
    for (U32 k = 0; k < 3'000'000; ++k)
        values.push_back(k);
    EXPECT_EQ(values[2'999'999], 2'999'999u);
    // Shrinking asks the vector to move ten values out of the large table into a small block.
    values.assign(10, 7);
    values.shrink_to_fit();
    EXPECT_EQ(values.size(), 10u);
    EXPECT_EQ(values[9], 7u);
}

TEST(PlatLargePages, SparseTablesTakeOnlyThePagesWritten)
{
    // 4097 bytes need a second page, and the last byte written below is then the first byte of
    // that page.
    for (const U64 bytes : {U64(1), U64(4096), U64(4097), U64(20) << 20}) {
        SCOPED_TRACE(bytes);
        auto* memory = static_cast<U08*>(PlatAllocSparsePages(bytes));
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 4096, 0u);
        EXPECT_TRUE(std::all_of(memory, memory + bytes, [](U08 b) { return b == 0; }));
        memory[bytes - 1] = 0x5A;
        PlatFreeSparsePages(memory, bytes);
    }
    PlatFreeSparsePages(nullptr, 100);
#if !defined(__SANITIZE_ADDRESS__)
    // 64 MiB written once per MiB: 64 small pages resident, not the table (nor 2 MiB pages).
    const U64 bytes = U64(64) << 20;
    // Taken before the allocation, so the limit counts just what the table adds.
    const U64 before = ResidentPages();
    auto* memory = static_cast<U08*>(PlatAllocSparsePages(bytes));
    ASSERT_NE(memory, nullptr);
    for (U64 at = 0; at < bytes; at += U64(1) << 20)
        memory[at] = 1;
    // The limit is 4 MiB, or 1024 pages. The 64 written pages stay far below it, while 2 MiB pages
    // would bring in the full 64 MiB, or 16384 pages.
    EXPECT_LT(ResidentPages(), before + (U64(4) << 20) / 4096);
    PlatFreeSparsePages(memory, bytes);
#endif
}

namespace
{
// Anonymous 2 MB pages backing [low, high), from /proc/self/smaps (kB).
U64 LargePageKiBWithin(std::uintptr_t low, std::uintptr_t high)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    std::uintptr_t start = 0, end = 0;
    U64 total = 0;
    while (std::getline(smaps, line)) {
        unsigned long a = 0, b = 0;
        // Both numbers must parse. "AnonHugePages:" starts with a hex digit too, but has no dash
        // after it and gives one match.
        if (std::sscanf(line.c_str(), "%lx-%lx ", &a, &b) == 2) {
            start = a;
            end = b;
        } else if (line.rfind("AnonHugePages:", 0) == 0 && start < high && end > low) {
            // The label is 14 characters long; stoull skips the blanks after it and stops at the
            // unit.
            total += std::stoull(line.substr(14));
        }
    }
    return total;
}
} // namespace

TEST(PlatLargePages, BlocksInUseMoveIntoLargePagesWithTheirContents)
{
    // Blocks of a large level's objects' size, written with a pattern, as a level load leaves them.
    constexpr std::size_t Count = 4000, Size = 5280;
    std::vector<U08*> blocks;
    for (std::size_t k = 0; k < Count; ++k) {
        blocks.push_back(static_cast<U08*>(std::malloc(Size)));
        // The pattern starts at a different value from one block to the next, so swapped or
        // shifted blocks would show.
        for (std::size_t i = 0; i < Size; ++i)
            blocks.back()[i] = U08(k * 31 + i);
    }
    // The range runs from the lowest block to the end of the highest, about 20 MiB, and also takes
    // in what the heap keeps between the blocks.
    std::uintptr_t low = ~std::uintptr_t(0), high = 0;
    for (U08* block : blocks) {
        low = std::min(low, reinterpret_cast<std::uintptr_t>(block));
        high = std::max(high, reinterpret_cast<std::uintptr_t>(block) + Size);
    }
    const BIT moved = PlatPreferLargePages(reinterpret_cast<void*>(low), high - low);
    for (std::size_t k = 0; k < Count; ++k)
        for (std::size_t i = 0; i < Size; i += 97)
            ASSERT_EQ(blocks[k][i], U08(k * 31 + i)) << "block " << k << " byte " << i;
    // Contents and freeing are checked before the skip below, so they count even where the system
    // refuses the move.
    for (U08* block : blocks)
        std::free(block);
    if (!moved)
        GTEST_SKIP() << "the system gives no 2 MB pages for memory in use";
    EXPECT_EQ(PlatPreferLargePages(nullptr, 1 << 30), false);
    EXPECT_EQ(PlatPreferLargePages(reinterpret_cast<void*>(low), 4096), false); // no whole 2 MB page
}

TEST(PlatLargePages, TheMovedRangeIsBackedByLargePages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap lays blocks out with its own red zones";
#endif
    const U64 bytes = U64(16) << 20;
    auto* memory = static_cast<U08*>(std::malloc(bytes));
    ASSERT_NE(memory, nullptr);
    // Writing the block first makes its pages resident, so the call has memory in use to move.
    std::fill(memory, memory + bytes, U08(3));
    const auto low = reinterpret_cast<std::uintptr_t>(memory);
    if (!PlatPreferLargePages(memory, bytes)) {
        std::free(memory);
        GTEST_SKIP() << "the system gives no 2 MB pages for memory in use";
    }
    // The block need not start on a 2 MiB boundary, so 16 MiB is sure to hold seven whole large
    // pages, not eight. Asking for 12 MiB, six pages, leaves one to spare.
    EXPECT_GE(LargePageKiBWithin(low, low + bytes), U64(12) << 10);
    EXPECT_TRUE(std::all_of(memory, memory + bytes, [](U08 b) { return b == 3; }));
    std::free(memory);
}
