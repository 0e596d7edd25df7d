#pragma once
// The store of every tag record of the loaded markup. It keeps two lists through the records by
// index: the document list (reading order, through the store-order links) and the root list
// (top-level tags, through the sibling links). One program-wide instance; main thread only.

#include "RGUI/Lexer/LQtmlTag.h"

#include <vector>

class LQtmlTagPool
{
public:
    static constexpr U32 GrowthStep = 8192;

    // Copies the tag to the next index, appends it to the document list and empties its
    // child chain; its sibling links keep the copied values.
    LQtmlTagRef Add(const LQtmlTag& tag);
    // Empty for -1 or an index not below the count in use.
    LQtmlTagRef GetByIndex(U32 index) { return {this, index}; }
    LQtmlTagRef GetFirst() { return {this, first_}; }
    LQtmlTagRef GetLast() { return {this, last_}; }
    LQtmlTagRef GetFirstRoot() { return {this, firstRoot_}; }
    LQtmlTagRef GetLastRoot() { return {this, lastRoot_}; }

    void AppendRoot(LQtmlTag& tag);
    // Take the tag out of the document list or the root list; its own links stay, so a walk
    // standing on it goes on with its next record. Emptying the document list frees every index.
    void Remove(LQtmlTag& tag);
    void RemoveRoot(LQtmlTag& tag);
    // Moves the run first..last of the document list behind the anchor. The run needs a record
    // before and after it, and the anchor one after it; without them nothing moves and the
    // result is true.
    BIT MoveAfter(const LQtmlTag& anchor, U32 first, U32 last);

    // Every record to the log, between two lines of 53 "$".
    void Dump();

    U32 Count() const { return records_.Size(); }
    std::size_t Capacity() const { return records_.Capacity(); }
    void Clear();

    LQtmlTag* Find(U32 index) { return index < records_.Size() ? &records_[index] : nullptr; }

private:
    LQtmlBlocks<LQtmlTag, GrowthStep> records_;
    U32 first_ = QtmlNone;
    U32 last_ = QtmlNone;
    U32 firstRoot_ = QtmlNone;
    U32 lastRoot_ = QtmlNone;
};

// The program-wide stores of the markup: created empty at start, kept until exit.
LQtmlTagPool& QtmlTagPool();
LQtmlAttrStore& QtmlAttrStore();
LQtmlStringPool& QtmlStringPool();
