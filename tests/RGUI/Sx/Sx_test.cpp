/*
 * Exercises the counting handle Sx: when it shares a count, when it deletes its object and when it
 * must leave it alone. The small classes here report their destruction through one shared counter,
 * which the fixture resets before each test. Tests create, copy, move and drop handles, then
 * compare that counter and the handles' counts with what ownership demands. Inner scopes are used
 * to end handles at a known point before the final check.
 */
#include "RGUI/Sx/Sx.h"

#include <gtest/gtest.h>

namespace
{
int Destroyed = 0;

struct Base
{
    virtual ~Base() { ++Destroyed; }
};

struct Derived : Base
{
    // The flag is written during destruction, so it must outlive the object.
    explicit Derived(int* flag) : flag(flag) {}
    ~Derived() override { *flag = 1; }
    int* flag;
};

struct Plain
{
    ~Plain() { ++Destroyed; }
    int value = 0;
};

class SxTest : public testing::Test
{
protected:
    void SetUp() override { Destroyed = 0; }
};
} // namespace

// The second handle is built from the raw pointer, not from the first handle, so the count has to
// be found by the object's address. With separate counts, the inner scope's end would delete the
// object under the outer handle.
TEST_F(SxTest, HandlesFromTheSameRawPointerShareOneCount)
{
    Plain* p = SITE_NEW Plain;
    {
        Sx<Plain> a(p);
        {
            Sx<Plain> b(p);
            EXPECT_TRUE(b.IsCounted());
            EXPECT_EQ(a.Count(), 2);
        }
        EXPECT_EQ(Destroyed, 0);
        Sx<Plain> c = a;
        EXPECT_EQ(c.Count(), 2);
    }
    EXPECT_EQ(Destroyed, 1);
}

TEST_F(SxTest, ObjectsNotFromTheAllocatorAreNeverDeleted)
{
    static Plain staticObject;
    Plain stackObject;
    struct Holder
    {
        // Keeps the member away from the start of the allocated block, so its address is not one
        // the allocator handed out.
        int before;
        Plain member;
    };
    Holder* holder = SITE_NEW Holder;
    {
        Sx<Plain> a(&staticObject), b(&stackObject), c(&holder->member);
        Sx<Plain> copy = b;
        EXPECT_FALSE(a.IsCounted());
        EXPECT_FALSE(b.IsCounted());
        EXPECT_FALSE(c.IsCounted());
        // Letting go early and being reassigned must spare uncounted objects just as the
        // destructor does.
        a.Release();
        c = &stackObject;
    }
    EXPECT_EQ(Destroyed, 0);
    // Destroying the holder takes its member along, which is the single destruction counted; the
    // stack and static objects are still alive.
    delete holder;
    EXPECT_EQ(Destroyed, 1);
}

TEST_F(SxTest, EmptyHandlesDoNothing)
{
    Sx<Plain> empty(nullptr), other;
    Sx<Plain> copy = empty;
    other = empty;
    copy = static_cast<Plain*>(nullptr);
    EXPECT_FALSE(empty);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(Destroyed, 0);
}

TEST_F(SxTest, SelfAndSameObjectAssignmentKeepTheCount)
{
    Sx<Plain> a(SITE_NEW Plain);
    Sx<Plain> b = a;
    EXPECT_EQ(a.Count(), 2);
    a = a;
    a = b;
    // Assigning the raw pointer already held must neither add a share nor delete the object.
    a = a.Get();
    EXPECT_EQ(a.Count(), 2);
    b.Release();
    EXPECT_FALSE(b);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(Destroyed, 0);
    a = SITE_NEW Plain;  // the old object goes with its last handle
    EXPECT_EQ(Destroyed, 1);
    EXPECT_EQ(a.Count(), 1);
}

TEST_F(SxTest, AssignmentDropsTheOldObject)
{
    Sx<Plain> a(SITE_NEW Plain), b(SITE_NEW Plain);
    a = b;
    EXPECT_EQ(Destroyed, 1);
    EXPECT_EQ(b.Count(), 2);
}

TEST_F(SxTest, AReusedAddressCountsFromZeroAgain)
{
    Plain* first = SITE_NEW Plain;
    { Sx<Plain> a(first); }
    EXPECT_EQ(Destroyed, 1);
    // The allocator usually hands the same block back; the old node then carries on at 0.
    Plain* second = SITE_NEW Plain;
    Sx<Plain> b(second);
    // A count of 1 shows that nothing was left over from the first object, wherever the second one
    // landed.
    EXPECT_EQ(b.Count(), 1);
    if (second == first) {
        EXPECT_EQ(SxRegistryLookup(first), SxRegistryLookup(second));
    }
}

// The handle knows only Base, so the virtual destructor has to carry the deletion to Derived: its
// destructor sets the flag, then Base's raises the counter.
TEST_F(SxTest, DeletionThroughABaseReachesTheDerivedClass)
{
    int derivedGone = 0;
    {
        Sx<Base> base(SITE_NEW Derived(&derivedGone));
    }
    EXPECT_EQ(derivedGone, 1);
    EXPECT_EQ(Destroyed, 1);
}

namespace
{
// Destroying a link also drops its share in the next one.
struct Link
{
    ~Link() { ++Destroyed; }
    Sx<Link> next;
};
} // namespace

TEST_F(SxTest, MovesHandTheShareOver)
{
    Sx<Plain> a(SITE_NEW Plain);
    Sx<Plain> b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.Count(), 1);
    Sx<Plain> c(SITE_NEW Plain);
    c = std::move(b); // the old object of c goes
    EXPECT_EQ(Destroyed, 1);
    EXPECT_EQ(c.Count(), 1);
    EXPECT_FALSE(b);
    // Moving a handle onto itself must not empty it.
    c = std::move(c);
    EXPECT_EQ(c.Count(), 1);
}

TEST_F(SxTest, AssigningAHandleHeldByTheOldObject)
{
    // The old object is the last holder of the source: it goes only after the new share is taken.
    for (const bool move : {false, true}) {
        // Both passes run inside one test, so the fixture's reset covers only the first.
        Destroyed = 0;
        Sx<Link> head(SITE_NEW Link);
        head->next = Sx<Link>(SITE_NEW Link);
        Link* second = head->next.Get();
        if (move)
            head = std::move(head->next);
        else
            head = head->next;
        // The first link is gone and its next handle with it, leaving head as the sole holder of
        // the second. Dropping the old object first would have destroyed the source handle, and
        // the second link with it.
        EXPECT_EQ(head.Get(), second);
        EXPECT_EQ(head.Count(), 1);
        EXPECT_EQ(Destroyed, 1);
    }
}

TEST_F(SxTest, AHandleFromAShareLookedUpBeforeIsTheHandleOfTheObject)
{
    Plain* p = SITE_NEW Plain;
    Plain stackObject;
    // Looking up a share does not add to the count: with a and b alive below it is 2, not 3.
    const Sx<Plain>::Share share = Sx<Plain>::ShareOf(p), uncounted = Sx<Plain>::ShareOf(&stackObject);
    EXPECT_FALSE(Sx<Plain>::ShareOf(nullptr).counter);
    {
        Sx<Plain> a(p), b(p, share);
        EXPECT_TRUE(b.IsCounted());
        EXPECT_EQ(b.Count(), 2);
        EXPECT_EQ(a.Count(), 2);
        Sx<Plain> s(&stackObject, uncounted);
        EXPECT_FALSE(s.IsCounted());
        // A null object gives an empty handle even with a real share, and p's count is left alone.
        EXPECT_FALSE(Sx<Plain>(nullptr, share));
    }
    EXPECT_EQ(Destroyed, 1); // the last of both kinds of handle deleted it
}
