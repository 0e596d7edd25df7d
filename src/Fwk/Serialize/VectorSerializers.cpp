/*
 * Converts nested lists of integers to and from a flat stream of big-endian 32-bit words, in which
 * each list is its count followed by its entries. Writing checks all counts first and then
 * recurses through the levels, appending to the output. Reading recurses the same way with one
 * Reader, whose position is shared by all levels. The stream holds no element type or depth, so it
 * must be read back with the types it was written with.
 */
#include "Fwk/Serialize/VectorSerializers.h"

#include <stdexcept>
#include <type_traits>

namespace {

// The largest count that is still positive as a signed 32-bit number; NextCount would read a
// larger one as an empty list.
constexpr std::size_t MaxCount = 0x7FFFFFFF;

void PutU32(std::vector<U08>& bytes, U32 value)
{
    bytes.push_back(static_cast<U08>(value >> 24));
    bytes.push_back(static_cast<U08>(value >> 16));
    bytes.push_back(static_cast<U08>(value >> 8));
    bytes.push_back(static_cast<U08>(value));
}

void PutCount(std::vector<U08>& bytes, std::size_t count) { PutU32(bytes, static_cast<U32>(count)); }

// Signed elements are sign-extended to 32 bits, unsigned ones zero-extended.
template <class T>
U32 Widen(T value)
{
    // As a signed 8-bit element -1 becomes FFFFFFFF, while an unsigned 255 becomes 000000FF.
    if constexpr (std::is_signed_v<T>)
        return static_cast<U32>(static_cast<S32>(value));
    else
        return static_cast<U32>(value);
}

// Walks all levels before the first byte is written, so a list that is too long throws with the
// output still unchanged. The integers themselves need no check.
template <class T>
void CheckCounts(const std::vector<T>& list)
{
    if (list.size() > MaxCount)
        throw std::length_error("SerializeVectors: list too long for its count");
    if constexpr (!std::is_integral_v<T>)
        for (const auto& inner : list)
            CheckCounts(inner);
}

// The list {{1, 2}, {}} gives the words 2, 2, 1, 2, 0: the outer count, the first inner list with
// its count, and the count of the empty one. That is 20 bytes, whatever the width of the elements.
// Existing output is kept and appended to.
template <class T>
void Write(const std::vector<T>& list, std::vector<U08>& bytes)
{
    PutCount(bytes, list.size());
    for (const T& item : list) {
        if constexpr (std::is_integral_v<T>)
            PutU32(bytes, Widen(item));
        else
            Write(item, bytes);
    }
}

template <class T>
void Serialize(const std::vector<T>& source, std::vector<U08>& bytes)
{
    CheckCounts(source);
    Write(source, bytes);
}

// Reads the input from its start; every byte through checked access.
class Reader
{
public:
    explicit Reader(const std::vector<U08>& bytes) : bytes_(bytes) {}

    // Throws std::out_of_range when fewer than four bytes are left. The position moves only after
    // all four have been read.
    U32 Next()
    {
        const U32 value = U32(bytes_.at(pos_)) << 24 | U32(bytes_.at(pos_ + 1)) << 16 |
                          U32(bytes_.at(pos_ + 2)) << 8 | U32(bytes_.at(pos_ + 3));
        pos_ += 4;
        return value;
    }

    // A count of 2^31 or more reads as negative: no entries.
    U32 NextCount() { return static_cast<U32>(std::max<S32>(static_cast<S32>(Next()), 0)); }

private:
    // A reference, so the input must outlive the reader.
    const std::vector<U08>& bytes_;
    std::size_t pos_ = 0;
};

template <class T>
void ReadInto(Reader& reader, std::vector<T>& list, U32 count)
{
    // The count is not used to reserve memory. Each entry consumes at least one word, so a count
    // larger than the input ends in the exception from Next instead of a huge allocation.
    for (U32 n = 0; n < count; ++n) {
        if constexpr (std::is_integral_v<T>) {
            const U32 value = reader.Next();
            // Keeps the low bits, which undoes the widening: FFFFFFFF becomes -1 again in a signed
            // 8-bit element. Higher bits that don't fit are dropped without an error.
            list.push_back(static_cast<T>(value));
        } else {
            // The entry exists before its count is read, so a short read leaves it in place.
            T& inner = list.emplace_back();
            ReadInto(reader, inner, reader.NextCount());
        }
    }
}

template <class T>
void Deserialize(const std::vector<U08>& bytes, std::vector<T>& destination)
{
    Reader reader(bytes);
    // The count is read before the destination is cleared, so input of fewer than four bytes
    // throws and leaves the old contents. A later shortage leaves the entries read so far. Bytes
    // after the last entry are ignored.
    const U32 count = reader.NextCount();
    destination.clear();
    ReadInto(reader, destination, count);
}

} // namespace

// The templates are local to this file, so these overloads fix the element types that callers can
// use; a new type needs one here and one for reading.
void SerializeVectors(const VectorList2<U08>& source, std::vector<U08>& bytes) { Serialize(source, bytes); }
void SerializeVectors(const VectorList2<std::int8_t>& source, std::vector<U08>& bytes) { Serialize(source, bytes); }
void SerializeVectors(const VectorList2<U16>& source, std::vector<U08>& bytes) { Serialize(source, bytes); }
void SerializeVectors(const VectorList2<std::int16_t>& source, std::vector<U08>& bytes) { Serialize(source, bytes); }
void SerializeVectors(const VectorList2<U32>& source, std::vector<U08>& bytes) { Serialize(source, bytes); }
void SerializeVectors(const VectorList2<S32>& source, std::vector<U08>& bytes) { Serialize(source, bytes); }
void SerializeVectors(const VectorList3<U08>& source, std::vector<U08>& bytes) { Serialize(source, bytes); }
void SerializeVectors(const VectorList3<std::int8_t>& source, std::vector<U08>& bytes) { Serialize(source, bytes); }
void SerializeVectors(const VectorList3<U16>& source, std::vector<U08>& bytes) { Serialize(source, bytes); }
void SerializeVectors(const VectorList3<std::int16_t>& source, std::vector<U08>& bytes) { Serialize(source, bytes); }
void SerializeVectors(const VectorList3<U32>& source, std::vector<U08>& bytes) { Serialize(source, bytes); }
void SerializeVectors(const VectorList3<S32>& source, std::vector<U08>& bytes) { Serialize(source, bytes); }

void DeserializeVectors(const std::vector<U08>& bytes, VectorList2<U08>& destination) { Deserialize(bytes, destination); }
void DeserializeVectors(const std::vector<U08>& bytes, VectorList2<std::int8_t>& destination) { Deserialize(bytes, destination); }
void DeserializeVectors(const std::vector<U08>& bytes, VectorList2<U16>& destination) { Deserialize(bytes, destination); }
void DeserializeVectors(const std::vector<U08>& bytes, VectorList2<std::int16_t>& destination) { Deserialize(bytes, destination); }
void DeserializeVectors(const std::vector<U08>& bytes, VectorList2<U32>& destination) { Deserialize(bytes, destination); }
void DeserializeVectors(const std::vector<U08>& bytes, VectorList2<S32>& destination) { Deserialize(bytes, destination); }
void DeserializeVectors(const std::vector<U08>& bytes, VectorList3<U08>& destination) { Deserialize(bytes, destination); }
void DeserializeVectors(const std::vector<U08>& bytes, VectorList3<std::int8_t>& destination) { Deserialize(bytes, destination); }
void DeserializeVectors(const std::vector<U08>& bytes, VectorList3<U16>& destination) { Deserialize(bytes, destination); }
void DeserializeVectors(const std::vector<U08>& bytes, VectorList3<std::int16_t>& destination) { Deserialize(bytes, destination); }
void DeserializeVectors(const std::vector<U08>& bytes, VectorList3<U32>& destination) { Deserialize(bytes, destination); }
void DeserializeVectors(const std::vector<U08>& bytes, VectorList3<S32>& destination) { Deserialize(bytes, destination); }
