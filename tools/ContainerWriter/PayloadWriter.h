#pragma once
// The field writer of the test builders: big-endian words, F64, NUL-ended texts, LUCIDs and
// counted lists through CFileIO's own writes, as the engine's writers lay them out.

#include "Fwk/CFileIO.h"
#include "ContainerWriter/LevelBuilder.h"
#include "ContainerWriter/PngWriter.h"

#include <initializer_list>
#include <string>

namespace levelbuilder
{
// Writes through CFileIO's typed writes; the bytes of the payload.
class Writer
{
public:
    Writer& U32s(std::initializer_list<U64> values)
    {
        for (U64 v : values)
            io_.WriteUBE(v, 4);
        return *this;
    }
    Writer& Word(U64 value, U32 bytes)
    {
        io_.WriteUBE(value, bytes);
        return *this;
    }
    Writer& F64s(std::initializer_list<F64> values)
    {
        for (F64 v : values)
            io_.WriteF64(v);
        return *this;
    }
    Writer& Text(const std::string& text)
    {
        io_.WriteString(text);
        return *this;
    }
    Writer& Id(const LUCID& id)
    {
        io_.WriteLUCID(id);
        return *this;
    }
    // A count field: the list's length unless the fixture gives one.
    Writer& Count(U64 count, std::size_t length) { return Word(count == ListLength ? length : count, 4); }
    Writer& Words(const std::vector<U64>& words)
    {
        Count(ListLength, words.size());
        for (U64 w : words)
            Word(w, 8);
        return *this;
    }
    // A counted list of declared variables, each as the files store it.
    Writer& Variables(const std::vector<VariableDeclaration>& variables)
    {
        Count(ListLength, variables.size());
        for (const VariableDeclaration& v : variables)
            Text(v.name).Word(v.flags, 8).U32s({v.type}).Word(U64(v.integerValue), 8).F64s({v.floatValue}).Text(v.textValue);
        return *this;
    }
    // A counted list of texts.
    Writer& Texts(const std::vector<std::string>& texts)
    {
        Count(ListLength, texts.size());
        for (const std::string& t : texts)
            Text(t);
        return *this;
    }
    Writer& SpeedRules(const std::vector<SpeedRule>& rules)
    {
        Count(ListLength, rules.size());
        for (const SpeedRule& r : rules)
            F64s({r.dx1, r.dy1, r.dx2, r.dy2, r.multiplier, r.offset, r.divisor}).Word(r.spare, 8);
        return *this;
    }
    Writer& Fields(const LayerFields& f)
    {
        U32s({f.orderKey}).Text(f.name).U32s({f.high, f.op, f.low, f.colour, f.flags, f.group});
        return Word(f.extra1, 8).Word(f.extra2, 8);
    }
    Writer& Position(S32 x, S32 y) { return U32s({U32(x), U32(y)}); }
    CFileIO& File() { return io_; }
    Bytes Done() const { return io_.GetBuffer(); }

private:
    CFileIO io_;
};
} // namespace levelbuilder
