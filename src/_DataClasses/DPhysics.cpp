/*
 * Moves, flips, reads and writes one line segment of a physics set, working directly on its end
 * points.
 */
#include "_DataClasses/DPhysics.h"

#include "Fwk/CFileIO.h"

#include <utility>

CSegment DPhysicsItem::AsSegment() const
{
    CSegment segment;
    segment.x1 = x1, segment.y1 = y1;
    segment.x2 = x2, segment.y2 = y2;
    return segment;
}

namespace {

// Moves the pair along its axis so that the smaller end becomes v.
void MoveEnds(F64& a, F64& b, F64 v)
{
    // The far end is computed first, since it needs the old near end: 4 and 10 moved to 0 give 0
    // and 6.
    if (b > a) {
        b = b - a + v;
        a = v;
    } else {
        a = a - b + v;
        b = v;
    }
}

} // namespace

void DPhysicsItem::MoveToX(F64 x) { MoveEnds(x1, x2, x); }

void DPhysicsItem::MoveToY(F64 y) { MoveEnds(y1, y2, y); }

void DPhysicsItem::Flip(S32 mode)
{
    if (mode == 2 || mode == 3)
        std::swap(x1, x2);
    if (mode == 1 || mode == 3)
        std::swap(y1, y2);
}

can_throw_t DPhysicsItem::Read(CFileIO& io)
{
    // Write must keep this order; 32 bytes of coordinates, 8 of value and 16 of properties make
    // the 56 of PayloadSize.
    for (F64* field : {&x1, &y1, &x2, &y2})
        *field = io.ReadF64();
    value = io.ReadUBE(8);
    for (U32& property : properties)
        property = U32(io.ReadUBE(4));
    return {};
}

void DPhysicsItem::Write(CFileIO& io) const
{
    for (F64 field : {x1, y1, x2, y2})
        io.WriteF64(field);
    io.WriteUBE(value, 8);
    for (U32 property : properties)
        io.WriteUBE(property, 4);
}
