#pragma once
// Big-endian field encodings for the payloads of generated game-file chunks.

#include "_FileTypeClasses/GameFileFixtures.h"

#include <bit>
#include <string>

namespace fixtures
{
inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A NUL-ended text.
inline Bytes Text(const std::string& text)
{
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

inline Bytes U64Be(U64 v)
{
    Bytes out;
    for (S32 i = 7; i >= 0; --i)
        out.push_back(U08(v >> (8 * i)));
    return out;
}

inline Bytes F64Be(F64 v) { return U64Be(std::bit_cast<U64>(v)); }
} // namespace fixtures
