#pragma once
// Adler-32 (RFC 1950) and the CRC-32 of PNG and zlib (reflected 0xEDB88320, inverted in and out),
// for the PNG writer that needs no zlib.

#include "Main/Types/QTypes.h"

#include <cstddef>
#include <vector>

U32 Adler32(const void* data, std::size_t length);
U32 Adler32OfVector(const std::vector<U08>& bytes);
U32 Crc32(const void* data, std::size_t length);
U32 Crc32OfVector(const std::vector<U08>& bytes);
