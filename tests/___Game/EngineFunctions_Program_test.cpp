// The program category through the dispatcher: every edge case of the arithmetic, comparisons,
// bit operations, conversions and variables in one table, the neutral entries of the runner's
// own operations, and a compiled script that computes program variables through the real table.
#include "Main/Types/CValuePacket.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"
#include "___Game/EngineFunctions_Program.h"
#include "_InstanceClasses/CEasyScriptRunner.h"
#include "_InstanceClasses/EasyScriptFunctions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace {

// Function calls are packed into argument packets, run through the engine's function table and
// checked on the result packet. One table of rows feeds packet builder and checker in a loop; the
// tests after it make their calls one by one because they also look at the variable arrays, at the
// raw byte entry point or at a whole script. The variable arrays are shared by the tests, so each
// test writes an entry before it relies on it. Min turns up both as a genuine wrapped value and as
// the answer for a float that does not fit 64 bits.
constexpr S64 Min = std::numeric_limits<S64>::min();
constexpr S64 Max = std::numeric_limits<S64>::max();
const F64 NaN = std::numeric_limits<F64>::quiet_NaN();
const F64 Inf = std::numeric_limits<F64>::infinity();

using Value = std::variant<S64, F64, std::string>;
// A type of its own, so that a row expecting no result at all stays distinct from one expecting 0
// or an empty text.
struct None
{
};
// Wrapped in a struct so the variant can tell a text that must only begin this way from a
// std::string that must match whole.
struct Prefix
{
    std::string text;
};
using Expected = std::variant<None, S64, F64, std::string, Prefix>;

// Rows are filled by position, so the order of the fields is part of the table's format.
struct Row
{
    // The low byte is 0x10 in every row of the table and the high byte picks the function: 0x0E10
    // is function 0x0E of category 0x10.
    U16 id;
    // The alternative held decides how the argument is appended, so S64(5) and 5.0 make different
    // packets.
    std::vector<Value> arguments;
    Expected expected;
    // Shown in the failure trace only; it has no effect on the check.
    const char* note = "";
};

// Splits the id into its two bytes for Init, then appends the values in row order, each by its own
// type. For 0x2710 that is Init(0x10, 0x27).
CValuePacket Arguments(U16 id, const std::vector<Value>& values)
{
    CValuePacket p;
    p.Init(id & 0xFF, id >> 8);
    for (const Value& v : values) {
        if (const S64* i = std::get_if<S64>(&v))
            p.AppendInt64(*i);
        else if (const F64* f = std::get_if<F64>(&v))
            p.AppendFlo(*f);
        else
            p.AppendText(std::get<std::string>(v));
    }
    return p;
}

// The alternative held by the expectation selects the comparison. The ASSERT lines leave only this
// function, so a row with a missing result is reported without reading a value from it, and the
// caller's loop goes on with the next row.
void Check(const Row& row, const CValuePacket& result)
{
    // No result means both that the packet is not marked as a result and that it holds no values;
    // an empty result, as the array functions give, would fail the first check.
    if (std::holds_alternative<None>(row.expected)) {
        EXPECT_FALSE(result.IsResult());
        EXPECT_EQ(result.GetCount(), 0u);
        return;
    }
    ASSERT_TRUE(result.IsResult());
    ASSERT_EQ(result.GetCount(), 1u);
    if (const S64* i = std::get_if<S64>(&row.expected))
        EXPECT_EQ(result.GetInt(0), *i);
    else if (const F64* f = std::get_if<F64>(&row.expected)) {
        // Compared by bits: the sign of a zero and NaN count.
        if (std::isnan(*f))
            EXPECT_TRUE(std::isnan(result.GetFlo(0))) << result.GetFlo(0);
        else
            EXPECT_EQ(std::bit_cast<U64>(result.GetFlo(0)), std::bit_cast<U64>(*f)) << result.GetFlo(0);
    } else if (const std::string* t = std::get_if<std::string>(&row.expected))
        EXPECT_EQ(std::string(result.GetText(0)), *t);
    else
        EXPECT_EQ(std::string(result.GetText(0)).rfind(std::get<Prefix>(row.expected).text, 0), 0u) << result.GetText(0);
}

class ProgramFunctionsTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so a test can call functions or assemble scripts
    // without relying on an earlier one.
    void SetUp() override
    {
        InitEngineFunctionTable();
        BuildEngineFunctionRegistry();
    }
};

// Integer division and modulus have answers where C++ leaves them undefined: 7 / 0 gives 7, 7 % 0
// gives 0, Min / -1 wraps to Min. Shift counts use their low six bits, so 65 shifts by 1 and -1 by
// 63. In the comparisons mode 0 is greater and 1 is less; 2, 3 and 4 hold for equal values and 5
// does not, and with a NaN only 5 holds. A mode outside 0 to 5 gives 0.
TEST_F(ProgramFunctionsTest, EdgeCases)
{
    // Some expectations need working out. Adding 1e16, -1e16 and 1.0 gives 0.0 because the last
    // two are summed first and the 1.0 is lost in rounding; from the left it would be 1.0. Fixed
    // point has 256 steps per unit: 384 / 256 = 1.5, and 1.999 * 256 = 511.744 is cut to 511. Text
    // to integer subtracts '0' from a character without checking for a digit, so "12a" is 12 * 10
    // + 49 = 169. Function 0x38 tests one bit: 4 with 66 looks at bit 2 and gives 1, while bit 1
    // gives 0.
    const std::vector<Row> rows = {
        // The runner's own operations: nothing, or the neutral value.
        {0x0110, {S64(1), S64(2)}, None{}, "simultaneous"},
        {0x0210, {S64(1)}, None{}, "sequential"},
        {0x0310, {S64(1), S64(2)}, None{}, "while"},
        {0x0410, {S64(1), S64(2)}, None{}, "do while"},
        {0x0510, {S64(1), S64(2)}, None{}, "if"},
        {0x0B10, {S64(3), S64(2)}, None{}, "repeat"},
        {0x0D10, {}, S64(0), "constant value"},
        {0x1510, {}, 0.0, "constant float"},
        {0x2B10, {S64(5)}, None{}, "wait"},
        {0x2C10, {1.0}, None{}, "wait seconds"},
        {0x2D10, {S64(0)}, None{}, "wait until"},
        {0x2E10, {}, std::string(32, '0'), "constant LUCID"},
        {0x2F10, {}, std::string(), "constant text"},
        {0x3210, {S64(4), S64(5)}, None{}, "for each object"},
        {0x3310, {}, S64(0), "for each object id"},
        // Integer arithmetic wraps.
        {0x0E10, {S64(2), S64(3)}, S64(5)},
        {0x0E10, {S64(2), S64(3), S64(4)}, S64(9)},
        {0x0E10, {S64(2)}, S64(2), "add without Y"},
        {0x0E10, {Max, S64(1)}, Min},
        {0x0F10, {Min, S64(1)}, Max},
        {0x1010, {S64(2), S64(3)}, S64(6)},
        {0x1010, {S64(2), S64(3), S64(4)}, S64(24)},
        {0x1010, {Max, S64(2)}, S64(-2)},
        {0x1010, {S64(7)}, S64(7), "multiply without Y"},
        {0x1110, {S64(7), S64(0)}, S64(7)},
        {0x1110, {S64(-7), S64(2)}, S64(-3)},
        {0x1110, {S64(7), S64(-2)}, S64(-3)},
        {0x1110, {Min, S64(-1)}, Min},
        {0x1210, {S64(-7), S64(2)}, S64(-1)},
        {0x1210, {S64(7), S64(-2)}, S64(1)},
        {0x1210, {Min, S64(-1)}, S64(0)},
        {0x1210, {S64(7), S64(0)}, S64(0), "modulus by 0"},
        {0x1310, {S64(3), S64(3), S64(3)}, S64(1)},
        {0x1310, {S64(3), S64(3), S64(4)}, S64(0)},
        {0x1310, {S64(3)}, S64(1), "equal without Y"},
        {0x1410, {S64(2), S64(1), S64(0)}, S64(1)},
        {0x1410, {S64(-2), S64(1), S64(0)}, S64(0), "signed comparison"},
        {0x1410, {S64(1), S64(2), S64(1)}, S64(1)},
        {0x1410, {S64(2), S64(2), S64(2)}, S64(1)},
        {0x1410, {S64(2), S64(2), S64(3)}, S64(1)},
        {0x1410, {S64(2), S64(2), S64(4)}, S64(1)},
        {0x1410, {S64(2), S64(2), S64(5)}, S64(0)},
        {0x1410, {S64(2), S64(1), S64(6)}, S64(0)},
        {0x1410, {S64(2), S64(1), S64(-1)}, S64(0)},
        {0x1410, {S64(2), S64(1), S64(0x100000000)}, S64(0), "how compared whole"},
        // Floats.
        {0x1610, {1.0, 2.0, 0.5}, 3.5},
        {0x1610, {1.0}, 1.0},
        {0x1610, {1e16, -1e16, 1.0}, 0.0, "added from the last Y"},
        {0x1710, {1.0, 3.0}, -2.0},
        {0x1810, {2.0, 3.0, 0.5}, 3.0},
        {0x1910, {5.0, 0.0}, 5.0},
        {0x1910, {5.0, -0.0}, 5.0},
        {0x1910, {5.0, 2.0}, 2.5},
        {0x1A10, {5.0, 0.0}, NaN},
        {0x1A10, {-5.5, 2.0}, -1.5},
        {0x1B10, {1.0, 1.0, 1.0}, S64(1)},
        {0x1B10, {NaN, NaN}, S64(0)},
        {0x1B10, {0.0, -0.0}, S64(1)},
        {0x1B10, {2.0}, S64(1)},
        {0x1C10, {NaN, 1.0, S64(5)}, S64(1)},
        {0x1C10, {NaN, 1.0, S64(0)}, S64(0)},
        {0x1C10, {NaN, 1.0, S64(1)}, S64(0)},
        {0x1C10, {NaN, 1.0, S64(2)}, S64(0)},
        {0x1C10, {NaN, 1.0, S64(3)}, S64(0)},
        {0x1C10, {NaN, 1.0, S64(4)}, S64(0)},
        {0x1C10, {NaN, 1.0, S64(6)}, S64(0)},
        {0x1C10, {1.0, 0.5, S64(0)}, S64(1)},
        {0x1C10, {1.0, 1.0, S64(3)}, S64(1)},
        // Logic and bits.
        {0x1D10, {S64(0)}, S64(1)},
        {0x1D10, {S64(5)}, S64(0)},
        {0x1E10, {S64(2), S64(3)}, S64(1)},
        {0x1E10, {S64(2), S64(0)}, S64(0)},
        {0x1F10, {S64(0), S64(-1)}, S64(1)},
        {0x1F10, {S64(0), S64(0)}, S64(0)},
        {0x2010, {S64(4), S64(5)}, S64(0)},
        {0x2010, {S64(4), S64(0)}, S64(1)},
        {0x2110, {S64(0)}, S64(-1)},
        {0x2210, {S64(12), S64(10)}, S64(8)},
        {0x2310, {S64(12), S64(10)}, S64(14)},
        {0x2410, {S64(12), S64(10)}, S64(6)},
        {0x2510, {S64(1), S64(64)}, S64(1)},
        {0x2510, {S64(1), S64(65)}, S64(2)},
        {0x2510, {S64(1), S64(-1)}, Min},
        {0x2510, {S64(-1), S64(63)}, Min},
        {0x2610, {S64(-8), S64(1)}, S64(-4)},
        {0x2610, {Min, S64(63)}, S64(-1)},
        {0x3810, {S64(-1), S64(63)}, S64(1)},
        {0x3810, {S64(4), S64(66)}, S64(1)},
        {0x3810, {S64(4), S64(1)}, S64(0)},
        {0x3F10, {S64(0), S64(3), S64(1)}, S64(8)},
        {0x3F10, {S64(15), S64(0), S64(2)}, S64(14)},
        {0x3F10, {S64(0), S64(63), S64(1)}, Min},
        // Numeric functions.
        {0x3910, {S64(-5)}, S64(5)},
        {0x3910, {-(S64(1) << 32) - 5}, (S64(1) << 32) + 5},
        {0x3910, {Min}, Min},
        {0x3A10, {-0.0}, 0.0},
        {0x3A10, {-2.5}, 2.5},
        {0x3B10, {S64(-9)}, S64(-1)},
        {0x3B10, {S64(0)}, S64(0)},
        {0x3B10, {Max}, S64(1)},
        {0x3C10, {-0.0}, 0.0},
        {0x3C10, {NaN}, 0.0},
        {0x3C10, {-3.0}, -1.0},
        {0x3C10, {Inf}, 1.0},
        {0x3D10, {1.2}, 2.0},
        {0x3D10, {-1.2}, -1.0},
        {0x3E10, {-1.2}, -2.0},
        {0x4010, {S64(17)}, S64(4)},
        {0x4010, {S64(-1)}, Min},
        {0x4010, {Max}, S64(3037000499)},
        {0x4110, {-1.0}, NaN},
        {0x4110, {2.25}, 1.5},
        {0x4210, {S64(2), S64(10)}, S64(1024)},
        {0x4210, {S64(2), S64(-1)}, S64(0)},
        {0x4210, {S64(10), S64(30)}, Min, "beyond the 64-bit range"},
        {0x4210, {S64(-2), S64(63)}, Min, "exactly -2^63"},
        {0x4310, {2.0, 0.5}, std::sqrt(2.0)},
        // Fixed point and texts.
        {0x3010, {S64(384)}, 1.5},
        {0x3010, {S64(-1)}, -0.00390625},
        {0x3110, {-1.5}, S64(-384)},
        {0x3110, {1.999}, S64(511)},
        {0x3110, {NaN}, Min},
        {0x3110, {1e300}, Min},
        {0x3110, {-Inf}, Min},
        {0x3110, {-36028797018963968.0}, Min, "exactly -2^63 after the product"},
        {0x3510, {std::string("-123")}, S64(-123)},
        {0x3510, {std::string("12a")}, S64(169)},
        {0x3510, {std::string("")}, S64(0)},
        {0x3510, {std::string("-")}, S64(0)},
        {0x3510, {std::string("+42")}, S64(42)},
        {0x3510, {std::string("99999999999999999999")}, S64(7766279631452241919), "wraps"},
        {0x3410, {S64(0)}, Prefix{"0"}},
        {0x3410, {S64(0)}, std::string("0+")},
        {0x3410, {S64(-123)}, std::string("-123")},
        {0x3410, {S64(0x100000005)}, std::string("+5"), "the low 32 bits"},
    };
    for (const Row& row : rows) {
        // The id is printed in hex to match the way it is written in the table.
        SCOPED_TRACE(testing::Message() << std::hex << row.id << " " << row.note);
        CValuePacket arguments = Arguments(row.id, row.arguments);
        CValuePacket result;
        // Rows that expect None check the state of this packet, so it starts from a known empty
        // one.
        result.Clear();
        RunEngineFunction(arguments, result);
        Check(row, result);
    }
}

// Variable codes wrap to 0 to 255 by their low byte: 258 and -254 both name variable 2. A C++
// remainder would leave -254 negative and index outside the array.
TEST_F(ProgramFunctionsTest, VariablesWrapTheirCodes)
{
    CValuePacket result;
    CValuePacket set = Arguments(0x2710, {S64(258), S64(77)});
    RunEngineFunction(set, result);
    CValuePacket get = Arguments(0x2810, {S64(2)});
    RunEngineFunction(get, result);
    EXPECT_EQ(result.GetInt(0), 77);
    EXPECT_EQ(ProgramIntVariables[2], 77);
    CValuePacket negative = Arguments(0x2810, {S64(-254)});
    RunEngineFunction(negative, result);
    EXPECT_EQ(result.GetInt(0), 77);

    // The second value goes to the next code, which wraps as well: after 255 comes 0.
    CValuePacket pair = Arguments(0x4410, {S64(255), S64(1), S64(2)});
    RunEngineFunction(pair, result);
    EXPECT_EQ(ProgramIntVariables[255], 1);
    EXPECT_EQ(ProgramIntVariables[0], 2);
    // The low byte of Max is 255, so the pair again lands on 255 and 0, although Max + 1 does not
    // fit a signed 64-bit integer.
    CValuePacket highest = Arguments(0x4410, {Max, S64(3), S64(4)});
    RunEngineFunction(highest, result);
    EXPECT_EQ(ProgramIntVariables[255], 3);
    EXPECT_EQ(ProgramIntVariables[0], 4);

    CValuePacket flo = Arguments(0x2910, {S64(511), 2.5});
    RunEngineFunction(flo, result);
    CValuePacket getFlo = Arguments(0x2A10, {S64(255)});
    RunEngineFunction(getFlo, result);
    EXPECT_EQ(result.GetFlo(0), 2.5);
    // -1 wraps to 255, so the float pair also crosses the end of its array.
    CValuePacket floPair = Arguments(0x4510, {S64(-1), 0.25, 0.75});
    RunEngineFunction(floPair, result);
    EXPECT_EQ(ProgramFloVariables[255], 0.25);
    EXPECT_EQ(ProgramFloVariables[0], 0.75);
}

// Passes the packets as raw bytes instead of objects. The runner's own operations must answer at
// once here: the while entry gets a condition of 1 and simply returns without a result.
TEST_F(ProgramFunctionsTest, ObjectEnginesGetTheNeutralEntries)
{
    CValuePacket result;
    result.Clear();
    CValuePacket loop = Arguments(0x0310, {S64(1), S64(1)});
    CallEngineFunction(loop.GetBytes(), result.GetBytes());
    EXPECT_FALSE(result.IsResult());
    CValuePacket text = Arguments(0x2F10, {});
    CallEngineFunction(text.GetBytes(), result.GetBytes());
    EXPECT_TRUE(result.IsResult());
    EXPECT_EQ(result.GetCount(), 1u);
    EXPECT_STREQ(result.GetText(0), "");
    // The result packet still holds the text from the call before, so a count of 0 shows that the
    // call replaced it. Unlike the while entry, these give a result, only one without values.
    for (U16 id : {0x4610, 0x4710}) {
        CValuePacket array = Arguments(id, {S64(5)});
        CallEngineFunction(array.GetBytes(), result.GetBytes());
        EXPECT_TRUE(result.IsResult());
        EXPECT_EQ(result.GetCount(), 0u);
    }
}

TEST_F(ProgramFunctionsTest, ScriptComputesProgramVariables)
{
    // The assembler resolves the function names in the script against this list, and it is
    // dereferenced below, hence the ASSERT.
    const EasyScriptFunctions* functions = GetEasyScriptFunctions();
    ASSERT_NE(functions, nullptr);
    // Variable 40 goes from 0 to 15 in five steps of 3, and 41 becomes 15 * -2 * 2 = -60. Dividing
    // 1.5 by 0.0 returns the 1.5. Mode 4 finds -60 equal to -60, so the branch stores 169 in
    // variable 255 and 7 in the one after it, which wraps to 0.
    const AssembledScript script = AssembleScript(
        "(program_sequential"
        " (program_set_variable_int 40 0)"
        " (program_repeat 5 (program_set_variable_int 40 (program_add (program_get_variable_int 40) 3)))"
        " (program_set_variable_int 41 (program_multiply (program_get_variable_int 40) -2 2))"
        " (program_set_variable_flo 42 (program_divide_flo (program_fix_to_flo 384) 0.0))"
        " (program_if (program_compare (program_get_variable_int 41) -60 4)"
        "  (program_set_variable_int2 255 (program_text_to_int \"12a\") (program_abs -7))))",
        *functions);
    CEasyScriptRunner runner;
    ASSERT_TRUE(runner.Load(script.words, script.literals));
    runner.Run();
    // The script has no waits, so a single Run must carry it through all five repeats and leave no
    // thread behind.
    EXPECT_EQ(runner.GetThreadCount(), 0u);
    EXPECT_EQ(ProgramIntVariables[40], 15);
    EXPECT_EQ(ProgramIntVariables[41], -60);
    EXPECT_EQ(ProgramFloVariables[42], 1.5);
    EXPECT_EQ(ProgramIntVariables[255], 169);
    EXPECT_EQ(ProgramIntVariables[0], 7);
}

// The range is lopsided: -2^63 fits exactly, while 2^63 is one too many and gives Min, as NaN
// does. 9223372036854774784 is 2^63 - 1024, the largest double below the limit, and must come
// through unchanged. Casting an out-of-range double directly is undefined in C++, so the limits
// have to be handled before the cast.
TEST(TruncateToS64, Boundaries)
{
    EXPECT_EQ(TruncateToS64(-9223372036854775808.0), Min);
    EXPECT_EQ(TruncateToS64(9223372036854775808.0), Min);
    EXPECT_EQ(TruncateToS64(9223372036854774784.0), S64(9223372036854774784));
    EXPECT_EQ(TruncateToS64(-0.99), 0);
    EXPECT_EQ(TruncateToS64(NaN), Min);
}

} // namespace
