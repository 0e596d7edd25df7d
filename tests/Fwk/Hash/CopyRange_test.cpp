/*
 * Checks the range copies that take element indices but a byte count, and the text copy into a
 * list of U64. A refused copy fails with a message and, for CopyRange, leaves the destination as
 * it was.
 */
#include "Fwk/Hash/CopyRange.h"

#include "Support/Failure.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CopyRange, CopiesBytesAtElementIndices)
{
    std::vector<U32> destination(4, 0);
    const std::vector<U32> source{1, 2, 3, 4};
    // 8 bytes are two U32 elements, so source[2] and source[3] land at destination[1].
    EXPECT_EQ(FailureOf([&] { (void)CopyRange(destination, 1, source, 2, 8); }), "");
    EXPECT_EQ(destination, (std::vector<U32>{0, 3, 4, 0}));
    EXPECT_EQ(FailureOf([&] { (void)CopyRange(destination, 3, source, 0, 0); }), "");

    std::vector<U08> bytes{1, 2, 3, 4, 5};
    // The ranges overlap by three bytes; a plain forward byte copy would spread the first 1 over
    // the rest.
    EXPECT_EQ(FailureOf([&] { (void)CopyRangeBytes(bytes, 1, bytes, 0, 4); }), "");
    EXPECT_EQ(bytes, (std::vector<U08>{1, 1, 2, 3, 4}));
}

TEST(CopyRange, RefusesBadRangesWithTheirCheckLetter)
{
    std::vector<S32> destination(4, 7);
    const std::vector<S32> source(2, 1);
    const struct
    {
        U32 destinationIndex, sourceIndex, count;
        // A and B stand for the destination's index and end, C and D for the source's. In the
        // wrapping row, 12 + 0xFFFFFFFC is 8 in 32 bits, which would seem to fit the 16 bytes.
        char letter;
    } cases[] = {
        {4, 0, 0, 'A'},
        {1, 0, 13, 'B'},
        {0xFFFFFFFF, 0, 4, 'A'},
        {3, 0, 0xFFFFFFFC, 'B'}, // wraps in 32 bits
        {0, 2, 0, 'C'},
        {0, 1, 5, 'D'},
        {0, 0, 9, 'D'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        ::testing::internal::CaptureStderr();
        const std::string failure =
            FailureOf([&] { (void)CopyRange(destination, c.destinationIndex, source, c.sourceIndex, c.count); });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("out of range copy!! ") + c.letter + "\n");
        EXPECT_EQ(failure, "out of range copy!!");
        EXPECT_EQ(destination, std::vector<S32>(4, 7));
    }
}

TEST(CopyRange, TextIntoList)
{
    std::vector<U64> list(2, 0);
    EXPECT_EQ(FailureOf([&] { (void)CopyTextIntoList(list, "abcdefghij", 10); }), "");
    EXPECT_EQ(std::memcmp(list.data(), "abcdefghij", 10), 0);
    // Four bytes are more than the text has, and the 17 below are more than the list's 16.
    EXPECT_EQ(FailureOf([&] { (void)CopyTextIntoList(list, "abc", 4); }), "out of range copy 2!!");
    EXPECT_EQ(FailureOf([&] { (void)CopyTextIntoList(list, std::string(20, 'x'), 17); }), "out of range copy 2!!");
    std::vector<U64> empty;
    EXPECT_EQ(FailureOf([&] { (void)CopyTextIntoList(empty, "", 0); }), "");
}

} // namespace
