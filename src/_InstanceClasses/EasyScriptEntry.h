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
} // namespace ScriptFunctionId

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
