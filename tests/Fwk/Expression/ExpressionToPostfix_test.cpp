/*
 * Checks the token order of the postfix conversion against a table, with each result joined into
 * one string. Joined writes the two sign marks as m16 and m17, which keeps failure messages
 * readable.
 */
#include "Fwk/Expression/ExpressionToPostfix.h"

#include <gtest/gtest.h>

namespace {

// Joins the tokens with blanks, writing the sign marks as m16 and m17.
std::string Joined(const std::vector<std::string>& tokens)
{
    std::string out;
    for (const std::string& t : tokens) {
        if (!out.empty())
            out += ' ';
        out += t == std::string(1, UnaryMinusMark) ? "m16" : t == std::string(1, UnaryPlusMark) ? "m17" : t;
    }
    return out;
}

TEST(ExpressionToPostfix, Table)
{
    // A sign binds tighter than a power, so -2^2 negates first; powers group from the right, minus
    // and division from the left. Blanks, tabs and line ends vanish before tokens are formed, and
    // unbalanced parentheses yield no tokens at all.
    const struct
    {
        const char* expression;
        const char* postfix;
    } rows[] = {
        {"2+3*4", "2 3 4 * +"},
        {"2-3-4", "2 3 - 4 -"},
        {"8/4/2", "8 4 / 2 /"},
        {"2^3^2", "2 3 2 ^ ^"},
        {"-2^2", "2 m16 2 ^"},
        {"2^-2", "2 2 m16 ^"},
        {"3 - -2", "3 2 m16 -"},
        {"+5", "5 m17"},
        {"--5", "m16 5 m16"},
        {"(1+2)*3", "1 2 + 3 *"},
        {"2(3)", "2 3"},
        {"()", ""},
        {"1)", ""},
        {"(1", ""},
        {"", ""},
        {" \t\r\n", ""},
        {"1e-5", "1e 5 -"},
        {"form.left.w*2", "form.left.w 2 *"},
        {"50%-3", "50% 3 -"},
        {"1 2+3", "12 3 +"},
        {"(-a)", "a m16"},
        {"((1))+(2*(3-4))", "1 2 3 4 - * +"},
        {"1)+(2", ""},
        {"a\vb", "a\vb"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expression);
        EXPECT_EQ(Joined(ExpressionToPostfix(row.expression)), row.postfix);
    }
}

TEST(ExpressionToPostfix, MarksInTheInputAreSigns)
{
    // The literal is split because "\x107" would be read as one longer hex escape.
    EXPECT_EQ(Joined(ExpressionToPostfix(std::string("\x10") + "7")), "7 m16");
}

} // namespace
