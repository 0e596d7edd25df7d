#pragma once
// Serialisers of nested integer lists: lists of lists (depth 2) and lists of lists of lists
// (depth 3) of 8-, 16- and 32-bit integers, as big-endian 32-bit counts and 32-bit elements.
// Neither the element type nor the depth is recorded: read a value back with the reader of the
// same type and depth. A read past the end of the input throws std::out_of_range; a writer
// given a list too long for a count that reads back (2^31 entries or more) throws
// std::length_error before it appends anything.

#include "Main/Types/QTypes.h"

#include <cstdint>
#include <vector>

template <class T>
using VectorList2 = std::vector<std::vector<T>>;
template <class T>
using VectorList3 = std::vector<std::vector<std::vector<T>>>;

void SerializeVectors(const VectorList2<U08>& source, std::vector<U08>& bytes);
void SerializeVectors(const VectorList2<std::int8_t>& source, std::vector<U08>& bytes);
void SerializeVectors(const VectorList2<U16>& source, std::vector<U08>& bytes);
void SerializeVectors(const VectorList2<std::int16_t>& source, std::vector<U08>& bytes);
void SerializeVectors(const VectorList2<U32>& source, std::vector<U08>& bytes);
void SerializeVectors(const VectorList2<S32>& source, std::vector<U08>& bytes);
void SerializeVectors(const VectorList3<U08>& source, std::vector<U08>& bytes);
void SerializeVectors(const VectorList3<std::int8_t>& source, std::vector<U08>& bytes);
void SerializeVectors(const VectorList3<U16>& source, std::vector<U08>& bytes);
void SerializeVectors(const VectorList3<std::int16_t>& source, std::vector<U08>& bytes);
void SerializeVectors(const VectorList3<U32>& source, std::vector<U08>& bytes);
void SerializeVectors(const VectorList3<S32>& source, std::vector<U08>& bytes);

// Replace the destination by the value encoded at the start of the bytes; later bytes are
// ignored. With fewer than 4 bytes the destination is left as it was; a later short read
// leaves what was built before it.
void DeserializeVectors(const std::vector<U08>& bytes, VectorList2<U08>& destination);
void DeserializeVectors(const std::vector<U08>& bytes, VectorList2<std::int8_t>& destination);
void DeserializeVectors(const std::vector<U08>& bytes, VectorList2<U16>& destination);
void DeserializeVectors(const std::vector<U08>& bytes, VectorList2<std::int16_t>& destination);
void DeserializeVectors(const std::vector<U08>& bytes, VectorList2<U32>& destination);
void DeserializeVectors(const std::vector<U08>& bytes, VectorList2<S32>& destination);
void DeserializeVectors(const std::vector<U08>& bytes, VectorList3<U08>& destination);
void DeserializeVectors(const std::vector<U08>& bytes, VectorList3<std::int8_t>& destination);
void DeserializeVectors(const std::vector<U08>& bytes, VectorList3<U16>& destination);
void DeserializeVectors(const std::vector<U08>& bytes, VectorList3<std::int16_t>& destination);
void DeserializeVectors(const std::vector<U08>& bytes, VectorList3<U32>& destination);
void DeserializeVectors(const std::vector<U08>& bytes, VectorList3<S32>& destination);
