#pragma once
// The fixed 4096-byte record in which every engine-function argument list and result, every
// object-engine message and every script step travels. Its bytes are an interface shared with
// object-engine plug-ins, so the layout is fixed and little-endian on every host:
//   0 category, 1 index, 2-3 reserved, 4-63 fifteen U32 offsets, 64-4094 values, 4095 count.
// Value k occupies offsets[k] up to offsets[k+1]; a packet holds at most 14 values. Packets are
// untyped: writer and reader agree on the kind at each position. A packet belongs to whoever
// declared it; main thread only.
//
// A packet may come from a plug-in, so nothing trusts its header: a reader answers 0, 0.0 or ""
// for a position that is not a value of a well-formed offset table, and an appender refuses a
// value that would not fit, so no read or write ever leaves the 4096 bytes.

#include "Fwk/LUCID.h"
#include "Main/Types/QTypes.h"

#include <bit>
#include <cstring>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CValuePacket
{
public:
    static constexpr U32 PacketSize = 4096;
    static constexpr U32 MaxValues = 14;
    static constexpr U32 ValueStart = 64;  // offsets[0] of a packet made here
    static constexpr U32 ValueEnd = 4095;  // one past the last value byte
    static constexpr U08 ResultMark = 0xFF; // category and index of a result

    // Only the header is set: a fresh packet is empty, and the value area is never cleared.
    CValuePacket() = default;

    // category := 0, index := 0, no values; other bytes stay as they are.
    void Clear();
    // No values, then the low byte of each argument as category and index.
    CValuePacket& Init(U32 category, U32 index);
    // Init(category, index) then AppendInt64(value), written at once without the appender's
    // checks: for a packet sent over and over, such as the select message before every object
    // engine message.
    CValuePacket& InitInt64(U32 category, U32 index, S64 value);

    U08 GetCategory() const { return category_; }
    U08 GetIndex() const { return index_; }
    U08 GetCount() const { return count_; }
    BIT IsResult() const { return category_ == ResultMark && index_ == ResultMark; }
    // The whole 4096 bytes, for copying the packet as one block.
    U08* GetBytes() { return reinterpret_cast<U08*>(this); }
    const U08* GetBytes() const { return reinterpret_cast<const U08*>(this); }
    // offsets[i], stored little-endian; null for i beyond the table's 15 entries.
    U32* GetOffsetEntry(U64 i);
    // offsets[i] in host order, 0 for i beyond the table.
    U32 GetOffset(U64 i) const;

    // Readers by position.
    S64 GetInt(U64 i) const;
    F64 GetFlo(U64 i) const;
    // Points into the packet, valid while the packet is; "" when value i holds no NUL before
    // byte 4095.
    const char* GetText(U64 i) const;
    // The same text with its length, valid while the packet is and its bytes are unchanged.
    std::string_view GetTextView(U64 i) const;
    // Every value byte, offsets[0] to offsets[count], as 8-byte elements whatever the values'
    // boundaries: a list written element by element and an id list read alike.
    std::vector<S64> GetIntArray() const;
    std::vector<F64> GetFloArray() const;
    // The low 32 bits of each element.
    std::vector<U32> GetU32Array() const;
    std::vector<U32> GetObjectIdArray() const { return GetU32Array(); }

    // Readers of value 0.
    std::string GetFirstText() const { return GetText(0); }
    S64 GetFirstInt() const { return GetInt(0); }
    F64 GetFirstFlo() const { return GetFlo(0); }
    U32 GetFirstU32() const { return static_cast<U32>(GetInt(0)); }
    // The identity whose text form value i holds; all zero when the text is too short for one.
    LUCID GetLucid(U64 i) const;
    LUCID GetFirstLucid() const { return GetLucid(0); }
    std::vector<S64> GetFirstIntArray() const { return GetIntArray(); }
    std::vector<F64> GetFirstFloArray() const { return GetFloArray(); }
    std::vector<U32> GetFirstU32Array() const { return GetU32Array(); }

    // Appenders: one value after the last; a value that would be the 15th or reach byte 4095 is
    // refused and the packet stays as it was.
    CValuePacket& AppendInt(S32 value) { return AppendInt64(value); }
    CValuePacket& AppendInt64(S64 value);
    CValuePacket& AppendFlo(F64 value);
    // Zero-extended: the -1 of a handle arrives as 4294967295.
    CValuePacket& AppendU32(U32 value) { return AppendInt64(static_cast<S64>(value)); }
    // The text's bytes and a NUL; a text that does not fit is cut at byte 4093, its NUL at 4094.
    CValuePacket& AppendText(std::string_view text);
    CValuePacket& AppendLucid(const LUCID& id) { return AppendText(LUCIDToText(id)); }
    // One value per element, as far as they fit.
    CValuePacket& AppendIntArray(const std::vector<S64>& values);
    CValuePacket& AppendFloArray(const std::vector<F64>& values);
    // One value of 8 bytes per id, zero-extended; cut to the ids that fit.
    CValuePacket& AppendIdArray(const std::vector<U32>& ids);
    // Every value of other, byte for byte, each as a value of its own.
    CValuePacket& AppendPacket(const CValuePacket& other);

    // Result setters: an empty result (category and index 0xFF), then the matching appender.
    CValuePacket& SetResultInt(S64 value) { return MakeResult_().AppendInt64(value); }
    CValuePacket& SetResultFlo(F64 value) { return MakeResult_().AppendFlo(value); }
    CValuePacket& SetResultU32(U32 value) { return MakeResult_().AppendU32(value); }
    CValuePacket& SetResultEngineId(U32 id) { return SetResultU32(id); }
    CValuePacket& SetResultMusic(U32 music) { return SetResultU32(music); }
    CValuePacket& SetResultSound(U32 sound) { return SetResultU32(sound); }
    CValuePacket& SetResultObjectId(U32 id) { return SetResultU32(id); }
    CValuePacket& SetResultLayerId(U32 id) { return SetResultU32(id); }
    CValuePacket& SetResultFileType(U32 type) { return SetResultU32(type); }
    CValuePacket& SetResultIntArray(const std::vector<S64>& values) { return MakeResult_().AppendIntArray(values); }
    CValuePacket& SetResultFloArray(const std::vector<F64>& values) { return MakeResult_().AppendFloArray(values); }
    CValuePacket& SetResultText(std::string_view text) { return MakeResult_().AppendText(text); }
    CValuePacket& SetResultLucid(const LUCID& id) { return MakeResult_().AppendLucid(id); }
    CValuePacket& SetResultIdArray(const std::vector<U32>& ids) { return MakeResult_().AppendIdArray(ids); }

private:
    // Offsets are stored little-endian whatever the host.
    static constexpr U32 ToLittle_(U32 v)
    {
        if constexpr (std::endian::native == std::endian::little)
            return v;
        else
            return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    }
    static constexpr U64 Little64_(U64 v)
    {
        if constexpr (std::endian::native == std::endian::little)
            return v;
        else
            return __builtin_bswap64(v);
    }
    // Every value is an 8-byte element or a text.
    static constexpr U32 ElementSize_ = 8;
    U32 Offset_(U32 k) const { return ToLittle_(offsets_[k]); }
    void SetOffset_(U32 k, U32 v) { offsets_[k] = ToLittle_(v); }

    CValuePacket& MakeResult_();
    // The byte range of value i, or false when i is not a value of a sound offset table.
    BIT ValueSpan_(U64 i, U32& begin, U32& end) const;
    // offsets[0] to offsets[count] when the whole table is sound, else false.
    BIT ListSpan_(U32& begin, U32& end) const;
    // Where the next value of n bytes would go, or false when it would not fit.
    BIT NextSlot_(U64 n, U32& at) const;
    // Closes the value that ends before byte end.
    void Commit_(U32 end);

    // Writers at a byte position; each returns the position after what it wrote. Callers have
    // checked the room.
    U32 WriteInt64At_(U32 at, S64 value);
    U32 WriteFloAt_(U32 at, F64 value);
    U32 WriteU32ArrayAt_(U32 at, const U32* ids, std::size_t n);
    U32 WriteTextAt_(U32 at, std::string_view text);

    U08 category_ = 0;
    U08 index_ = 0;
    U08 reserved_[2];
    U32 offsets_[MaxValues + 1] = {ToLittle_(ValueStart)};
    U08 values_[ValueEnd - ValueStart];
    U08 count_ = 0;

    friend struct CValuePacketLayout;
};

static_assert(sizeof(CValuePacket) == CValuePacket::PacketSize, "a value packet is exactly 4096 bytes");

// The hot readers and appenders, inline: engine functions and messages use them per value.

inline BIT CValuePacket::ValueSpan_(U64 i, U32& begin, U32& end) const
{
    if (count_ > MaxValues || i >= count_)
        return false;
    begin = Offset_(static_cast<U32>(i));
    end = Offset_(static_cast<U32>(i) + 1);
    return begin >= ValueStart && begin <= end && end <= ValueEnd;
}

inline S64 CValuePacket::GetInt(U64 i) const
{
    U32 begin = 0, end = 0;
    if (!ValueSpan_(i, begin, end) || end - begin < ElementSize_)
        return 0;
    U64 bits;
    std::memcpy(&bits, GetBytes() + begin, sizeof bits);
    return static_cast<S64>(Little64_(bits));
}

inline F64 CValuePacket::GetFlo(U64 i) const
{
    return std::bit_cast<F64>(GetInt(i));
}

inline BIT CValuePacket::NextSlot_(U64 n, U32& at) const
{
    if (count_ >= MaxValues)
        return false;
    at = Offset_(count_);
    return at >= ValueStart && at <= ValueEnd && n <= ValueEnd - at;
}

inline void CValuePacket::Commit_(U32 end)
{
    SetOffset_(count_ + 1u, end);
    ++count_;
}

inline U32 CValuePacket::WriteInt64At_(U32 at, S64 value)
{
    const U64 bits = Little64_(static_cast<U64>(value));
    std::memcpy(GetBytes() + at, &bits, sizeof bits);
    return at + ElementSize_;
}

inline U32 CValuePacket::WriteFloAt_(U32 at, F64 value)
{
    return WriteInt64At_(at, std::bit_cast<S64>(value));
}

inline CValuePacket& CValuePacket::InitInt64(U32 category, U32 index, S64 value)
{
    category_ = static_cast<U08>(category);
    index_ = static_cast<U08>(index);
    SetOffset_(0, ValueStart);
    SetOffset_(1, WriteInt64At_(ValueStart, value));
    count_ = 1;
    return *this;
}

inline CValuePacket& CValuePacket::AppendInt64(S64 value)
{
    U32 at = 0;
    if (NextSlot_(ElementSize_, at))
        Commit_(WriteInt64At_(at, value));
    return *this;
}

inline CValuePacket& CValuePacket::AppendFlo(F64 value)
{
    U32 at = 0;
    if (NextSlot_(ElementSize_, at))
        Commit_(WriteFloAt_(at, value));
    return *this;
}
