#pragma once
// What one node of a compiled script calls or holds: its function's descriptor, its value kind,
// the constant's literal words and the label that shows it. A node takes its function and value
// by applying its label, so loading and editing go the same way. Owned by its node.

#include "Main/Types/QTypes.h"
#include "_InstanceClasses/EngineFunctionDescriptor.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The four functions that make a node a constant.
namespace ScriptFunctionId {
constexpr U32 ConstantValue = 0xD10;
constexpr U32 ConstantValueFlo = 0x1510;
constexpr U32 ConstantValueLucid = 0x2E10;
constexpr U32 ConstantValueText = 0x2F10;
constexpr U32 GlobalCall = 0xFFFF; // the function id of a node word that calls a global script
constexpr U32 Simultaneous = 0x110;
constexpr U32 Sequential = 0x210;
constexpr U32 NumberedScripts = 0x3710; // numbered script slots, though no function has the id
constexpr U32 ConstantArray = 0x4610;
constexpr U32 ConstantArrayFlo = 0x4710;
} // namespace ScriptFunctionId

// The style classes of a node's text in the script editor, in the order of the theme's eight
// "easybox.text" foreground colours.
namespace ScriptStyle {
constexpr S32 NoType = 0;
constexpr S32 Function = 1;
constexpr S32 Lucid = 2;
constexpr S32 String = 3;
constexpr S32 Int = 4;
constexpr S32 Hex = 5;
constexpr S32 Float = 6;
constexpr S32 Special = 7;
} // namespace ScriptStyle

BIT IsScriptConstantId(U32 id);

// The text packed into words from `first` on (character i is byte i mod 8 of word i / 8, least
// significant first), up to its zero byte; false when no zero byte comes before the list ends.
BIT ReadPackedText(const std::vector<U64>& words, std::size_t first, std::string& text);

class EasyScriptEntry
{
public:
    static constexpr std::string_view Placeholder = "Type here to search...";

    explicit EasyScriptEntry(U08 flag = 0) : flag(flag) {}

    // Reads the node word at `position` and the constant's literal words at `literalPosition`,
    // advancing both, and applies the label they make. False, with the entry unspecified, when a
    // word the node needs is missing or a text has no zero byte within the list.
    BIT Parse(const std::vector<U64>& words, const std::vector<U64>& literals, U32& position,
              U32& literalPosition);

    // Applies a label: chooses the descriptor, the kind and the value. Returns 0 when nothing
    // changed, 3 when the text named a function exactly, else 1. A global call's text is
    // rewritten to its canonical form. `kind` -1 accepts any function.
    U32 SetText(std::string& text, S32 kind, BIT force);

    // Editing view. The descriptor's id, or 0 without one.
    U32 GetId() const { return descriptor ? descriptor->id & 0xFFFF : 0; }
    BIT IsFunction() const { return descriptor && !IsScriptConstantId(GetId()); }
    BIT IsArray() const;
    BIT HasNumberedSlots() const;
    S32 GetStyle() const;
    std::string GetArgumentName(S32 i) const;
    S32 GetArgumentType(U32 i) const;
    U32 GetArgumentTypeCount() const;
    U32 GetResultTypeCount() const;
    const std::vector<const EngineFunctionDescriptor*>& GetCandidates() const { return candidates; }
    std::string GetLabel() const { return label; }
    // Makes the entry a program_simultaneous node of kind 0; literals and candidates stay.
    void Reset();
    // Appends the node word for `children` children and, for a constant, its literal words. False,
    // with nothing appended, when the word cannot hold the count, the text length or the offset.
    BIT Compile(std::vector<U64>& words, std::vector<U64>& literalWords, U32 children) const;

    std::vector<U64> literals;
    U32 kind = 0;
    std::string label{Placeholder};
    const EngineFunctionDescriptor* descriptor = nullptr;
    // The functions whose names contain the label, in table order, for the editing view.
    std::vector<const EngineFunctionDescriptor*> candidates;
    U08 flag = 0;

private:
    // The function the text names exactly (null when none), filling `candidates` otherwise.
    const EngineFunctionDescriptor* Search_(std::string_view text, S32 kind, BIT placeholder);
};
