/*
 * Tests a packed array of bits and a registry of memory pools. One bool_array is resized through
 * several lengths, then keeps its last length of 77 for the range counts and the bounds checks.
 * Misuse and exit behaviour run in child processes, where the tests match what is written to
 * stderr.
 */
#include "Libs/Nvwa/bool_array.h"
#include "Libs/Nvwa/mem_pool_base.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

TEST(BoolArray, SizingFillingCountingAndFlipping)
{
    bool_array bits;
    EXPECT_FALSE(bits.create(0));
    EXPECT_EQ(bits.size(), 0u);
    // The lengths sit on both sides of a byte boundary. 77 bits fill nine bytes and five bits of a
    // tenth, so three bits are spare; a flip that set them would make the count 3 instead of 0.
    for (const std::size_t n : {1u, 7u, 8u, 9u, 77u}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(bits.create(n));
        EXPECT_EQ(bits.size(), n);
        bits.initialize(true);
        // Bits past the end of the last byte stay clear, so the counts never see them.
        EXPECT_EQ(bits.count(), n);
        bits.flip();
        EXPECT_EQ(bits.count(), 0u);
        bits.flip();
        EXPECT_EQ(bits.count(), n);
        bits.initialize(false);
        EXPECT_EQ(bits.count(), 0u);
    }
    bits.set(0), bits.set(9), bits.set(10), bits.set(40), bits.set(76);
    EXPECT_TRUE(bits[9] && bits.at(76) && !bits[8]);
    bits.reset(9);
    EXPECT_FALSE(bits[9]);
    // Ranges include begin and leave out end. Bits 0, 10, 40 and 76 are set by now, so 10 to 41
    // counts two and 1 to 40 counts only bit 10.
    struct Case { std::size_t begin, end, count; };
    for (const Case c : {Case{0, 77, 4}, Case{1, 40, 1}, Case{10, 41, 2}, Case{11, 40, 0}, Case{76, 77, 1},
                         Case{50, 50, 0}, Case{60, 3, 0}})
        EXPECT_EQ(bits.count(c.begin, c.end), c.count) << c.begin << ".." << c.end;
    // A reversed range counts as empty even with both ends past the size, while a forward range
    // ending at 78 throws.
    EXPECT_EQ(bits.count(80, 78), 0u);
    try {
        (void)bits.count(0, 78);
        ADD_FAILURE() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid bool_array subscript");
    }
    EXPECT_THROW((void)bits.at(77), std::out_of_range);
}

TEST(BoolArray, UseWithoutBytesIsAnAssertionFailure)
{
    EXPECT_DEATH(
        {
            bool_array bits;
            bits.initialize(true);
        },
        "_M_byte_ptr");
    EXPECT_DEATH(
        {
            bool_array bits;
            (void)bits.count();
        },
        "_M_byte_ptr");
}

namespace
{
std::vector<std::string> Recycled;

class NamedPool : public mem_pool_base
{
public:
    explicit NamedPool(const char* name) : name_(name) {}
    // Writes to stderr because that is the stream EXPECT_EXIT compares, which makes the order of
    // deletion visible.
    ~NamedPool() override { std::fprintf(stderr, "deleted %s\n", name_); }
    void recycle() override { Recycled.push_back(name_); }

private:
    const char* name_;
};
} // namespace

TEST(MemPoolSet, RecyclesInOrderAndDeletesNewestFirstAtExit)
{
    void* raw = mem_pool_base::alloc_sys(32);
    ASSERT_NE(raw, nullptr);
    mem_pool_base::dealloc_sys(raw);
    // The pools are deleted as the process exits, so this has to run in a child. A failed check
    // leaves through _Exit(1), which skips the exit handlers and gives the wrong exit code.
    EXPECT_EXIT(
        {
            mem_pool_set& set = mem_pool_set::instance();
            set.add(new NamedPool("first"));
            set.add(new NamedPool("second"));
            set.recycle();
            if (Recycled != std::vector<std::string>{"first", "second"} || &mem_pool_set::instance() != &set ||
                set.size() != 2)
                std::_Exit(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "deleted second\ndeleted first\n");
}
