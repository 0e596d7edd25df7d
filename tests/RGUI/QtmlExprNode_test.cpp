/*
 * Checks how equation texts parse into node trees and what those trees evaluate to. The fixture
 * fills the theme tables anew before each test, and its Eval helper takes a text through parse,
 * percent base and evaluation while capturing the message boxes shown. Table tests go through that
 * helper. Others drive a node directly, to show what survives a failed parse, a copy or a later
 * change of a theme value. The last test covers the stepping helper StepToward and needs no
 * fixture.
 */
#include "RGUI/QtmlExprNode.h"

#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "Support/AllegroTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace CRavenGUI;

namespace
{
const std::string ErrorBox =
    "Message box: QTML Error!!!\nOn line 0 of file \"\":\r\n\r\nError processing value equation!!\n";

// One theme with three named values, as the markup declares them.
class ExprTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        ReleaseThemeTables();
        const U32 theme = AddTheme("Carbon");
        Value("form.left.w", theme, 24);
        Value("gap", theme, 3);
        Value("Auto", theme, 10);
        // The built-in default entry is made at the first look-up; its font is not loaded here.
        QtmlBoxes unloadedFont;
        (void)GetThemeEntry(U32(-1));
    }
    void TearDown() override { ReleaseThemeTables(); }

    // Inserting under a name the theme already has replaces its number;
    // ThemeValuesAreReadAtEvaluation relies on this.
    static void Value(const std::string& name, U32 theme, S32 number)
    {
        QtmlThemeEntry entry;
        entry.kind = QtmlEntryValue;
        entry.number = number;
        (void)InsertThemeEntry(name, theme, entry, false, QtmlDefault::None);
    }

    // Parses as the markup reader does (no source position) and evaluates once; the boxes shown.
    static S32 Eval(const std::string& text, S32 percentBase = 100, std::string* boxes = nullptr)
    {
        // Captures from before the parse until after the evaluation, so a box from either step is
        // seen.
        QtmlBoxes shown;
        QtmlExprNode node("", 0);
        (void)node.ParseValueEquation(text);
        // Has to follow the parse: a node that is not a percentage ignores the base and keeps 100.
        node.SetPercentBase(percentBase);
        const S32 value = node.EvalValueNode();
        const std::string text_ = shown.Take();
        if (boxes)
            *boxes = text_;
        else
            EXPECT_EQ(text_, "") << text;
        return value;
    }
};

struct Case
{
    const char* text;
    // Matters only to percentage rows; the rest pass 100.
    S32 base;
    S32 expected;
};

TEST_F(ExprTest, EvaluatesEquations)
{
    // Number text is summed as value * 10 + (character - '0') without checking for digits. "0X1F"
    // runs 0, 40, 401, 4010 + 22 = 4032, and "100%" followed by more text gives 1000 - 11 = 989,
    // less 10 is 979. Powers group from the right (2^9 = 512), a leading sign binds tighter than a
    // power, and dividing by zero leaves the dividend.
    const Case cases[] = {
        {"7/2", 100, 3},
        {"-7/2", 100, -3},
        {"5/0", 100, 5},
        {"2^3^2", 100, 512},
        {"-2^2", 100, 4},
        {"2^-1", 100, 0},
        {"0^-1", 100, S32(0x80000000)},
        {"2^40", 100, S32(0x80000000)},
        {"10-4-3", 100, 3},
        {"2--3", 100, 5},
        {"-(-5)", 100, 5},
        {"(1+2)*3", 100, 9},
        {"+4", 100, 4},
        {"0x1F", 100, 31},
        {"0X1F", 100, 4032},                 // decimal text: no digit test
        {"100%-10", 100, 979},               // "100%" is number text
        {"50%", 100, 50},
        {"50%", 640, 320},
        {"50%", -640, 320},                  // the base is the absolute extent
        {"100%", 53, 52},                    // extended-precision share falls one short
        {"100%", 59, 58},
        {"10+20%", 200, 60},                 // scales the whole sum
        {"2147483647+1", 100, S32(0x80000000)}, // wraps in 32 bits
        {"65536*65536", 100, 0},
        {"-2147483647-1", 100, S32(0x80000000)},
        {"(-2147483647-1)/-1", 100, S32(0x80000000)}, // the quotient that does not fit
        {"form.left.w", 100, 24},
        {"form.left.w*2+gap", 100, 51},
        {"Form.left.w", 100, QtmlExprNotSet}, // names keep their letter case
        {"10 + 5", 100, S32(10u + 0x80000001u)}, // " 5" is a name that is not declared
        {"auto", 100, QtmlExprAuto},
        {"AUTO", 100, QtmlExprAuto},
        {"Auto%", 200, 20},                  // not a keyword: the name Auto as a percentage
        {"rsz", 100, QtmlExprRsz},
        {"TRUE", 100, 1},
        {"false", 100, 0},
        {"-", 100, QtmlExprNotSet},
        {"+", 100, QtmlExprNotSet},
        {"", 100, QtmlExprNotSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No box string is passed, so each row also checks that nothing was shown, even for "-"
        // and the empty text.
        EXPECT_EQ(Eval(c.text, c.base), c.expected);
    }
}

TEST_F(ExprTest, MalformedEquationsShowOneBoxAndStayNotSet)
{
    const std::vector<std::string> texts = {
        "%",
        "()",
        "5)",
        "(5",
        "5+",
        "*5",
        "5(6)",
        "(5)(6)",
        "--5",
        "+-*/^",
        std::string(10000, '(') + "5" + std::string(10000, ')'),
        std::string(65, '(') + "5" + std::string(65, ')'),
        std::string(1 << 20, '7'),
        [] {
            // Makes 65 terms joined by 64 operators, two operators more than the chain accepted in
            // the next test.
            std::string chain = "1";
            for (int i = 0; i < 64; ++i)
                chain += "-1";
            return chain;
        }(),
    };
    for (const std::string& text : texts) {
        // Cut short because the longest text is a mebibyte.
        SCOPED_TRACE(text.substr(0, 40));
        std::string boxes;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Eval(text, 100, &boxes), QtmlExprNotSet);
        // A bound on time as well as result: long or deeply nested text must be refused quickly.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(boxes, ErrorBox);
    }
}

TEST_F(ExprTest, DepthAndLengthLimitsAdmitWhatFits)
{
    std::string chain = "1";
    // One leading term and 62 more give 63.
    for (int i = 0; i < 62; ++i)
        chain += "+1";
    EXPECT_EQ(Eval(chain), 63);
    // Exactly 64 nested parentheses pass, while 65 are refused in the test above.
    EXPECT_EQ(Eval(std::string(64, '(') + "5" + std::string(64, ')')), 5);
    // Zeros keep the value at 0, so only the length of the text is under test.
    EXPECT_EQ(Eval(std::string(4096, '0')), 0);
}

TEST_F(ExprTest, ParseReportsAndKeepsTheNodeOnError)
{
    QtmlBoxes shown;
    QtmlExprNode node("RavenGUI\\a.qtml", 7);
    // The parse returns true on error, hence EXPECT_FALSE for a good text.
    EXPECT_FALSE(node.ParseValueEquation("12"));
    EXPECT_TRUE(node.ParseValueEquation("(3"));
    // The failed parse left the earlier tree in place, so the node still yields 12.
    EXPECT_EQ(node.EvalValueNode(), 12);
    EXPECT_EQ(node.file, "RavenGUI\\a.qtml");
    EXPECT_EQ(shown.Take(),
              "Message box: QTML Error!!!\nOn line 7 of file \"RavenGUI\\a.qtml\":\r\n\r\nError processing value "
              "equation!!\n");
}

// The tree keeps the name rather than its number: the same node gives 3 * 2 = 6, then 5 * 2 = 10
// with no new parse.
TEST_F(ExprTest, ThemeValuesAreReadAtEvaluation)
{
    QtmlExprNode node;
    ASSERT_FALSE(node.ParseValueEquation("gap*2"));
    EXPECT_EQ(node.EvalValueNode(), 6);
    Value("gap", 0, 5);
    EXPECT_EQ(node.EvalValueNode(), 10);

    // A copy is a whole tree of its own.
    const QtmlExprNode copy = node;
    // Overwriting the original would disturb the copy if the two shared any child nodes.
    node = QtmlExprNode(1);
    EXPECT_EQ(copy.EvalValueNode(), 10);
    EXPECT_EQ(node.EvalValueNode(), 1);
}

TEST_F(ExprTest, PercentBaseOnlyForPercentages)
{
    QtmlExprNode plain(S32(40));
    plain.SetPercentBase(-300);
    EXPECT_EQ(plain.percentBase, 100);
    QtmlExprNode share;
    ASSERT_FALSE(share.ParseValueEquation("25%"));
    // The sign is dropped before storing, so 25% of 300 gives 75.
    share.SetPercentBase(-300);
    EXPECT_EQ(share.percentBase, 300);
    EXPECT_EQ(share.EvalValueNode(), 75);
    // The smallest S32 has no positive counterpart, so the base is held at the largest one.
    share.SetPercentBase(S32(0x80000000));
    EXPECT_EQ(share.percentBase, 0x7FFFFFFF);
}

TEST(StepToward, MovesAtLeastOneStep)
{
    struct Step
    {
        S32 a, b, d, expected;
    };
    // The distance is divided by d and rounded away from zero: 7 / 2 moves 4, 32 / 16 moves 2, and
    // 1 / 16 still moves 1. A divisor of 0 jumps straight to the target. In the last row the
    // distance itself does not fit in 32 bits.
    const Step steps[] = {
        {0, 7, 2, 4}, {0, -7, 2, -4}, {0, 1, 16, 1}, {5, 5, 16, 5}, {3, 9, 0, 9}, {0, 32, 16, 2},
        {S32(0x80000000), 0x7FFFFFFF, 1, 0x7FFFFFFF},
    };
    for (const Step& s : steps)
        EXPECT_EQ(StepToward(s.a, s.b, s.d), s.expected) << s.a << " " << s.b << " " << s.d;
}
} // namespace
