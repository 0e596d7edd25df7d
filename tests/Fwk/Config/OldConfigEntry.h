#pragma once
// The settings entry as it was, with its hexadecimal lists parsed and stored when a value text
// is read: the reference that the entry reading them from the text on demand is compared with.

#include "Fwk/CFileIO.h"
#include "Fwk/Config/ConfigText.h"
#include "Fwk/StringUtils.h"
#include "Main/Types/QTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using S16 = std::int16_t;

class OldConfigEntry
{
public:
    // Absence of a value in 32-bit, 64-bit and placement-component reads. A stored value may
    // equal them: the Find getters tell presence apart from the value.
    static constexpr S32 NoValue32 = static_cast<S32>(0x80000000u);
    static constexpr S64 NoValue64 = static_cast<S64>(0x8000000000000000ull);
    static constexpr S16 NoPlacement = static_cast<S16>(0x8000);

    OldConfigEntry(std::string name, S32 origin);

    void SetText(const std::string& text);
    void SetValue(S32 value);
    // Grow the list with zeros up to the index and store there.
    void SetS32At(S32 value, U32 index);
    void SetU32At(U32 value, U32 index);
    void SetS64At(S64 value, U32 index);
    void SetU64At(U64 value, U32 index);
    void SetPlacement(S16 x, S16 y, S16 width, S16 height, BIT maximised);

    // True with the value when the entry holds one of that kind at that place.
    BIT FindValue(S32& value) const;
    BIT FindS32At(U32 index, S32& value) const;
    BIT FindS64At(U32 index, S64& value) const;

    S32 GetValue() const;
    S32 GetS32At(U32 index) const;
    U32 GetU32At(U32 index) const;
    S64 GetS64At(U32 index) const;
    U64 GetU64At(U32 index) const;
    // Without a placement every component is NoPlacement and maximised is false.
    void GetPlacement(S16& x, S16& y, S16& width, S16& height, BIT& maximised) const;
    BIT HasPlacement() const { return isPlacement_ && text_.size() == 17; }
    // As GetPlacement, but without a placement the outputs stay untouched.
    void ReadPlacement(S16& x, S16& y, S16& width, S16& height, BIT& maximised) const;
    std::string ToText() const;

    // Sets the entry from a value text read from a file.
    void SetFromText(const std::string& text);
    // Appends the key's line to the file image; keys of another origin write nothing.
    void WriteLine(CFileIO& image) const;

    const std::string& GetName() const { return name_; }
    S32 GetOrigin() const { return origin_; }

private:
    void ClearValue_();
    void ClearAllButLists_();

    std::string name_;
    std::vector<S32> list32_;
    std::vector<S64> list64_;
    S32 single_ = 0;
    std::string text_;
    BIT isSingle_ = false;
    BIT isList32_ = false;
    BIT isList64_ = false;
    BIT isText_ = false;
    BIT isPlacement_ = false;
    BIT isEmpty_ = true;
    BIT isVerbatim_ = false;
    S32 origin_;
};

namespace oldentry {

constexpr char ErrorText[] = "<ERR:80000000>";

template <class T, class V>
void StoreAt(std::vector<T>& list, V value, U32 index)
{
    if (list.size() <= index)
        list.resize(static_cast<std::size_t>(index) + 1, 0);
    list[index] = static_cast<T>(value);
}

// Placement components are 4 upper-case hexadecimal digits each, x, y, width, height.
inline S16 PlacementComponent(const std::string& text, int n)
{
    return static_cast<S16>(static_cast<U16>(HexTextToU64(text.substr(static_cast<std::size_t>(4 * n), 4))));
}

} // namespace oldentry

inline OldConfigEntry::OldConfigEntry(std::string name, S32 origin) : name_(std::move(name)), origin_(origin) {}

inline void OldConfigEntry::ClearValue_()
{
    list32_.clear();
    list64_.clear();
    ClearAllButLists_();
}

inline void OldConfigEntry::SetText(const std::string& text)
{
    ClearValue_();
    text_ = text;
    isText_ = true;
    isEmpty_ = text.empty();
}

inline void OldConfigEntry::SetValue(S32 value)
{
    ClearValue_();
    single_ = value;
    isSingle_ = true;
}

inline void OldConfigEntry::ClearAllButLists_()
{
    single_ = 0;
    text_.clear();
    isSingle_ = isList32_ = isList64_ = isText_ = isPlacement_ = isEmpty_ = isVerbatim_ = false;
}

// The list setters keep the elements of the other list, no longer valid.
inline void OldConfigEntry::SetS32At(S32 value, U32 index)
{
    ClearAllButLists_();
    oldentry::StoreAt(list32_, value, index);
    isList32_ = true;
}

inline void OldConfigEntry::SetU32At(U32 value, U32 index) { SetS32At(static_cast<S32>(value), index); }

inline void OldConfigEntry::SetS64At(S64 value, U32 index)
{
    ClearAllButLists_();
    oldentry::StoreAt(list64_, value, index);
    isList64_ = true;
}

inline void OldConfigEntry::SetU64At(U64 value, U32 index) { SetS64At(static_cast<S64>(value), index); }

inline void OldConfigEntry::SetPlacement(S16 x, S16 y, S16 width, S16 height, BIT maximised)
{
    ClearValue_();
    for (const S16 component : {x, y, width, height})
        text_ += IntToHexText(static_cast<U16>(component), 4);
    text_ += maximised ? 'M' : 'W';
    isText_ = isPlacement_ = true;
}

inline BIT OldConfigEntry::FindValue(S32& value) const
{
    if (isEmpty_)
        return false;
    if (isSingle_) {
        value = single_;
        return true;
    }
    if (isList32_ && list32_.size() == 1) {
        value = list32_[0];
        return true;
    }
    return false;
}

namespace oldentry {

// An element of a list that is valid, else the single value where the list reaches the index.
template <class T>
BIT FindListValue(const std::vector<T>& list, BIT listValid, BIT singleValid, S32 single, U32 index, T& value)
{
    if (index >= list.size() || !(listValid || singleValid))
        return false;
    value = listValid ? list[index] : static_cast<T>(single);
    return true;
}

} // namespace oldentry

inline BIT OldConfigEntry::FindS32At(U32 index, S32& value) const
{
    return !isEmpty_ && oldentry::FindListValue(list32_, isList32_, isSingle_, single_, index, value);
}

inline BIT OldConfigEntry::FindS64At(U32 index, S64& value) const
{
    return !isEmpty_ && oldentry::FindListValue(list64_, isList64_, isSingle_, single_, index, value);
}

inline S32 OldConfigEntry::GetValue() const
{
    S32 value = NoValue32;
    return FindValue(value) ? value : NoValue32;
}

inline S32 OldConfigEntry::GetS32At(U32 index) const
{
    S32 value = NoValue32;
    return FindS32At(index, value) ? value : NoValue32;
}

inline U32 OldConfigEntry::GetU32At(U32 index) const { return static_cast<U32>(GetS32At(index)); }

inline S64 OldConfigEntry::GetS64At(U32 index) const
{
    S64 value = NoValue64;
    return FindS64At(index, value) ? value : NoValue64;
}

inline U64 OldConfigEntry::GetU64At(U32 index) const { return static_cast<U64>(GetS64At(index)); }

inline void OldConfigEntry::GetPlacement(S16& x, S16& y, S16& width, S16& height, BIT& maximised) const
{
    if (!isPlacement_) {
        x = y = width = height = NoPlacement;
        maximised = false;
        return;
    }
    ReadPlacement(x, y, width, height, maximised);
}

inline void OldConfigEntry::ReadPlacement(S16& x, S16& y, S16& width, S16& height, BIT& maximised) const
{
    if (!isPlacement_ || text_.size() != 17)
        return;
    x = oldentry::PlacementComponent(text_, 0);
    y = oldentry::PlacementComponent(text_, 1);
    width = oldentry::PlacementComponent(text_, 2);
    height = oldentry::PlacementComponent(text_, 3);
    maximised = text_[16] == 'M';
}

inline std::string OldConfigEntry::ToText() const
{
    if (isEmpty_)
        return {};
    if (isText_)
        return text_;
    if (isSingle_)
        return IntToText(single_, 10, true);
    if (isList32_ && list32_.size() == 1)
        return IntToHexText(static_cast<U32>(list32_[0]), 8);
    return oldentry::ErrorText;
}

inline void OldConfigEntry::SetFromText(const std::string& text)
{
    ClearValue_();
    text_ = text;
    isText_ = isVerbatim_ = true;
    if (text.empty()) {
        isEmpty_ = true;
        return;
    }
    isPlacement_ = ConfigText::IsPlacementText(text);
    if (ConfigText::IsHexListText(text)) {
        // Groups of 8 and of 16 digits from the left; the last group may be shorter.
        for (std::size_t at = 0; at < text.size(); at += 8)
            list32_.push_back(static_cast<S32>(HexTextToU64(text.substr(at, 8))));
        for (std::size_t at = 0; at < text.size(); at += 16)
            list64_.push_back(static_cast<S64>(HexTextToU64(text.substr(at, 16))));
        isList32_ = isList64_ = true;
    }
    if (ConfigText::IsDecimalValueText(text)) {
        single_ = ConfigText::DecimalValue(text);
        isSingle_ = true;
    }
}

inline void OldConfigEntry::WriteLine(CFileIO& image) const
{
    if (origin_ != -1)
        return;
    std::string value;
    if (isPlacement_ || isVerbatim_) {
        ConfigText::AppendEscaped(value, text_);
    } else if (isSingle_) {
        value = IntToText(single_);
    } else if (isList64_) {
        for (const S64 element : list64_)
            value += IntToHexText(static_cast<U64>(element), 16);
    } else if (isList32_) {
        for (const S32 element : list32_)
            value += IntToHexText(static_cast<U32>(element), 8);
    } else if (isText_) {
        ConfigText::AppendEscaped(value, text_);
    } else {
        return;
    }
    std::string line;
    ConfigText::AppendEscaped(line, name_);
    if (!name_.empty())
        line += ' ';
    line += "= ";
    line += value;
    line += "\r\n";
    image.WriteChars(line);
}
