#include "_InstanceClasses/EasyScriptNode.h"

#include "Fwk/Format/Format.h"

#include <utility>

EasyScriptNode::EasyScriptNode(const EasyScriptNode& other) : entry(other.entry), flag(other.flag)
{
    // Each pending pair is a copied node whose children are still to be copied; a node's child
    // vector is filled whole before any grandchild, so the addresses taken stay valid.
    std::vector<std::pair<const EasyScriptNode*, EasyScriptNode*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->children.reserve(from->children.size());
        for (const EasyScriptNode& child : from->children) {
            EasyScriptNode& copy = to->children.emplace_back(child.flag);
            copy.entry = child.entry;
        }
        for (std::size_t i = 0; i < from->children.size(); ++i)
            if (!from->children[i].children.empty())
                pending.emplace_back(&from->children[i], &to->children[i]);
    }
}

EasyScriptNode& EasyScriptNode::operator=(const EasyScriptNode& other)
{
    if (&other != this)
        *this = EasyScriptNode(other);
    return *this;
}

EasyScriptNode& EasyScriptNode::operator=(EasyScriptNode&& other) noexcept
{
    if (&other == this)
        return *this;
    ClearChildren();
    children = std::move(other.children);
    other.children.clear();
    entry = std::move(other.entry);
    flag = other.flag;
    return *this;
}

void EasyScriptNode::ClearChildren()
{
    // Child lists of grandchildren move to a work list before their parent goes, so every node
    // dies without children and no destructor recurses.
    if (children.empty())
        return;
    std::vector<std::vector<EasyScriptNode>> doomed;
    doomed.push_back(std::move(children));
    children.clear();
    while (!doomed.empty()) {
        std::vector<EasyScriptNode> last = std::move(doomed.back());
        doomed.pop_back();
        for (EasyScriptNode& child : last)
            if (!child.children.empty())
                doomed.push_back(std::move(child.children));
    }
}

BIT EasyScriptNode::Parse(const std::vector<U64>& words, const std::vector<U64>& literals, U32& position,
                          U32& literalPosition, U32 maxDepth)
{
    ClearChildren();
    // Positions are 32-bit: a longer list is refused rather than wrapped.
    if (words.size() > 0xFFFFFFFFull || literals.size() > 0xFFFFFFFFull)
        return false;
    const auto childCountAt = [&words](U32 at) { return U32(words[at] >> 24) & 0xFF; };

    // The nodes whose children are being read, with how many are still to come; the stack's
    // height is the depth of the next child.
    struct Open
    {
        EasyScriptNode* node;
        U32 remaining;
    };
    std::vector<Open> open;
    const U32 rootAt = position;
    if (!entry.Parse(words, literals, position, literalPosition))
        return false;
    open.push_back({this, childCountAt(rootAt)});
    children.reserve(open.back().remaining);
    BIT sound = true;
    while (!open.empty()) {
        Open& top = open.back();
        if (top.remaining == 0) {
            open.pop_back();
            continue;
        }
        --top.remaining;
        if (open.size() > maxDepth) {
            sound = false;
            break;
        }
        // Every child vector was reserved whole, so this address stays valid while it fills.
        EasyScriptNode& child = top.node->children.emplace_back(top.node->flag);
        const U32 childAt = position;
        if (!child.entry.Parse(words, literals, position, literalPosition)) {
            sound = false;
            break;
        }
        const U32 count = childCountAt(childAt);
        if (count) {
            child.children.reserve(count);
            open.push_back({&child, count});
        }
    }
    if (!sound)
        ClearChildren();
    return sound;
}

BIT EasyScriptNode::SetText(const std::string& text, S32 kind, BIT force)
{
    std::string copy = text;
    const U32 result = entry.SetText(copy, kind, force);
    if (result & 2)
        ClearChildren();
    return result != 0;
}

std::string EasyScriptNode::GetSlotCaption(S32 i) const
{
    const U32 id = entry.GetId();
    if (entry.descriptor && (id == ScriptFunctionId::Simultaneous || id == ScriptFunctionId::Sequential ||
                             id == ScriptFunctionId::NumberedScripts))
        return Format("Script %3id:", i + 1);
    if (entry.IsArray())
        return Format("Value %3id:", i + 1);
    return entry.GetArgumentName(i);
}

void EasyScriptNode::Reset()
{
    ClearChildren();
    entry.Reset();
}

void EasyScriptNode::RemoveLastChild()
{
    children.back().ClearChildren();
    children.pop_back();
}

BIT EasyScriptNode::Compile(std::vector<U64>& words, std::vector<U64>& literals) const
{
    const std::size_t wordsBefore = words.size(), literalsBefore = literals.size();
    // Pre-order without recursion: the work list holds the nodes still to write, next on top.
    std::vector<const EasyScriptNode*> pending{this};
    while (!pending.empty()) {
        const EasyScriptNode* node = pending.back();
        pending.pop_back();
        if (node->children.size() > 0xFF ||
            !node->entry.Compile(words, literals, U32(node->children.size()))) {
            words.resize(wordsBefore);
            literals.resize(literalsBefore);
            return false;
        }
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.push_back(&*child);
    }
    return true;
}
