/*
 * Pins the byte layout of nested integer lists with literal bytes for writing and for reading,
 * then sends values through both. Each list is a four-byte count, most significant byte first,
 * followed by its items, and an innermost integer takes four bytes whatever its type. Written
 * starts from an empty buffer, and ExpectRoundTrip hands its result to the reader.
 */
#include "Fwk/Serialize/VectorSerializers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Bytes = std::vector<U08>;

template <class Value>
Bytes Written(const Value& value)
{
    Bytes bytes;
    SerializeVectors(value, bytes);
    return bytes;
}

TEST(VectorSerializers, WrittenBytes)
{
    EXPECT_EQ(Written(VectorList2<U32>{}), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Written(VectorList2<std::int8_t>{{}}), (Bytes{0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Written(VectorList2<U08>{{1, 2}}), (Bytes{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2}));
    // A signed element is sign-extended to four bytes, so -2 becomes FF FF FF FE, while the same
    // 16 bits held as U16 below are zero-extended to 00 00 FF FE.
    EXPECT_EQ(Written(VectorList2<std::int16_t>{{-2}}), (Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(Written(VectorList2<U16>{{0xFFFE}}), (Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0xFF, 0xFE}));
    EXPECT_EQ(Written(VectorList2<std::int8_t>{{-1}, {}}),
              (Bytes{0, 0, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(Written(VectorList3<U32>{{{7}}, {}}),
              (Bytes{0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0}));

    // The writer appends, so the 0xAA already in the buffer must stay in front.
    Bytes bytes{0xAA};
    SerializeVectors(VectorList2<S32>{{-1}}, bytes);
    EXPECT_EQ(bytes, (Bytes{0xAA, 0, 0, 0, 1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(VectorSerializers, ReadBytes)
{
    // The old {9} is discarded, and the second list is already in place when its missing count
    // throws, so a failed read leaves what it had built.
    VectorList2<U08> u8{{9}};
    EXPECT_THROW(DeserializeVectors(Bytes{0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 5}, u8), std::out_of_range);
    EXPECT_EQ(u8, (VectorList2<U08>{{5}, {}}));

    // The element 0x00000105 is cut down to its low byte, 5.
    DeserializeVectors(Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 5}, u8);
    EXPECT_EQ(u8, (VectorList2<U08>{{5}}));

    DeserializeVectors(Bytes{0xFF, 0xFF, 0xFF, 0xFF}, u8);
    EXPECT_TRUE(u8.empty());

    // Here the outer count itself is cut short, so the throw comes before the target is touched.
    VectorList3<S32> s32{{{1}}};
    EXPECT_THROW(DeserializeVectors(Bytes{0, 0, 0}, s32), std::out_of_range);
    EXPECT_EQ(s32, (VectorList3<S32>{{{1}}}));

    // The trailing 0x99 is left unread and is no error.
    VectorList2<std::int16_t> s16;
    DeserializeVectors(Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0x99}, s16);
    EXPECT_EQ(s16, (VectorList2<std::int16_t>{{-2}}));

    // A negative inner count leaves its list empty; the next bytes are the next count.
    VectorList3<U16> u16;
    DeserializeVectors(Bytes{0, 0, 0, 1, 0, 0, 0, 2, 0x80, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3}, u16);
    EXPECT_EQ(u16, (VectorList3<U16>{{{}, {3}}}));

    // A huge count on a short input fails at the first missing element without a huge allocation.
    VectorList2<U32> u32;
    EXPECT_THROW(DeserializeVectors(Bytes{0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, u32), std::out_of_range);
    // The four bytes after the count give one empty list; the second list was added before its
    // count was found missing, hence two.
    EXPECT_EQ(u32.size(), 2u);
}

template <class Value>
void ExpectRoundTrip(const Value& value)
{
    Value back;
    DeserializeVectors(Written(value), back);
    EXPECT_EQ(back, value);
}

TEST(VectorSerializers, EveryTypeAndDepthRoundTrips)
{
    ExpectRoundTrip(VectorList2<U08>{{0, 255}, {}, {7}});
    ExpectRoundTrip(VectorList2<std::int8_t>{{-128, 127}, {}});
    ExpectRoundTrip(VectorList2<U16>{{0, 65535}});
    ExpectRoundTrip(VectorList2<std::int16_t>{{-32768, 32767}});
    ExpectRoundTrip(VectorList2<U32>{{0, 0xFFFFFFFF}});
    ExpectRoundTrip(VectorList2<S32>{{INT32_MIN, INT32_MAX}});
    ExpectRoundTrip(VectorList3<U08>{{{1}, {}}, {}, {{2, 3}}});
    ExpectRoundTrip(VectorList3<std::int8_t>{{{-1}}});
    ExpectRoundTrip(VectorList3<U16>{{{65535}, {}}});
    ExpectRoundTrip(VectorList3<std::int16_t>{{{-2, 2}}});
    ExpectRoundTrip(VectorList3<U32>{{}, {{0x80000000}}});
    ExpectRoundTrip(VectorList3<S32>{{{-5}}, {{}, {6}}});
}

} // namespace
