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
    U32 GetChildCount() const { return U32(children.size()); }
    // i must be below the count.
    EasyScriptNode& GetChild(U32 i) { return children[i]; }
    const EasyScriptNode& GetChild(U32 i) const { return children[i]; }

    std::vector<EasyScriptNode> children;
    EasyScriptEntry entry;
    U08 flag = 0; // handed on to every child built under this node
};
