/*
 * Exercises the counting allocator behind new and delete. Each block has a DebugNewBlock header
 * just before the memory handed out, and the tests read it directly to check magic, size, array
 * flag and recorded site. Live block and byte counts belong to the whole process, so tests compare
 * them with a value taken at their start. Further tests cover the cache of released blocks,
 * releases across threads, the leak report, and misuse that must end the program, which runs in
 * child processes.
 */
#include "Libs/Nvwa/debug_new.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Hides where a pointer came from, so the compiler does not judge the deliberate misuse.
template <class T>
T* Opaque(T* p)
{
    // The empty assembly claims that it may change p, so the optimiser can no longer link the
    // result to the allocation it came from.
    asm volatile("" : "+r"(p));
    return p;
}

// Steps back by one header from the address the program holds. The pointer must be the start of a
// block from this allocator; an address inside a block would give a meaningless header.
const DebugNewBlock* HeaderOf(const void* p)
{
    p = Opaque(p);
    return reinterpret_cast<const DebugNewBlock*>(static_cast<const char*>(p) - sizeof(DebugNewBlock));
}

struct Tracked
{
    int value = 7;
};

// The blocks the exit check is to find: still reachable, so the leak sanitizer of a sanitised
// build lets them be.
Tracked* volatile HeldAtExit[2];

// An alignment of 64 is above what plain new promises, so the compiler picks the aligned form of
// operator new for this type.
struct alignas(64) Wide
{
    char bytes[64];
};
} // namespace

TEST(DebugNew, BlocksCarryMagicSizeAndAlignment)
{
    // The test framework holds blocks of its own, so only the difference from this value means
    // anything.
    const S32 before = DebugNewLiveBlocks();
    char* a = new char[40];
    char* zero = new char[0];
    // Even empty arrays need addresses of their own, so each takes a real block and adds to the
    // live count.
    char* other = new char[0];
    EXPECT_NE(zero, nullptr);
    EXPECT_NE(zero, other);
    EXPECT_EQ(DebugNewLiveBlocks(), before + 3);
    a = Opaque(a);
    EXPECT_EQ(HeaderOf(a)->magic, DebugNewMagic);
    EXPECT_EQ(HeaderOf(a)->size, 40u);
    EXPECT_TRUE(DebugNewIsArrayBlock(a));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    delete[] a;
    delete[] zero;
    delete[] other;
    EXPECT_EQ(DebugNewLiveBlocks(), before);

    Wide* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
    EXPECT_TRUE(DebugNewIsCounted(wide));
    delete wide;
    EXPECT_EQ(DebugNewLiveBlocks(), before);
}

TEST(DebugNew, NullDeleteAndNothrowForms)
{
    const S32 before = DebugNewLiveBlocks();
    // Deleting null must do nothing; a count lowered here would show in the comparison with the
    // starting value below.
    delete static_cast<Tracked*>(nullptr);
    delete[] static_cast<char*>(nullptr);
    Tracked* t = new (std::nothrow) Tracked;
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(DebugNewIsArrayBlock(t));
    delete t;
    EXPECT_EQ(DebugNewLiveBlocks(), before);
    // Adding the header to this size passes SIZE_MAX and wraps to a small number, so an allocator
    // that did not check would hand out a tiny block. The volatile keeps the compiler from seeing
    // the size and judging the call itself.
    volatile std::size_t hugeSize = SIZE_MAX - 8;
    void* huge = ::operator new(hugeSize, std::nothrow);
    EXPECT_EQ(huge, nullptr);
    EXPECT_THROW((void)::operator new(hugeSize), std::bad_alloc);
}

TEST(DebugNew, SiteTextIsRecordedOnceAndCut)
{
    // The offsets 3 and 7 taken from __LINE__ below count back to this line, so a line added or
    // removed in between makes the expected text wrong. SITE_NEW puts the real line number into
    // the text and stores 1 in the line field, which also carries the array flag; that is why the
    // flag is masked out before the comparison.
    Tracked* t = SITE_NEW Tracked;
    const DebugNewBlock* block = HeaderOf(t);
    EXPECT_EQ(block->line & ~DebugNewArrayFlag, 1u);
    EXPECT_STREQ(block->origin, ("On line " + std::to_string(__LINE__ - 3) + " of " __FILE__).c_str());

    // A second recording leaves the first site in place.
    DebugNewRecorder{"elsewhere", 9}.Record(t);
    EXPECT_STREQ(block->origin, ("On line " + std::to_string(__LINE__ - 7) + " of " __FILE__).c_str());
    delete t;

    // Of 300 characters 107 are kept, followed by the terminating zero at index 107. Recording on
    // an array block must also leave its array flag set, or the delete[] at the end would count as
    // a mismatch.
    const std::string longSite(300, 'x');
    char* p = new char[4];
    DebugNewRecorder{longSite.c_str(), 1}.Record(p);
    EXPECT_EQ(std::strlen(HeaderOf(p)->origin), 107u);
    EXPECT_EQ(HeaderOf(p)->origin[107], '\0');
    EXPECT_TRUE(DebugNewIsArrayBlock(p));
    delete[] p;
}

TEST(DebugNew, ListIsNewestFirst)
{
    testing::internal::CaptureStderr();
    // Output is on only around the listing, and stderr is captured, so the report can be searched
    // for the two addresses.
    DebugNewSetOutput(true);
    Tracked* older = SITE_NEW Tracked;
    Tracked* newer = SITE_NEW Tracked;
    const S32 live = CheckLeaks();
    DebugNewSetOutput(false);
    const std::string report = testing::internal::GetCapturedStderr();
    // Blocks of the test framework may be alive as well, so the two made here are only a lower
    // bound.
    EXPECT_GE(live, 2);
    const auto at = [&](const void* p) {
        char text[32];
        std::snprintf(text, sizeof text, "%p", p);
        return report.find(text);
    };
    // Both addresses must be found before their places are compared: a missing one gives npos, the
    // largest value, and a missing older block would pass the less-than check.
    ASSERT_NE(at(newer), std::string::npos);
    ASSERT_NE(at(older), std::string::npos);
    EXPECT_LT(at(newer), at(older));
    EXPECT_NE(report.find("memory leaks found. Looks like something went wrong!"), std::string::npos);
    delete newer;
    delete older;
}

TEST(DebugNew, ReleasedSmallBlocksServeTheThreadsNextOfTheirSizeClass)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "releases go straight to the address sanitizer";
#endif
    const S32 before = DebugNewLiveBlocks();
    const U64 bytesBefore = DebugNewLiveBytes();
    char* first = new char[40];
    const void* at = Opaque(first);
    delete[] first;
    EXPECT_EQ(DebugNewLiveBlocks(), before);
    // Sizes 40 and 48 share a class, so the block just released comes back at the same address.
    // Its header must now say 48, which shows that reuse writes the header anew.
    char* sameClass = new char[48];
    EXPECT_EQ(static_cast<const void*>(Opaque(sameClass)), at);
    EXPECT_EQ(HeaderOf(sameClass)->size, 48u);
    EXPECT_EQ(HeaderOf(sameClass)->magic, DebugNewMagic);
    // Live bytes count the size asked for, 48, without the header.
    EXPECT_EQ(DebugNewLiveBytes(), bytesBefore + 48);
    char* larger = new char[49];
    EXPECT_NE(static_cast<const void*>(Opaque(larger)), at);
    Tracked* object = new Tracked;   // a plain form after an array form of its class
    delete[] sameClass;
    delete[] larger;
    delete object;
    EXPECT_EQ(DebugNewLiveBlocks(), before);
    EXPECT_EQ(DebugNewLiveBytes(), bytesBefore);
    EXPECT_EQ(CheckMemCorruption(), 0);
}

namespace
{
// What a program sees of one run of random allocations and releases: each block's size, header
// and contents, and the live counts after every step.
struct RunSeen
{
    std::vector<U64> steps;
    // Kept apart from the steps because it is meant to differ between cache limits, while the
    // steps must not.
    U64 cachedMax = 0;
};
// The same seed gives the same sequence of sizes and releases, because no choice depends on an
// address. Two runs with different cache limits can therefore be compared step by step. The
// vectors used here also take counted memory, but they grow alike in both runs.
RunSeen RandomRun(U32 seed, U64 cacheLimit)
{
    DebugNewSetCacheLimit(cacheLimit);
    std::mt19937 random(seed);
    std::vector<std::pair<char*, std::size_t>> held;
    RunSeen seen;
    const S32 blocksBefore = DebugNewLiveBlocks();
    const U64 bytesBefore = DebugNewLiveBytes();
    // Each 10000 steps begin with 6000 that release 35 times in 100, so about 0.3 * 6000 = 1800
    // blocks pile up. The other 4000 release 80 times in 100, enough to drain them and fill the
    // cache.
    for (int step = 0; step < 30000; ++step) {
        // Bursts of releases let the cache fill past any bound, as a closed list does.
        const BIT release = !held.empty() && (random() % 100 < (step % 10000 < 6000 ? 35u : 80u));
        if (release) {
            const std::size_t k = random() % held.size();
            auto [p, size] = held[k];
            // The first and last byte were set to the low byte of the size, for example 44 for
            // 300. A block overwritten by a neighbour or handed out twice would probably differ;
            // an empty block has no byte to look at.
            const BIT intact = size == 0 || (p[0] == char(size) && p[size - 1] == char(size));
            seen.steps.push_back(intact ? 1 : 0);
            delete[] p;
            // Moves the last block into the gap instead of shifting the rest; the order of the
            // held blocks does not matter as long as both runs share it.
            held[k] = held.back();
            held.pop_back();
        } else {
            // Three in four sizes stay below 520 and the rest reach up to 1999, so the run mixes
            // sizes on both sides of 512.
            const std::size_t size = random() % 4 == 0 ? random() % 2000 : random() % 520;
            char* p = new char[size];
            const DebugNewBlock* header = HeaderOf(p);
            seen.steps.push_back(header->size == size && header->magic == DebugNewMagic &&
                                 reinterpret_cast<std::uintptr_t>(p) % 16 == 0);
            if (size)
                std::memset(p, char(size), size);
            held.push_back({p, size});
        }
        // Packs both counts into one number, blocks from bit 40 upwards and bytes below: 3 blocks
        // with 100 bytes give 3 * 2^40 + 100. The bytes held here stay far below 2^40, so the two
        // parts do not overlap.
        if (step % 64 == 0)
            seen.steps.push_back(U64(DebugNewLiveBlocks() - blocksBefore) << 40 | (DebugNewLiveBytes() - bytesBefore));
        seen.cachedMax = std::max(seen.cachedMax, DebugNewCachedBytes());
    }
    for (auto [p, size] : held)
        delete[] p;
    DebugNewSetCacheLimit(0);
    return seen;
}
} // namespace

TEST(DebugNew, BoundedCacheKeepsEveryResultOfTheUnboundedOne)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "releases go straight to the address sanitizer";
#endif
    for (const U32 seed : {1u, 77u, 4242u}) {
        SCOPED_TRACE(seed);
        const RunSeen unbounded = RandomRun(seed, U64(128) << 20);
        const RunSeen bounded = RandomRun(seed, U64(64) << 10);
        EXPECT_EQ(bounded.steps, unbounded.steps);
        // The bound is passed by at most the block that reached it.
        EXPECT_LE(bounded.cachedMax, (U64(64) << 10) + 512 + sizeof(DebugNewBlock));
        // Makes sure the test proves something: this run must cache over four times the 64 KiB
        // bound, so the bounded run really had blocks to turn away.
        EXPECT_GT(unbounded.cachedMax, U64(256) << 10);
    }
    EXPECT_LE(DebugNewCachedBytes(), (U64(4) << 20) + 512 + sizeof(DebugNewBlock));
}

TEST(DebugNew, SizeClassTotalsAddUpToTheLiveBlocks)
{
    char* small = Opaque(new char[16]);
    char* middle = Opaque(new char[17]);
    char* large = Opaque(new char[5000]);
    // In the classes checked below, class k ends at 16 << k bytes. 5000 is above 16 << 8 = 4096
    // and within 16 << 9 = 8192, so it belongs to class 9. The array lives on the stack, so taking
    // the totals adds no block to the sums.
    DebugNewClassTotal totals[DebugNewSizeClasses];
    DebugNewSizeClassTotals(totals);
    U64 blocks = 0, bytes = 0;
    for (const DebugNewClassTotal& t : totals)
        blocks += t.blocks, bytes += t.bytes;
    EXPECT_EQ(blocks, U64(DebugNewLiveBlocks()));
    EXPECT_EQ(bytes, DebugNewLiveBytes());
    EXPECT_GE(totals[0].blocks, 1u);   // 16 bytes
    EXPECT_GE(totals[1].blocks, 1u);   // 17 to 32
    EXPECT_GE(totals[9].bytes, 5000u); // 4097 to 8192
    delete[] small;
    delete[] middle;
    delete[] large;
}

TEST(DebugNew, NoCorruptionInHealthyHeap) { EXPECT_EQ(CheckMemCorruption(), 0); }

using DebugNewDeathTest = testing::Test;

TEST(DebugNewDeathTest, MismatchedFormsEndTheProgram)
{
    // The child process ends at the mismatched delete, so the block it leaves behind never reaches
    // the counts of this process.
    EXPECT_DEATH(
        {
            Tracked* t = new Tracked[3];
            delete Opaque(reinterpret_cast<Tracked*>(t));
        },
        "delete after new\\[\\]: pointer .*\n\tat .*\n\toriginally allocated at ");
    EXPECT_DEATH(
        {
            Tracked* t = new Tracked;
            delete[] Opaque(t);
        },
        "delete\\[\\] after new: pointer");
}

TEST(DebugNewDeathTest, ForeignPointerIsRefused)
{
    EXPECT_DEATH(
        {
            void* m = std::malloc(64);
            std::memset(m, 0, 64);
            ::operator delete(Opaque(static_cast<char*>(m) + 16));
        },
        "delete of memory the allocator does not own");
    // The first delete gives up ownership, so the second meets the same refusal as a foreign
    // pointer.
    EXPECT_DEATH(
        {
            Tracked* t = new Tracked;
            Tracked* again = Opaque(t);
            delete t;
            delete again;
        },
        "does not own");
}

TEST(DebugNewDeathTest, ExitCheckCountsLeaks)
{
    // The exit check runs as the last per-file counter goes; with output on it lists the blocks.
    EXPECT_EXIT(
        {
            DebugNewSetOutput(true);
            HeldAtExit[0] = (SITE_NEW Tracked);
            HeldAtExit[1] = (SITE_NEW Tracked);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "Checking For Memory Leaks\\.\\.\\.(.|\n)*Leaked object at .*On line [0-9]+ of "
        ".*tests/Libs/Nvwa/debug_new_test\\.cpp:1\\)(.|\n)*[0-9]+ memory leaks found");
}

TEST(DebugNew, TwoThreadStress)
{
    const S32 before = DebugNewLiveBlocks();
    const U64 bytesBefore = DebugNewLiveBytes();
    auto churn = [](int seed) {
        std::vector<char*> held;
        for (int i = 0; i < 20000; ++i) {
            // Sizes run from 16 to 255. The two seeds step through them differently, so the
            // threads ask for different sizes at the same time.
            held.push_back(new char[16 + (i * seed) % 240]);
            if (held.size() > 64) {
                // The index must be the same here and in the erase below, so the size of the
                // vector may not change between them.
                delete[] held[(i * 7) % held.size()];
                held.erase(held.begin() + (i * 7) % held.size());
            }
        }
        for (char* p : held)
            delete[] p;
    };
    std::thread a(churn, 3), b(churn, 5);
    a.join();
    b.join();
    EXPECT_EQ(DebugNewLiveBlocks(), before);
    EXPECT_EQ(DebugNewLiveBytes(), bytesBefore);
    EXPECT_EQ(CheckMemCorruption(), 0);
}

TEST(DebugNew, BlocksReleasedByOtherThreadsLeaveTheCountsExact)
{
    std::vector<char*> mine;
    std::vector<Tracked*> theirs;
    // Room for all 100 pointers is taken before the counts are read, so a growing vector cannot
    // add blocks to the exact comparisons below.
    mine.reserve(100);
    theirs.reserve(100);
    std::thread([] {}).join();   // what the runtime keeps for its first thread is not counted below
    const S32 before = DebugNewLiveBlocks();
    const U64 bytesBefore = DebugNewLiveBytes();
    // Made here, released on another thread: unlinked by this thread later.
    for (int i = 0; i < 100; ++i)
        mine.push_back(new char[24]);
    std::thread([&] {
        for (char* p : mine)
            delete[] p;
    }).join();
    EXPECT_EQ(DebugNewLiveBlocks(), before);
    EXPECT_EQ(DebugNewLiveBytes(), bytesBefore);
    // Made on a thread that has ended, released here.
    std::thread([&] {
        for (int i = 0; i < 100; ++i)
            theirs.push_back(new Tracked);
    }).join();
    EXPECT_EQ(DebugNewLiveBlocks(), before + 100);
    // The thread that made the block has ended, yet the block must still be known as counted and
    // be releasable here.
    EXPECT_TRUE(DebugNewIsCounted(theirs[50]));
    for (Tracked* p : theirs)
        delete p;
    EXPECT_EQ(DebugNewLiveBlocks(), before);
    EXPECT_EQ(DebugNewLiveBytes(), bytesBefore);
    EXPECT_EQ(CheckMemCorruption(), 0);
}
