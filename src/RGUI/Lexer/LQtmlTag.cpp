/*
 * Turns the inner text of a markup tag into linked records and writes such records back as markup.
 * Parse cuts the text into name and value runs, Build decodes each pair and stores its texts and
 * record, and the finished tag goes into the tag pool last. A tag's pairs must be added without
 * another tag's in between, because each joins the record before it. The cursor into the quoted
 * texts runs on from pair to pair, so tags have to be parsed in file order.
 */
#include "RGUI/Lexer/LQtmlTag.h"

#include "RGUI/Lexer/LQtmlTagPool.h"

#include <array>
#include <new>

namespace
{
// Space, tab, line feed, vertical tab, form feed, carriage return, "/" and "=".
constexpr std::array<BIT, 256> SeparatorTable = [] {
    std::array<BIT, 256> table{};
    for (unsigned char c : std::string_view(" \t\n\v\f\r/="))
        table[c] = true;
    return table;
}();

// A plain char may be signed; without the cast a byte above 127 could become a negative index.
BIT IsTagSeparator(char c) { return SeparatorTable[static_cast<unsigned char>(c)]; }

// The next quoted text of the file; pass 1 makes sure one is left for every marker it hands on.
std::string_view TakeQuoted(const QtmlQuotedTexts& quoted, U32& running)
{
    if (running >= quoted.size())
        return {};
    return quoted[running++];
}

void AppendIndent(std::string& out, INT indent)
{
    if (indent > 0)
        out.append(std::size_t(indent), ' ');
}
} // namespace

// ---- String pool -------------------------------------------------------------------------

U32 LQtmlStringPool::Append(std::string_view text)
{
    // The sum is formed in 64 bits so that it can't wrap before the limit check. The limit also
    // keeps every offset below QtmlNone, which Get therefore answers with null.
    const U64 need = U64(used_) + text.size() + 1;
    if (need > 0xFFFFFFFEu)
        throw std::bad_alloc(); // offsets are 32-bit
    // Rounds up to whole growth steps: a need of 16385 bytes gives 32768. The resize may move the
    // bytes, so the text must not point into this pool.
    if (need > bytes_.size())
        bytes_.resize((need + GrowthStep - 1) / GrowthStep * GrowthStep);
    const U32 at = used_;
    text.copy(bytes_.data() + at, text.size());
    bytes_[at + text.size()] = '\0';
    used_ = U32(need);
    return at;
}

void LQtmlStringPool::Clear()
{
    bytes_.clear();
    used_ = 0;
}

// ---- Attribute store ---------------------------------------------------------------------

LQtmlAttrRef LQtmlAttrStore::Add(const LQtmlAttr& record, BIT first)
{
    const U32 index = records_.Size();
    LQtmlAttr& copy = records_.PushBack(record);
    copy.store_ = this;
    if (first)
        copy.nextInTag_ = copy.prevInTag_ = QtmlNone;
    copy.index_ = index;
    LQtmlAttr* previous =
        AppendQtmlRecord(*this, copy, index, &LQtmlAttr::prevInStore_, &LQtmlAttr::nextInStore_, first_, last_);
    if (previous && !first) {
        // A tag's pairs are added one after another: the previous record is its last pair.
        previous->nextInTag_ = index;
        copy.prevInTag_ = previous->index_;
        copy.nextInTag_ = QtmlNone;
    }
    return {this, index};
}

void LQtmlAttrStore::Unlink(LQtmlAttr& record)
{
    // Once the chain is empty, indexes start again at 0, and views kept from before may then
    // resolve to newer records.
    if (UnlinkQtmlRecord(*this, record, &LQtmlAttr::prevInStore_, &LQtmlAttr::nextInStore_, first_, last_))
        records_.Reuse();
}

void LQtmlAttrStore::Clear()
{
    records_.Reuse();
    first_ = last_ = QtmlNone;
}

// ---- Attribute record --------------------------------------------------------------------

U32 LQtmlAttr::Build(BIT first, LQtmlAttrStore& store, LQtmlStringPool& pool, const QtmlQuotedTexts& quoted,
                     U32& running, std::string_view name, std::string_view value, U32 line, U32 file)
{
    bracket_ = name_ = value_ = QtmlNone;
    flags_ = 0;
    line_ = line;
    file_ = file;
    // The mark is stripped first, so that the bracket and quote tests see the bare name:
    // "$size[2]" gives the name "size", the bracket text "2" and two flags.
    if (name.starts_with('$')) {
        name.remove_prefix(1);
        flags_ |= QtmlAttrDollarName;
    }
    if (value.starts_with('$')) {
        value.remove_prefix(1);
        flags_ |= QtmlAttrDollarValue;
    }
    std::string_view bracket;
    if (const std::size_t open = name.find('['); open != std::string_view::npos) {
        // Text after the closing bracket is dropped; without a closing bracket the name keeps its
        // "[" as it is.
        if (const std::size_t close = name.find(']', open + 1); close != std::string_view::npos) {
            bracket = name.substr(open + 1, close - open - 1);
            name = name.substr(0, open);
            flags_ |= QtmlAttrBracket;
        }
    }
    // Tested after the "$" is gone but before a quoted text is fetched: a lone "$" counts as
    // empty, while a quoted empty text does not and is still written as ="" by ToText.
    if (value.empty())
        flags_ |= QtmlAttrEmptyValue;
    // The name takes its text before the value does, since both advance the same cursor.
    if (name.starts_with(QtmlQuoteMarker)) {
        name = TakeQuoted(quoted, running);
        flags_ |= QtmlAttrQuotedName;
    }
    if (value.starts_with(QtmlQuoteMarker)) {
        value = TakeQuoted(quoted, running);
        flags_ |= QtmlAttrQuotedValue;
    }
    // Without brackets the offset stays QtmlNone, and GetBracketText gives null instead of an
    // empty text.
    if (flags_ & QtmlAttrBracket)
        bracket_ = pool.Append(bracket);
    name_ = pool.Append(name);
    value_ = pool.Append(value);
    store_ = &store;
    pool_ = &pool;
    return store.Add(*this, first).Index();
}

const char* LQtmlAttr::GetName() const { return pool_ ? pool_->Get(name_) : nullptr; }
const char* LQtmlAttr::GetValue() const { return pool_ ? pool_->Get(value_) : nullptr; }
const char* LQtmlAttr::GetBracketText() const { return pool_ ? pool_->Get(bracket_) : nullptr; }

// ---- Tag record --------------------------------------------------------------------------

U32 LQtmlTag::Parse(LQtmlTagPool& tags, LQtmlAttrStore& attrs, LQtmlStringPool& pool, const QtmlQuotedTexts& quoted,
                    U32& running, std::string_view text, U32 line, U32 file)
{
    flags_ = 0;
    line_ = line;
    file_ = file;
    attrs_ = &attrs;

    // Tokens are maximal runs of one class; the text is read as: separators, then name
    // (separators name)*, then separators.
    const std::size_t size = text.size();
    std::size_t begin = 0, end = size;
    while (begin < size && IsTagSeparator(text[begin]))
        ++begin;
    if (HasChar(text.substr(0, begin), '/'))
        flags_ |= QtmlTagClosing;
    // A text such as "/" ends here: the flags are set on this record only, and neither store is
    // touched.
    if (begin == size) {
        flags_ |= QtmlTagNoToken;
        return QtmlNone;
    }
    // Needs no lower bound, because the character at begin is known not to be a separator.
    while (IsTagSeparator(text[end - 1]))
        --end;
    if (HasChar(text.substr(end), '/'))
        flags_ |= QtmlTagSelfClosing;

    const auto nameRun = [&](std::size_t& at) {
        const std::size_t from = at;
        while (at < end && !IsTagSeparator(text[at]))
            ++at;
        return text.substr(from, at - from);
    };
    const auto separatorRun = [&](std::size_t& at) {
        const std::size_t from = at;
        while (at < end && IsTagSeparator(text[at]))
            ++at;
        return text.substr(from, at - from);
    };
    BIT first = true;
    // For "table=main wide/" the trailing "/" is already cut off; the first round yields table
    // with main, the second wide with an empty value.
    for (std::size_t at = begin; at < end;) {
        const std::string_view name = nameRun(at);
        std::string_view value;
        std::size_t next = at;
        // A separator run holding "=" between two names makes a pair; the separator run after
        // the value is skipped with it.
        if (next < end && HasChar(separatorRun(next), '=') && next < end) {
            value = nameRun(next);
            separatorRun(next);
        }
        // The separators are passed even when they held no "=", so the loop resumes on a name or
        // stops at the end.
        at = next;
        LQtmlAttr attr;
        const U32 index = attr.Build(first, attrs, pool, quoted, running, name, value, line, file);
        if (first)
            firstAttr_ = index;
        lastAttr_ = index;
        first = false;
    }
    // Copied last, so that the stored tag carries the complete attribute range; the pool sets the
    // index on the copy, not on this object.
    return tags.Add(*this).Index();
}

const char* LQtmlTag::GetName() const
{
    const LQtmlAttr* own = GetFirstAttr().Get();
    return own ? own->GetName() : nullptr;
}

const char* LQtmlTag::GetValue() const
{
    const LQtmlAttr* own = GetFirstAttr().Get();
    return own ? own->GetValue() : nullptr;
}

// The child must be in the same pool and in no other sibling list, the root list included, because
// its one pair of sibling links is overwritten. A tag without a pool takes no children.
void LQtmlTag::AppendChild(LQtmlTag& child)
{
    if (pool_ != nullptr)
        (void)AppendQtmlRecord(*pool_, child, child.index_, &LQtmlTag::prevSibling_, &LQtmlTag::nextSibling_,
                               firstChild_, lastChild_);
}

// Rebuilds the tag from its flags and pairs, not from the source text, so "a = b" comes out as
// "<a=b>".
std::string LQtmlTag::ToText(INT indent) const
{
    std::string out;
    AppendIndent(out, indent);
    out += '<';
    if (flags_ & QtmlTagClosing)
        out += '/';
    BIT first = true;
    for (LQtmlAttrRef attr = GetFirstAttr(); attr; attr = attr->GetNextInTag()) {
        if (!first)
            out += ' ';
        first = false;
        const U32 flags = attr->GetFlags();
        if (flags & QtmlAttrDollarName)
            out += '$';
        if (flags & QtmlAttrQuotedName)
            out.append("\"").append(attr->GetName()).append("\"");
        else
            out += attr->GetName();
        if (flags & QtmlAttrBracket)
            out.append("[").append(attr->GetBracketText()).append("]");
        if (!(flags & QtmlAttrEmptyValue)) {
            out += '=';
            if (flags & QtmlAttrDollarValue)
                out += '$';
            if (flags & QtmlAttrQuotedValue)
                out.append("\"").append(attr->GetValue()).append("\"");
            else
                out += attr->GetValue();
        }
        if (attr.Index() == lastAttr_)
            break;
    }
    if (flags_ & QtmlTagSelfClosing)
        out += '/';
    out += '>';
    return out;
}

std::string LQtmlTag::ToTreeText(INT indent) const
{
    std::string out = ToText(indent);
    if (flags_ & QtmlTagDefinition)
        out += " [CUSTOM_TAG]";
    out += "\r\n";
    // A childless tag gets no "</>" line, even when it is not self-closing.
    if (firstChild_ == QtmlNone)
        return out;
    for (LQtmlTagRef child = GetFirstChild(); child; child = child->GetNextSibling()) {
        out += child->ToTreeText(indent + 1);
        if (child.Index() == lastChild_)
            break;
    }
    AppendIndent(out, indent);
    out += "</>\r\n";
    return out;
}
