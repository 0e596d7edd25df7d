/*
 * Appends values to a packet and reads them back through its offset table, where the end of one
 * value is the start of the next. An append asks NextSlot_ for a position, writes the bytes there
 * and only then calls Commit_, which stores the new end and raises the count, so a refused value
 * leaves no trace. Single values are found through ValueSpan_ and whole lists through ListSpan_,
 * which check the offsets before a value byte is read.
 */
#include "Main/Types/CValuePacket.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

// The layout plug-ins compile against.
struct CValuePacketLayout
{
    static_assert(offsetof(CValuePacket, category_) == 0);
    static_assert(offsetof(CValuePacket, index_) == 1);
    static_assert(offsetof(CValuePacket, offsets_) == 4);
    static_assert(sizeof(CValuePacket::offsets_) == 60);
    static_assert(offsetof(CValuePacket, values_) == CValuePacket::ValueStart);
    static_assert(offsetof(CValuePacket, count_) == CValuePacket::ValueEnd);
};
static_assert(std::is_trivially_copyable_v<CValuePacket> && std::is_standard_layout_v<CValuePacket>);

void CValuePacket::Clear()
{
    category_ = 0;
    index_ = 0;
    // One offset is enough: Commit_ writes each later entry before the count lets a reader reach
    // it.
    SetOffset_(0, ValueStart);
    count_ = 0;
}

CValuePacket& CValuePacket::Init(U32 category, U32 index)
{
    SetOffset_(0, ValueStart);
    count_ = 0;
    category_ = static_cast<U08>(category);
    index_ = static_cast<U08>(index);
    return *this;
}

CValuePacket& CValuePacket::MakeResult_()
{
    return Init(ResultMark, ResultMark);
}

U32* CValuePacket::GetOffsetEntry(U64 i)
{
    return i <= MaxValues ? &offsets_[i] : nullptr;
}

U32 CValuePacket::GetOffset(U64 i) const
{
    // The index is compared before it is narrowed, so 4294967296 counts as out of range instead of
    // wrapping to entry 0.
    return i <= MaxValues ? Offset_(static_cast<U32>(i)) : 0;
}


BIT CValuePacket::ListSpan_(U32& begin, U32& end) const
{
    if (count_ > MaxValues)
        return false;
    U32 previous = Offset_(0);
    if (previous < ValueStart)
        return false;
    for (U32 k = 1; k <= count_; ++k) {
        const U32 next = Offset_(k);
        if (next < previous)
            return false;
        previous = next;
    }
    // The offsets never fall, so the first being at least 64 and the last at most 4095 bounds all
    // those between. An empty packet passes with begin equal to end.
    if (previous > ValueEnd)
        return false;
    begin = Offset_(0);
    end = previous;
    return true;
}



const char* CValuePacket::GetText(U64 i) const
{
    U32 begin = 0, end = 0;
    if (!ValueSpan_(i, begin, end))
        return "";
    const U08* text = GetBytes() + begin;
    return std::memchr(text, 0, ValueEnd - begin) ? reinterpret_cast<const char*>(text) : "";
}

std::string_view CValuePacket::GetTextView(U64 i) const
{
    U32 begin = 0, end = 0;
    if (!ValueSpan_(i, begin, end))
        return {};
    const char* text = reinterpret_cast<const char*>(GetBytes() + begin);
    const void* nul = std::memchr(text, 0, ValueEnd - begin);
    return nul ? std::string_view(text, std::size_t(static_cast<const char*>(nul) - text)) : std::string_view();
}

std::vector<S64> CValuePacket::GetIntArray() const
{
    std::vector<S64> values;
    U32 begin = 0, end = 0;
    if (!ListSpan_(begin, end))
        return values;
    // The division drops a remainder: a lone text "abc" spans 4 bytes with its NUL and gives no
    // element, 20 bytes give two.
    values.resize((end - begin) / CValuePacket::ElementSize_);
    for (std::size_t k = 0; k < values.size(); ++k) {
        U64 bits;
        std::memcpy(&bits, GetBytes() + begin + k * CValuePacket::ElementSize_, sizeof bits);
        values[k] = static_cast<S64>(CValuePacket::Little64_(bits));
    }
    return values;
}

std::vector<F64> CValuePacket::GetFloArray() const
{
    const std::vector<S64> bits = GetIntArray();
    std::vector<F64> values(bits.size());
    // The bits are reinterpreted, not converted: a stored integer 1 comes out as about 4.9e-324,
    // not 1.0.
    std::transform(bits.begin(), bits.end(), values.begin(), [](S64 v) { return std::bit_cast<F64>(v); });
    return values;
}

std::vector<U32> CValuePacket::GetU32Array() const
{
    const std::vector<S64> bits = GetIntArray();
    std::vector<U32> values(bits.size());
    std::transform(bits.begin(), bits.end(), values.begin(), [](S64 v) { return static_cast<U32>(v); });
    return values;
}

LUCID CValuePacket::GetLucid(U64 i) const
{
    // Six bits per character, rounded up: an identity of 16 bytes would need (128 + 5) / 6 = 22
    // characters.
    constexpr std::size_t TextLength = (sizeof(LUCID) * 8 + 5) / 6;
    LUCID id;
    const std::string_view text = GetText(i);
    if (text.size() < TextLength)
        return id;
    const std::vector<U08> bytes = DecodeRadix64(text.substr(0, TextLength));
    std::copy_n(bytes.begin(), id.bytes.size(), id.bytes.begin());
    return id;
}





U32 CValuePacket::WriteU32ArrayAt_(U32 at, const U32* ids, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k)
        at = WriteInt64At_(at, static_cast<S64>(ids[k]));
    return at;
}

// Needs at to be 4094 or less, or the unsigned room would wrap. At 4094 the room is 0: just the
// NUL is written and 4095 returned.
U32 CValuePacket::WriteTextAt_(U32 at, std::string_view text)
{
    // The text ends at its first NUL, and its last byte at 4093 so that the NUL lands by 4094.
    text = text.substr(0, std::min(text.find('\0'), std::size_t{ValueEnd - 1 - at}));
    std::memcpy(GetBytes() + at, text.data(), text.size());
    at += static_cast<U32>(text.size());
    GetBytes()[at] = 0;
    return at + 1;
}



CValuePacket& CValuePacket::AppendText(std::string_view text)
{
    U32 at = 0;
    // One byte is asked for, the NUL's: a longer text is then cut to the room, not refused.
    if (NextSlot_(1, at))
        Commit_(WriteTextAt_(at, text));
    return *this;
}

CValuePacket& CValuePacket::AppendIntArray(const std::vector<S64>& values)
{
    // Each element takes a slot of its own, so an empty packet keeps the first 14 and drops the
    // rest.
    for (S64 value : values)
        AppendInt64(value);
    return *this;
}

CValuePacket& CValuePacket::AppendFloArray(const std::vector<F64>& values)
{
    for (F64 value : values)
        AppendFlo(value);
    return *this;
}

CValuePacket& CValuePacket::AppendIdArray(const std::vector<U32>& ids)
{
    U32 at = 0;
    // Zero bytes are asked for, so an empty list still becomes a value, of no length.
    if (!NextSlot_(0, at))
        return *this;
    // In an empty packet (4095 - 64) / 8 leaves room for 503 ids.
    const std::size_t n = std::min<std::size_t>(ids.size(), (ValueEnd - at) / CValuePacket::ElementSize_);
    Commit_(WriteU32ArrayAt_(at, ids.data(), n));
    return *this;
}

CValuePacket& CValuePacket::AppendPacket(const CValuePacket& other)
{
    if (other.count_ == 0)
        return *this; // nothing to append, whatever its offsets say
    if (other.count_ == 1) {
        // One value, most often a result of 8 bytes: the same checks and copy without the walk.
        const U32 from = other.Offset_(0), to = other.Offset_(1);
        // Checked before the subtraction below, which would wrap if to lay under from.
        if (from < ValueStart || to < from || to > ValueEnd)
            return *this;
        U32 at = 0;
        if (!NextSlot_(to - from, at))
            return *this;
        if (to - from == ElementSize_) {
            U64 bits;
            std::memcpy(&bits, other.GetBytes() + from, sizeof bits);
            std::memcpy(GetBytes() + at, &bits, sizeof bits);
        } else {
            std::memmove(GetBytes() + at, other.GetBytes() + from, to - from);
        }
        Commit_(at + (to - from));
        return *this;
    }
    U32 begin = 0, end = 0;
    if (!other.ListSpan_(begin, end))
        return *this;
    // Read before writing: other may be this packet.
    const U32 count = other.count_;
    // Commit_ raises other.count_ as well when a packet is appended to itself, so the loop runs to
    // the count taken beforehand. The offsets it reads stay as they were, since new ones go after
    // them.
    for (U32 k = 0; k < count; ++k) {
        const U32 from = other.Offset_(k);
        const U32 n = other.Offset_(k + 1) - from;
        U32 at = 0;
        // Values appended before the one that does not fit stay in the packet.
        if (!NextSlot_(n, at))
            break;
        std::memmove(GetBytes() + at, other.GetBytes() + from, n);
        Commit_(at + n);
    }
    return *this;
}
