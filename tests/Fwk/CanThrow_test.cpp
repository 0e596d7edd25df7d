/*
 * Checks that a can_throw_t or can_throw_tt result may be taken only while a CanThrowScope is open
 * somewhere up the call stack. Scopes raise a depth count and lower it when they are destroyed,
 * also during unwinding; a result taken at depth zero ends the program.
 */
#include "Fwk/CanThrow.h"

#include <gtest/gtest.h>

namespace
{
can_throw_t Succeeds() { return {}; }
can_throw_t Fails() { throw exception("Trying to read past end of file!!"); }
can_throw_tt<checked_string> Text() { return checked_string(std::string(100, 'q')); }

int CallThroughThreeLevels()
{
    // No scope is opened here or in level2; the call relies on the one opened in the try block
    // below.
    auto level3 = [] { (void)Succeeds(); };
    auto level2 = [&] { level3(); };
    try {
        CanThrowScope scope;
        level2();
        return 1;
    } catch (exception&) {
        return 0;
    }
}
} // namespace

TEST(CanThrow, ScopeOpenedCallersUpMakesTheCallValid)
{
    EXPECT_EQ(CanThrowDepth(), 0);
    EXPECT_EQ(CallThroughThreeLevels(), 1);
    EXPECT_EQ(CanThrowDepth(), 0);
}

TEST(CanThrow, HandlersRestoreTheDepth)
{
    try {
        CanThrowScope outer;
        try {
            CanThrowScope inner;
            EXPECT_EQ(CanThrowDepth(), 2);
            (void)Fails();
            FAIL() << "no throw";
        } catch (exception& e) {
            // Unwinding destroys the inner scope before the handler runs, so only the outer one
            // still counts.
            EXPECT_EQ(CanThrowDepth(), 1);
            EXPECT_EQ(e.message, "Trying to read past end of file!!");
        }
        std::string value = Text().Value();
        EXPECT_EQ(value.size(), 100u);
        throw std::runtime_error("other");
    } catch (std::runtime_error&) {
        EXPECT_EQ(CanThrowDepth(), 0);
    }
}

using CanThrowDeathTest = testing::Test;

TEST(CanThrowDeathTest, UncheckedResultsEndTheProgram)
{
    // Run as the program would, with nothing to catch what escapes.
    EXPECT_DEATH([]() noexcept { (void)Succeeds(); }(), "CRITICAL ERROR: fatalexception: Unchecked can_throw_t function call!!");
    EXPECT_DEATH([]() noexcept { std::string s = Text().Value(); }(), "Unchecked can_throw_tt function call!!");
}
