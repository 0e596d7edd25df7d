// Layout equations whose copies share their operands and source name give every result the
// whole-tree form gives: the same parse answers and boxes, the same trees, the same values under
// every percent base and theme value, and copies that stay what they were when the original is
// parsed anew, assigned or moved.

#include "OldQtmlExprNode.h"

#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/QtmlExprNode.h"
#include "Support/AllegroTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace CRavenGUI;

namespace
{
// The first three names get numbers in SetUp; "missing" and "g a p" have none, so equations also
// meet unknown names. Blanks belong to a name, so "g a p" is one lookup. "Auto" alone is the
// keyword, compared in lower case, but in "Auto+1" it is a theme value name.
const char* const ThemeNames[] = {"gap", "form.left.w", "Auto", "missing", "g a p"};

class SharedExprTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        ReleaseThemeTables();
        theme_ = AddTheme("Carbon");
        // Gives gap 3, form.left.w 10 and Auto 17.
        for (S32 k = 0; k < 3; ++k)
            SetValue(ThemeNames[k], 3 + 7 * k);
        QtmlBoxes unloadedFont;
        (void)GetThemeEntry(U32(-1));
    }
    void TearDown() override { ReleaseThemeTables(); }

    // A parsed tree holds the index of a theme entry and reads its number at each evaluation, so a
    // number set here can change the value of trees parsed earlier.
    void SetValue(const std::string& name, S32 number)
    {
        QtmlThemeEntry entry;
        entry.kind = QtmlEntryValue;
        entry.number = number;
        (void)InsertThemeEntry(name, theme_, entry, false, QtmlDefault::None);
    }

    U32 theme_ = 0;
};

// A random equation: mostly well formed, now and then broken, over long or nested too deeply.
std::string RandomEquation(std::mt19937& rng, S32 depth = 0)
{
    // Each draw comes from the caller's generator, so the nested calls continue one sequence.
    const auto pick = [&](U32 n) { return U32(rng() % n); };
    const auto operand = [&]() -> std::string {
        switch (pick(7)) {
        case 0: return std::to_string(S64(rng() % 2000) - 500);
        // Up to 4294967295, past the signed range: the literal keeps the low 32 bits, so
        // 4294967295 reads as -1.
        case 1: return std::to_string(rng());
        // One digit repeated one to eight times, such as 0xfff.
        case 2: return "0x" + std::string(1 + pick(8), "0123456789abcdef"[pick(16)]);
        case 3: return ThemeNames[pick(5)];
        // The depth limit ends the recursion; at depth 6 a plain 7 takes the place of another
        // bracket.
        case 4: return depth < 6 ? "(" + RandomEquation(rng, depth + 1) + ")" : "7";
        case 5: return std::to_string(S32(pick(41)) - 8); // small: powers that fit
        default: return std::string(pick(2) ? "-" : "+") + std::to_string(pick(100));
        }
    };
    // Only the outermost call can give one of the five special texts, 5 times in 24. A nested call
    // passes 99 and goes straight to the operands, since a keyword or an empty text counts only as
    // the whole equation.
    switch (depth == 0 ? pick(24) : 99) {
    case 0: return "";
    case 1: return std::vector<std::string>{"auto", "RSZ", "True", "false"}[pick(4)];
    // 70 open brackets exceed the nesting limit of 64, so the parse must fail.
    case 2: return std::string(70, '(') + "1" + std::string(70, ')');
    // Exactly at the byte limit, or one or two above it: the first length is still parsed, the
    // others are refused before anything is read.
    case 3: return std::string(QtmlExprNode::MaxEquationBytes + pick(3), '1');
    case 4: return "1+" + std::string(1 + pick(3), "+*/)(%"[pick(6)]);
    default: break;
    }
    std::string text = operand();
    // The blank goes before the operand and becomes part of its run. In "1+ 12" the run " 12" does
    // not begin with a digit, so it is looked up as a theme value name.
    for (U32 k = pick(5); k-- > 0;)
        text += std::string(1, "+-*/^"[pick(5)]) + (pick(4) == 0 ? " " : "") + operand();
    // Only at the outermost level, because a percentage is made by the last character of the whole
    // text.
    if (depth == 0 && pick(4) == 0)
        text += "%";
    return text;
}

// The same tree: every field of every node.
void ExpectSameTree(const QtmlExprNode& now, const OldQtmlExprNode& was, const std::string& where)
{
    ASSERT_EQ(now.kind, was.kind) << where;
    EXPECT_EQ(now.literal, was.literal) << where;
    EXPECT_EQ(now.themeIndex, was.themeIndex) << where;
    EXPECT_EQ(now.line, was.line) << where;
    EXPECT_EQ(now.percent, was.percent) << where;
    EXPECT_EQ(now.percentBase, was.percentBase) << where;
    EXPECT_EQ(now.file, was.file) << where;
    // Must stop here on a mismatch, as the loop below indexes both lists by the old count. The
    // path grows with each level: "/1/0" is the first operand of the second operand.
    ASSERT_EQ(now.Children().size(), was.Children().size()) << where;
    for (std::size_t k = 0; k < was.Children().size(); ++k)
        ExpectSameTree(now.Children()[k], was.Children()[k], where + "/" + std::to_string(k));
}
} // namespace

// Runs each random step on both forms in parallel slots, then compares all slots, so a change that
// leaks through shared operands into another slot shows at the step that made it.
TEST_F(SharedExprTest, EveryResultIsTheWholeTreeFormsOne)
{
    std::mt19937 rng(87);
    constexpr std::size_t Slots = 6;
    const char* const files[] = {"", "RavenGUI\\a.qtml", "RavenGUI\\dialogs\\a long file name.qtml"};
    std::vector<QtmlExprNode> now;
    std::vector<OldQtmlExprNode> was;
    for (std::size_t k = 0; k < Slots; ++k) {
        now.emplace_back(files[k % 3], S32(k));
        was.emplace_back(files[k % 3], S32(k));
    }
    std::vector<std::pair<QtmlExprNode, OldQtmlExprNode>> kept; // copies made along the way

    for (S32 step = 0; step < 20000; ++step) {
        // The two slots may be the same, so the assignments below also cover a node assigned to
        // itself.
        const std::size_t a = rng() % Slots, b = rng() % Slots;
        const std::string where = "step " + std::to_string(step);
        switch (rng() % 10) {
        case 0:
        case 1:
        case 2: {
            const std::string text = RandomEquation(rng);
            // Each parse gets its own box collector, and the first is emptied before the second
            // exists, so the texts can be compared including the file and line they name.
            QtmlBoxes first;
            const BIT failedNow = now[a].ParseValueEquation(text);
            const std::string boxesNow = first.Take();
            QtmlBoxes second;
            const BIT failedWas = was[a].ParseValueEquation(text);
            ASSERT_EQ(failedNow, failedWas) << where << ": " << text;
            ASSERT_EQ(boxesNow, second.Take()) << where << ": " << text;
            break;
        }
        case 3: now[a] = now[b], was[a] = was[b]; break;
        case 4: now[a] = QtmlExprNode(now[b]), was[a] = OldQtmlExprNode(was[b]); break;
        case 5: {
            // One time in three the base is any 32-bit number. The old form takes the absolute
            // value in 64 bits and caps it, so -2147483648 becomes 2147483647.
            const S32 base = rng() % 3 ? S32(rng() % 4000) - 2000 : S32(rng());
            now[a].SetPercentBase(base);
            was[a].SetPercentBase(base);
            break;
        }
        case 6:
            kept.emplace_back(now[a], was[a]);
            // Drops a random copy, not the oldest, so that some copies outlive many changes to
            // their originals while the work per step stays bounded.
            if (kept.size() > 64)
                kept.erase(kept.begin() + S32(rng() % kept.size()));
            break;
        case 7:
            // Now and then the tables start again with fewer names: the trees' later entries
            // then name none and read the default entry.
            if (rng() % 16 == 0) {
                ReleaseThemeTables();
                theme_ = AddTheme("Carbon");
            }
            SetValue(ThemeNames[rng() % 3], S32(rng() % 200) - 100);
            break;
        // The old node takes its number from the new one, already assigned at that point, so the
        // generator is drawn once and both hold the same literal.
        case 8: now[a] = QtmlExprNode(S32(rng())), was[a] = OldQtmlExprNode(S32(now[a].literal)); break;
        default: {
            // A moved-from node is left empty in both forms' use: it is assigned before its next read.
            QtmlExprNode movedNow = std::move(now[a]);
            OldQtmlExprNode movedWas = std::move(was[a]);
            now[a] = std::move(movedNow);
            was[a] = std::move(movedWas);
            break;
        }
        }
        for (std::size_t k = 0; k < Slots; ++k) {
            ExpectSameTree(now[k], was[k], where + " slot " + std::to_string(k));
            ASSERT_EQ(now[k].EvalValueNode(), was[k].EvalValueNode()) << where << " slot " << k;
            ASSERT_EQ(now[k].IsSet(), was[k].IsSet());
        }
        for (const auto& [copyNow, copyWas] : kept)
            ASSERT_EQ(copyNow.EvalValueNode(), copyWas.EvalValueNode()) << where;
        // A failed assertion inside ExpectSameTree leaves only that function, so the run is ended
        // here at the first differing step.
        if (HasFailure())
            return;
    }
    for (const auto& [copyNow, copyWas] : kept)
        ExpectSameTree(copyNow, copyWas, "kept");
}

// Powers are multiplied out and percentages truncated once: every base and exponent whose
// power lies near or inside 32 bits, and percentages over the whole range, give the former values.
TEST_F(SharedExprTest, PowersAndPercentagesGiveTheFormerValues)
{
    std::mt19937 rng(5);
    std::vector<std::pair<S64, S32>> powers; // base, exponent
    for (S32 e = -3; e <= 40; ++e) {
        // Reaches just past the largest base whose power fits: for exponent 2 it is 46342, while
        // 46340 squared still fits and 46341 squared gives the 0x80000000 marker. Exponents below
        // 2 use a fixed 300, which also avoids dividing by zero.
        const S64 reach = e < 2 ? 300 : S64(std::pow(2147483648.0, 1.0 / e)) + 2;
        for (S64 b = -reach; b <= reach; ++b)
            powers.emplace_back(b, e);
        for (S32 k = 0; k < 50; ++k)
            powers.emplace_back(S32(rng()), e);
    }
    // Small bases with exponents from the whole 32-bit range: most powers overflow or truncate to
    // 0, while bases 1 and -1 stay in range.
    for (S32 k = 0; k < 2000; ++k)
        powers.emplace_back(S32(rng() % 64) - 32, S32(rng()));
    for (const auto& [b, e] : powers) {
        // The brackets bind the sign to the base before the power is taken.
        const std::string text = "(" + std::to_string(b) + ")^(" + std::to_string(e) + ")";
        QtmlExprNode now;
        OldQtmlExprNode was;
        ASSERT_FALSE(now.ParseValueEquation(text));
        ASSERT_FALSE(was.ParseValueEquation(text));
        ASSERT_EQ(now.EvalValueNode(), was.EvalValueNode()) << text;
    }

    QtmlExprNode now;
    OldQtmlExprNode was;
    now.percent = was.percent = true;
    const S32 edges[] = {0, 1, -1, 99, 100, 101, 2147483647, -2147483647 - 1, 2147483600, -2147483600};
    for (S32 base = -300; base <= 1300; ++base)
        for (S32 value = -700; value <= 700; ++value) {
            // Set directly, because SetPercentBase would store the absolute value and no negative
            // base would be tried.
            now.percentBase = was.percentBase = base;
            ASSERT_EQ(now.ScalePercent(value), was.ScalePercent(value)) << base << " " << value;
        }
    for (S32 k = 0; k < 300000; ++k) {
        // The first 100 rounds pair each of the ten edge values as base with each as value; the
        // rest are random, with bases from 0 up.
        const S32 base = k < 100 ? edges[k % 10] : rng() % 2 ? S32(rng() % 5000) : S32(rng() >> 1);
        const S32 value = k < 100 ? edges[k / 10] : rng() % 2 ? S32(rng() % 20000) - 10000 : S32(rng());
        now.percentBase = was.percentBase = base;
        ASSERT_EQ(now.ScalePercent(value), was.ScalePercent(value)) << base << " " << value;
    }
}

TEST_F(SharedExprTest, ACopyKeepsItsTreeWhenTheOriginalIsParsedAgain)
{
    QtmlExprNode node("RavenGUI\\a.qtml", 3);
    ASSERT_FALSE(node.ParseValueEquation("(gap+1)*2"));
    const QtmlExprNode copy = node;
    ASSERT_EQ(copy.Children().data(), node.Children().data()); // shared, not copied
    ASSERT_FALSE(node.ParseValueEquation("5-1"));
    // gap is 3, so (3+1)*2 is 8; the copy must not follow its original to 5-1.
    EXPECT_EQ(copy.EvalValueNode(), 8);
    EXPECT_EQ(node.EvalValueNode(), 4);
    // A failed parse keeps the node, and its sharing, as it was.
    QtmlExprNode other = copy;
    {
        QtmlBoxes shown;
        EXPECT_TRUE(other.ParseValueEquation("(1"));
    }
    EXPECT_EQ(other.Children().data(), copy.Children().data());
    EXPECT_EQ(other.file, "RavenGUI\\a.qtml");
    EXPECT_EQ(other.EvalValueNode(), 8);
}

TEST(QtmlSourceName, ComparesAndCopiesAsItsText)
{
    const QtmlSourceName none;
    EXPECT_EQ(none, "");
    EXPECT_TRUE(none.Text().empty());
    QtmlSourceName name("RavenGUI\\b.qtml");
    const QtmlSourceName copy = name;
    // Assigning a new text must leave the copy taken before it unchanged.
    name = "other";
    EXPECT_EQ(copy, std::string("RavenGUI\\b.qtml"));
    EXPECT_EQ(name, "other");
    EXPECT_FALSE(name == copy);
    std::ostringstream out;
    out << copy;
    EXPECT_EQ(out.str(), "RavenGUI\\b.qtml");
}
