// Large-page tables: zero-filled, aligned, writable to their last byte, freed without leaking the
// mapping, small ones from the heap; the allocator serves a vector that grows.
#include "Platform/PlatLargePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The process's mapped bytes, from /proc/self/statm (pages).
U64 MappedPages()
{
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
    U64 mapped = 0, resident = 0;
    statm >> mapped >> resident;
    return resident;
}
#endif
} // namespace

TEST(PlatLargePages, TablesAreZeroAlignedAndWholeAtEverySize)
{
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
    for (U32 k = 0; k < 3'000'000; ++k)
        values.push_back(k);
    EXPECT_EQ(values[2'999'999], 2'999'999u);
    values.assign(10, 7);
    values.shrink_to_fit();
    EXPECT_EQ(values.size(), 10u);
    EXPECT_EQ(values[9], 7u);
}

TEST(PlatLargePages, SparseTablesTakeOnlyThePagesWritten)
{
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
    const U64 before = ResidentPages();
    auto* memory = static_cast<U08*>(PlatAllocSparsePages(bytes));
    ASSERT_NE(memory, nullptr);
    for (U64 at = 0; at < bytes; at += U64(1) << 20)
        memory[at] = 1;
    EXPECT_LT(ResidentPages(), before + (U64(4) << 20) / 4096);
    PlatFreeSparsePages(memory, bytes);
#endif
}
