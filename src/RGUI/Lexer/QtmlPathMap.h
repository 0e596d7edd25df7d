#pragma once
// The table from a tag's full dotted path to the tag, names compared exactly. The index is open
// addressed by a hash of the path and kept at most half full, so a look-up reads one small slot
// array, sized by the entries, and the key. It holds a counted reference to every registered tag,
// and beside each key the parts of that tag's latest-copy handle, which the tag keeps up to date:
// a look-up of the latest copy reads no tag. Main thread only.

#include "RGUI/IQtmlTag.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class QtmlPathMap
{
public:
    // Adds the entry, or replaces the tag of the entry with the same key.
    void Insert(std::string_view key, Sx<IQtmlTag> tag);
    // The registered tag, or an empty reference.
    Sx<IQtmlTag> Find(std::string_view key) const
    {
        const Slot* slot = Lookup(key);
        return slot ? nodes_[NodeOf(*slot)].tag : Sx<IQtmlTag>();
    }
    // The same without a counted copy; null when the key is not registered.
    IQtmlTag* Peek(std::string_view key) const
    {
        const Slot* slot = Lookup(key);
        return slot ? slot->tag : nullptr;
    }
    // The latest copy of the registered tag (its `lastClone`), or an empty reference.
    Sx<IQtmlTag> Latest(std::string_view key) const
    {
        const Slot* slot = Lookup(key);
        if (!slot || !slot->tag)
            return {};
        return slot->mirrored ? Sx<IQtmlTag>::FromParts(slot->latest) : slot->tag->lastClone.Handle();
    }
    std::size_t Size() const { return nodes_.size(); }
    // Releases every entry.
    void Clear();

    QtmlPathMap() = default;
    QtmlPathMap(const QtmlPathMap&) = delete;
    QtmlPathMap& operator=(const QtmlPathMap&) = delete;
    ~QtmlPathMap();

    // While a journal is open, every insertion can be taken back: a tree whose construction
    // fails leaves nothing of itself in the map. Journals nest; the outermost close forgets.
    std::size_t OpenJournal();
    void CloseJournal();
    // Takes back every insertion made since the mark, latest first.
    void RollBack(std::size_t mark);

private:
    static constexpr U32 End = 0xFFFFFFFFu;
    // Each key lies in the text pool behind its node's number and its length. A node holds the
    // counted reference and the place of its slot; the slot the hash, the key's place, the tag
    // itself and its latest copy's parts, so that a look-up takes no further step.
    struct Node
    {
        U32 hash;
        U32 text;
        Sx<IQtmlTag> tag;
        U32 slot = 0;
    };
    struct Slot
    {
        U32 hash = 0;
        U32 text = End; // End: a free slot
        IQtmlTag* tag = nullptr;
        Sx<IQtmlTag>::Parts latest;
        // False while the tag is registered in another entry too: its handle is read from it.
        BIT mirrored = false;
    };
    static constexpr std::size_t TextHeader = 2 * sizeof(U32);

    U32 PoolWord(U32 at) const
    {
        U32 word;
        std::memcpy(&word, texts_.data() + at, sizeof word);
        return word;
    }
    U32 NodeOf(const Slot& slot) const { return PoolWord(slot.text); }
    BIT Matches(const Slot& slot, U32 hash, std::string_view key) const
    {
        return slot.hash == hash && PoolWord(slot.text + U32(sizeof(U32))) == key.size() &&
               std::memcmp(texts_.data() + slot.text + TextHeader, key.data(), key.size()) == 0;
    }
    // The hash of a key: eight bytes a step, the length mixed in, so that a look-up spends few
    // cycles before its first read of the index.
    static U32 HashOf(std::string_view key)
    {
        const char* p = key.data();
        std::size_t n = key.size();
        U64 h = 0x9E3779B97F4A7C15ull ^ n;
        const auto mix = [&h](U64 word) {
            h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        };
        for (; n >= 8; p += 8, n -= 8) {
            U64 word;
            std::memcpy(&word, p, 8);
            mix(word);
        }
        if (n >= 4) {
            U32 lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + n - 4, 4);
            mix(U64(hi) << 32 | lo);
        } else if (n > 0) {
            mix(U64(U08(p[0])) | U64(U08(p[n / 2])) << 8 | U64(U08(p[n - 1])) << 16);
        }
        h *= 0x94D049BB133111EBull;
        return U32(h ^ h >> 32);
    }
    // The slot of the key, or the free slot where it would go; the index must not be empty.
    std::size_t SlotOf(U32 hash, std::string_view key) const
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask)
            if (slots_[at].text == End || Matches(slots_[at], hash, key))
                return at;
    }
    const Slot* Lookup(std::string_view key) const
    {
        if (slots_.empty())
            return nullptr;
        const Slot& slot = slots_[SlotOf(HashOf(key), key)];
        return slot.text == End ? nullptr : &slot;
    }
    // Enters every node anew into an index of the given power-of-two size.
    void Reindex(std::size_t size);
    // Fills the slot of the node, at the index's place `at`, with its tag and latest copy.
    void Place(std::size_t at, U32 node);
    // Registers the node's tag to report changes of its latest copy here, or ends that.
    void Bind(U32 node);
    void Unbind(U32 node);
    friend class QtmlLatestCopy;
    // A registered tag's latest copy changed.
    void LatestChanged(U32 node);

    struct Undo
    {
        U32 node;
        BIT added; // else `tag` is the replaced one
        Sx<IQtmlTag> tag;
    };

    std::vector<Slot> slots_;
    std::vector<Node> nodes_;
    std::string texts_;
    std::vector<Undo> journal_;
    U32 journalDepth_ = 0;
};
