#pragma once
// Format: the engine's own printf-like text formatter for short display texts.
// Integers take a conversion letter and a size letter ("%4iq KB", "0x%016xq"), doubles are
// written exactly from their bits with cuts instead of rounding ("%+10.8d"), texts are inserted
// with s and S. No format is an error: every unexpected character has a fixed, silent outcome.
// Arguments travel as typed FormatArg values, so a conversion can never read past the arguments
// given or read one of another kind: a missing argument reads as 0 or as an empty text.

#include "Fwk/CanThrow.h"
#include "Main/Types/QTypes.h"

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

// One argument of Format: an integer, a double, a text, or four 32-bit words of a 128-bit
// value (most significant first).
class FormatArg
{
public:
    enum class Kind : U08 { None, Integer, Float, Text, Words };

    constexpr FormatArg() = default;
    template <std::integral T>
    constexpr FormatArg(T value)
        : kind_(Kind::Integer), negative_(value < T(0)), bits_(static_cast<U64>(value))
    {
    }
    template <std::floating_point T>
    constexpr FormatArg(T value) : kind_(Kind::Float), float_(static_cast<F64>(value))
    {
    }
    template <class T>
        requires std::is_enum_v<T>
    constexpr FormatArg(T value) : FormatArg(static_cast<std::underlying_type_t<T>>(value))
    {
    }
    // A null text inserts nothing.
    FormatArg(const char* text) : kind_(Kind::Text), text_(text ? text : "") {}
    FormatArg(char* text) : FormatArg(static_cast<const char*>(text)) {}
    FormatArg(std::string_view text) : kind_(Kind::Text), text_(text) {}
    FormatArg(const std::string& text) : kind_(Kind::Text), text_(text) {}
    FormatArg(const checked_string& text) : kind_(Kind::Text), text_(text.str()) {}
    FormatArg(const std::string* text) : kind_(Kind::Text), text_(text ? std::string_view(*text) : std::string_view()) {}
    // Four words of a 128-bit value, for the o size letter.
    FormatArg(const U32* words) : kind_(Kind::Words), words_(words) {}
    FormatArg(U32* words) : FormatArg(static_cast<const U32*>(words)) {}

    Kind kind() const { return kind_; }
    // The value as an integer of up to 128 bits (doubles truncate towards zero, texts read 0).
    unsigned __int128 Integer() const;
    // The value as a double (integers convert, texts read 0).
    F64 Float() const;
    // The value as a text (numbers read as the empty text).
    std::string_view Text() const { return kind_ == Kind::Text ? text_ : std::string_view(); }

private:
    Kind kind_ = Kind::None;
    BIT negative_ = false;
    U64 bits_ = 0;
    F64 float_ = 0;
    std::string_view text_;
    const U32* words_ = nullptr;
};

// The arguments of one Format call, taken in order; past the end every take reads as None.
class FormatArgs
{
public:
    FormatArgs(const FormatArg* first, std::size_t count) : next_(first), end_(first + count) {}
    const FormatArg& Take();

private:
    const FormatArg* next_;
    const FormatArg* end_;
};

// The formatting itself, over the format's bytes (a byte that is 0 after its top bit is
// cleared ends the format). Format is its only caller.
std::string FormatEngine(std::string_view format, FormatArgs& args);

// Builds a text from the format and the arguments. Reentrant: it keeps no state between calls.
template <class... A>
std::string Format(std::string_view format, const A&... args)
{
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)..., FormatArg()};
    FormatArgs cursor(list, sizeof...(A));
    return FormatEngine(format, cursor);
}
