#pragma once
// The program category of the engine function library: integer and float arithmetic,
// comparisons, logic and bit operations, the program variables, fixed point and text
// conversions, and neutral entries for the operations the script runner performs itself.
// Integer arithmetic wraps in 64-bit two's complement; shift counts and flag numbers use their
// low 6 bits; variable codes their low 8 bits. Main thread only.

#include "Fwk/LUCID.h"
#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <array>
#include <span>
#include <string>
#include <vector>

// Shared by every script and object engine; zero at start and never cleared.
extern std::array<S64, 256> ProgramIntVariables;
extern std::array<F64, 256> ProgramFloVariables;

// x truncated toward zero; -2^63 for NaN and for values outside the signed 64-bit range.
S64 TruncateToS64(F64 x);

// Carried out by the script runner; their entries do nothing or give the neutral value.
void program_simultaneous(const ScriptCode& code);
void program_sequential(const ScriptCode& code);
void program_while(S64 condition, S64 code);
void program_do_while(S64 code, S64 condition);
void program_if(S64 condition, S64 code_true);
void program_repeat(S64 times, S64 code);
S64 program_constant_value();
F64 program_constant_value_flo();
void program_wait(S64 frames);
void program_wait_seconds(F64 seconds);
void program_wait_until_condition(S64 condition);
LUCID program_constant_value_lucid();
std::string program_constant_value_text();
void program_for_each_object(const std::vector<U32>& objs, S64 code);
U32 program_for_each_object_get_id();
std::vector<S64> program_constant_array();
std::vector<F64> program_constant_array_flo();

// Integer arithmetic and comparisons. A list combines with X from its last element back to the
// first; an empty list gives X (1 for the equality test).
S64 program_add(S64 X, const std::vector<S64>& Y);
S64 program_subtract(S64 X, S64 Y);
S64 program_multiply(S64 X, const std::vector<S64>& Y);
S64 program_divide(S64 X, S64 Y);  // truncated; Y = 0 divides by 1
S64 program_modulus(S64 X, S64 Y); // sign of X; Y = 0 gives 0
S64 program_are_equal(S64 X, const std::vector<S64>& Y);
// how: 0 >, 1 <, 2 >=, 3 <=, 4 =, 5 !=, anything else never.
S64 program_compare(S64 X, S64 Y, S64 how);

F64 program_add_flo(F64 X, const std::vector<F64>& Y);
F64 program_subtract_flo(F64 X, F64 Y);
F64 program_multiply_flo(F64 X, const std::vector<F64>& Y);
F64 program_divide_flo(F64 X, F64 Y); // a zero Y divides by 1.0
F64 program_modulus_flo(F64 X, F64 Y);
S64 program_are_equal_flo(F64 X, const std::vector<F64>& Y);
S64 program_compare_flo(F64 X, F64 Y, S64 how);

S64 program_not(S64 X);
S64 program_and(S64 X, S64 Y);
S64 program_or(S64 X, S64 Y);
S64 program_xor(S64 X, S64 Y);
S64 program_bit_invert(S64 X);
S64 program_bit_and(S64 X, S64 Y);
S64 program_bit_or(S64 X, S64 Y);
S64 program_bit_xor(S64 X, S64 Y);
S64 program_bit_shift_left(S64 X, S64 by);
S64 program_bit_shift_right(S64 X, S64 by); // copies of the sign bit shifted in

void program_set_variable_int(S64 code, S64 value);
S64 program_get_variable_int(S64 code);
void program_set_variable_flo(S64 code, F64 value);
F64 program_get_variable_flo(S64 code);
void program_set_variable_int2(S64 start_code, S64 value0, S64 value1);
void program_set_variable_flo2(S64 start_code, F64 value0, F64 value1);

// Fixed point counts 1/256 units.
F64 program_fix_to_flo(S64 value);
S64 program_flo_to_fix(F64 value);
std::string program_int_to_text(S64 value);
S64 program_text_to_int(const std::string& value);

S64 program_check_flag(S64 input, S64 which);
S64 program_set_flag(S64 input, S64 which, S64 value);
S64 program_abs(S64 X); // -2^63 stays -2^63
F64 program_abs_flo(F64 X);
S64 program_sign(S64 X);
F64 program_sign_flo(F64 X); // 0.0 for either zero and for NaN
F64 program_ceil(F64 X);
F64 program_floor(F64 X);
S64 program_sqrt(S64 X);
F64 program_sqrt_flo(F64 X);
S64 program_pow(S64 X, S64 power);
F64 program_pow_flo(F64 X, F64 power);
