#include "Platform/PlatLargePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr U64 LargePage = PlatLargePageSize;

// Tables below one large page come from the heap: a page of their own would waste the rest.
// Under the address sanitizer every table does, so that its bounds stay checked.
BIT FromHeap(U64 bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
    return true;
#else
    return bytes < LargePage;
#endif
}

U64 RoundUp(U64 bytes) { return (bytes + LargePage - 1) & ~(LargePage - 1); }
} // namespace

void* PlatAllocLargePages(U64 bytes)
{
    if (bytes == 0)
        bytes = 1;
    if (FromHeap(bytes)) {
        void* memory = std::aligned_alloc(64, (bytes + 63) & ~U64(63));
        if (memory)
            std::memset(memory, 0, bytes);
        return memory;
    }
    if (bytes > ~U64(0) - 2 * LargePage)
        return nullptr;
    // Mapped with a page's slack, then trimmed to a start on a page boundary.
    const U64 size = RoundUp(bytes);
    void* mapped = mmap(nullptr, size + LargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (at + LargePage - 1) & ~std::uintptr_t(LargePage - 1);
    if (start > at)
        munmap(mapped, start - at);
    if (start + size < at + size + LargePage)
        munmap(reinterpret_cast<void*>(start + size), at + size + LargePage - (start + size));
    // Advice only: without large pages the memory works as well.
    madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void PlatFreeLargePages(void* memory, U64 bytes)
{
    if (!memory)
        return;
    if (bytes == 0)
        bytes = 1;
    if (FromHeap(bytes))
        std::free(memory);
    else
        munmap(memory, RoundUp(bytes));
}

namespace
{
U64 RoundUpToPage(U64 bytes) { return (bytes + PlatSparsePageSize - 1) & ~(PlatSparsePageSize - 1); }
} // namespace

void* PlatAllocSparsePages(U64 bytes)
{
    if (bytes == 0)
        bytes = 1;
    if (bytes > ~U64(0) - 2 * LargePage)
        return nullptr;
#if defined(__SANITIZE_ADDRESS__)
    // From the heap, so that the sanitizer checks its bounds; aligned as the mapping would be.
    void* memory = std::aligned_alloc(PlatSparsePageSize, RoundUpToPage(bytes));
    if (memory)
        std::memset(memory, 0, RoundUpToPage(bytes));
    return memory;
#else
    void* mapped = mmap(nullptr, RoundUpToPage(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    // Where the system makes 2 MB pages unasked, one write would make a whole one resident.
    madvise(mapped, RoundUpToPage(bytes), MADV_NOHUGEPAGE);
    return mapped;
#endif
}

void PlatFreeSparsePages(void* memory, U64 bytes)
{
    if (!memory)
        return;
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
    std::free(memory);
#else
    munmap(memory, RoundUpToPage(bytes == 0 ? 1 : bytes));
#endif
}

BIT PlatPreferLargePages(const void* memory, U64 bytes)
{
#ifndef MADV_COLLAPSE
    constexpr int MADV_COLLAPSE = 25;
#endif
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(memory);
    if (!memory || bytes > ~std::uintptr_t(0) - at)
        return false;
    const std::uintptr_t first = (at + LargePage - 1) & ~std::uintptr_t(LargePage - 1);
    const std::uintptr_t end = (at + bytes) & ~std::uintptr_t(LargePage - 1);
    if (first >= end)
        return false;
    return madvise(reinterpret_cast<void*>(first), end - first, MADV_COLLAPSE) == 0;
}
