#pragma once
// The table from a tag's full dotted path to the tag: 65536 buckets by Hash16 of the path's
// bytes and its terminating zero, each a chain in order of first insertion, names compared
// exactly. It holds a counted reference to every registered tag. Main thread only.

#include "RGUI/IQtmlTag.h"
#include "RGUI/Lexer/CRavenGuiLexerFn.h"

#include <string>
#include <string_view>
#include <vector>

class QtmlPathMap
{
public:
    QtmlPathMap() : heads_(QtmlNameBuckets, End) {}

    // Adds the entry, or replaces the tag of the entry with the same key.
    void Insert(std::string_view key, Sx<IQtmlTag> tag);
    // The registered tag, or an empty reference.
    Sx<IQtmlTag> Find(std::string_view key) const
    {
        const Node* node = Lookup(key);
        return node ? node->tag : Sx<IQtmlTag>();
    }
    // The same without a counted copy; null when the key is not registered.
    IQtmlTag* Peek(std::string_view key) const
    {
        const Node* node = Lookup(key);
        return node ? node->tag.Get() : nullptr;
    }
    std::size_t Size() const { return nodes_.size(); }
    // Releases every entry.
    void Clear();

    // While a journal is open, every insertion can be taken back: a tree whose construction
    // fails leaves nothing of itself in the map. Journals nest; the outermost close forgets.
    std::size_t OpenJournal();
    void CloseJournal();
    // Takes back every insertion made since the mark, latest first.
    void RollBack(std::size_t mark);

private:
    static constexpr U32 End = 0xFFFFFFFFu;
    // The keys lie back to back in one text pool.
    struct Node
    {
        U32 hash;
        U32 next;
        U32 offset;
        U32 length;
        Sx<IQtmlTag> tag;
    };
    BIT Matches(const Node& node, U32 hash, std::string_view key) const
    {
        return node.hash == hash && node.length == key.size() &&
               std::string_view(texts_.data() + node.offset, node.length) == key;
    }
    const Node* Lookup(std::string_view key) const
    {
        const U32 hash = QtmlNameIndex::HashOf(key);
        for (U32 at = heads_[QtmlNameIndex::Fold(hash)]; at != End; at = nodes_[at].next)
            if (Matches(nodes_[at], hash, key))
                return &nodes_[at];
        return nullptr;
    }

    struct Undo
    {
        U32 node;
        BIT added; // else `tag` is the replaced one
        Sx<IQtmlTag> tag;
    };

    std::vector<U32> heads_;
    std::vector<Node> nodes_;
    std::string texts_;
    std::vector<U32> used_;
    std::vector<Undo> journal_;
    U32 journalDepth_ = 0;
};
