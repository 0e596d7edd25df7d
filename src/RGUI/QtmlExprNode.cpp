#include "RGUI/QtmlExprNode.h"

#include "Fwk/Expression/ExpressionToPostfix.h"
#include "Fwk/Log.h"
#include "Fwk/StringUtils.h"
#include "RGUI/CRavenGUI.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>


namespace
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

BIT IsOperatorChar(char c)
{
    return c == '(' || c == ')' || c == '*' || c == '+' || c == '-' || c == '/' || c == '^';
}

BIT IsDigit(char c) { return c >= '0' && c <= '9'; }

// The kind a postfix operator token makes, or -1 for an operand.
S32 BinaryKind(const std::string& token)
{
    if (token.size() != 1)
        return -1;
    switch (token[0]) {
    case '+': return QtmlExprNode::Add;
    case '-': return QtmlExprNode::Subtract;
    case '*': return QtmlExprNode::Multiply;
    case '/': return QtmlExprNode::Divide;
    case '^': return QtmlExprNode::Power;
    default: return -1;
    }
}

S32 UnaryKind(const std::string& token)
{
    if (token.size() != 1)
        return -1;
    return token[0] == UnaryMinusMark ? QtmlExprNode::Negate
           : token[0] == UnaryPlusMark ? QtmlExprNode::Plus
                                       : -1;
}

BIT IsOperand(const std::string& token) { return !token.empty() && (IsDigit(token[0]) || token[0] == NameMark); }

// 32-bit wrap-around arithmetic without signed overflow.
S32 Wrap(U32 value) { return S32(value); }

// A double result truncated toward zero; out of range, infinite or not a number gives 0x80000000.
// Exactly the values strictly between -2^31 - 1 and 2^31 truncate into range.
S32 TruncateOrMarker(F64 value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<S32>::min();
    return S32(value);
}

// base / 100 times value in x87 extended arithmetic (a 64-bit significand, each step rounded to
// nearest, ties to even), truncated toward zero; out of range gives 0x80000000. Stored layouts
// expect those roundings (100% of 53 gives 52). Worked out in integers: the x87 form goes through
// memory and switches the control word, and its cost moved threefold with where the stack lay.
S32 ExtendedPercent(S32 base, S32 value)
{
    using U128 = unsigned __int128;
    constexpr S32 Marker = std::numeric_limits<S32>::min();
    if (base == 0 || value == 0)
        return 0;
    const BIT negative = (base < 0) != (value < 0);
    const U64 b = base < 0 ? 0 - U64(S64(base)) : U64(base); // 1 to 2^31
    const U64 v = value < 0 ? 0 - U64(S64(value)) : U64(value);

    // The share b / 100 as m * 2^-s with 2^63 <= m < 2^64, rounded to nearest even: the quotient
    // of b * 2^(39 + k) by 100 in two 64-bit steps, b normalised to 32 bits first.
    const S32 k = 32 - S32(std::bit_width(b));
    const U64 a = b << (k + 31); // below 2^63
    const U64 qa = a / 100, ra = a % 100;
    const U64 bb = ra << 8;
    const U64 qb = bb / 100, rb = bb % 100;
    const U128 q = U128(qa) << 8 | qb; // floor(b * 2^(39 + k) / 100), from 2^63 up to 2^64.4
    S32 s = 39 + k;
    U64 m;
    BIT up;
    if (q >> 64) {
        m = U64(q >> 1);
        --s;
        up = (q & 1) && (rb != 0 || (m & 1));
    } else {
        m = U64(q);
        up = 2 * rb > 100 || (2 * rb == 100 && (m & 1));
    }
    U128 mm = U128(m) + up;
    if (mm >> 64) { // rounded up to 2^64
        mm >>= 1;
        --s;
    }

    // The product rounded to 64 significant bits, then truncated: x * 2^-s.
    U128 x = mm * v;
    const U64 high = U64(x >> 64);
    if (high) {
        const S32 d = S32(std::bit_width(high));
        const U128 mask = (U128(1) << d) - 1;
        const U128 rest = x & mask, half = U128(1) << (d - 1);
        x &= ~mask;
        if (rest > half || (rest == half && (x >> d & 1)))
            x += U128(1) << d;
    }
    const U128 magnitude = x >> s;
    if (magnitude >= U128(1) << 31)
        return Marker;
    return negative ? -S32(magnitude) : S32(magnitude);
}

// The power truncated toward zero, as std::pow on doubles gives it. A whole exponent from 0 up
// gives a whole result, exact in a double while it fits 32 bits (pow is within one unit of the
// last place there), so it is multiplied out; out of range gives 0x80000000.
S32 WholePower(S32 base, S32 exponent)
{
    constexpr S32 Marker = std::numeric_limits<S32>::min();
    if (exponent < 0)
        return TruncateOrMarker(std::pow(F64(base), F64(exponent)));
    if (base == 0)
        return exponent == 0 ? 1 : 0;
    if (base == 1)
        return 1;
    if (base == -1)
        return exponent & 1 ? -1 : 1;
    // |base| >= 2: at most 31 steps before the product leaves the range.
    S64 result = 1;
    for (S32 k = 0; k < exponent; ++k) {
        result *= base;
        if (result > std::numeric_limits<S32>::max() || result < Marker)
            return Marker;
    }
    return S32(result);
}
} // namespace

struct QtmlSourceName::Shared
{
    U32 refs = 1;
    std::string text;
};

QtmlSourceName::QtmlSourceName(const std::string& text)
{
    if (!text.empty())
        shared_ = new Shared{1, text};
}

const std::string& QtmlSourceName::Text() const
{
    static const std::string empty;
    return shared_ ? shared_->text : empty;
}

void QtmlSourceName::Hold_() const
{
    if (shared_)
        ++shared_->refs;
}

void QtmlSourceName::Drop_()
{
    if (shared_ && --shared_->refs == 0)
        delete shared_;
    shared_ = nullptr;
}

struct QtmlExprNode::Operands
{
    U32 refs = 1;
    U32 count = 0;
    BIT themed = false; // some value node under these operands reads a theme entry
    QtmlExprNode nodes[2];
};

QtmlExprNode::QtmlExprNode(const QtmlExprNode& other)
    : kind(other.kind), literal(other.literal), themeIndex(other.themeIndex), line(other.line),
      percent(other.percent), percentBase(other.percentBase), file(other.file), operands_(other.operands_)
{
    if (operands_)
        ++operands_->refs;
}

QtmlExprNode::QtmlExprNode(QtmlExprNode&& other) noexcept
    : kind(other.kind), literal(other.literal), themeIndex(other.themeIndex), line(other.line),
      percent(other.percent), percentBase(other.percentBase), file(std::move(other.file)),
      operands_(std::exchange(other.operands_, nullptr))
{
}

// Both through a whole copy taken first: the source may be this node, or lie among its operands.
QtmlExprNode& QtmlExprNode::operator=(const QtmlExprNode& other) { return *this = QtmlExprNode(other); }

QtmlExprNode& QtmlExprNode::operator=(QtmlExprNode&& other) noexcept
{
    QtmlExprNode taken(std::move(other));
    Drop_();
    kind = taken.kind;
    literal = taken.literal;
    themeIndex = taken.themeIndex;
    line = taken.line;
    percent = taken.percent;
    percentBase = taken.percentBase;
    file = std::move(taken.file);
    operands_ = std::exchange(taken.operands_, nullptr);
    return *this;
}

void QtmlExprNode::Drop_() noexcept
{
    if (operands_ && --operands_->refs == 0)
        delete operands_;
    operands_ = nullptr;
}

std::span<const QtmlExprNode> QtmlExprNode::Children() const
{
    if (!operands_)
        return {};
    return {operands_->nodes, operands_->count};
}

BIT QtmlExprNode::ParseValueEquation(std::string text)
{
    const auto fail = [this] {
        ErrorMessageBox("On line " + IntToText(line) + " of file \"" + file.Text() +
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
        QtmlExprNode node(file, line);
        if (token[0] == NameMark)
            node.themeIndex = nextBinding < bindings.size() ? bindings[nextBinding++] : -1;
        else if (BinaryKind(token) < 0 && UnaryKind(token) < 0)
            node.SetNumber(token);
        return node;
    };

    // Reduces the postfix list to one tree: operators take the operands just before them. The
    // result is the one every order of reduction gives; an operator short of operands, or
    // operands left over, is a malformed equation.
    QtmlExprNode result;
    if (tokens.size() == 1) {
        result = leaf(tokens[0]);
    } else {
        std::vector<std::pair<QtmlExprNode, S32>> stack; // node and its depth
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
            QtmlExprNode node(file, line);
            node.kind = binary >= 0 ? binary : unary;
            node.operands_ = new Operands;
            S32 depth = 0;
            for (std::size_t k = stack.size() - operands; k < stack.size(); ++k) {
                depth = std::max(depth, stack[k].second);
                const QtmlExprNode& operand = stack[k].first;
                node.operands_->themed |= operand.operands_ ? operand.operands_->themed : operand.themeIndex != -1;
                node.operands_->nodes[node.operands_->count++] = std::move(stack[k].first);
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

namespace
{
// A value node's number: its theme entry's, read now, or its literal.
inline S32 ValueOf(const QtmlExprNode& node, std::span<const QtmlThemeEntry> entries)
{
    if (node.themeIndex == -1)
        return node.literal;
    const U32 index = U32(node.themeIndex);
    return index < entries.size() ? entries[index].number : CRavenGUI::GetThemeEntry(index).number;
}
} // namespace

S32 QtmlExprNode::EvalValueNode() const
{
    if (!operands_)
        return Eval_(1, {});
    // The current theme's entries are taken once for the whole tree, and only by a tree that reads
    // them (taking them makes the default entry, as reading one does).
    const std::span<const QtmlThemeEntry> entries =
        operands_->themed ? CRavenGUI::CurrentThemeEntries() : std::span<const QtmlThemeEntry>();
    return Eval_(1, entries);
}

// An operand that is a plain value node is read in place instead of through a call.
inline S32 QtmlExprNode::Operand_(S32 depth, std::span<const QtmlThemeEntry> entries) const
{
    return kind == Value && !percent ? ValueOf(*this, entries) : Eval_(depth, entries);
}

S32 QtmlExprNode::Eval_(S32 depth, std::span<const QtmlThemeEntry> entries) const
{
    S32 value = literal;
    if (kind == Value) {
        value = ValueOf(*this, entries);
    } else if (kind >= Add && kind <= Plus) {
        const U32 wanted = kind >= Negate ? 1 : 2;
        if (!operands_ || operands_->count != wanted || depth >= MaxEquationDepth)
            return 0;
        const QtmlExprNode* const operand = operands_->nodes;
        const S32 next = depth + 1;
        switch (kind) {
        case Add: {
            const S32 l = operand[0].Operand_(next, entries);
            value = Wrap(U32(l) + U32(operand[1].Operand_(next, entries)));
            break;
        }
        case Subtract: {
            const S32 l = operand[0].Operand_(next, entries);
            value = Wrap(U32(l) - U32(operand[1].Operand_(next, entries)));
            break;
        }
        case Multiply: {
            const S32 l = operand[0].Operand_(next, entries);
            value = Wrap(U32(l) * U32(operand[1].Operand_(next, entries)));
            break;
        }
        case Divide: {
            S32 divisor = operand[1].Operand_(next, entries);
            if (divisor == 0)
                divisor = 1;
            const S32 dividend = operand[0].Operand_(next, entries);
            // The one quotient that does not fit wraps to itself instead of trapping.
            value = divisor == -1 ? Wrap(0u - U32(dividend)) : dividend / divisor;
            break;
        }
        case Power: {
            const S32 exponent = operand[1].Operand_(next, entries);
            value = WholePower(operand[0].Operand_(next, entries), exponent);
            break;
        }
        case Negate: value = Wrap(0u - U32(operand[0].Operand_(next, entries))); break;
        default: value = operand[0].Operand_(next, entries); break;
        }
    }
    return ApplyPercent(value);
}

S32 QtmlExprNode::ScalePercent(S32 value) const { return ExtendedPercent(percentBase, value); }

void QtmlExprNode::SetNumber(const std::string& text)
{
    const U64 value = text.size() > 2 && text.starts_with("0x") ? HexTextToU64(text) : U64(TextToS64(text));
    literal = S32(U32(value));
}

S32 StepToward(S32 a, S32 b, S32 d)
{
    if (d == 0)
        return b;
    const S64 distance = S64(b) - S64(a);
    const S64 remainder = distance % d;
    const S64 step = distance / d + (remainder > 0) - (remainder < 0);
    return S32(U32(U64(S64(a) + step)));
}
