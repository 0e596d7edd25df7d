#pragma once
// The value that travels with the building of one root tag's objects from the lexer records. For
// every record that becomes a tag object it decides which records become the object's children
// (its own; for the use of a custom tag, the definition's body, the use's own children held back
// for the body's sub tags, one group per sub up to the next "next" tag), collects the record's
// attribute values into one slot per known attribute (a definition's values first, the use's
// after them), and carries a use's parameters into the body tags that name them ("$text",
// "$id[icon]"). Main thread only, while windows are built from markup.
//
// A tracker is a value: copies share the pending stack, the slots and the parameters; each copy
// has its own current record, switches, cursor and the chain of custom-tag definitions whose
// bodies the record lies in. Children held back by a use are built in the use's own chain, so
// a use among them may name the custom tag again; only a definition that reaches itself through
// its own body is a self-use.

#include "RGUI/Lexer/LQtmlTag.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/QtmlPropertyIndex.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One attribute value read for a tag: the text and its flags, or nothing given.
struct LQtmlSlot
{
    std::string value;
    U32 flags = 0;
    BIT given = false;
};

class LQtmlTracker
{
public:
    // Tags built inside one another, custom-tag bodies included: every pass over a tree recurses
    // by this depth.
    static constexpr U32 MaxBuildDepth = 512;

    // All shared parts empty: Reset makes them.
    LQtmlTracker() = default;

    // Fresh shared parts, no current record, not inside a sub group.
    void Reset();
    // Starts the tracker for one record with the common attribute list and the class's own list.
    // True when the record is a markup error (a custom tag that uses itself, a use without a
    // definition, a sub tag with no group left, nesting beyond MaxBuildDepth); its box has been
    // shown and it has no children. Every Begin is closed by End.
    BIT Begin(LQtmlTagRef tag, const QtmlNameList& common, const QtmlPropertyIndex& commonIndex,
              const QtmlNameList& own, const QtmlPropertyIndex& ownIndex);
    // The next record to build as a child; empty when there is none.
    LQtmlTagRef GetCurrent() const { return current_; }
    // Moves to the next record to build; inside a sub group a "next" tag ends the group.
    LQtmlTagRef Next();
    // After the children: a sub group leaves its position for the next sub; a use closes.
    void End();

    // The cursor over the slots: common attributes first, then the class's own.
    const LQtmlSlot& PeekSlot() const;
    // The value text at the cursor (null when not given or past the end), then one place on.
    const char* TakeValue();
    const char* PeekValue() const;
    U32 PeekFlags() const { return PeekSlot().flags; }
    void Skip() { ++cursor_; }
    U32 GetCursor() const { return cursor_; }
    U32 GetCommonCount() const { return common_; }
    U32 CountSlots() const { return shared_ ? U32(shared_->slots.size()) : 0; }

    // Parameters by name: the first value filed under a name stays until it is used.
    void SetParam(const std::string& name, const std::string& value, U32 flags);
    const LQtmlSlot* FindParam(const std::string& name) const;
    // Writes one attribute into the slots, or the parameters.
    void BindAttr(const LQtmlAttr& attr, const QtmlNameList& common, const QtmlPropertyIndex& commonIndex,
                  const QtmlNameList& own, const QtmlPropertyIndex& ownIndex);

    BIT IsCustom() const { return isCustom_; }
    BIT IsSub() const { return isSub_; }

private:
    // One definition being expanded, with the chain outside it.
    struct Expansion
    {
        U32 definition;
        std::shared_ptr<const Expansion> outer;
    };
    using Chain = std::shared_ptr<const Expansion>;
    // Where a held-back group of a use begins, and the chain the use was written in.
    struct Group
    {
        LQtmlTagRef first;
        Chain chain;
    };
    struct Shared
    {
        std::vector<Group> pending;
        U32 depth = 0;                      // records begun and not yet ended
        std::vector<LQtmlSlot> slots;
        std::unordered_map<std::string, LQtmlSlot> params;
    };

    void BindAttrs_(const LQtmlTag& tag, const QtmlNameList& common, const QtmlPropertyIndex& commonIndex,
                    const QtmlNameList& own, const QtmlPropertyIndex& ownIndex);
    LQtmlSlot& SlotAt_(U32 index) { return shared_->slots.at(index); }

    static BIT InChain_(const Chain& chain, U32 definition);

    std::shared_ptr<Shared> shared_;
    Chain chain_;
    LQtmlTagRef current_;
    BIT isSub_ = false;
    BIT isCustom_ = false;
    U32 common_ = 0;
    U32 cursor_ = 0;
};
