#pragma once
// A zero-filled table whose pages are taken from the system when first written: what a frame
// leaves unwritten costs no memory, and pages that no frame needs any more can be given back.
// For records whose all-zero form is their empty state.

#include "Main/Types/QTypes.h"
#include "Platform/PlatLargePages.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>

template <class T>
class SparseTable
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    // `count` zero entries in fresh pages; the old entries go.
    void Resize(U64 count)
    {
        data_.reset();
        size_ = 0;
        if (count == 0)
            return;
        if (count > ~U64(0) / sizeof(T) / 2)
            throw std::bad_alloc();
        T* entries = static_cast<T*>(PlatAllocSparsePages(count * sizeof(T)));
        if (!entries)
            throw std::bad_alloc();
        data_ = std::unique_ptr<T, Free>(entries, Free{count * sizeof(T)});
        size_ = count;
    }
    void Clear() { Resize(0); }
    // Entries [first, first + count) are no longer needed: the pages that hold only such entries
    // go back to the system and read as zero entries from then on.
    void Discard(U64 first, U64 count)
    {
        if (first >= size_)
            return;
        if (count > size_ - first)
            count = size_ - first;
        PlatDiscardSparsePages(data_.get(), first * sizeof(T), count * sizeof(T));
    }
    // True when Discard(first, count) would give back at least one page.
    static BIT Discards(U64 first, U64 count)
    {
        const U64 start = (first * sizeof(T) + PlatSparsePageSize - 1) / PlatSparsePageSize;
        const U64 end = (first + count) * sizeof(T) / PlatSparsePageSize;
        return end > start;
    }

    T& operator[](U64 i) { return data_.get()[i]; }
    const T& operator[](U64 i) const { return data_.get()[i]; }
    const T& at(U64 i) const
    {
        if (i >= size_)
            throw std::out_of_range("no such table entry");
        return data_.get()[i];
    }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    U64 size() const { return size_; }
    BIT empty() const { return size_ == 0; }

private:
    struct Free
    {
        U64 bytes = 0;
        void operator()(T* p) const { PlatFreeSparsePages(p, bytes); }
    };
    std::unique_ptr<T, Free> data_;
    U64 size_ = 0;
};
