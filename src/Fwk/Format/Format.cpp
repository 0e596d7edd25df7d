#include "Fwk/Format/Format.h"

#include <array>
#include <bit>
#include <cmath>

using U128 = unsigned __int128;

unsigned __int128 FormatArg::Integer() const
{
    switch (kind_) {
    case Kind::Integer:
        return negative_ ? static_cast<U128>(static_cast<__int128>(static_cast<S64>(bits_))) : U128(bits_);
    case Kind::Float: {
        // Truncates towards zero; values beyond 128 bits and NaN read as 0.
        if (!(std::fabs(float_) < 0x1p127))
            return 0;
        return static_cast<U128>(static_cast<__int128>(float_));
    }
    case Kind::Words: {
        if (!words_)
            return 0;
        U128 value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 32 | words_[i];
        return value;
    }
    default:
        return 0;
    }
}

F64 FormatArg::Float() const
{
    switch (kind_) {
    case Kind::Float:
        return float_;
    case Kind::Integer:
        return negative_ ? static_cast<F64>(static_cast<S64>(bits_)) : static_cast<F64>(bits_);
    case Kind::Words:
        return static_cast<F64>(Integer());
    default:
        return 0;
    }
}

const FormatArg& FormatArgs::Take()
{
    static constexpr FormatArg none;
    return next_ < end_ ? *next_++ : none;
}

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr std::size_t AreaSize = 128;

// One conversion directive as read from the format.
struct Spec
{
    BIT shortForm = true;
    BIT plus = false, minus = false, underscore = false, comma = false;
    BIT zero = false;
    BIT point = false;
    U32 width = 0, precision = 0;
};

// Size letters after i, u and x: value width in bits, decimal positions and hex digits.
struct SizeLetter
{
    char letter;
    U32 bits, positions, hexDigits;
};
constexpr std::array<SizeLetter, 7> SizeLetters{{
    {'b', 8, 3, 2},
    {'c', 8, 3, 2},
    {'h', 8, 3, 2},
    {'w', 16, 5, 4},
    {'d', 32, 10, 8},
    {'q', 64, 20, 16},
    {'o', 128, 39, 32},
}};
constexpr SizeLetter DefaultSize{0, 32, 10, 8};

// Digits are composed from the last position of the area towards its first.
class WorkArea
{
public:
    void Put(char c) { area_[--pos_] = c; }
    std::size_t Free() const { return pos_; }
    std::string_view View() const { return {area_.data() + pos_, AreaSize - pos_}; }

private:
    std::array<char, AreaSize> area_{};
    std::size_t pos_ = AreaSize;
};

// The lowest `positions` decimal digits of the magnitude, with the fill and separator flags.
template <class Magnitude>
void ComposeDigits(WorkArea& area, Magnitude a, U32 positions, const Spec& spec, BIT commas)
{
    for (U32 k = 0;; ++k) {
        if (a == 0 && !spec.zero && !spec.underscore)
            return;
        if (k == positions)
            return;
        if (commas && k > 0 && k % 3 == 0) {
            if (a != 0 || spec.zero) {
                if (area.Free() >= 2)
                    area.Put(',');
            } else if (area.Free() >= 3) {
                area.Put(' ');
            }
        }
        if (spec.underscore && a == 0 && k > 0)
            area.Put(' ');
        else
            area.Put(static_cast<char>('0' + static_cast<int>(a % 10)));
        a /= 10;
        if (area.Free() == 0)
            return;
    }
}

// 128-bit division is slow: magnitudes that fit 64 bits take the 64-bit path.
void ComposeDecimal(WorkArea& area, U128 a, U32 positions, const Spec& spec, BIT commas)
{
    if (a >> 64 == 0)
        ComposeDigits(area, static_cast<U64>(a), positions, spec, commas);
    else
        ComposeDigits(area, a, positions, spec, commas);
}

// The sign of the sign rule, or 0 for none.
char SignOf(const Spec& spec, BIT negative)
{
    if (spec.shortForm || (spec.minus && !spec.plus))
        return negative ? '-' : ' ';
    if (spec.plus)
        return negative ? '-' : '+';
    return 0;
}

void FormatInteger(std::string& out, char letter, const SizeLetter& size, const Spec& spec, U128 raw)
{
    const U128 mask = size.bits == 128 ? ~U128(0) : (U128(1) << size.bits) - 1;
    U128 value = raw & mask;

    if (letter == 'x') {
        U32 digits = size.hexDigits;
        if (!spec.shortForm) {
            const U32 total = spec.width + spec.precision;
            if (total == 0)
                return;
            digits = std::min(total, size.hexDigits);
        }
        // The point stands before the last `precision` digits, or nowhere when it asks for more.
        const BIT dot = !spec.shortForm && spec.point && spec.precision <= digits;
        // Composed in place and appended once; the digits come from two 64-bit halves, as
        // shifts of the 128-bit value cost several instructions each.
        const U64 low = static_cast<U64>(value), high = static_cast<U64>(value >> 64);
        char text[34];
        U32 n = 0;
        for (U32 i = digits; i-- > 0;) {
            if (dot && i + 1 == spec.precision)
                text[n++] = '.';
            const U64 half = i < 16 ? low : high;
            text[n++] = HexDigits[(half >> (4 * (i & 15))) & 15];
        }
        if (dot && spec.precision == 0)
            text[n++] = '.';
        out.append(text, n);
        return;
    }

    BIT negative = false;
    if (letter == 'i' && size.bits < 128 && (value >> (size.bits - 1) & 1))
        value |= ~mask;
    if (letter == 'i' && (value >> 127 & 1)) {
        negative = true;
        value = -value;
    }
    const U32 positions = spec.width ? spec.width : size.positions;
    const BIT commas = spec.comma && !(letter == 'i' && size.bits == 8);
    WorkArea area;
    ComposeDecimal(area, value, positions, spec, commas);
    if (letter == 'i') {
        // A sign that finds no room in the area goes in front of it all the same.
        if (const char sign = SignOf(spec, negative))
            out += sign;
    }
    out += area.View();
}

void FormatDouble(std::string& out, const Spec& given, F64 number)
{
    const U64 bits = std::bit_cast<U64>(number);
    const BIT negative = bits >> 63;
    const U32 exponent = static_cast<U32>(bits >> 52) & 0x7FF;
    const U64 fraction = bits & ((U64(1) << 52) - 1);

    if (exponent == 0x7FF) {
        if (fraction != 0) {
            out += "NaN";
            return;
        }
        if (SignOf(given, negative))
            out += negative ? '-' : '+';
        out += "INF";
        return;
    }
    if (const char sign = SignOf(given, negative))
        out += sign;

    Spec spec = given;
    if (spec.width == 0 && spec.precision == 0) {
        spec.width = 3;
        spec.precision = 2;
    } else {
        spec.width = std::min<U32>(spec.width, 100);
        spec.precision = std::min<U32>(spec.precision, 100);
    }

    // magnitude = mantissa * 2^shift, split into a 128-bit whole part (mod 2^128) and a fraction
    // of 124 bits (bits below 2^-124 dropped).
    const U64 mantissa = exponent ? (U64(1) << 52) | fraction : fraction;
    const int shift = exponent ? static_cast<int>(exponent) - 1075 : -1074;
    constexpr int FractionBits = 124;
    constexpr U128 FractionMask = (U128(1) << FractionBits) - 1;
    U128 whole = 0, part = 0;
    if (shift >= 0) {
        whole = shift < 128 ? U128(mantissa) << shift : 0;
    } else {
        const int s = -shift;
        whole = s < 64 ? mantissa >> s : 0;
        const U128 low = s < 64 ? mantissa & ((U64(1) << s) - 1) : mantissa;
        part = s <= FractionBits ? low << (FractionBits - s) : (s - FractionBits < 128 ? low >> (s - FractionBits) : 0);
    }

    WorkArea area;
    if (spec.point)
        area.Put('.');
    ComposeDecimal(area, whole, spec.width, spec, spec.comma);
    out += area.View();

    for (U32 i = 0; i < spec.precision; ++i) {
        part *= 10;
        out += static_cast<char>('0' + static_cast<int>(part >> FractionBits));
        part &= FractionMask;
    }
}

BIT IsFlag(char c) { return c == '+' || c == '-' || c == '_' || c == ','; }
BIT IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string FormatEngine(std::string_view format, FormatArgs& args)
{
    // Every format byte is read with its top bit cleared; a byte that is then 0 ends the format.
    const auto at = [&](std::size_t i) -> char {
        return i < format.size() ? static_cast<char>(format[i] & 0x7F) : '\0';
    };
    const auto accumulate = [&](std::size_t& i, U32& count) {
        while (IsDigit(at(i)))
            count = count * 10 + static_cast<U32>(at(i++) - '0');
    };

    std::string out;
    for (std::size_t i = 0;;) {
        const char c = at(i);
        if (c == '\0')
            return out;
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        const char n = at(i + 1);
        i += 2;
        if (n == 's' || n == 'S') {
            out += args.Take().Text();
            continue;
        }
        const BIT begins = IsFlag(n) || n == '.' || IsDigit(n) || n == 'd' || n == 'f' || n == 'i' ||
                           n == 'p' || n == 'u' || n == 'x';
        if (!begins) {
            out += '%';
            if (n == '\0')
                return out;
            continue;
        }

        Spec spec;
        std::size_t j = i - 1;
        for (int flags = 0; flags < 4 && IsFlag(at(j)); ++flags, ++j) {
            switch (at(j)) {
            case '+': spec.plus = true; break;
            case '-': spec.minus = true; break;
            case '_': spec.underscore = true; break;
            default: spec.comma = true; break;
            }
        }
        if (at(j) == '.') {
            spec.point = true;
            accumulate(++j, spec.precision);
        } else if (IsDigit(at(j))) {
            spec.zero = at(j) == '0';
            accumulate(j, spec.width);
            if (at(j) == '.') {
                spec.point = true;
                accumulate(++j, spec.precision);
            }
        }
        spec.shortForm = j == i - 1;
        const char letter = at(j++);
        if (letter == '\0')
            return out;
        i = j;
        if (letter == 'd' || letter == 'f') {
            FormatDouble(out, spec, args.Take().Float());
        } else if (letter == 'i' || letter == 'u' || letter == 'x') {
            SizeLetter size = DefaultSize;
            for (const SizeLetter& s : SizeLetters) {
                if (s.letter == at(i)) {
                    size = s;
                    ++i;
                    break;
                }
            }
            FormatInteger(out, letter, size, spec, args.Take().Integer());
        }
        // Any other letter (p included) drops the directive: no output, no argument.
    }
}
