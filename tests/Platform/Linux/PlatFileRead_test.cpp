/*
 * Compares PlatReadFileSpan with and without a callback between blocks, on temporary files: same
 * result, same bytes, expected number of calls. The callback counts itself in Betweens and returns
 * false at call StopAt, so both are set anew before the reads that are checked.
 */
#include "Platform/PlatFileIO.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
U32 Betweens = 0;
U32 StopAt = 0; // the call of `between` that stops the read; 0: none does
BIT Between() { return ++Betweens != StopAt; }

void Write(const std::string& path, const std::vector<U08>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
} // namespace

// A read in blocks with a call between them gives what the read at once gives, on random files
// and ranges around the block size.
TEST(PlatFileRead, AReadInBlocksGivesTheBytesOfTheReadAtOnce)
{
    TempFolder folder;
    std::mt19937_64 random(96);
    const U64 block = PlatReadBlock;
    for (const U64 size : {U64(0), U64(5), block - 1, block, block + 1, 3 * block + 777}) {
        SCOPED_TRACE(size);
        std::vector<U08> bytes(size);
        for (U08& b : bytes)
            b = U08(random());
        const std::string path = folder.File("file" + std::to_string(size));
        Write(path, bytes);
        // An empty file takes offset 0, since a remainder by zero is undefined.
        const U64 offset = size == 0 ? 0 : random() % std::min<U64>(size, 4096);
        for (const U64 length : {PlatToEndOfFile, size - offset, (size - offset) / 2, size + 1}) {
            // Both vectors start with the same bytes, so the comparison also covers what a read
            // does to earlier contents.
            std::vector<U08> once{1, 2, 3}, blocks{1, 2, 3};
            Betweens = 0, StopAt = 0;
            const S64 a = PlatReadFileSpan(path, offset, length, ~U64(0), once);
            const S64 b = PlatReadFileSpan(path, offset, length, ~U64(0), blocks, Between);
            EXPECT_EQ(a, b);
            EXPECT_EQ(once, blocks);
            // A length past the end, such as size + 1, counts as nothing read.
            const U64 read = length == PlatToEndOfFile ? size - offset : length <= size - offset ? length : 0;
            // Exactly one block gives 0 calls, block + 1 bytes give 1. Zero is apart because read
            // - 1 would wrap.
            EXPECT_EQ(Betweens, read == 0 ? 0 : U32((read - 1) / block)) << "one call between two blocks";
        }
    }
}

TEST(PlatFileRead, ABetweenThatSaysStopFailsTheReadAndLeavesTheBytes)
{
    TempFolder folder;
    const std::string path = folder.File("big");
    // Two blocks and one byte make three reads, hence two gaps to stop in.
    Write(path, std::vector<U08>(2 * PlatReadBlock + 1, 7));
    for (const U32 stop : {1u, 2u}) {
        std::vector<U08> out{9};
        Betweens = 0, StopAt = stop;
        EXPECT_EQ(PlatReadFileSpan(path, 0, PlatToEndOfFile, ~U64(0), out, Between), -1);
        EXPECT_EQ(out, std::vector<U08>{9});
        EXPECT_EQ(Betweens, stop);
    }
    StopAt = 0;
}
