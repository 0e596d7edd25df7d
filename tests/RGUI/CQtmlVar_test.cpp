/*
 * Exercises a variable that holds one value together with a numeric type id and a name. The cases
 * start from empty variables, then check the id each type takes, the errors a wrong type raises,
 * and how values travel through assignment, copy and move. Error cases go through Fails, which
 * checks the exception text and hands back the message boxes, so one call covers both reports.
 */
#include "RGUI/CQtmlVar.h"

#include "Fwk/CanThrow.h"
#include "RGUI/Lexer/QtmlBoxes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// The exception carries only the middle line, while the box adds the title and a closing newline,
// so the two texts are compared separately.
const std::string InvalidBox = "Message box: Type Manipulation Error!!\nINVALID TYPE REQUESTED.\n";
const std::string DoubleBox = "Message box: Type Manipulation Error!!\nDOUBLE ALLOCATION!!\n";

// Runs the step and answers the boxes it showed; the step must raise exactly the box's text.
std::string Fails(const std::function<void()>& step, const std::string& message)
{
    // Declared outside the try block so that it is still alive after the catch, when its text is
    // taken.
    QtmlBoxes shown;
    try {
        step();
        // Non-fatal, so a step that raises nothing still returns its boxes and the caller's
        // comparison runs too.
        ADD_FAILURE() << "no exception";
    } catch (exception& e) {
        EXPECT_EQ(e.message, message);
    }
    return shown.Take();
}

CQtmlVar Named(const std::string& name)
{
    // The result has a name but no value; assigning it to a filled variable therefore empties that
    // variable.
    CQtmlVar v;
    (void)v.SetName(name);
    return v;
}

TEST(CQtmlVar, NewVariablesAndCopiesAreEmpty)
{
    const CQtmlVar fresh;
    const CQtmlVar copy = fresh;
    for (const CQtmlVar* v : {&fresh, &copy}) {
        EXPECT_TRUE(v->IsEmpty());
        EXPECT_EQ(v->GetType(), 0u);
        EXPECT_EQ(v->GetName(), "NOT SET");
    }
    CQtmlVar named;
    EXPECT_EQ(named.SetName("text"), "text");
    EXPECT_EQ(named.GetName(), "text");
}

TEST(CQtmlVar, FreshValuesTakeTheirIdsAndStarts)
{
    CQtmlVar word15, f64, flag, ints, text, ref, expr, bmp, vec;
    EXPECT_EQ(word15.New<QtmlWord<15>>().value, -1);
    EXPECT_EQ(f64.New<F64>(), 0.0);
    EXPECT_FALSE(flag.New<BIT>());
    EXPECT_TRUE(ints.New<std::vector<S32>>().empty());
    EXPECT_EQ(text.New<QtmlText>().languageIndex, -1);
    EXPECT_EQ(ref.New<QtmlThemeRef>().index, -1);
    EXPECT_FALSE(expr.New<QtmlExprNode>().IsSet());
    EXPECT_EQ(bmp.New<BITMAP*>(), nullptr);
    EXPECT_EQ(vec.New<const QtmlBitmapList*>(), nullptr);
    const struct
    {
        // Held by reference, so the ids are read from the variables filled above and not from
        // copies of them.
        const CQtmlVar& v;
        U32 id;
    } ids[] = {{word15, 15}, {f64, 8}, {flag, 6}, {ints, 17}, {text, 30}, {ref, 31}, {expr, 29}, {bmp, 12}, {vec, 32}};
    for (const auto& row : ids)
        EXPECT_EQ(row.v.GetType(), row.id);
    EXPECT_EQ(QtmlTypeIdInt(), 2u);
    EXPECT_EQ(QtmlTypeIdString(), 10u);
    EXPECT_EQ(QtmlTypeIdBmp(), 12u);
    EXPECT_EQ(QtmlTypeIdText(), 30u);
    EXPECT_EQ(QtmlTypeIdVec(), 32u);
}

TEST(CQtmlVar, TypeErrorsShowTheBoxAndKeepTheValue)
{
    CQtmlVar empty;
    EXPECT_EQ(Fails([&] { empty.Check<S32>(); }, "INVALID TYPE REQUESTED."), InvalidBox);

    CQtmlVar number;
    EXPECT_EQ(number.Set(S32(5)), 5);
    EXPECT_EQ(number.GetType(), 2u);
    // Set does not convert: the variable holds an S32, so a value of another type raises.
    EXPECT_EQ(Fails([&] { (void)number.Set(true); }, "INVALID TYPE REQUESTED."), InvalidBox);
    // Same width, other id: still a mismatch.
    EXPECT_EQ(Fails([&] { number.Check<QtmlWord<1>>(); }, "INVALID TYPE REQUESTED."), InvalidBox);
    // New refuses a filled variable even when the type asked for is the one it already holds.
    EXPECT_EQ(Fails([&] { (void)number.New<S32>(); }, "DOUBLE ALLOCATION!!"), DoubleBox);
    EXPECT_EQ(number.Access<S32>(), 5);
    EXPECT_EQ(number.GetType(), 2u);
}

TEST(CQtmlVar, AssignmentCopiesDeeplyAndKeepsTypes)
{
    // A string copy is its own.
    CQtmlVar source = Named("label");
    (void)source.Set(std::string("abc"));
    CQtmlVar target;
    target = source;
    EXPECT_EQ(target.GetType(), 10u);
    EXPECT_EQ(target.GetName(), "label");
    target.Access<std::string>() += "d";
    EXPECT_EQ(source.Access<std::string>(), "abc");

    // 33 bits survive the copy bit for bit.
    CQtmlVar bits;
    // New returns a reference to the stored list, so the pushes below fill the variable itself.
    std::vector<BIT>& list = bits.New<std::vector<BIT>>();
    // 33 is one more than a 32-bit word holds; bits 0, 3, ... 30 are set.
    for (int i = 0; i < 33; ++i)
        list.push_back(i % 3 == 0);
    const CQtmlVar bitsCopy = bits;
    EXPECT_EQ(bitsCopy.GetType(), 19u);
    // The cast only gives access for reading; writing through it would be undefined, as bitsCopy
    // is a const object.
    EXPECT_EQ(const_cast<CQtmlVar&>(bitsCopy).Access<std::vector<BIT>>(), list);

    // A bitmap handle is copied, not the bitmap.
    CQtmlVar bmp;
    // An invented address that must never be dereferenced. It needs more than 32 bits, so a
    // shortened handle would compare unequal.
    BITMAP* const shown = reinterpret_cast<BITMAP*>(0x7F0012345678);
    (void)bmp.Set(shown);
    CQtmlVar bmpCopy(bmp);
    EXPECT_EQ(bmpCopy.Access<BITMAP*>(), shown);

    // Self-assignment changes nothing.
    CQtmlVar& alias = source;
    source = alias;
    EXPECT_EQ(source.Access<std::string>(), "abc");
    EXPECT_EQ(source.GetName(), "label");

    // An empty source empties the target and names it.
    CQtmlVar texts;
    texts.New<std::vector<std::string>>() = {"a", "b"};
    texts = Named("cleared");
    EXPECT_TRUE(texts.IsEmpty());
    EXPECT_EQ(texts.GetName(), "cleared");

    // A clash keeps the value but takes the name.
    CQtmlVar number = Named("count");
    (void)number.Set(S32(2));
    // The target still holds the string from the first assignment, id 10, against the number's id
    // 2.
    EXPECT_EQ(Fails([&] { target = number; }, "INVALID TYPE REQUESTED."), InvalidBox);
    EXPECT_EQ(target.GetType(), 10u);
    EXPECT_EQ(target.Access<std::string>(), "abcd");
    EXPECT_EQ(target.GetName(), "count");
}

TEST(CQtmlVar, SmallValuesSurviveCopiesAndMovesOfTheirVariables)
{
    // A table that grows moves its variables; each keeps its value.
    std::vector<CQtmlVar> table(2);
    (void)table[0].Set(S32(-7));
    (void)table[1].Set(F64(2.5));
    for (int k = 0; k < 40; ++k)
        (void)table.emplace_back().Set(BIT(k % 2 == 1));
    EXPECT_EQ(table[0].Access<S32>(), -7);
    EXPECT_EQ(table[1].Access<F64>(), 2.5);
    // Index 41 is the entry made with k = 39, which is odd and so true.
    EXPECT_TRUE(table[41].Access<BIT>());

    // A copy is its own; a moved variable is empty and takes a new type.
    CQtmlVar copy = table[0];
    copy.Access<S32>() = 9;
    EXPECT_EQ(table[0].Access<S32>(), -7);
    CQtmlVar moved(std::move(copy));
    EXPECT_EQ(moved.Access<S32>(), 9);
    EXPECT_TRUE(copy.IsEmpty());
    // Without this the F64 assigned next would clash with the S32 still held.
    moved.Free();
    moved = table[1];
    EXPECT_EQ(moved.Access<F64>(), 2.5);
    EXPECT_EQ(Fails([&] { (void)moved.Access<S32>(); }, "INVALID TYPE REQUESTED."), InvalidBox);
    moved.Free();
    (void)moved.Set(U64(1) << 40);
    EXPECT_EQ(moved.Access<U64>(), U64(1) << 40);
}

TEST(CQtmlVar, RecordValuesCopyThroughTheirOwnCopies)
{
    CQtmlVar expr;
    // A false result means the text was parsed; (1+2)*3 gives the 9 expected below.
    ASSERT_FALSE(expr.New<QtmlExprNode>().ParseValueEquation("(1+2)*3"));
    CQtmlVar pile;
    pile.New<DirtPile>().AddRect(0, 0, 8, 8);
    pile.Access<DirtPile>().Flush();

    CQtmlVar exprCopy = expr;
    CQtmlVar pileCopy = pile;
    // The originals change after the copies were made, so the old results can only come from
    // values the copies own.
    expr.Access<QtmlExprNode>() = QtmlExprNode(S32(1));
    pile.Access<DirtPile>().Clear();
    EXPECT_EQ(exprCopy.Access<QtmlExprNode>().EvalValueNode(), 9);
    EXPECT_EQ(pileCopy.Access<DirtPile>().Count(), 1);

    CQtmlVar text;
    text.New<QtmlText>().literal = "Cut";
    CQtmlVar textCopy;
    textCopy = text;
    EXPECT_EQ(textCopy.Access<QtmlText>().GetString(), "Cut");
}
} // namespace
