#pragma once
// A zero-filled table of records whose all-zero form is their empty state. Sparse, its pages are
// taken from the system when first written: what a frame leaves unwritten costs no memory, and
// pages that no frame needs any more can be given back. Dense (large pages), it is for tables a
// frame writes all over, which then miss the address cache far less.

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
    explicit SparseTable(BIT largePages = false) : large_(largePages) {}

    // `count` zero entries in fresh pages; the old entries go.
    void Resize(U64 count)
    {
        data_.reset();
        size_ = 0;
        if (count == 0)
            return;
        if (count > ~U64(0) / sizeof(T) / 2)
            throw std::bad_alloc();
        T* entries = static_cast<T*>(large_ ? PlatAllocLargePages(count * sizeof(T))
                                            : PlatAllocSparsePages(count * sizeof(T)));
        if (!entries)
            throw std::bad_alloc();
        data_ = std::unique_ptr<T, Free>(entries, Free{count * sizeof(T), large_});
        size_ = count;
    }
    void Clear() { Resize(0); }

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
        BIT large = false;
        void operator()(T* p) const { large ? PlatFreeLargePages(p, bytes) : PlatFreeSparsePages(p, bytes); }
    };
    std::unique_ptr<T, Free> data_;
    U64 size_ = 0;
    BIT large_ = false;
};
