/*
 * Implements the arithmetic, logic, variable and conversion operations that scripts call, each as
 * a small function of its arguments; the two variable arrays are the only state kept between
 * calls. Integer work that could overflow goes through U64, where wrapping is defined, and is cast
 * back at the end. Results computed as doubles but returned as integers pass through
 * TruncateToS64, so NaN and out-of-range values end as -2^63 instead of an undefined conversion.
 */
#include "___Game/EngineFunctions_Program.h"

#include "Fwk/Format/Format.h"
#include "Fwk/StringUtils.h"

#include <cmath>
#include <limits>

// Integer and float variables are separate stores: the same code names one slot in each, and
// writing one leaves the other unchanged.
std::array<S64, 256> ProgramIntVariables{};
std::array<F64, 256> ProgramFloVariables{};

namespace {

constexpr S64 LowestS64 = std::numeric_limits<S64>::min();

// Codes address the variables by their low 8 bits.
constexpr std::size_t Slot(S64 code) { return static_cast<U08>(code); }

// Shift counts and flag numbers use their low 6 bits.
constexpr U32 BitNumber(S64 which) { return static_cast<U32>(which) & 63; }

} // namespace

S64 TruncateToS64(F64 x)
{
    // 2^63 is exact as a double; every double below it and at or above -2^63 converts.
    constexpr F64 Limit = 9223372036854775808.0;
    // Written as a negated range test so that NaN, which fails both comparisons, takes this branch
    // too. The upper end is excluded because 2^63 itself does not fit in an S64.
    if (!(x >= -Limit && x < Limit))
        return LowestS64;
    return static_cast<S64>(x);
}

void program_simultaneous(const ScriptCode&) {}
void program_sequential(const ScriptCode&) {}
void program_while(S64, S64) {}
void program_do_while(S64, S64) {}
void program_if(S64, S64) {}
void program_repeat(S64, S64) {}
S64 program_constant_value() { return 0; }
F64 program_constant_value_flo() { return 0.0; }
void program_wait(S64) {}
void program_wait_seconds(F64) {}
void program_wait_until_condition(S64) {}
LUCID program_constant_value_lucid() { return LUCID{}; }
std::string program_constant_value_text() { return std::string(); }
void program_for_each_object(const std::vector<U32>&, S64) {}
U32 program_for_each_object_get_id() { return 0; }
std::vector<S64> program_constant_array() { return {}; }
std::vector<F64> program_constant_array_flo() { return {}; }

S64 program_add(S64 X, const std::vector<S64>& Y)
{
    // The sum is kept unsigned because signed overflow is undefined: 2^63 - 1 plus 1 wraps to
    // -2^63.
    U64 sum = static_cast<U64>(X);
    for (auto y = Y.rbegin(); y != Y.rend(); ++y)
        sum += static_cast<U64>(*y);
    return static_cast<S64>(sum);
}

S64 program_subtract(S64 X, S64 Y) { return static_cast<S64>(static_cast<U64>(X) - static_cast<U64>(Y)); }

S64 program_multiply(S64 X, const std::vector<S64>& Y)
{
    U64 product = static_cast<U64>(X);
    for (auto y = Y.rbegin(); y != Y.rend(); ++y)
        product *= static_cast<U64>(*y);
    return static_cast<S64>(product);
}

S64 program_divide(S64 X, S64 Y)
{
    if (Y == 0)
        return X;
    if (Y == -1) // -2^63 / -1 wraps to -2^63
        return static_cast<S64>(0 - static_cast<U64>(X));
    return X / Y;
}

S64 program_modulus(S64 X, S64 Y)
{
    // A divisor of -1 leaves no remainder for any X, and answering early avoids -2^63 % -1, which
    // is undefined because its quotient does not fit. Other divisors keep the sign of X: -7 and 3
    // give -1.
    if (Y == 0 || Y == -1)
        return 0;
    return X % Y;
}

S64 program_are_equal(S64 X, const std::vector<S64>& Y)
{
    for (auto y = Y.rbegin(); y != Y.rend(); ++y)
        if (*y != X)
            return 0;
    return 1;
}

namespace {

// NaN compares false everywhere but in !=, as IEEE comparisons do.
template <class T>
S64 Compare(T X, T Y, S64 how)
{
    switch (how) {
    case 0: return X > Y;
    case 1: return X < Y;
    case 2: return X >= Y;
    case 3: return X <= Y;
    case 4: return X == Y;
    case 5: return X != Y;
    default: return 0;
    }
}

} // namespace

S64 program_compare(S64 X, S64 Y, S64 how) { return Compare(X, Y, how); }

F64 program_add_flo(F64 X, const std::vector<F64>& Y)
{
    // The order from last to first shows in the rounding. X = 1e16 with the list {1, -1e16} first
    // cancels to 0 and gives 1; from the front, the 1 would be lost and the result would be 0.
    for (auto y = Y.rbegin(); y != Y.rend(); ++y)
        X += *y;
    return X;
}

F64 program_subtract_flo(F64 X, F64 Y) { return X - Y; }

F64 program_multiply_flo(F64 X, const std::vector<F64>& Y)
{
    for (auto y = Y.rbegin(); y != Y.rend(); ++y)
        X *= *y;
    return X;
}

F64 program_divide_flo(F64 X, F64 Y) { return X / (Y == 0.0 ? 1.0 : Y); }
// Unlike the division, a zero Y is not replaced: fmod then gives NaN. Otherwise the result has the
// sign of X.
F64 program_modulus_flo(F64 X, F64 Y) { return std::fmod(X, Y); }

S64 program_are_equal_flo(F64 X, const std::vector<F64>& Y)
{
    for (auto y = Y.rbegin(); y != Y.rend(); ++y)
        if (!(*y == X))
            return 0;
    return 1;
}

S64 program_compare_flo(F64 X, F64 Y, S64 how) { return Compare(X, Y, how); }

S64 program_not(S64 X) { return X == 0; }
// The logical operations test each operand against zero, so 2 and 4 give 1 here but 0 in
// program_bit_and.
S64 program_and(S64 X, S64 Y) { return X != 0 && Y != 0; }
S64 program_or(S64 X, S64 Y) { return X != 0 || Y != 0; }
S64 program_xor(S64 X, S64 Y) { return (X != 0) != (Y != 0); }
S64 program_bit_invert(S64 X) { return ~X; }
S64 program_bit_and(S64 X, S64 Y) { return X & Y; }
S64 program_bit_or(S64 X, S64 Y) { return X | Y; }
S64 program_bit_xor(S64 X, S64 Y) { return X ^ Y; }
// The count wraps instead of clearing the value: shifting by 64 returns X, by 65 shifts one place,
// and by -1 shifts 63.
S64 program_bit_shift_left(S64 X, S64 by) { return static_cast<S64>(static_cast<U64>(X) << BitNumber(by)); }
// Rounds towards negative infinity, unlike program_divide: -7 shifted by 1 gives -4, while -7 / 2
// gives -3.
S64 program_bit_shift_right(S64 X, S64 by) { return X >> BitNumber(by); }

// Any code is in range once reduced: 257 names slot 1 and -1 names slot 255.
void program_set_variable_int(S64 code, S64 value) { ProgramIntVariables[Slot(code)] = value; }
S64 program_get_variable_int(S64 code) { return ProgramIntVariables[Slot(code)]; }
void program_set_variable_flo(S64 code, F64 value) { ProgramFloVariables[Slot(code)] = value; }
F64 program_get_variable_flo(S64 code) { return ProgramFloVariables[Slot(code)]; }

void program_set_variable_int2(S64 start_code, S64 value0, S64 value1)
{
    ProgramIntVariables[Slot(start_code)] = value0;
    // The mask wraps the second slot, so a start code of 255 writes slots 255 and 0.
    ProgramIntVariables[(Slot(start_code) + 1) & 255] = value1;
}

void program_set_variable_flo2(S64 start_code, F64 value0, F64 value1)
{
    ProgramFloVariables[Slot(start_code)] = value0;
    ProgramFloVariables[(Slot(start_code) + 1) & 255] = value1;
}

F64 program_fix_to_flo(S64 value) { return static_cast<F64>(value) * 0.00390625; }
S64 program_flo_to_fix(F64 value) { return TruncateToS64(value * 256.0); }

std::string program_int_to_text(S64 value)
{
    // The conversion takes the low 32 bits; zero alone gets a "0" in front of what it makes.
    const std::string text = Format("%+9id", static_cast<S32>(value));
    return value == 0 ? Format("0%s", text) : text;
}

S64 program_text_to_int(const std::string& value) { return TextToS64(value); }

S64 program_check_flag(S64 input, S64 which) { return (static_cast<U64>(input) >> BitNumber(which)) & 1; }

S64 program_set_flag(S64 input, S64 which, S64 value)
{
    const U64 bit = U64{1} << BitNumber(which);
    const U64 cleared = static_cast<U64>(input) & ~bit;
    // Only the lowest bit of value counts, so a value of 2 clears the flag. Input 5 with flag 1
    // and value 1 gives 7; input 7 with flag 0 and value 2 gives 6.
    return static_cast<S64>((value & 1) ? cleared | bit : cleared);
}

S64 program_abs(S64 X) { return X < 0 ? static_cast<S64>(0 - static_cast<U64>(X)) : X; }
F64 program_abs_flo(F64 X) { return std::fabs(X); }
S64 program_sign(S64 X) { return (X > 0) - (X < 0); }

F64 program_sign_flo(F64 X)
{
    if (X < 0.0)
        return -1.0;
    if (X > 0.0)
        return 1.0;
    return 0.0;
}

F64 program_ceil(F64 X) { return std::ceil(X); }
F64 program_floor(F64 X) { return std::floor(X); }
// A negative X has a NaN root and so gives -2^63; 10 gives 3.
S64 program_sqrt(S64 X) { return TruncateToS64(std::sqrt(static_cast<F64>(X))); }
F64 program_sqrt_flo(F64 X) { return std::sqrt(X); }
// The power is computed in doubles, so results beyond 2^53 may lose their low digits. 2 to the 63
// is out of range and gives -2^63; 2 to the -1 is 0.5 and gives 0.
S64 program_pow(S64 X, S64 power) { return TruncateToS64(std::pow(static_cast<F64>(X), static_cast<F64>(power))); }
F64 program_pow_flo(F64 X, F64 power) { return std::pow(X, power); }

