#pragma once
// A packed array of bits in bytes taken from the runtime library's malloc. Nothing in the engine
// uses it. Every operation but create on an array without bytes is an assertion failure.

#include "Main/Types/QTypes.h"

#include <cstddef>

class bool_array
{
public:
    bool_array() = default;
    ~bool_array();
    bool_array(const bool_array&) = delete;
    bool_array& operator=(const bool_array&) = delete;

    // Replaces the bytes with room for `bits` bits (undefined values); false for 0 bits or when
    // malloc fails, which leaves the array without bytes.
    BIT create(std::size_t bits);
    // Every bit set to `value`.
    void initialize(BIT value);

    BIT operator[](std::size_t i) const;
    // As [], but std::out_of_range ("invalid bool_array subscript") past the end.
    BIT at(std::size_t i) const;
    void set(std::size_t i);
    void reset(std::size_t i);

    std::size_t size() const { return _M_length; }
    // Set bits in all of the array, or in [begin, end): 0 when begin >= end, std::out_of_range
    // when end is past the end.
    std::size_t count() const;
    std::size_t count(std::size_t begin, std::size_t end) const;
    // Every bit inverted.
    void flip();

private:
    void Check_() const;
    void ClearTail_();

    U08* _M_byte_ptr = nullptr;
    std::size_t _M_length = 0;
};
