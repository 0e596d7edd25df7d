/*
 * Keeps one key's value as flags over shared storage: a text, a single number and two lists.
 * SetFromText may set several flags for one text, while the other setters first clear what was
 * there. Lists read from a file stay as digits in text_ until a list setter needs real elements,
 * so the list reads go through helpers that know both forms. The Find methods test the flags, the
 * Get methods add a sentinel, and WriteLine picks one form by a fixed order.
 */
#include "Fwk/Config/CConfigEntry.h"

#include "Fwk/CFileIO.h"
#include "Fwk/Config/ConfigText.h"
#include "Fwk/StringUtils.h"

#include <utility>

namespace {

constexpr char ErrorText[] = "<ERR:80000000>";

template <class T, class V>
void StoreAt(std::vector<T>& list, V value, U32 index)
{
    // Index 3 on a list of one element gives four, the two in between being 0. The index is
    // widened before 1 is added, so with a 64-bit size the largest index does not wrap to 0.
    if (list.size() <= index)
        list.resize(static_cast<std::size_t>(index) + 1, 0);
    list[index] = static_cast<T>(value);
}

// Placement components are 4 upper-case hexadecimal digits each, x, y, width, height.
S16 PlacementComponent(const std::string& text, int n)
{
    // Component n starts at digit 4 * n. Going through U16 restores the sign: FFF6 is 65526,
    // stored as -10.
    return static_cast<S16>(static_cast<U16>(HexTextToU64(text.substr(static_cast<std::size_t>(4 * n), 4))));
}

} // namespace

CConfigEntry::CConfigEntry(std::string name, S32 origin) : name_(std::move(name)), origin_(origin) {}

void CConfigEntry::ClearValue_()
{
    // Lists and listsInText_ go first; otherwise ClearAllButLists_ would decode the old text into
    // lists that are being dropped.
    list32_.clear();
    list64_.clear();
    listsInText_ = false;
    ClearAllButLists_();
}

void CConfigEntry::StoreListsOfText_()
{
    if (!listsInText_)
        return;
    listsInText_ = false;
    list32_.clear();
    list64_.clear();
    // Both lists come from the same digits: 20 of them give three 32-bit elements (8, 8 and 4
    // digits) and two 64-bit ones (16 and 4).
    for (std::size_t at = 0; at < text_.size(); at += 8)
        list32_.push_back(static_cast<S32>(HexTextToU64(text_.substr(at, 8))));
    for (std::size_t at = 0; at < text_.size(); at += 16)
        list64_.push_back(static_cast<S64>(HexTextToU64(text_.substr(at, 16))));
}

// Rounds up, so a short last group counts: 20 digits give 27 / 8 = 3.
std::size_t CConfigEntry::List32Size_() const { return listsInText_ ? (text_.size() + 7) / 8 : list32_.size(); }

S32 CConfigEntry::List32At_(std::size_t index) const
{
    // The index must be below List32Size_; callers check it, as substr throws when it starts past
    // the end.
    return listsInText_ ? static_cast<S32>(HexTextToU64(text_.substr(index * 8, 8))) : list32_[index];
}

std::size_t CConfigEntry::List64Size_() const { return listsInText_ ? (text_.size() + 15) / 16 : list64_.size(); }

S64 CConfigEntry::List64At_(std::size_t index) const
{
    return listsInText_ ? static_cast<S64>(HexTextToU64(text_.substr(index * 16, 16))) : list64_[index];
}

void CConfigEntry::SetText(const std::string& text)
{
    ClearValue_();
    // The text is not parsed here: a "12" set this way is no number to FindValue.
    text_ = text;
    isText_ = true;
    isEmpty_ = text.empty();
}

void CConfigEntry::SetValue(S32 value)
{
    ClearValue_();
    single_ = value;
    isSingle_ = true;
}

void CConfigEntry::ClearAllButLists_()
{
    // Must come before text_ is cleared, since the lists may exist only as its digits.
    StoreListsOfText_();
    single_ = 0;
    text_.clear();
    isSingle_ = isList32_ = isList64_ = isText_ = isPlacement_ = isEmpty_ = isVerbatim_ = false;
}

// The list setters keep the elements of the other list, no longer valid.
void CConfigEntry::SetS32At(S32 value, U32 index)
{
    // With "0000000100000002" read from a file, storing 9 at index 1 first decodes {1, 2} and
    // leaves {1, 9}.
    ClearAllButLists_();
    StoreAt(list32_, value, index);
    isList32_ = true;
}

void CConfigEntry::SetU32At(U32 value, U32 index) { SetS32At(static_cast<S32>(value), index); }

void CConfigEntry::SetS64At(S64 value, U32 index)
{
    ClearAllButLists_();
    StoreAt(list64_, value, index);
    isList64_ = true;
}

void CConfigEntry::SetU64At(U64 value, U32 index) { SetS64At(static_cast<S64>(value), index); }

void CConfigEntry::SetPlacement(S16 x, S16 y, S16 width, S16 height, BIT maximised)
{
    ClearValue_();
    // For -10, 20, 640, 480 maximised the text is "FFF60014028001E0M", 17 characters. The U16 cast
    // keeps a negative component to its own 16 bits.
    for (const S16 component : {x, y, width, height})
        text_ += IntToHexText(static_cast<U16>(component), 4);
    text_ += maximised ? 'M' : 'W';
    isText_ = isPlacement_ = true;
}

BIT CConfigEntry::FindValue(S32& value) const
{
    if (isEmpty_)
        return false;
    // Tested before the list, so a text that reads both as decimal and as one hexadecimal group
    // gives its decimal value.
    if (isSingle_) {
        value = single_;
        return true;
    }
    if (isList32_ && List32Size_() == 1) {
        value = List32At_(0);
        return true;
    }
    return false;
}

namespace {

// An element of a list that is valid, else the single value where the list reaches the index.
template <class T, class At>
BIT FindListValue(std::size_t size, At at, BIT listValid, BIT singleValid, S32 single, U32 index, T& value)
{
    // The range test comes first because the element readers do not check their index.
    if (index >= size || !(listValid || singleValid))
        return false;
    value = listValid ? at(index) : static_cast<T>(single);
    return true;
}

} // namespace

BIT CConfigEntry::FindS32At(U32 index, S32& value) const
{
    return !isEmpty_ && FindListValue(List32Size_(), [this](U32 i) { return List32At_(i); }, isList32_, isSingle_,
                                      single_, index, value);
}

BIT CConfigEntry::FindS64At(U32 index, S64& value) const
{
    return !isEmpty_ && FindListValue(List64Size_(), [this](U32 i) { return List64At_(i); }, isList64_, isSingle_,
                                      single_, index, value);
}

S32 CConfigEntry::GetValue() const
{
    S32 value = NoValue32;
    return FindValue(value) ? value : NoValue32;
}

S32 CConfigEntry::GetS32At(U32 index) const
{
    S32 value = NoValue32;
    return FindS32At(index, value) ? value : NoValue32;
}

U32 CConfigEntry::GetU32At(U32 index) const { return static_cast<U32>(GetS32At(index)); }

S64 CConfigEntry::GetS64At(U32 index) const
{
    S64 value = NoValue64;
    return FindS64At(index, value) ? value : NoValue64;
}

U64 CConfigEntry::GetU64At(U32 index) const { return static_cast<U64>(GetS64At(index)); }

void CConfigEntry::GetPlacement(S16& x, S16& y, S16& width, S16& height, BIT& maximised) const
{
    if (!isPlacement_) {
        x = y = width = height = NoPlacement;
        maximised = false;
        return;
    }
    ReadPlacement(x, y, width, height, maximised);
}

void CConfigEntry::ReadPlacement(S16& x, S16& y, S16& width, S16& height, BIT& maximised) const
{
    // The length test protects the read of text_[16] below.
    if (!isPlacement_ || text_.size() != 17)
        return;
    x = PlacementComponent(text_, 0);
    y = PlacementComponent(text_, 1);
    width = PlacementComponent(text_, 2);
    height = PlacementComponent(text_, 3);
    maximised = text_[16] == 'M';
}

std::string CConfigEntry::ToText() const
{
    if (isEmpty_)
        return {};
    // Text goes before numbers, so a value from a file comes back as it was written there.
    if (isText_)
        return text_;
    if (isSingle_)
        return IntToText(single_, 10, true);
    if (isList32_ && List32Size_() == 1)
        return IntToHexText(static_cast<U32>(List32At_(0)), 8);
    // Reached by lists made with the setters: any 64-bit one, and a 32-bit one of several
    // elements.
    return ErrorText;
}

void CConfigEntry::SetFromText(const std::string& text)
{
    ClearValue_();
    text_ = text;
    // Verbatim makes WriteLine repeat this text instead of formatting the numbers found in it.
    isText_ = isVerbatim_ = true;
    if (text.empty()) {
        isEmpty_ = true;
        return;
    }
    isPlacement_ = ConfigText::IsPlacementText(text);
    if (ConfigText::IsHexListText(text)) {
        // Groups of 8 and of 16 digits from the left; the last group may be shorter.
        isList32_ = isList64_ = listsInText_ = true;
    }
    if (ConfigText::IsDecimalValueText(text)) {
        single_ = ConfigText::DecimalValue(text);
        isSingle_ = true;
    }
}

void CConfigEntry::WriteLine(CFileIO& image) const
{
    if (origin_ != -1)
        return;
    std::string value;
    if (isPlacement_ || isVerbatim_) {
        ConfigText::AppendEscaped(value, text_);
    } else if (isSingle_) {
        value = IntToText(single_);
    } else if (isList64_) {
        for (std::size_t i = 0; i < List64Size_(); ++i)
            value += IntToHexText(static_cast<U64>(List64At_(i)), 16);
    } else if (isList32_) {
        for (std::size_t i = 0; i < List32Size_(); ++i)
            value += IntToHexText(static_cast<U32>(List32At_(i)), 8);
    } else if (isText_) {
        ConfigText::AppendEscaped(value, text_);
    } else {
        // A key that was created but never given a value writes no line.
        return;
    }
    std::string line;
    ConfigText::AppendEscaped(line, name_);
    // A key with an empty name gives "= value", without a leading space.
    if (!name_.empty())
        line += ' ';
    line += "= ";
    line += value;
    line += "\r\n";
    image.WriteChars(line);
}
