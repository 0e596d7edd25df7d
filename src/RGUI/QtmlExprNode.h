#pragma once
// A parsed layout value equation: a small tree held by value that evaluates to a signed 32-bit
// integer, with theme value names bound to theme entries when it is parsed and their numbers read
// when it is evaluated. Tags keep one per layout attribute; main thread only.
//
// Equations come from markup, which is outside input: the parser refuses texts longer than
// MaxEquationBytes and trees or brackets nested deeper than MaxEquationDepth, so evaluation, copy
// and destruction of a parsed tree never recurse deeper than that.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

// Reserved values of a value node.
constexpr S32 QtmlExprNotSet = S32(0x80000001); // the attribute was not given
constexpr S32 QtmlExprAuto = S32(0x80000000);   // "auto"
constexpr S32 QtmlExprRsz = S32(0x80000002);    // "rsz"

class QtmlExprNode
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

    QtmlExprNode() = default;
    QtmlExprNode(std::string sourceFile, S32 sourceLine) : file(std::move(sourceFile)), line(sourceLine) {}
    explicit QtmlExprNode(S32 value) : literal(value) {}
    explicit QtmlExprNode(const std::string& numberText) { SetNumber(numberText); }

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

    const std::vector<QtmlExprNode>& Children() const { return children_; }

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
    std::vector<QtmlExprNode> children_;
};

// Moves a toward b by the d-th part of the distance, at least one step; d = 0 gives b.
S32 StepToward(S32 a, S32 b, S32 d);
