/*
 * Picks, for one lexer record at a time, the records its object's children are built from and the
 * attribute values it reads. Begin chooses the first child and fills the slots, the cursor calls
 * read them in list order, Next steps along the children, and End puts the shared stack and depth
 * back. A custom tag's use pushes its own children on the pending stack, a sub tag in the body
 * pops them, and End pushes back what is left. Begin and End must therefore nest strictly, and
 * slots must be read before any copy's next Begin.
 */
#include "RGUI/Lexer/LQtmlTracker.h"

#include "RGUI/Lexer/CRavenGuiLexer1.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"

#include <cstring>

namespace
{
const LQtmlSlot NoSlot;

BIT Fail(const LQtmlTag& tag, const std::string& text)
{
    ShowQtmlError("On line " + std::to_string(tag.GetLine()) + " of " + GetQtmlFileName(tag.GetFile()) +
                  ":\r\n" + text);
    return true;
}

std::string NameOf(const LQtmlTag& tag)
{
    const char* name = tag.GetName();
    return name ? name : "";
}
} // namespace

void LQtmlTracker::Reset()
{
    // A new block instead of clearing the old one: copies made earlier keep theirs undisturbed.
    shared_ = std::make_shared<Shared>();
    chain_ = {};
    current_ = {};
    isSub_ = false;
}

BIT LQtmlTracker::Begin(LQtmlTagRef tag, const QtmlNameList& common, const QtmlPropertyIndex& commonIndex,
                        const QtmlNameList& own, const QtmlPropertyIndex& ownIndex)
{
    if (!shared_)
        Reset();
    cursor_ = 0;
    common_ = U32(common.size());
    // Shared with the parent, which has read its slots before its children are built.
    shared_->slots.assign(common.size() + own.size(), LQtmlSlot{});
    current_ = {};
    isCustom_ = false;
    if (!tag)
        return false;
    const LQtmlTag& record = *tag;
    BIT failed = false;

    // Counted before the test, so the record that fails still has its step for End to take back.
    if (++shared_->depth > MaxBuildDepth) {
        failed = Fail(record, "Tags are nested too deeply here.");
        isSub_ = false;
    } else if (!IsCustomTagUse(record)) {
        isSub_ = NameOf(record) == "sub";
        if (!isSub_) {
            current_ = record.GetFirstChild();
        } else if (shared_->pending.empty()) {
            failed = Fail(record, "A sub tag outside the body of a custom tag has no children to take.");
        } else {
            // The group's records lie where the use was written.
            current_ = shared_->pending.back().first;
            chain_ = shared_->pending.back().chain;
            // Taken off while the group is built, so a sub tag among these records finds the group
            // of the use further out.
            shared_->pending.pop_back();
        }
    } else {
        const std::string name = NameOf(record);
        const LQtmlTagRef definition = FindTagDefinition(name);
        if (!definition) {
            failed = Fail(record, "The custom tag \"" + name + "\" is used but never defined.");
        } else if (InChain_(chain_, definition.Index())) {
            failed = Fail(record, "The custom tag \"" + name + "\" uses itself.");
        } else {
            // Bound before the use: in the slots a later value wins, while a parameter keeps its
            // first value, here the definition's.
            BindAttrs_(*definition, common, commonIndex, own, ownIndex);
            shared_->pending.push_back({record.GetFirstChild(), chain_});
            chain_ = std::make_shared<const Expansion>(Expansion{definition.Index(), chain_});
            current_ = definition->GetFirstChild();
            // Set only once a group has been pushed, so End of a failed use pops nothing.
            isCustom_ = true;
        }
    }
    BindAttrs_(record, common, commonIndex, own, ownIndex);
    return failed;
}

LQtmlTagRef LQtmlTracker::Next()
{
    if (!current_)
        return {};
    current_ = current_->GetNextSibling();
    if (isSub_ && current_ && !(current_->GetFlags() & QtmlTagTableCell) && NameOf(*current_) == "next") {
        // The group ends; the next sub tag starts after the "next".
        current_ = current_->GetNextSibling();
        // For children A, next, B the step from A returns empty while current_ already stands on
        // B. The empty result ends the group; GetCurrent would not show it.
        return {};
    }
    return current_;
}

void LQtmlTracker::End()
{
    if (!shared_)
        return;
    if (shared_->depth > 0)
        --shared_->depth;
    // Pushed even when no record is left, since the End of the use drops one entry.
    if (isSub_)
        shared_->pending.push_back({current_, chain_});
    if (isCustom_ && !shared_->pending.empty())
        shared_->pending.pop_back();
}

BIT LQtmlTracker::InChain_(const Chain& chain, U32 definition)
{
    for (const Expansion* at = chain.get(); at; at = at->outer.get())
        if (at->definition == definition)
            return true;
    return false;
}

const LQtmlSlot& LQtmlTracker::PeekSlot() const
{
    return shared_ && cursor_ < shared_->slots.size() ? shared_->slots[cursor_] : NoSlot;
}

const char* LQtmlTracker::PeekValue() const
{
    const LQtmlSlot& slot = PeekSlot();
    return slot.given ? slot.value.c_str() : nullptr;
}

const char* LQtmlTracker::TakeValue()
{
    if (!shared_ || cursor_ >= shared_->slots.size())
        return nullptr;
    // The pointer reaches into the shared slot and lasts until the slots are written again, at the
    // latest by the next Begin.
    const char* value = PeekValue();
    ++cursor_;
    return value;
}

void LQtmlTracker::SetParam(const std::string& name, const std::string& value, U32 flags)
{
    if (!shared_)
        Reset();
    (void)shared_->params.try_emplace(name, LQtmlSlot{value, flags, true});
}

const LQtmlSlot* LQtmlTracker::FindParam(const std::string& name) const
{
    if (!shared_)
        return nullptr;
    const auto it = shared_->params.find(name);
    return it == shared_->params.end() ? nullptr : &it->second;
}

void LQtmlTracker::BindAttr(const LQtmlAttr& attr, const QtmlNameList& common, const QtmlPropertyIndex& commonIndex,
                            const QtmlNameList& own, const QtmlPropertyIndex& ownIndex)
{
    const char* rawName = attr.GetName();
    const char* rawValue = attr.GetValue();
    const std::string name = rawName ? rawName : "";
    const LQtmlSlot written{rawValue ? rawValue : "", attr.GetFlags(), rawValue != nullptr};
    const U32 a = FindPropertyIndex(name, common, commonIndex);
    const U32 b = FindPropertyIndex(name, own, ownIndex);
    // A name in both lists fills both slots. With 10 common attributes, the class's own number 3
    // lies in slot 13.
    if (a != QtmlPropertyIndex::NotFound)
        SlotAt_(a) = written;
    if (b != QtmlPropertyIndex::NotFound)
        SlotAt_(common_ + b) = written;

    // With the name id and the bracket text icon, the parameter icon is looked up and its value
    // goes to id's slot in the class's own part, over the one just written. Without such a slot it
    // is filed again under id for a later tag to take.
    if (attr.GetFlags() & QtmlAttrDollarName) {
        const char* bracket = (attr.GetFlags() & QtmlAttrBracket) ? attr.GetBracketText() : nullptr;
        const std::string key = bracket ? bracket : name;
        const auto it = shared_->params.find(key);
        if (it != shared_->params.end() && it->second.given) {
            // A parameter value is used once.
            const LQtmlSlot taken = it->second;
            // Erased first, since SetParam keeps an entry that exists, and key and name can be the
            // same.
            shared_->params.erase(it);
            if (b != QtmlPropertyIndex::NotFound)
                SlotAt_(common_ + b) = taken;
            else
                SetParam(name, taken.value, taken.flags);
            return;
        }
    }
    if (a == QtmlPropertyIndex::NotFound && b == QtmlPropertyIndex::NotFound)
        SetParam(name, written.value, written.flags);
}

void LQtmlTracker::BindAttrs_(const LQtmlTag& tag, const QtmlNameList& common, const QtmlPropertyIndex& commonIndex,
                              const QtmlNameList& own, const QtmlPropertyIndex& ownIndex)
{
    // The first pair is the tag's kind and instance name: never recorded.
    const LQtmlAttrRef first = tag.GetFirstAttr();
    const LQtmlAttrRef last = tag.GetLastAttr();
    if (!first || first.Index() == last.Index())
        return;
    for (LQtmlAttrRef attr = first->GetNextInTag(); attr; attr = attr->GetNextInTag()) {
        BindAttr(*attr, common, commonIndex, own, ownIndex);
        if (attr.Index() == last.Index())
            break;
    }
}
