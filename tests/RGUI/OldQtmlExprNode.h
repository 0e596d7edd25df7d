#pragma once
// The layout equation node as it was before its operands and source name were shared between
// copies: a whole tree held by value in every copy. Kept as the reference that the shared form
// is compared against.

#include "Fwk/Expression/ExpressionToPostfix.h"
#include "Fwk/Log.h"
#include "Fwk/StringUtils.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlExprNode.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class OldQtmlExprNode
{
public:
    static constexpr std::size_t MaxEquationBytes = 4096;
    static constexpr S32 MaxEquationDepth = 64;

    enum Kind : S32
    {
        Value = 0,
        Add = 1,
        Subtract = 2,
        Multiply = 3,
        Divide = 4,
        Power = 5,
        Negate = 6,
        Plus = 7,
    };

    OldQtmlExprNode() = default;
    OldQtmlExprNode(std::string sourceFile, S32 sourceLine) : file(std::move(sourceFile)), line(sourceLine) {}
    explicit OldQtmlExprNode(S32 value) : literal(value) {}
    explicit OldQtmlExprNode(const std::string& numberText) { SetNumber(numberText); }

    // Replaces this node's content with the parsed equation; true when a parse error was shown
    // (the node is then left as it was).
    BIT ParseValueEquation(std::string text);
    S32 EvalValueNode() const;

    // A percentage scales against the absolute value of the size; other nodes ignore it.
    void SetPercentBase(S32 size);
    S32 ScalePercent(S32 value) const;
    S32 ApplyPercent(S32 value) const { return percent ? ScalePercent(value) : value; }
    BIT IsSet() const { return literal != QtmlExprNotSet; }
    // "0x" and hexadecimal digits, else decimal text; digits are not validated.
    void SetNumber(const std::string& text);

    const std::vector<OldQtmlExprNode>& Children() const { return children_; }

    S32 kind = Value;
    S32 literal = QtmlExprNotSet;
    S32 themeIndex = -1; // the theme entry whose number a value node takes; -1 none
    std::string file;    // source position named by the parse error box
    S32 line = 0;
    BIT percent = false; // set on the root of an equation that ended with '%'
    S32 percentBase = 100;

private:
    S32 Eval_(S32 depth) const;

    // Built only by the parser, so the depth of a tree stays within MaxEquationDepth.
    std::vector<OldQtmlExprNode> children_;
};

namespace OldQtmlExprDetail
{
// Stands in the substituted text for one theme value name.
constexpr char NameMark = 0x03;

struct Keyword
{
    std::string_view text;
    S32 value;
};
// Compared in this order, on the whole lower-cased text.
constexpr std::array<Keyword, 4> Keywords = {{
    {"rsz", QtmlExprRsz},
    {"auto", QtmlExprAuto},
    {"true", 1},
    {"false", 0},
}};

inline BIT IsOperatorChar(char c)
{
    return c == '(' || c == ')' || c == '*' || c == '+' || c == '-' || c == '/' || c == '^';
}

inline BIT IsDigit(char c) { return c >= '0' && c <= '9'; }

// The kind a postfix operator token makes, or -1 for an operand.
inline S32 BinaryKind(const std::string& token)
{
    if (token.size() != 1)
        return -1;
    switch (token[0]) {
    case '+': return OldQtmlExprNode::Add;
    case '-': return OldQtmlExprNode::Subtract;
    case '*': return OldQtmlExprNode::Multiply;
    case '/': return OldQtmlExprNode::Divide;
    case '^': return OldQtmlExprNode::Power;
    default: return -1;
    }
}

inline S32 UnaryKind(const std::string& token)
{
    if (token.size() != 1)
        return -1;
    return token[0] == UnaryMinusMark ? OldQtmlExprNode::Negate
           : token[0] == UnaryPlusMark ? OldQtmlExprNode::Plus
                                       : -1;
}

inline BIT IsOperand(const std::string& token) { return !token.empty() && (IsDigit(token[0]) || token[0] == NameMark); }

// 32-bit wrap-around arithmetic without signed overflow.
inline S32 Wrap(U32 value) { return S32(value); }

// A double result truncated toward zero; out of range, infinite or not a number gives 0x80000000.
template <class Float>
S32 TruncateOrMarker(Float value)
{
    const Float t = std::trunc(value);
    if (!std::isfinite(t) || t < Float(-2147483648.0) || t > Float(2147483647.0))
        return std::numeric_limits<S32>::min();
    return S32(t);
}
} // namespace OldQtmlExprDetail

using namespace OldQtmlExprDetail;

inline BIT OldQtmlExprNode::ParseValueEquation(std::string text)
{
    const auto fail = [this] {
        ErrorMessageBox("On line " + IntToText(line) + " of file \"" + file +
                            "\":\r\n\r\nError processing value equation!!",
                        "QTML Error!!!");
        return true;
    };
    if (text.size() > MaxEquationBytes)
        return fail();

    const std::string lower = ToLower(text);
    for (const Keyword& keyword : Keywords) {
        if (lower == keyword.text) {
            literal = keyword.value;
            return false;
        }
    }
    if (text.empty())
        return false;

    // Only the last character makes a percentage.
    const BIT isPercent = text.back() == '%';
    if (isPercent)
        text.pop_back();

    S32 brackets = 0;
    for (char c : text)
        if (c == '(' && ++brackets > MaxEquationDepth)
            return fail();
        else if (c == ')')
            --brackets;

    // Every run of non-operator characters that does not begin with a digit is a theme value
    // name: bound now, replaced by one mark. Blanks belong to the runs here.
    std::string substituted;
    substituted.reserve(text.size());
    std::vector<S32> bindings;
    for (std::size_t i = 0; i < text.size();) {
        if (IsOperatorChar(text[i])) {
            substituted += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsOperatorChar(text[end]))
            ++end;
        const std::string token = text.substr(i, end - i);
        if (IsDigit(token[0])) {
            substituted += token;
        } else {
            bindings.push_back(CRavenGUI::GetNamedValue(token));
            substituted += NameMark;
        }
        i = end;
    }

    const std::vector<std::string> tokens = ExpressionToPostfix(substituted);
    if (tokens.empty())
        return fail();

    std::size_t nextBinding = 0;
    const auto leaf = [&](const std::string& token) {
        OldQtmlExprNode node(file, line);
        if (token[0] == NameMark)
            node.themeIndex = nextBinding < bindings.size() ? bindings[nextBinding++] : -1;
        else if (BinaryKind(token) < 0 && UnaryKind(token) < 0)
            node.SetNumber(token);
        return node;
    };

    // Reduces the postfix list to one tree: operators take the operands just before them. The
    // result is the one every order of reduction gives; an operator short of operands, or
    // operands left over, is a malformed equation.
    OldQtmlExprNode result;
    if (tokens.size() == 1) {
        result = leaf(tokens[0]);
    } else {
        std::vector<std::pair<OldQtmlExprNode, S32>> stack; // node and its depth
        for (const std::string& token : tokens) {
            const S32 binary = BinaryKind(token);
            const S32 unary = UnaryKind(token);
            const std::size_t operands = binary >= 0 ? 2 : unary >= 0 ? 1 : 0;
            if (operands == 0) {
                if (!IsOperand(token))
                    return fail();
                stack.emplace_back(leaf(token), 1);
                continue;
            }
            if (stack.size() < operands)
                return fail();
            OldQtmlExprNode node(file, line);
            node.kind = binary >= 0 ? binary : unary;
            S32 depth = 0;
            for (std::size_t k = stack.size() - operands; k < stack.size(); ++k) {
                depth = std::max(depth, stack[k].second);
                node.children_.push_back(std::move(stack[k].first));
            }
            if (++depth > MaxEquationDepth)
                return fail();
            stack.resize(stack.size() - operands);
            stack.emplace_back(std::move(node), depth);
        }
        if (stack.size() != 1)
            return fail();
        result = std::move(stack.front().first);
    }

    *this = std::move(result);
    percent = isPercent;
    return false;
}

inline S32 OldQtmlExprNode::EvalValueNode() const { return Eval_(1); }

inline S32 OldQtmlExprNode::Eval_(S32 depth) const
{
    S32 value = literal;
    if (kind == Value) {
        if (themeIndex != -1)
            value = CRavenGUI::GetThemeEntry(U32(themeIndex)).number;
    } else if (kind >= Add && kind <= Plus) {
        const std::size_t wanted = kind >= Negate ? 1 : 2;
        if (children_.size() != wanted || depth >= MaxEquationDepth)
            return 0;
        const S32 next = depth + 1;
        switch (kind) {
        case Add: {
            const S32 l = children_[0].Eval_(next);
            value = Wrap(U32(l) + U32(children_[1].Eval_(next)));
            break;
        }
        case Subtract: {
            const S32 l = children_[0].Eval_(next);
            value = Wrap(U32(l) - U32(children_[1].Eval_(next)));
            break;
        }
        case Multiply: {
            const S32 l = children_[0].Eval_(next);
            value = Wrap(U32(l) * U32(children_[1].Eval_(next)));
            break;
        }
        case Divide: {
            S32 divisor = children_[1].Eval_(next);
            if (divisor == 0)
                divisor = 1;
            const S32 dividend = children_[0].Eval_(next);
            // The one quotient that does not fit wraps to itself instead of trapping.
            value = divisor == -1 ? Wrap(0u - U32(dividend)) : dividend / divisor;
            break;
        }
        case Power: {
            const S32 exponent = children_[1].Eval_(next);
            const S32 base = children_[0].Eval_(next);
            value = TruncateOrMarker(std::pow(F64(base), F64(exponent)));
            break;
        }
        case Negate: value = Wrap(0u - U32(children_[0].Eval_(next))); break;
        default: value = children_[0].Eval_(next); break;
        }
    }
    return ApplyPercent(value);
}

inline void OldQtmlExprNode::SetPercentBase(S32 size)
{
    if (percent)
        percentBase = S32(std::min<S64>(std::abs(S64(size)), std::numeric_limits<S32>::max()));
}

inline S32 OldQtmlExprNode::ScalePercent(S32 value) const
{
    // Each step rounds to the nearest extended value; the quotient is not exact.
    const long double share = static_cast<long double>(percentBase) / 100.0L;
    return TruncateOrMarker(share * static_cast<long double>(value));
}

inline void OldQtmlExprNode::SetNumber(const std::string& text)
{
    const U64 value = text.size() > 2 && text.starts_with("0x") ? HexTextToU64(text) : U64(TextToS64(text));
    literal = S32(U32(value));
}

