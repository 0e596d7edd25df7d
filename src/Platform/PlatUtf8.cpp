/*
 * Decodes one code point per call: the lead byte fixes how many continuation bytes follow, and
 * each one adds six bits.
 */
#include "Platform/PlatUtf8.h"

#include "Main/Types/QTypes.h"

char32_t PlatDecodeUtf8(std::string_view text, std::size_t& pos)
{
    const U08 lead = U08(text[pos++]);
    if (lead < 0x80)
        return lead;
    S32 more;
    char32_t cp;
    U08 low = 0x80, high = 0xBF; // range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2, cp = lead & 0x0F;
        // After E0, a byte below A0 would be an overlong form of a code point under U+0800.
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3, cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0xFFFD;
    }
    for (S32 i = 0; i < more; ++i) {
        if (pos >= text.size())
            return 0xFFFD;
        const U08 c = U08(text[pos]);
        // The offending byte is not consumed: E2 41 yields U+FFFD, and the next call returns 41.
        if (c < low || c > high)
            return 0xFFFD;
        low = 0x80, high = 0xBF;
        cp = (cp << 6) | (c & 0x3F);
        ++pos;
    }
    return cp;
}
