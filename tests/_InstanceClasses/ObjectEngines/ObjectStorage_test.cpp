// The object's segment slots and start banks, made on first use, against plain arrays of every
// slot driven by the same random stores, reads and copies: every read answers the same.
#include "_InstanceClasses/CLevelObject.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <random>

namespace
{
// Value-initialised members make a fresh model read as zeros throughout, which is what an object
// with no slots made yet must answer.
struct Model
{
    std::array<CollisionSegment, BLevelObject::SegmentSlots> segments{};
    U32 count = 0;
    std::array<S64, BLevelObject::ValueCount> ints{};
    std::array<F64, BLevelObject::ValueCount> flos{};
};

// Doubles are compared by their bits because -0.0 == 0.0 is true, so a lost sign would otherwise
// pass. A segment index past the last slot is expected to read slot 0.
void ExpectSame(const BLevelObject& o, const Model& m, int step)
{
    ASSERT_EQ(o.GetSegmentCount(), m.count) << step;
    for (U32 i = 0; i < 40; ++i) {
        const CollisionSegment& s = o.GetSegment(i);
        const CollisionSegment& t = m.segments[i < BLevelObject::SegmentSlots ? i : 0];
        ASSERT_EQ(std::bit_cast<U64>(s.Geometry.x1), std::bit_cast<U64>(t.Geometry.x1)) << step << " " << i;
        ASSERT_EQ(std::bit_cast<U64>(s.Geometry.y2), std::bit_cast<U64>(t.Geometry.y2)) << step << " " << i;
        ASSERT_EQ(s.Props, t.Props) << step << " " << i;
    }
    // Four indices beyond the bank are read too, and these must answer 0.
    for (U32 i = 0; i < BLevelObject::ValueCount + 4; ++i) {
        ASSERT_EQ(o.GetStartInt(i), i < BLevelObject::ValueCount ? m.ints[i] : 0) << step << " " << i;
        ASSERT_EQ(std::bit_cast<U64>(o.GetStartFlo(i)), std::bit_cast<U64>(i < BLevelObject::ValueCount ? m.flos[i] : 0.0))
            << step << " " << i;
    }
}

TEST(ObjectStorage, SlotsMadeOnFirstUseReadAsFullArrays)
{
    // The fixed seed gives the same sequence of steps on each run, so a failing step number can be
    // reproduced.
    std::mt19937 random(17);
    std::array<BLevelObject, 3> objects;
    std::array<Model, 3> models;
    for (int step = 0; step < 4000; ++step) {
        const U32 k = random() % 3, i = random() % 40;
        BLevelObject& o = objects[k];
        Model& m = models[k];
        // About a quarter of the values are zeros of either sign; the rest are whole numbers from
        // -100 to 99.
        const F64 v = random() % 4 == 0 ? (random() % 2 ? -0.0 : 0.0) : F64(S32(random() % 200) - 100);
        // A draw of 6 changes nothing, so that step only repeats the reads.
        switch (random() % 7) {
        case 0: {
            const CollisionSegment s(v, 1, 2, v, random() % 9, 0, 0, 0, 0);
            // A store past the last slot must be dropped, unlike the in-place change below, which
            // lands in slot 0.
            o.SetSegment(s, i);
            if (i < BLevelObject::SegmentSlots)
                m.segments[i] = s;
            break;
        }
        case 1: // a slot changed in place
            o.GetSegment(i).Props[1] = U32(v);
            m.segments[i < BLevelObject::SegmentSlots ? i : 0].Props[1] = U32(v);
            break;
        case 2:
            o.SetSegmentCount(i);
            // The count is kept as given, up to 39, without regard to the number of slots.
            m.count = i;
            break;
        case 3:
            // Indices run 0, 7, 14 up to 273, so the slots between stay zero and the high ones
            // fall outside the bank.
            o.SetStartInt(S64(v), i * 7);
            if (i * 7 < BLevelObject::ValueCount)
                m.ints[i * 7] = S64(v);
            break;
        case 4:
            o.SetStartFlo(v, i * 7);
            if (i * 7 < BLevelObject::ValueCount)
                m.flos[i * 7] = v;
            break;
        case 5: { // one object takes every field of another
            const U32 from = random() % 3;
            if (from != k) {
                o = objects[from];
                m = models[from];
            }
            break;
        }
        default:
            break;
        }
        // Only the object just drawn is checked. Storage wrongly shared after a copy shows once
        // the other object is drawn.
        ExpectSame(o, m, step);
    }
}
} // namespace

namespace
{
// The packed key bytes the sort asks for are the bytes GetSortKeyByte answers one by one.
TEST(ObjectStorage, PackedSortKeyBytesAreTheBytesOneByOne)
{
    std::mt19937_64 random(23);
    // The last entry has every bit but the sign set, which is a NaN.
    const F64 odd[] = {0.0, -0.0, 1e300, -1e-300, std::bit_cast<F64>(~U64{0} >> 1)};
    for (int n = 0; n < 2000; ++n) {
        BLevelObject o;
        o.SetOrderKey(S32(random()));
        o.SetEnabled(random() % 2 == 0);
        for (U32 k = 0; k < 4; ++k)
            o.SetFlo(random() % 4 == 0 ? odd[random() % 5] : F64(S64(random() % 100000) - 50000) / 8.0,
                     BLevelObject::XIndex + k);
        for (U32 key = 0; key < 8; ++key) {
            U64 bytes = 0;
            // Byte 0 is the lowest: bytes 0x34, 0x12 and then zeros pack to 0x1234. Widening to
            // U64 comes first because the shift reaches 56.
            for (U32 b = 0; b < 8; ++b)
                bytes |= U64(o.GetSortKeyByte(key, b)) << (8 * b);
            ASSERT_EQ(o.GetSortKeyBytes(key), bytes) << n << " " << key;
        }
    }
}
} // namespace
