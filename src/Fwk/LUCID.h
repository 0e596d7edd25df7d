#pragma once
// LUCID: the 24-byte identity of every game file, input profile and device map, with its
// 32-character radix-64 text form. Files refer to each other only by LUCID.

#include "Fwk/CanThrow.h"
#include "Main/Types/QTypes.h"

#include <array>
#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Bytes 0-4: packed creation time (big-endian); 5: creation counter; 6-7: user id (big-endian);
// 8-23: machine identity. Compared and copied as a whole, byte by byte.
struct LUCID
{
    std::array<U08, 24> bytes{};

    auto operator<=>(const LUCID&) const = default;
};
static_assert(sizeof(LUCID) == 24, "a LUCID is stored byte-exact in every game file");

// The radix-64 alphabet: digits, upper-case letters, lower-case letters, '-', '_'.
inline constexpr std::string_view Radix64Alphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
static_assert(Radix64Alphabet.size() == 64);

// ceil(8 * count / 6) characters, most significant bit first, the last group padded with zeros.
std::string EncodeRadix64(const U08* bytes, std::size_t count);
// floor(6 * length / 8) bytes; a character outside the alphabet counts as index 0.
std::vector<U08> DecodeRadix64(std::string_view text);

std::string LUCIDToText(const LUCID& id);
// The first 24 decoded bytes; further text is ignored. A text shorter than 32 characters
// holds no whole identity and throws `exception`.
can_throw_tt<LUCID> LUCIDFromText(std::string_view text);
can_throw_tt<LUCID> LUCIDFromText(const char* text);
// 48 upper-case hexadecimal digits in byte order.
std::string LUCIDToHex(const LUCID& id);
// The 40-bit packed creation time (bytes 0-4) for CTimeStamp::Unpack.
U64 LUCIDTime(const LUCID& id);

// A new identity: the local time now, the user's next creation counter (0..255, shared by every
// process of the user: no two take the same value), the user's random id, and a machine
// identity that mixes in fresh random bits. Registry failures are not reported; the identity
// is made all the same.
LUCID GenerateLUCID();
// 16 bytes: the folded SHA-256 of the Ethernet address, the per-machine random value and a
// fresh random value. No product identification is read.
std::array<U08, 16> MachineIdentity();
// The first non-loopback Ethernet address, or 0x800000000000 when there is none.
U64 FirstEthernetAddress();

// Where the generator keeps "UserID" and "CreationCount" (current user) and "RandomUserID"
// (local machine).
inline constexpr std::string_view LUCIDGeneratorKey = "SOFTWARE\\Brindlecast\\QUILM\\LUCID Generator Data\\";
