#pragma once
// A parsed layout value equation: a small tree that evaluates to a signed 32-bit integer, with
// theme value names bound to theme entries when it is parsed and their numbers read when it is
// evaluated. Tags keep one per layout attribute, and every copy of a tag copies all ten, so a
// copy shares the parsed operands instead of copying them; main thread only.
//
// Equations come from markup, which is outside input: the parser refuses texts longer than
// MaxEquationBytes and trees or brackets nested deeper than MaxEquationDepth, so evaluation, copy
// and destruction of a parsed tree never recurse deeper than that.

#include "Main/Types/QTypes.h"
#include "RGUI/QtmlThemeEntry.h"

#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <utility>

// Reserved values of a value node.
constexpr S32 QtmlExprNotSet = S32(0x80000001); // the attribute was not given
constexpr S32 QtmlExprAuto = S32(0x80000000);   // "auto"
constexpr S32 QtmlExprRsz = S32(0x80000002);    // "rsz"

// The source file an equation names in its parse error box. Copies share one text: every node of
// a tag's ten equations, and every copy of the tag, carries it, and nearly all are empty.
class QtmlSourceName
{
public:
    QtmlSourceName() = default;
    QtmlSourceName(const std::string& text);
    QtmlSourceName(const char* text) : QtmlSourceName(std::string(text)) {}
    QtmlSourceName(const QtmlSourceName& other) : shared_(other.shared_) { Hold_(); }
    QtmlSourceName(QtmlSourceName&& other) noexcept : shared_(std::exchange(other.shared_, nullptr)) {}
    QtmlSourceName& operator=(QtmlSourceName other) noexcept
    {
        std::swap(shared_, other.shared_);
        return *this;
    }
    // Tested here: most names a tag holds are empty, and a tag copy ends many of them.
    ~QtmlSourceName()
    {
        if (shared_)
            Drop_();
    }

    const std::string& Text() const;
    operator const std::string&() const { return Text(); }
    friend BIT operator==(const QtmlSourceName& a, const QtmlSourceName& b) { return a.Text() == b.Text(); }
    friend BIT operator==(const QtmlSourceName& a, const std::string& b) { return a.Text() == b; }
    friend BIT operator==(const QtmlSourceName& a, const char* b) { return a.Text() == b; }
    friend std::ostream& operator<<(std::ostream& out, const QtmlSourceName& name) { return out << name.Text(); }

private:
    struct Shared;
    void Hold_() const;
    void Drop_();

    Shared* shared_ = nullptr; // null: the empty name
};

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
    QtmlExprNode(QtmlSourceName sourceFile, S32 sourceLine) : line(sourceLine), file(std::move(sourceFile)) {}
    explicit QtmlExprNode(S32 value) : literal(value) {}
    explicit QtmlExprNode(const std::string& numberText) { SetNumber(numberText); }
    // A copy shares the operands: a parsed tree never changes, only a new parse replaces it.
    QtmlExprNode(const QtmlExprNode& other);
    QtmlExprNode(QtmlExprNode&& other) noexcept;
    QtmlExprNode& operator=(const QtmlExprNode& other);
    QtmlExprNode& operator=(QtmlExprNode&& other) noexcept;
    // Tested here: most of a tag's equations have no operands, and a tag copy ends many of them.
    ~QtmlExprNode()
    {
        if (operands_)
            Drop_();
    }

    // Replaces this node's content with the parsed equation; true when a parse error was shown
    // (the node is then left as it was).
    BIT ParseValueEquation(std::string text);
    S32 EvalValueNode() const;

    // A percentage scales against the absolute value of the size; other nodes ignore it.
    void SetPercentBase(S32 size)
    {
        if (percent)
            percentBase = size == std::numeric_limits<S32>::min() ? std::numeric_limits<S32>::max()
                          : size < 0                                ? -size
                                                                    : size;
    }
    S32 ScalePercent(S32 value) const;
    S32 ApplyPercent(S32 value) const { return percent ? ScalePercent(value) : value; }
    BIT IsSet() const { return literal != QtmlExprNotSet; }
    // "0x" and hexadecimal digits, else decimal text; digits are not validated.
    void SetNumber(const std::string& text);

    std::span<const QtmlExprNode> Children() const;

    S32 kind = Value;
    S32 literal = QtmlExprNotSet;
    S32 themeIndex = -1; // the theme entry whose number a value node takes; -1 none
    S32 line = 0;
    BIT percent = false; // set on the root of an equation that ended with '%'
    S32 percentBase = 100;
    QtmlSourceName file; // source position named by the parse error box

private:
    // The one or two operands of an operator node, counted by the nodes that share them. Built only
    // by the parser, so the depth of a tree stays within MaxEquationDepth.
    struct Operands;

    S32 Eval_(S32 depth, std::span<const QtmlThemeEntry> entries) const;
    S32 Operand_(S32 depth, std::span<const QtmlThemeEntry> entries) const;
    void Drop_() noexcept;

    Operands* operands_ = nullptr;
};

// Moves a toward b by the d-th part of the distance, at least one step; d = 0 gives b.
S32 StepToward(S32 a, S32 b, S32 d);
