// Lexer pass 2's driver and its last step: every window root of the loaded markup becomes a tree
// of tag objects, each registered under its dotted path, and gets its first live copy.

#include "RGUI/Lexer/CRavenGuiLexer2.h"

#include "Fwk/CanThrow.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/LQtmlTracker.h"
#include "RGUI/Lexer/QtmlDeclarations.h"
#include "RGUI/Lexer/QtmlPathMap.h"
#include "RGUI/Lexer/QtmlTagFactory.h"

#include <algorithm>
#include <cstring>

namespace
{
struct Trees
{
    QtmlPathMap paths;
    std::vector<Sx<IQtmlTag>> roots;
    std::vector<Sx<IQtmlTag>> clones;
};

Trees& State()
{
    static Trees trees;
    return trees;
}
} // namespace

void QtmlLatestCopy::Tell_()
{
    if (map_)
        map_->LatestChanged(node_);
}

QtmlPathMap::~QtmlPathMap()
{
    // Tags may outlive the map: none may report to it any more.
    for (U32 i = 0; i < nodes_.size(); ++i)
        Unbind(i);
}

void QtmlPathMap::Bind(U32 node)
{
    // A tag registered under a second key too keeps its first binding; its second slot reads it.
    if (IQtmlTag* tag = nodes_[node].tag.Get(); tag && !tag->lastClone.map_) {
        tag->lastClone.map_ = this;
        tag->lastClone.node_ = node;
    }
}

void QtmlPathMap::Unbind(U32 node)
{
    if (IQtmlTag* tag = nodes_[node].tag.Get(); tag && tag->lastClone.map_ == this && tag->lastClone.node_ == node)
        tag->lastClone.map_ = nullptr;
}

void QtmlPathMap::Place(std::size_t at, U32 node)
{
    Node& n = nodes_[node];
    IQtmlTag* tag = n.tag.Get();
    Slot& slot = slots_[at];
    slot.hash = n.hash;
    slot.text = n.text;
    slot.tag = tag;
    slot.mirrored = tag && tag->lastClone.map_ == this && tag->lastClone.node_ == node;
    slot.latest = slot.mirrored ? tag->lastClone.Handle().PartsOf() : Sx<IQtmlTag>::Parts{};
    n.slot = U32(at);
}

void QtmlPathMap::LatestChanged(U32 node)
{
    if (node < nodes_.size() && !slots_.empty())
        if (Slot& slot = slots_[nodes_[node].slot]; slot.mirrored && slot.tag == nodes_[node].tag.Get())
            slot.latest = slot.tag->lastClone.Handle().PartsOf();
}

void QtmlPathMap::Insert(std::string_view key, Sx<IQtmlTag> tag)
{
    const U32 hash = HashOf(key);
    if (!slots_.empty()) {
        if (const std::size_t at = SlotOf(hash, key); slots_[at].text != End) {
            const U32 node = NodeOf(slots_[at]);
            Unbind(node);
            if (journalDepth_ > 0)
                journal_.push_back({node, false, nodes_[node].tag});
            nodes_[node].tag = std::move(tag);
            Bind(node);
            Place(at, node);
            return;
        }
    }
    const U32 added = U32(nodes_.size());
    if (journalDepth_ > 0)
        journal_.push_back({added, true, {}});
    const U32 text = U32(texts_.size());
    const U32 header[2] = {added, U32(key.size())};
    texts_.append(reinterpret_cast<const char*>(header), sizeof header);
    texts_.append(key);
    nodes_.push_back({hash, text, std::move(tag)});
    Bind(added);
    if ((std::size_t(added) + 1) * 2 > slots_.size())
        Reindex(std::max<std::size_t>(slots_.size() * 2, 64));
    else
        Place(SlotOf(hash, key), added);
}

void QtmlPathMap::Reindex(std::size_t size)
{
    slots_.assign(size, Slot{});
    for (U32 i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        const std::string_view key(texts_.data() + node.text + TextHeader, PoolWord(node.text + U32(sizeof(U32))));
        Place(SlotOf(node.hash, key), i);
    }
}

std::size_t QtmlPathMap::OpenJournal()
{
    ++journalDepth_;
    return journal_.size();
}

void QtmlPathMap::CloseJournal()
{
    if (journalDepth_ > 0 && --journalDepth_ == 0)
        std::vector<Undo>().swap(journal_);
}

void QtmlPathMap::RollBack(std::size_t mark)
{
    // Released only once the index names the tags again: a tag's destructor may look into the map.
    std::vector<Sx<IQtmlTag>> released;
    const std::size_t before = journal_.size();
    while (journal_.size() > mark) {
        Undo undo = std::move(journal_.back());
        journal_.pop_back();
        if (undo.node >= nodes_.size())
            continue;
        Unbind(undo.node);
        if (!undo.added) {
            std::swap(nodes_[undo.node].tag, undo.tag);
            Bind(undo.node);
            released.push_back(std::move(undo.tag));
            continue;
        }
        // Added nodes go latest first, so this one is the last node.
        released.push_back(std::move(nodes_[undo.node].tag));
        texts_.resize(nodes_[undo.node].text);
        nodes_.pop_back();
    }
    // Slots hold the tags themselves: every step taken back is entered anew.
    if (journal_.size() < before)
        Reindex(slots_.size());
}

void QtmlPathMap::Clear()
{
    for (U32 i = 0; i < nodes_.size(); ++i)
        Unbind(i);
    std::vector<Slot>().swap(slots_);
    std::string().swap(texts_);
    // Moved out first: a released tag's destructor may look into the map.
    std::vector<Node> nodes;
    nodes.swap(nodes_);
}

BIT RunQtmlPass2(const QtmlFileRun& range)
{
    if (CheckTagStructure(range) || ProcessDeclarations())
        return true;
    // A type error raised while a tree is built leaves its constructor after its box; the load
    // fails instead of the program.
    try {
        return BuildRootTags() != 0;
    } catch (exception&) {
        return true;
    }
}

INT BuildRootTags()
{
    LQtmlTagPool& pool = QtmlTagPool();
    Trees& s = State();
    for (LQtmlTagRef root = pool.GetFirstRoot(); root; root = root->GetNextSibling()) {
        const char* name = root->GetName();
        const BIT built = (root->GetFlags() & QtmlTagBuilt) != 0;
        if (!built && !(name && std::strcmp(name, "tag") == 0)) {
            LQtmlTracker tracker;
            tracker.Reset();
            if (Sx<IQtmlTag> tag = CreateTag(root, nullptr, tracker)) {
                s.roots.push_back(tag);
                s.clones.push_back(tag->Clone(nullptr));
                if (QtmlTemplatesCopiedOnce())
                    tag->ReleaseCopiedContent();
            }
            root->SetFlags(root->GetFlags() | QtmlTagBuilt);
        }
        if (root.Index() == pool.GetLastRoot().Index())
            break;
    }
    return 0;
}

std::size_t PathMapOpenJournal() { return State().paths.OpenJournal(); }
void PathMapCloseJournal() { State().paths.CloseJournal(); }
void PathMapRollBack(std::size_t mark) { State().paths.RollBack(mark); }

INT PathMapInsert(const std::string& key, Sx<IQtmlTag> tag)
{
    State().paths.Insert(key, std::move(tag));
    return 0;
}

Sx<IQtmlTag> PathMapFind(std::string_view key) { return State().paths.Find(key); }
IQtmlTag* PathMapPeek(std::string_view key) { return State().paths.Peek(key); }
Sx<IQtmlTag> PathMapLatest(std::string_view key) { return State().paths.Latest(key); }
std::size_t PathMapSize() { return State().paths.Size(); }

const std::vector<Sx<IQtmlTag>>& QtmlRootTags() { return State().roots; }
const std::vector<Sx<IQtmlTag>>& QtmlRootClones() { return State().clones; }

void ReleaseQtmlRootTags()
{
    Trees& s = State();
    for (std::vector<Sx<IQtmlTag>>* list : {&s.roots, &s.clones}) {
        for (Sx<IQtmlTag>& tag : *list)
            tag.Release();
        list->clear();
    }
}

void ResetQtmlTagTrees()
{
    ReleaseQtmlRootTags();
    State().paths.Clear();
}
