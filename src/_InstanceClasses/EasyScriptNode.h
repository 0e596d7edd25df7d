#pragma once
// One node of a loaded script's call tree with its subtree. A node is built, copied and destroyed
// without recursion, so a tree as deep as its script is long costs no stack. Owned by its parent,
// the root by its runner.

#include "Main/Types/QTypes.h"
#include "_InstanceClasses/EasyScriptEntry.h"

#include <vector>

class EasyScriptNode
{
public:
    // The deepest node a loaded script may hold, counting the root as depth 0.
    static constexpr U32 MaxDepth = 1024;

    explicit EasyScriptNode(U08 flag = 0) : entry(flag), flag(flag) {}
    EasyScriptNode(const EasyScriptNode& other);
    EasyScriptNode(EasyScriptNode&& other) noexcept = default;
    EasyScriptNode& operator=(const EasyScriptNode& other);
    EasyScriptNode& operator=(EasyScriptNode&& other) noexcept;
    ~EasyScriptNode() { ClearChildren(); }

    // Reads the subtree at `position` (node words in pre-order, constants' literal words in the
    // same order) into this node, advancing both positions. False when the lists are malformed
    // or the tree is deeper than maxDepth; the node is then left without children.
    BIT Parse(const std::vector<U64>& words, const std::vector<U64>& literals, U32& position,
              U32& literalPosition, U32 maxDepth = MaxDepth);

    void ClearChildren();
    // Applies an edited text to the entry; a text that names a function exactly removes every
    // child. True when the entry changed.
    BIT SetText(const std::string& text, S32 kind, BIT force);
    // The caption of child slot i in the editing view.
    std::string GetSlotCaption(S32 i) const;
    // Removes every child and makes the entry a program_simultaneous node.
    void Reset();
    // Appends the subtree in pre-order as a loaded script holds it. False, with nothing
    // appended, when a node has more than 255 children or a text or literal offset exceeds
    // what its word can hold.
    BIT Compile(std::vector<U64>& words, std::vector<U64>& literals) const;
    const EngineFunctionDescriptor* GetDescriptor() const { return entry.descriptor; }
    // The entry's queries, for the editing view.
    S32 GetStyle() const { return entry.GetStyle(); }
    std::string GetArgumentName(S32 i) const { return entry.GetArgumentName(i); }
    S32 GetArgumentType(U32 i) const { return entry.GetArgumentType(i); }
    U32 GetArgumentTypeCount() const { return entry.GetArgumentTypeCount(); }
    U32 GetResultTypeCount() const { return entry.GetResultTypeCount(); }
    BIT IsArray() const { return entry.IsArray(); }
    BIT HasNumberedSlots() const { return entry.HasNumberedSlots(); }
    BIT IsFunction() const { return entry.IsFunction(); }
    const std::vector<const EngineFunctionDescriptor*>& GetCandidates() const { return entry.candidates; }
    std::string GetLabel() const { return entry.label; }
    const std::vector<U64>& GetLiterals() const { return entry.literals; }
    // These three need at least one child.
    EasyScriptNode& FirstChild() { return children.front(); }
    EasyScriptNode& LastChild() { return children.back(); }
    void RemoveLastChild();
    U32 GetChildCount() const { return U32(children.size()); }
    // i must be below the count.
    EasyScriptNode& GetChild(U32 i) { return children[i]; }
    const EasyScriptNode& GetChild(U32 i) const { return children[i]; }

    std::vector<EasyScriptNode> children;
    EasyScriptEntry entry;
    U08 flag = 0; // handed on to every child built under this node
};
