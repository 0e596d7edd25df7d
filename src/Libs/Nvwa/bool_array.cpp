/*
 * Stores bits eight to a byte, bit i at position i & 7 of byte i >> 3, in a malloc buffer the
 * object owns. A successful create must come first, then initialize, since the new bytes hold
 * arbitrary values. initialize and flip zero the spare bits of the last byte, because the
 * whole-array count adds up full bytes.
 */
#include "Libs/Nvwa/bool_array.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace
{
constexpr std::array<U08, 256> BitCounts = [] {
    std::array<U08, 256> counts{};
    for (U32 v = 0; v < 256; ++v)
        counts[v] = U08((v & 1) + ((v >> 1) & 1) + ((v >> 2) & 1) + ((v >> 3) & 1) + ((v >> 4) & 1) + ((v >> 5) & 1) +
                        ((v >> 6) & 1) + ((v >> 7) & 1));
    return counts;
}();

// Rounds up: 9 bits give (8 >> 3) + 1 = 2. Zero would wrap around, so create turns it away first.
std::size_t ByteCount(std::size_t bits) { return ((bits - 1) >> 3) + 1; }
} // namespace

bool_array::~bool_array() { std::free(_M_byte_ptr); }

void bool_array::Check_() const
{
    if (_M_byte_ptr == nullptr) {
        std::fputs("bool_array: assertion failed: _M_byte_ptr\n", stderr);
        std::abort();
    }
}

void bool_array::ClearTail_()
{
    // With 10 bits, used is 2 and the mask 0b11 keeps the low two bits of byte 1.
    if (const std::size_t used = _M_length & 7; used != 0)
        _M_byte_ptr[ByteCount(_M_length) - 1] &= U08((1u << used) - 1);
}

BIT bool_array::create(std::size_t bits)
{
    std::free(_M_byte_ptr);
    _M_byte_ptr = nullptr;
    _M_length = 0;
    if (bits == 0)
        return false;
    _M_byte_ptr = static_cast<U08*>(std::malloc(ByteCount(bits)));
    if (_M_byte_ptr == nullptr)
        return false;
    _M_length = bits;
    return true;
}

void bool_array::initialize(BIT value)
{
    Check_();
    std::memset(_M_byte_ptr, value ? 0xFF : 0x00, ByteCount(_M_length));
    ClearTail_();
}

BIT bool_array::operator[](std::size_t i) const
{
    Check_();
    // The index is not checked against the length here; at does that before calling.
    return (_M_byte_ptr[i >> 3] >> (i & 7)) & 1;
}

BIT bool_array::at(std::size_t i) const
{
    Check_();
    if (i >= _M_length)
        throw std::out_of_range("invalid bool_array subscript");
    return (*this)[i];
}

void bool_array::set(std::size_t i)
{
    Check_();
    if (i >= _M_length)
        throw std::out_of_range("invalid bool_array subscript");
    _M_byte_ptr[i >> 3] |= U08(1u << (i & 7));
}

void bool_array::reset(std::size_t i)
{
    Check_();
    if (i >= _M_length)
        throw std::out_of_range("invalid bool_array subscript");
    _M_byte_ptr[i >> 3] &= U08(~(1u << (i & 7)));
}

std::size_t bool_array::count() const
{
    Check_();
    std::size_t total = 0;
    for (std::size_t b = 0, n = ByteCount(_M_length); b < n; ++b)
        total += BitCounts[_M_byte_ptr[b]];
    return total;
}

std::size_t bool_array::count(std::size_t begin, std::size_t end) const
{
    Check_();
    // Tested before the bound, so an empty range past the end yields 0 instead of throwing.
    if (begin >= end)
        return 0;
    if (end > _M_length)
        throw std::out_of_range("invalid bool_array subscript");
    std::size_t total = 0;
    std::size_t i = begin;
    for (; i < end && (i & 7) != 0; ++i)
        total += (*this)[i];
    // For 5 to 20: bits 5 to 7 singly, byte 1 by table, then 16 to 19 singly.
    for (; i + 8 <= end; i += 8)
        total += BitCounts[_M_byte_ptr[i >> 3]];
    for (; i < end; ++i)
        total += (*this)[i];
    return total;
}

void bool_array::flip()
{
    Check_();
    for (std::size_t b = 0, n = ByteCount(_M_length); b < n; ++b)
        _M_byte_ptr[b] = U08(~_M_byte_ptr[b]);
    // The inversion has just set the spare bits.
    ClearTail_();
}
