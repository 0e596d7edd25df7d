/*
 * Keeps the stored tags in index-linked lists: one for the store order, and sibling lists, of
 * which the root list has its ends here. Relinking never moves a record, so an index holds until
 * the pool is emptied and its slots are filled again.
 */
#include "RGUI/Lexer/LQtmlTagPool.h"

#include "Fwk/Log.h"
#include "Fwk/StringUtils.h"

LQtmlTagRef LQtmlTagPool::Add(const LQtmlTag& tag)
{
    const U32 index = records_.Size();
    LQtmlTag& copy = records_.PushBack(tag);
    copy.pool_ = this;
    copy.index_ = index;
    (void)AppendQtmlRecord(*this, copy, index, &LQtmlTag::prevInStore_, &LQtmlTag::nextInStore_, first_, last_);
    // Copied child links would name another record's children, so the copy starts without any.
    copy.firstChild_ = copy.lastChild_ = QtmlNone;
    return {this, index};
}

void LQtmlTagPool::AppendRoot(LQtmlTag& tag)
{
    (void)AppendQtmlRecord(*this, tag, tag.index_, &LQtmlTag::prevSibling_, &LQtmlTag::nextSibling_, firstRoot_,
                           lastRoot_);
}

void LQtmlTagPool::Remove(LQtmlTag& tag)
{
    // Emptying the document list frees the pool; the root list is kept apart from this reset.
    if (UnlinkQtmlRecord(*this, tag, &LQtmlTag::prevInStore_, &LQtmlTag::nextInStore_, first_, last_))
        records_.Reuse();
}

void LQtmlTagPool::RemoveRoot(LQtmlTag& tag)
{
    (void)UnlinkQtmlRecord(*this, tag, &LQtmlTag::prevSibling_, &LQtmlTag::nextSibling_, firstRoot_, lastRoot_);
}

// Moves the run from first to last behind the anchor in store order only; sibling links stay. With
// the chain 0 1 2 3 4 5, anchor 1 and run 3 to 4, the result is 0 1 3 4 2 5. The run must be
// linked in this order and leave out the anchor.
BIT LQtmlTagPool::MoveAfter(const LQtmlTag& anchor, U32 first, U32 last)
{
    LQtmlTag* runFirst = Find(first);
    LQtmlTag* runLast = Find(last);
    LQtmlTag* anchorRecord = Find(anchor.index_);
    if (!runFirst || !runLast || !anchorRecord)
        return true;
    LQtmlTag* before = Find(runFirst->prevInStore_);
    LQtmlTag* after = Find(runLast->nextInStore_);
    LQtmlTag* anchorNext = Find(anchorRecord->nextInStore_);
    // A run at either end of the chain, or an anchor at its tail, is refused, so first_ and last_
    // need no update.
    if (!before || !after || !anchorNext)
        return true;
    if (anchorNext == runFirst)
        return false; // already in place
    before->nextInStore_ = after->index_;
    after->prevInStore_ = before->index_;
    anchorRecord->nextInStore_ = first;
    anchorNext->prevInStore_ = last;
    runFirst->prevInStore_ = anchorRecord->index_;
    runLast->nextInStore_ = anchorNext->index_;
    return false;
}

void LQtmlTagPool::Dump()
{
    const std::string rule(53, '$');
    LogLine(rule);
    // Goes by index, not by chain, so moved tags show at their old place.
    for (U32 i = 0; i < records_.Size(); ++i) {
        const LQtmlTag& tag = records_[i];
        LogLine(IntToHexText(i, 8) + ":   " + IntToHexText(tag.prevSibling_, 8) + " " +
                IntToHexText(tag.nextSibling_, 8) + "   " + tag.ToText(0));
    }
    LogLine(rule);
}

void LQtmlTagPool::Clear()
{
    records_.Reuse();
    first_ = last_ = firstRoot_ = lastRoot_ = QtmlNone;
}

LQtmlTagPool& QtmlTagPool()
{
    static LQtmlTagPool pool;
    return pool;
}

LQtmlAttrStore& QtmlAttrStore()
{
    static LQtmlAttrStore store;
    return store;
}

LQtmlStringPool& QtmlStringPool()
{
    static LQtmlStringPool pool;
    return pool;
}
