/*
 * Turns script text into a flat array of 64-bit node words plus a pool of 64-bit literals. A
 * single cursor moves forward through the source while each expression appends its output in
 * pre-order, so a list's word stands directly before those of its children. Bad input ends in an
 * exception, and the result is moved out at the end, so an assembler object serves for one run.
 */
#pragma once
// The script assembler as it was, reading nested lists by recursion: the reference the
// assembler's randomised comparison checks against.

#include "ContainerWriter/ScriptAssembler.h"
#include "Fwk/Format/Format.h"

#include <bit>
#include <cctype>
#include <stdexcept>
#include <string>

namespace oldassembler
{


constexpr U32 ConstantValue = 0xD10, ConstantValueFlo = 0x1510, ConstantValueLucid = 0x2E10,
              ConstantValueText = 0x2F10, GlobalCallId = 0xFFFF;

// From the lowest bit up: 16 bits of id, 8 of kind, 8 of child count, 16 of text length, 16 of
// extra. Id 0xD10, kind 1, no children, length 21 and extra 2 give 0x0002001500010D10. The count
// is checked because it is not masked and would spill into the text length.
inline U64 NodeWord(U32 id, U32 kind, U32 children, U32 textLength, U32 extra)
{
    if (children > 255)
        throw std::invalid_argument("more than 255 children");
    return U64(id & 0xFFFF) | U64(kind & 0xFF) << 16 | U64(children) << 24 | U64(textLength & 0xFFFF) << 32 |
           U64(extra & 0xFFFF) << 48;
}

// The value of one atom: its kind, literal words and stored text length.
struct Constant
{
    U32 id = 0;
    U32 kind = 0;
    std::vector<U64> literals;
    U32 textLength = 0;
    U32 extra = 0; // global calls
};

// Characters packed least significant byte first, a zero byte after them.
inline std::vector<U64> Packed(std::string_view text, std::size_t words)
{
    // The caller passes size / 8 + 1 words, so a text of exactly 8 characters gets a second word
    // for its zero byte. "abc" packs to 0x636261.
    std::vector<U64> out(words, 0);
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i / 8] |= U64(U08(text[i])) << (8 * (i % 8));
    return out;
}

class Assembler
{
public:
    Assembler(std::string_view source, const EasyScriptFunctions& functions) : src_(source), functions_(functions) {}

    AssembledScript Run()
    {
        Expression();
        Blanks();
        if (at_ != src_.size())
            Fail("text after the script");
        return std::move(out_);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::invalid_argument(what + " at " + std::to_string(at_));
    }

    void Blanks()
    {
        // The cast matters: std::isspace is undefined for negative values, which a plain char
        // above 0x7F can have.
        while (at_ < src_.size() && std::isspace(U08(src_[at_])))
            ++at_;
    }

    // Quotes stay in the returned token, since Atom tells the text forms apart by them. There are
    // no escapes: the next matching quote ends the token.
    std::string Token()
    {
        Blanks();
        const std::size_t start = at_;
        if (at_ < src_.size() && (src_[at_] == '"' || src_[at_] == '\'')) {
            const char quote = src_[at_++];
            while (at_ < src_.size() && src_[at_] != quote)
                ++at_;
            if (at_ == src_.size())
                Fail("unclosed quote");
            ++at_;
        } else {
            while (at_ < src_.size() && !std::isspace(U08(src_[at_])) && src_[at_] != '(' && src_[at_] != ')')
                ++at_;
        }
        // Reached at the end of the source or on a parenthesis; a quoted token is never empty
        // here, even "".
        if (start == at_)
            Fail("missing token");
        return std::string(src_.substr(start, at_ - start));
    }

    Constant Atom(const std::string& t)
    {
        Constant c;
        if (t.front() == '"' || t.front() == '\'') {
            // Token has ensured both quotes are there, so the size is at least 2 and the
            // subtraction cannot wrap.
            const std::string inner = t.substr(1, t.size() - 2);
            c.id = t.front() == '"' ? ConstantValueText : ConstantValue;
            c.kind = t.front() == '"' ? 3 : 31;
            c.literals = Packed(inner, inner.size() / 8 + 1);
            c.textLength = U32(inner.size() + 1);
        } else if (t.starts_with("L:")) {
            const std::string text = t.substr(2);
            c.id = ConstantValueLucid;
            c.kind = 15;
            c.literals = Packed(text, text.size() / 8 + 1);
            c.textLength = U32(text.size() + 1);
        } else if (t.front() == '#') {
            c.id = GlobalCallId;
            c.kind = 30;
            c.extra = U32(std::stoul(t.substr(1), nullptr, 16));
        } else if (t.starts_with("0x")) {
            c.id = ConstantValue;
            c.kind = 16;
            c.literals = {std::stoull(t.substr(2), nullptr, 16)};
            c.textLength = 19;
        } else if (t.find('.') != std::string::npos) {
            // Tested after the quoted and L: forms, so a point inside a text does not make it a
            // number.
            const F64 value = std::stod(t);
            c.id = ConstantValueFlo;
            c.kind = 2;
            c.literals = {std::bit_cast<U64>(value)};
            // Only the length of the formatted number is kept; the literal holds the bits of the
            // value.
            c.textLength = U32(Format("%+9.9d", value).size() + 1);
        } else {
            const S64 value = std::stoll(t);
            c.id = ConstantValue;
            c.kind = 1;
            c.literals = {U64(value)};
            c.textLength = U32(Format("%+20iq", value).size() + 1);
        }
        return c;
    }

    void Emit(const Constant& c, U32 id, U32 kind)
    {
        // Taken before the insertion below, so it is the index of this atom's first literal. Kind
        // 30 stores the call number in that field instead.
        const U32 first = U32(out_.literals.size());
        out_.words.push_back(NodeWord(id, kind, 0, c.textLength, kind == 30 ? c.extra : first));
        out_.literals.insert(out_.literals.end(), c.literals.begin(), c.literals.end());
    }

    // The id of a list's head and the kind it stores.
    void Head(const std::string& head, U32& id, U32& kind, U32& extra)
    {
        std::string name = head;
        kind = 0;
        if (const auto colon = head.find(':'); colon != std::string::npos) {
            name = head.substr(0, colon);
            // A head may carry its kind as a suffix: "name:5" gives kind 5, and without a suffix
            // it stays 0.
            kind = U32(std::stoul(head.substr(colon + 1)));
        }
        extra = 0xFFFF;
        if (name.starts_with('#')) {
            id = GlobalCallId;
            // Replaces any kind given by a suffix.
            kind = 30;
            extra = U32(std::stoul(name.substr(1), nullptr, 16));
        } else if (name.starts_with("0x")) {
            id = U32(std::stoul(name.substr(2), nullptr, 16));
        } else if (const std::vector<U32>* found = functions_.FindByName(name)) {
            // If several functions share the name, the first one found is used.
            id = functions_.All()[found->front()]->id & 0xFFFF;
        } else {
            Fail("unknown function " + name);
        }
    }

    void Expression()
    {
        Blanks();
        if (at_ >= src_.size())
            Fail("missing expression");
        if (src_[at_] != '(') {
            const Constant c = Atom(Token());
            Emit(c, c.id, c.kind);
            return;
        }
        ++at_;
        const std::string head = Token();
        U32 id = 0, kind = 0, extra = 0;
        Head(head, id, kind, extra);
        const BIT constant = id == ConstantValue || id == ConstantValueFlo || id == ConstantValueLucid ||
                             id == ConstantValueText;
        Blanks();
        // A constant's head wraps one atom into a single word instead of a parent and child.
        // (0xD10:5 7) stores literal 7 with kind 5; without the suffix the kind is the atom's own,
        // 1. With nothing inside, it goes through the list branch as a node without children.
        if (constant && at_ < src_.size() && src_[at_] != ')') {
            const Constant c = Atom(Token());
            Emit(c, id, head.find(':') != std::string::npos ? kind : c.kind);
        } else {
            // The slot is reserved first because the child count is known only after the children
            // are written. It is kept as an index since their push_back calls may reallocate the
            // array. (f 1 (g 2)) yields f, 1, g, 2.
            const std::size_t me = out_.words.size();
            out_.words.push_back(0);
            U32 children = 0;
            for (;;) {
                Blanks();
                if (at_ >= src_.size())
                    Fail("unclosed list");
                if (src_[at_] == ')')
                    break;
                Expression();
                // Counts direct children only: in that example f has 2 and g has 1.
                ++children;
            }
            out_.words[me] = NodeWord(id, kind, children, 0, extra);
        }
        Blanks();
        if (at_ >= src_.size() || src_[at_] != ')')
            Fail("missing )");
        ++at_;
    }

    // The source and the function table are borrowed, so both must outlive the assembler.
    std::string_view src_;
    const EasyScriptFunctions& functions_;
    std::size_t at_ = 0;
    AssembledScript out_;
};


inline AssembledScript Assemble(std::string_view source, const EasyScriptFunctions& functions)
{
    return Assembler(source, functions).Run();
}
} // namespace oldassembler
