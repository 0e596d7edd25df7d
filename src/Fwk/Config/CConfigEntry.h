#pragma once
// One key of a configuration section with its value. A value read from a file keeps its text
// and, where the text also reads as numbers, those numbers; a setter leaves exactly one kind.
// Held through Sx by both key lists of its section; main thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

#include <cstdint>
#include <string>
#include <vector>

class CFileIO;

using S16 = std::int16_t;

class CConfigEntry
{
public:
    // Absence of a value in 32-bit, 64-bit and placement-component reads. A stored value may
    // equal them: the Find getters tell presence apart from the value.
    static constexpr S32 NoValue32 = static_cast<S32>(0x80000000u);
    static constexpr S64 NoValue64 = static_cast<S64>(0x8000000000000000ull);
    static constexpr S16 NoPlacement = static_cast<S16>(0x8000);

    CConfigEntry(std::string name, S32 origin);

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
    // The lists as their elements, before a change that no longer leaves them in the text.
    void StoreListsOfText_();
    std::size_t List32Size_() const;
    S32 List32At_(std::size_t index) const;
    std::size_t List64Size_() const;
    S64 List64At_(std::size_t index) const;

    std::string name_;
    // A hexadecimal value text read from a file holds both lists as its groups of 8 and of 16
    // digits; they are read from text_ when asked for (listsInText_) rather than stored, which
    // was two allocations a key for every number in a settings file.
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
    BIT listsInText_ = false;
    S32 origin_;
};
