/*
 * Tests the start and end of a copy against both lists, then moves the bytes. CopyRangeBytes goes
 * through CopyElementBytes with an element size of 1, while CopyTextIntoList makes its own test. A
 * failed test throws before the copy, so the destination stays as it was.
 */
#include "Fwk/Hash/CopyRange.h"

#include "Fwk/Log.h"

#include <cstring>

namespace {

constexpr char OutOfRange[] = "out of range copy!!";

[[noreturn]] void Refuse(char check)
{
    LogLine(std::string(OutOfRange) + " " + check);
    throw exception(OutOfRange);
}

} // namespace

// A start index equal to the count is refused even when byteCount is 0, so an empty list can be
// neither source nor destination.
can_throw_t CopyElementBytes(void* destination, U64 destinationCount, U32 destinationIndex, const void* source,
                             U64 sourceCount, U32 sourceIndex, U32 byteCount, U32 elementSize)
{
    // Lists never hold 2^58 elements, so these products stay inside 64 bits.
    if (destinationIndex >= destinationCount)
        Refuse('A');
    // The index is widened before the product, which would otherwise wrap at 32 bits. With 10
    // elements of 4 bytes, index 8 and 8 bytes reach 40 and pass; 9 bytes reach 41 and throw.
    if (U64(destinationIndex) * elementSize + byteCount > destinationCount * elementSize)
        Refuse('B');
    if (sourceIndex >= sourceCount)
        Refuse('C');
    if (U64(sourceIndex) * elementSize + byteCount > sourceCount * elementSize)
        Refuse('D');
    // memmove: a list copied onto itself must not corrupt what it copies.
    if (byteCount > 0)
        std::memmove(static_cast<U08*>(destination) + U64(destinationIndex) * elementSize,
                     static_cast<const U08*>(source) + U64(sourceIndex) * elementSize, byteCount);
    return {};
}

can_throw_t CopyRangeBytes(std::vector<U08>& destination, U32 destinationIndex, const std::vector<U08>& source,
                           U32 sourceIndex, U32 byteCount)
{
    return CopyElementBytes(destination.data(), destination.size(), destinationIndex, source.data(), source.size(),
                            sourceIndex, byteCount, 1);
}

can_throw_t CopyTextIntoList(std::vector<U64>& destination, const std::string& text, U32 byteCount)
{
    // Unlike the element copies, this accepts a count of 0 for empty lists; the test below then
    // keeps their possibly null data pointers away from memcpy.
    if (byteCount > U64(destination.size()) * 8 || byteCount > text.size())
        throw exception("out of range copy 2!!");
    if (byteCount > 0)
        std::memcpy(destination.data(), text.data(), byteCount);
    return {};
}
