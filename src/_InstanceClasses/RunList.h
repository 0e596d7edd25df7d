#pragma once
// A list that either borrows a run of elements kept by someone else (a store of many such runs,
// one block for all) or holds a block of its own, which it takes as soon as it grows or is
// assigned: a run never grows in place. Copies are lists of their own. For the collision graph's
// junction and segment lists, which are written once by the graph's build and rarely after.

#include "Main/Types/QTypes.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>

template <class T>
class RunList
{
public:
    RunList() = default;
    RunList(std::initializer_list<T> list) { Append(list.begin(), list.size()); }
    RunList(const RunList& other) { Append(other.begin(), other.size()); }
    RunList(RunList&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_)
    {
        other.data_ = nullptr, other.size_ = other.capacity_ = 0;
    }
    RunList& operator=(const RunList& other)
    {
        if (&other != this)
            Assign_(other.begin(), other.size());
        return *this;
    }
    RunList& operator=(RunList&& other) noexcept
    {
        if (&other != this) {
            Free_();
            data_ = other.data_, size_ = other.size_, capacity_ = other.capacity_;
            other.data_ = nullptr, other.size_ = other.capacity_ = 0;
        }
        return *this;
    }
    RunList& operator=(std::initializer_list<T> list)
    {
        Assign_(list.begin(), list.size());
        return *this;
    }
    ~RunList() { Free_(); }

    // Uses count elements at run, which the caller keeps alive and unchanged in place as long as
    // the list uses them.
    void Borrow(T* run, std::size_t count)
    {
        Free_();
        data_ = run, size_ = U32(count), capacity_ = 0;
    }
    // Appends the elements in order.
    void Append(const T* first, std::size_t count)
    {
        if (count == 0)
            return;
        Grow_(size_ + count);
        std::copy(first, first + count, data_ + size_);
        size_ += U32(count);
    }
    void push_back(const T& value) { Append(&value, 1); }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        T value(std::forward<Args>(args)...);
        Grow_(size_ + 1);
        data_[size_] = std::move(value);
        return data_[size_++];
    }
    // Empties the list and gives back a block of its own.
    void clear()
    {
        Free_();
        data_ = nullptr, size_ = capacity_ = 0;
    }

    std::size_t size() const { return size_; }
    BIT empty() const { return size_ == 0; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

private:
    void Assign_(const T* first, std::size_t count)
    {
        // Built aside first: the source may lie in this list's own block.
        RunList copy;
        copy.Append(first, count);
        *this = std::move(copy);
    }
    // Room for n elements in a block of the list's own, the present ones kept; doubling, as a
    // vector grows.
    void Grow_(std::size_t n)
    {
        if (n <= capacity_)
            return;
        const std::size_t capacity = std::max<std::size_t>(n, std::size_t(capacity_) * 2);
        T* block = new T[capacity];
        std::copy(data_, data_ + size_, block);
        Free_();
        data_ = block, capacity_ = U32(capacity);
    }
    void Free_()
    {
        if (capacity_ != 0)
            delete[] data_;
    }

    T* data_ = nullptr;
    U32 size_ = 0;
    // The size of the list's own block; 0 while it borrows its run (or holds nothing).
    U32 capacity_ = 0;
};
