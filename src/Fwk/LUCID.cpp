/*
 * Turns bytes into radix-64 text and back by passing bits through a small accumulator: the encoder
 * takes in 8 and gives out 6, the decoder does the reverse. LUCIDToText and LUCIDFromText apply
 * this to the identity's bytes, while LUCIDToHex and LUCIDTime read the bytes directly.
 */
#include "Fwk/LUCID.h"

#include "Fwk/Log.h"

#include <algorithm>

namespace
{
// Cannot clash with a real index, since those end at 63.
constexpr U08 NotInAlphabet = 0xFF;

constexpr std::array<U08, 256> MakeRadix64Index()
{
    std::array<U08, 256> index{};
    index.fill(NotInAlphabet);
    for (std::size_t i = 0; i < Radix64Alphabet.size(); ++i)
        index[static_cast<U08>(Radix64Alphabet[i])] = static_cast<U08>(i);
    return index;
}
constexpr std::array<U08, 256> Radix64Index = MakeRadix64Index();
static_assert(Radix64Index['0'] == 0 && Radix64Index['A'] == 10 && Radix64Index['a'] == 36 &&
              Radix64Index['-'] == 62 && Radix64Index['_'] == 63);
} // namespace

std::string EncodeRadix64(const U08* bytes, std::size_t count)
{
    std::string text;
    text.reserve((count * 8 + 5) / 6);
    // Only the low 14 bits of the accumulator are ever looked at: keep it small.
    U32 accumulator = 0;
    U32 pending = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // At most 4 bits are waiting when a byte comes in, so 12 are in use and the mask drops
        // only bits already written.
        accumulator = ((accumulator << 8) | bytes[i]) & 0x3FFF;
        pending += 8;
        while (pending >= 6) {
            pending -= 6;
            text += Radix64Alphabet[(accumulator >> pending) & 63];
        }
    }
    // The single byte 0xFF gives '_' from its top six bits; the two left over, shifted up by 4,
    // make 48, which is 'm'.
    if (pending > 0)
        text += Radix64Alphabet[(accumulator << (6 - pending)) & 63];
    return text;
}

std::vector<U08> DecodeRadix64(std::string_view text)
{
    std::vector<U08> bytes;
    bytes.reserve(text.size() * 6 / 8);
    U32 accumulator = 0;
    U32 pending = 0;
    for (char c : text) {
        const U08 index = Radix64Index[static_cast<U08>(c)];
        accumulator = ((accumulator << 6) | (index == NotInAlphabet ? 0 : index)) & 0x3FFF;
        pending += 6;
        // Six new bits complete at most one byte, so one test is enough. Bits still waiting at the
        // end are dropped: "_m" decodes to the single byte 0xFF.
        if (pending >= 8) {
            pending -= 8;
            bytes.push_back(static_cast<U08>(accumulator >> pending));
        }
    }
    return bytes;
}

std::string LUCIDToText(const LUCID& id) { return EncodeRadix64(id.bytes.data(), id.bytes.size()); }

can_throw_tt<LUCID> LUCIDFromText(std::string_view text)
{
    constexpr std::size_t TextLength = (sizeof(LUCID) * 8 + 5) / 6;
    static_assert(TextLength == 32);
    if (text.size() < TextLength)
        throw exception("The text \"" + LogQuoted(text) + "\" is too short to be a LUCID.");
    // 32 characters decode to exactly 24 bytes, so the copy below cannot read past the vector.
    const std::vector<U08> bytes = DecodeRadix64(text.substr(0, TextLength));
    LUCID id;
    std::copy_n(bytes.begin(), id.bytes.size(), id.bytes.begin());
    return id;
}

can_throw_tt<LUCID> LUCIDFromText(const char* text)
{
    // A string_view must not be built from a null pointer, so null is replaced before the
    // conversion.
    return LUCIDFromText(std::string_view(text ? text : ""));
}

std::string LUCIDToHex(const LUCID& id)
{
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string text;
    text.reserve(id.bytes.size() * 2);
    for (U08 b : id.bytes) {
        text += Digits[b >> 4];
        text += Digits[b & 15];
    }
    return text;
}

U64 LUCIDTime(const LUCID& id)
{
    // The first byte ends up highest: bytes 1, 0, 0, 0, 2 give 0x100000002.
    U64 time = 0;
    for (std::size_t i = 0; i < 5; ++i)
        time = (time << 8) | id.bytes[i];
    return time;
}
