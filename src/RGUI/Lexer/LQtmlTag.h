#pragma once
// The markup lexer's records: one LQtmlTag per markup tag, one LQtmlAttr per name=value pair,
// the string pool of their texts and the source line record of pass 1. Records live in flat
// program-wide stores (LQtmlTagPool, LQtmlAttrStore, LQtmlStringPool), are copied in once and
// link one another by index. Main thread only.
//
// Accessors hand out views: a store and an index, resolved on every use, so a view stays
// correct whatever the store does later. A text pointer from the pool is valid only until the
// pool grows.

#include "Main/Types/QTypes.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LQtmlAttrStore;
class LQtmlStringPool;
class LQtmlTagPool;
class LQtmlTag;
class LQtmlAttr;

constexpr U32 QtmlNone = 0xFFFFFFFFu; // the link of no record
constexpr char QtmlQuoteMarker = '\x01';

// Tag flags.
constexpr U32 QtmlTagNoToken = 0x01;
constexpr U32 QtmlTagClosing = 0x02;
constexpr U32 QtmlTagSelfClosing = 0x04;
constexpr U32 QtmlTagDefinition = 0x08; // a custom-tag definition ("<tag=checkbox>")
constexpr U32 QtmlTagBuilt = 0x100;

// Attribute flags.
constexpr U32 QtmlAttrEmptyValue = 0x01;
constexpr U32 QtmlAttrDollarValue = 0x02;
constexpr U32 QtmlAttrQuotedValue = 0x04;
constexpr U32 QtmlAttrDollarName = 0x20; // region mark on a tag's own pair, else a parameter
constexpr U32 QtmlAttrQuotedName = 0x40;
constexpr U32 QtmlAttrBracket = 0x80;

// A non-owning view of one record of a store: empty for the index -1 or one not in use.
template <class Store, class Record>
class LQtmlView
{
public:
    LQtmlView() = default;
    LQtmlView(Store* store, U32 index) : store_(store), index_(index) {}

    Record* Get() const { return store_ ? store_->Find(index_) : nullptr; }
    Record* operator->() const { return Get(); }
    Record& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    U32 Index() const { return Get() ? index_ : QtmlNone; }

private:
    Store* store_ = nullptr;
    U32 index_ = QtmlNone;
};

using LQtmlTagRef = LQtmlView<LQtmlTagPool, LQtmlTag>;
using LQtmlAttrRef = LQtmlView<LQtmlAttrStore, LQtmlAttr>;

// Records in blocks of `Step`: the store grows a block at a time and never moves a record.
template <class T, U32 Step>
class LQtmlBlocks
{
public:
    T& operator[](U32 index) { return (*blocks_[index / Step])[index % Step]; }
    const T& operator[](U32 index) const { return (*blocks_[index / Step])[index % Step]; }
    U32 Size() const { return size_; }
    std::size_t Capacity() const { return blocks_.size() * std::size_t(Step); }
    T& PushBack(const T& record)
    {
        if (size_ == Capacity())
            blocks_.push_back(std::make_unique<std::array<T, Step>>());
        T& slot = (*this)[size_++];
        slot = record;
        return slot;
    }
    // Makes every index free again; the blocks stay for reuse.
    void Reuse() { size_ = 0; }

private:
    std::vector<std::unique_ptr<std::array<T, Step>>> blocks_;
    U32 size_ = 0;
};

// Appends a record (at `index`) to the end of one of the lists that run through a store by index;
// the list's former last record, null when the list was empty.
template <class Store, class Record>
Record* AppendQtmlRecord(Store& store, Record& record, U32 index, U32 Record::*prev, U32 Record::*next, U32& first,
                         U32& last)
{
    Record* previous = store.Find(last);
    record.*next = QtmlNone;
    record.*prev = previous ? last : QtmlNone;
    if (previous)
        previous->*next = index;
    else
        first = index;
    last = index;
    return previous;
}

// Takes a record out of one of the lists that run through a store by index (its links given as
// members), mending its neighbours and the list's ends; the record keeps its own links. True
// when the list is empty afterwards.
template <class Store, class Record>
BIT UnlinkQtmlRecord(Store& store, Record& record, U32 Record::*prev, U32 Record::*next, U32& first, U32& last)
{
    Record* before = store.Find(record.*prev);
    Record* after = store.Find(record.*next);
    if (before)
        before->*next = record.*next;
    else
        first = after ? record.*next : QtmlNone;
    if (after)
        after->*prev = record.*prev;
    else
        last = before ? record.*prev : QtmlNone;
    return !before && !after;
}

// Whether the character occurs in the text.
inline BIT HasChar(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// The quoted texts of one file in file order, escapes resolved.
using QtmlQuotedTexts = std::vector<std::string>;

// NUL-terminated texts back to back, addressed by offset; only ever appended.
class LQtmlStringPool
{
public:
    static constexpr U32 GrowthStep = 16384;

    // Copies the text and its NUL to the end; the offset of its first byte.
    U32 Append(std::string_view text);
    // The text at the offset; null when the offset is not below the bytes in use (so -1 too).
    const char* Get(U32 offset) const { return offset < used_ ? bytes_.data() + offset : nullptr; }
    U32 Used() const { return used_; }
    std::size_t Capacity() const { return bytes_.size(); }
    void Clear();

private:
    std::vector<char> bytes_;
    U32 used_ = 0;
};

// One name=value pair of a tag. The first pair of a tag is its kind and instance name.
class LQtmlAttr
{
public:
    // Fills the record from one pair and stores a copy; the copy's index. `first` starts a
    // new tag's chain. A quoted name or value takes the next text of `quoted` at `running`.
    U32 Build(BIT first, LQtmlAttrStore& store, LQtmlStringPool& pool, const QtmlQuotedTexts& quoted,
              U32& running, std::string_view name, std::string_view value, U32 line, U32 file);

    const char* GetName() const;
    const char* GetValue() const;
    const char* GetBracketText() const; // null when the name had none
    U32 GetFlags() const { return flags_; }
    U32 GetLine() const { return line_; }
    U32 GetFile() const { return file_; }
    U32 GetIndex() const { return index_; }
    LQtmlAttrRef GetNextInStore() const { return {store_, nextInStore_}; }
    LQtmlAttrRef GetPrevInStore() const { return {store_, prevInStore_}; }
    LQtmlAttrRef GetNextInTag() const { return {store_, nextInTag_}; }
    LQtmlAttrRef GetPrevInTag() const { return {store_, prevInTag_}; }

private:
    friend class LQtmlAttrStore;

    U32 bracket_ = QtmlNone;
    U32 name_ = QtmlNone;
    U32 value_ = QtmlNone;
    U32 flags_ = 0;
    U32 line_ = 0;
    U32 file_ = 0;
    LQtmlAttrStore* store_ = nullptr;
    U32 nextInStore_ = QtmlNone;
    U32 prevInStore_ = QtmlNone;
    U32 nextInTag_ = QtmlNone;
    U32 prevInTag_ = QtmlNone;
    U32 index_ = QtmlNone;
    const LQtmlStringPool* pool_ = nullptr;
};

// Every attribute record of the loaded markup, in the order of addition.
class LQtmlAttrStore
{
public:
    static constexpr U32 GrowthStep = 8192;

    // Copies the record to the next index and links it behind the last one; with `first` off
    // it also joins the previous record's tag chain.
    LQtmlAttrRef Add(const LQtmlAttr& record, BIT first);
    LQtmlAttrRef GetFirst() { return {this, first_}; }
    LQtmlAttrRef GetByIndex(U32 index) { return {this, index}; }
    // Takes the record out of the store-order chain; its own links stay.
    void Unlink(LQtmlAttr& record);
    U32 Count() const { return records_.Size(); }
    std::size_t Capacity() const { return records_.Capacity(); }
    void Clear();

    LQtmlAttr* Find(U32 index) { return index < records_.Size() ? &records_[index] : nullptr; }

private:
    LQtmlBlocks<LQtmlAttr, GrowthStep> records_;
    U32 first_ = QtmlNone;
    U32 last_ = QtmlNone;
};

// One source line of pass 1: a physical line, or a tag that spans lines joined into one.
class LQtmlLine
{
public:
    LQtmlLine(std::string text, U32 line, U32 file) : text_(std::move(text)), line_(line), file_(file) {}
    const std::string& GetText() const { return text_; }
    U32 GetLine() const { return line_; }
    U32 GetFile() const { return file_; }

private:
    std::string text_;
    U32 line_;
    U32 file_;
};

// One markup tag: flags, source place, store-order, sibling and child links, attribute range.
class LQtmlTag
{
public:
    // Splits a tag's inner text into pairs, stores their records and a copy of this record;
    // the stored copy's index, or -1 for a text without any token (nothing stored).
    U32 Parse(LQtmlTagPool& tags, LQtmlAttrStore& attrs, LQtmlStringPool& pool, const QtmlQuotedTexts& quoted,
              U32& running, std::string_view text, U32 line, U32 file);

    const char* GetName() const;  // the kind name
    const char* GetValue() const; // the instance name; empty for a bare tag

    void AppendChild(LQtmlTag& child);
    void ClearChildren() { firstChild_ = lastChild_ = QtmlNone; }

    // The record as markup ("<next/>", "</table>"), after `indent` spaces.
    std::string ToText(INT indent) const;
    // The record, then its children one level deeper, closed by "</>" when it has any.
    std::string ToTreeText(INT indent) const;

    U32 GetFlags() const { return flags_; }
    void SetFlags(U32 flags) { flags_ = flags; }
    U32 GetLine() const { return line_; }
    U32 GetFile() const { return file_; }
    U32 GetIndex() const { return index_; }
    LQtmlTagRef GetNextInStore() const { return {pool_, nextInStore_}; }
    LQtmlTagRef GetPrevInStore() const { return {pool_, prevInStore_}; }
    LQtmlTagRef GetNextSibling() const { return {pool_, nextSibling_}; }
    LQtmlTagRef GetPrevSibling() const { return {pool_, prevSibling_}; }
    LQtmlTagRef GetFirstChild() const { return {pool_, firstChild_}; }
    LQtmlTagRef GetLastChild() const { return {pool_, lastChild_}; }
    LQtmlAttrRef GetFirstAttr() const { return {attrs_, firstAttr_}; }
    LQtmlAttrRef GetLastAttr() const { return {attrs_, lastAttr_}; }

private:
    friend class LQtmlTagPool;

    U32 flags_ = 0;
    U32 line_ = 0;
    U32 file_ = 0;
    LQtmlTagPool* pool_ = nullptr;
    U32 nextInStore_ = QtmlNone;
    U32 prevInStore_ = QtmlNone;
    U32 nextSibling_ = QtmlNone;
    U32 prevSibling_ = QtmlNone;
    U32 index_ = QtmlNone;
    U32 firstChild_ = QtmlNone;
    U32 lastChild_ = QtmlNone;
    LQtmlAttrStore* attrs_ = nullptr;
    U32 firstAttr_ = QtmlNone;
    U32 lastAttr_ = QtmlNone;
};
