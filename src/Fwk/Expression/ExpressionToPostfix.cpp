/*
 * Converts an infix expression to postfix with an operator stack: operands go straight to the
 * output, while operators wait until one that binds no tighter, a closing parenthesis or the end
 * releases them. Blanks are removed and unary signs marked before the text is split, so the main
 * loop sees each sign's role from its character. "2*(3+4)" becomes 2 3 4 + *. Unbalanced
 * parentheses give an empty list, as does an empty expression.
 */
#include "Fwk/Expression/ExpressionToPostfix.h"

#include "Fwk/StringUtils.h"
#include "Main/Types/QTypes.h"

#include <array>

namespace {

// Operators by index: "-+/*^", then the unary minus and plus marks.
constexpr std::array<char, 7> OperatorChars{'-', '+', '/', '*', '^', UnaryMinusMark, UnaryPlusMark};
// Runs parallel to OperatorChars. The unary signs rank above '^', so "-2^2" means (-2)^2.
constexpr std::array<S32, 7> Precedence{2, 2, 3, 3, 4, 5, 5};
constexpr S32 PowerIndex = 4;
// The open-parenthesis marker on the operator stack; it ranks below every operator.
constexpr S32 OpenMarker = -2;
// Lower than the other ranks, so the popping loop stops at an open parenthesis.
constexpr S32 OpenPrecedence = -1;

constexpr std::string_view Separators{"-+/*^()\x10\x11", 9};

S32 OperatorIndex(char c)
{
    for (S32 i = 0; i < static_cast<S32>(OperatorChars.size()); ++i)
        if (OperatorChars[i] == c)
            return i;
    return -1;
}

BIT IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// A sign is unary at the start and after an opening parenthesis or another operator.
BIT OpensOperand(char c) { return c == '(' || OperatorIndex(c) >= 0; }

S32 PrecedenceOf(S32 stacked) { return stacked == OpenMarker ? OpenPrecedence : Precedence[stacked]; }

} // namespace

std::vector<std::string> ExpressionToPostfix(std::string_view expression)
{
    std::string text;
    text.reserve(expression.size());
    for (char c : expression)
        if (!IsBlank(c))
            text += c;

    // Needs the blanks gone, because it looks only at the character just before: in "3 * -2" that
    // must be '*'.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((text[i] == '-' || text[i] == '+') && (i == 0 || OpensOperand(text[i - 1])))
            text[i] = text[i] == '-' ? UnaryMinusMark : UnaryPlusMark;
    }

    std::vector<std::string> output;
    std::vector<S32> stack;
    for (const std::string& token : SplitKeepSeparators(text, Separators)) {
        if (token.empty())
            continue;
        const char first = token[0];
        if (const S32 op = OperatorIndex(first); op >= 0) {
            while (!stack.empty()) {
                const S32 top = PrecedenceOf(stack.back());
                // Equal rank pops, which groups from the left: "8-3-2" gives 8 3 - 2 -. '^' is
                // left out to group from the right: "2^3^2" gives 2 3 2 ^ ^.
                if (top > Precedence[op] || (top == Precedence[op] && op != PowerIndex)) {
                    output.emplace_back(1, OperatorChars[stack.back()]);
                    stack.pop_back();
                } else {
                    break;
                }
            }
            stack.push_back(op);
        } else if (first == '(') {
            stack.push_back(OpenMarker);
        } else if (first == ')') {
            while (!stack.empty() && stack.back() != OpenMarker) {
                output.emplace_back(1, OperatorChars[stack.back()]);
                stack.pop_back();
            }
            // No marker was found, so this parenthesis was never opened; the output so far is
            // discarded.
            if (stack.empty())
                return {};
            // Drops the marker itself, which is why parentheses do not appear in the output.
            stack.pop_back();
        } else {
            output.push_back(token);
        }
    }
    while (!stack.empty()) {
        // A marker left at the end belongs to a parenthesis that was never closed.
        if (stack.back() == OpenMarker)
            return {};
        output.emplace_back(1, OperatorChars[stack.back()]);
        stack.pop_back();
    }
    return output;
}
