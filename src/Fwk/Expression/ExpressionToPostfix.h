#pragma once
// Converts an infix arithmetic expression of the GUI's layout attributes into its tokens in
// postfix order (shunting-yard). Operands pass through as texts; every operator is a text of
// one character; a unary minus is the character 16 and a unary plus 17. A malformed
// expression (unbalanced parentheses, nothing but blanks) gives the empty list.

#include <string>
#include <string_view>
#include <vector>

constexpr char UnaryMinusMark = 16;
constexpr char UnaryPlusMark = 17;

std::vector<std::string> ExpressionToPostfix(std::string_view expression);
