#pragma once
// Zero-filled memory for large tables that are written all over at once (the renderer's command
// lists and source slots): backed by 2 MB pages where the system offers them, so that a frame
// that touches every row's list does not miss the address cache at every row.

#include "Main/Types/QTypes.h"

#include <cstddef>
#include <new>

// Zero-filled, 64-byte aligned; nullptr when no memory is left. Freed by PlatFreeLargePages with
// the same size.
void* PlatAllocLargePages(U64 bytes);
void PlatFreeLargePages(void* memory, U64 bytes);

// Zero-filled tables of which a frame writes only parts (the renderer's command lists, source
// slots and window blocks): ordinary pages, each taken from the system when first written and
// never in 2 MB pages, so that what stays resident is what was written. Page aligned; nullptr
// when no memory is left. Freed by PlatFreeSparsePages with the same size.
void* PlatAllocSparsePages(U64 bytes);
void PlatFreeSparsePages(void* memory, U64 bytes);
constexpr U64 PlatSparsePageSize = 4096;
constexpr U64 PlatLargePageSize = U64(2) << 20;

// Memory already in use and walked often, spread over many small pages (a large level's objects
// on the heap): asks the system to back the 2 MB-aligned part of [memory, memory + bytes) with
// 2 MB pages now, so that a walk over it no longer misses the address cache at every object. The
// contents stay as they are; pages of the range not yet resident become resident. False when the
// system cannot (no such pages, an older kernel): the memory works as well.
BIT PlatPreferLargePages(const void* memory, U64 bytes);

// An allocator for containers of such tables.
template <class T>
struct LargePageAllocator
{
    using value_type = T;

    LargePageAllocator() = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > ~U64(0) / sizeof(T))
            throw std::bad_array_new_length();
        void* memory = PlatAllocLargePages(U64(count) * sizeof(T));
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) noexcept { PlatFreeLargePages(memory, U64(count) * sizeof(T)); }

    template <class U>
    bool operator==(const LargePageAllocator<U>&) const noexcept
    {
        return true;
    }
};
