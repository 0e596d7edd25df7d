/*
 * Checks the CRC-32 and Adler-32 routines against known check values, against their start values
 * on empty input, and against a plain reference loop.
 */
#include "Libs/Checksum/Checksum.h"

#include <gtest/gtest.h>

#include <string>

TEST(Checksum, KnownValuesAndEmptyInput)
{
    const std::string check = "123456789";
    EXPECT_EQ(Crc32(check.data(), check.size()), 0xCBF43926u);
    EXPECT_EQ(Adler32("Wikipedia", 9), 0x11E60398u);
    EXPECT_EQ(Crc32("", 0), 0u);
    EXPECT_EQ(Adler32("", 0), 1u);
    EXPECT_EQ(Crc32OfVector({}), 0u);
    EXPECT_EQ(Adler32OfVector({}), 1u);
    EXPECT_EQ(Crc32OfVector({'I', 'E', 'N', 'D'}), 0xAE426082u);
}

TEST(Checksum, AdlerSumsStayExactOverLongRunsOfHighBytes)
{
    // Long runs of 0xFF are where deferred modulo reduction would overflow.
    const std::vector<U08> bytes(100000, 0xFF);
    // Reducing after every byte keeps both sums below 65521, so no addition here can overflow 32
    // bits and the expected value is exact.
    U32 a = 1, b = 0;
    for (U08 byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(Adler32OfVector(bytes), (b << 16) | a);
}
