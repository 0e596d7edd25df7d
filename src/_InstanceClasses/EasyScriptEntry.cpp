/*
 * Turns script node words and editor text into one entry state, and writes that state back as
 * words. Loading rebuilds the text a word stands for and hands it to SetText, the path an edit
 * takes too; SetText drops the descriptor and picks it again from the text, by function name or as
 * a constant. Lookups go through the installed function table, and without one they yield null and
 * no candidates. Compile relies on the label, kind and literals SetText left, so these must change
 * together.
 */
#include "_InstanceClasses/EasyScriptEntry.h"

#include "Fwk/Format/Format.h"
#include "Fwk/StringUtils.h"
#include "_InstanceClasses/EasyScriptFunctions.h"

#include <bit>

namespace {

const EngineFunctionDescriptor* FindFunction(U32 id)
{
    const EasyScriptFunctions* table = GetEasyScriptFunctions();
    return table ? table->FindById(id) : nullptr;
}

// Packs the characters into `words` zero words, least significant byte first.
std::vector<U64> PackText(std::string_view text, std::size_t words)
{
    // Bytes beyond the text stay zero and so end it for ReadPackedText; characters that exceed the
    // room are cut off.
    std::vector<U64> packed(words, 0);
    for (std::size_t i = 0; i < text.size() && i / 8 < words; ++i)
        packed[i / 8] |= U64(U08(text[i])) << (8 * (i % 8));
    return packed;
}

} // namespace

BIT IsScriptConstantId(U32 id)
{
    return id == ScriptFunctionId::ConstantValue || id == ScriptFunctionId::ConstantValueFlo ||
           id == ScriptFunctionId::ConstantValueLucid || id == ScriptFunctionId::ConstantValueText;
}

BIT ReadPackedText(const std::vector<U64>& words, std::size_t first, std::string& text)
{
    text.clear();
    for (std::size_t w = first; w < words.size(); ++w)
        for (U32 b = 0; b < 8; ++b) {
            const char c = char(words[w] >> (8 * b));
            if (c == 0)
                return true;
            text += c;
        }
    // On this path the text still holds the characters gathered so far.
    return false;
}

BIT EasyScriptEntry::Parse(const std::vector<U64>& words, const std::vector<U64>& literals, U32& position,
                           U32& literalPosition)
{
    if (position >= words.size())
        return false;
    // Bits 0 to 15 hold the id, 16 to 23 the kind, 24 to 31 the child count. Above them a constant
    // has its text length and literal offset, and a global call has its number in the top 16 bits.
    // The offset is not read here: constants take their literals in sequence, so nodes must be
    // parsed in the order they were compiled.
    const U64 word = words[position++];
    const U32 id = U32(word & 0xFFFF);
    descriptor = FindFunction(id);
    kind = U32(word >> 16) & 0xFF;
    // SetText returns early when the text equals the label, so a label left from an earlier load
    // must not remain here.
    label = "EMPTY";

    std::string text;
    S32 textKind = -1;
    if (id == ScriptFunctionId::GlobalCall || kind == ValueType::GlobalCall) {
        text = Format("#%04xd (Global Call)", U32(word >> 48));
    } else if (!descriptor) {
        text = Placeholder;
    } else if (IsScriptConstantId(descriptor->id & 0xFFFF)) {
        // SetText keeps a value only if the form it recognises equals this kind; functions pass -1
        // instead.
        textKind = S32(kind);
        const U64 at = literalPosition;
        if (kind == ValueType::Hex || kind == ValueType::Integer || kind == ValueType::Float) {
            if (at >= literals.size())
                return false;
            const U64 value = literals[at];
            literalPosition += 1;
            if (kind == ValueType::Hex)
                text = Format("0x%016xq", value);
            else if (kind == ValueType::Integer)
                text = Format("%+20iq", S64(value));
            else
                text = Format("%+9.9d", std::bit_cast<F64>(value));
        } else if (kind == ValueType::Lucid || kind == ValueType::Text || kind == ValueType::Characters) {
            // The words the text length claims must be there, and the text must end within them
            // or later in the list.
            const U64 claimed = ((word >> 32 & 0xFFFF) + 7) / 8;
            // A length of 9, eight characters and the zero byte, claims (9 + 7) / 8 = 2 words. The
            // sum is 64-bit and cannot wrap.
            if (at + claimed > literals.size() || !ReadPackedText(literals, at, text))
                return false;
            literalPosition += U32(claimed);
            if (kind == ValueType::Text)
                text = '"' + text + '"';
            else if (kind == ValueType::Characters)
                text = '\'' + text + '\'';
        }
    } else {
        text = descriptor->name ? descriptor->name : "";
    }
    SetText(text, textKind, false);
    return true;
}

const EngineFunctionDescriptor* EasyScriptEntry::Search_(std::string_view text, S32 kind, BIT placeholder)
{
    const EasyScriptFunctions* table = GetEasyScriptFunctions();
    if (!table)
        return nullptr;
    const auto& all = table->All();
    // Constants are not found by name; they arise from the form of a value. Kind -1, Integer and
    // Code accept any other function, while the remaining kinds must equal the first result type,
    // which a function without results cannot do.
    const auto qualifies = [kind](const EngineFunctionDescriptor* d) {
        if (IsScriptConstantId(d->id & 0xFFFF))
            return false;
        return kind == -1 || kind == ValueType::Integer || kind == ValueType::Code ||
               (!d->resultTypes.empty() && d->resultTypes.front() == kind);
    };
    const auto nameOf = [](const EngineFunctionDescriptor* d) { return std::string_view(d->name ? d->name : ""); };

    if (placeholder) {
        // Every qualifying function is a candidate; an exact name ends the search.
        for (const EngineFunctionDescriptor* d : all) {
            if (!qualifies(d))
                continue;
            if (nameOf(d) == text) {
                // Functions gathered before the match are dropped, so an exact match leaves no
                // candidates.
                candidates.clear();
                return d;
            }
            candidates.push_back(d);
        }
        return nullptr;
    }
    // The first qualifying function of that exact name wins over every candidate before it.
    if (const std::vector<U32>* exact = table->FindByName(text))
        for (U32 at : *exact)
            if (qualifies(all[at]))
                return all[at];
    // This cheap test spares a substring search through the whole table when no name can match.
    if (!table->MayBeInAName(text))
        return nullptr;
    for (const EngineFunctionDescriptor* d : all)
        if (qualifies(d) && nameOf(d).find(text) != std::string_view::npos)
            candidates.push_back(d);
    return nullptr;
}

U32 EasyScriptEntry::SetText(std::string& text, S32 kindWanted, BIT force)
{
    // The empty text and every beginning of the placeholder count as the placeholder. A new entry
    // already has that label but no candidates, so applying it again must go on to fill the list.
    const BIT placeholder = text.size() <= Placeholder.size() && Placeholder.starts_with(text);
    if (text == label && !(placeholder && candidates.empty()))
        return 0;
    candidates.clear();
    descriptor = nullptr;

    // Only the '#' and four hexadecimal digits matter; whatever follows them is replaced below.
    const BIT globalCall = text.size() >= 5 && text[0] == '#' && IsHexText("0x" + text.substr(1, 4));
    const EngineFunctionDescriptor* named = globalCall ? nullptr : Search_(text, kindWanted, placeholder);

    // Hex goes before integer and integer before decimal, so a number sets just one of these three
    // flags.
    BIT hex = IsHexText(text);
    BIT integer = IsIntegerText(text) && !hex;
    BIT decimal = IsDecimalText(text) && !hex && !integer;
    BIT lucid = !named && text.size() == 32;
    BIT quoted = false, characters = false;
    if (text.size() > 1) {
        quoted = text.front() == '"' && text.back() == '"';
        characters = text.front() == '\'' && text.back() == '\'';
    }
    if (globalCall) {
        kind = ValueType::GlobalCall;
        text = text.substr(0, 5) + " (Global Call)";
        hex = integer = decimal = lucid = quoted = characters = false;
    } else {
        // Each weight is the kind of its form: a text that is only an integer gives 1, only a
        // decimal 2, no form 0. With kindWanted 2 and an integer text, k = 1 differs, so unless
        // forced the kind becomes 0 and no literal is stored.
        const S32 k = S32(integer) + 2 * S32(decimal) + 16 * S32(hex) + 15 * S32(lucid) + 3 * S32(quoted) +
                      31 * S32(characters);
        if (k == kindWanted || force) {
            kind = U32(k);
        } else {
            kind = 0;
            hex = integer = decimal = lucid = quoted = characters = false;
        }
    }
    label = text;
    literals.clear();
    if (named) {
        descriptor = named;
        // The 2 within this 3 makes EasyScriptNode::SetText remove the children. Literals stay
        // empty for a function.
        return 3;
    }

    if (hex)
        literals.push_back(HexTextToU64(text));
    if (integer)
        literals.push_back(U64(TextToS64(text)));
    if (decimal)
        literals.push_back(std::bit_cast<U64>(TextToF64(text)));
    // The 32 characters fill four words, and the fifth stays zero to end the text.
    if (lucid)
        literals = PackText(text, 5);
    // Eight characters in quotes make a size of 10, and (10 + 6) / 8 = 2 words, the second being
    // the zero end.
    if (quoted || characters)
        literals = PackText(std::string_view(text).substr(1, text.size() - 2), (text.size() + 6) / 8);
    // Characters, hex and integer share one function id, so only the kind tells them apart
    // afterwards.
    U32 constant = 0;
    if (characters || hex || integer)
        constant = ScriptFunctionId::ConstantValue;
    if (decimal)
        constant = ScriptFunctionId::ConstantValueFlo;
    if (lucid)
        constant = ScriptFunctionId::ConstantValueLucid;
    if (quoted)
        constant = ScriptFunctionId::ConstantValueText;
    // Without a table the descriptor stays null, and Compile then writes no literals for the
    // entry.
    if (constant)
        descriptor = FindFunction(constant);
    return 1;
}

BIT EasyScriptEntry::IsArray() const
{
    const U32 id = GetId();
    return descriptor && (id == ScriptFunctionId::ConstantArray || id == ScriptFunctionId::ConstantArrayFlo);
}

BIT EasyScriptEntry::HasNumberedSlots() const
{
    const U32 id = GetId();
    return descriptor && (id == ScriptFunctionId::Simultaneous || id == ScriptFunctionId::Sequential ||
                          id == ScriptFunctionId::NumberedScripts || id == ScriptFunctionId::ConstantArray ||
                          id == ScriptFunctionId::ConstantArrayFlo);
}

S32 EasyScriptEntry::GetStyle() const
{
    using namespace ScriptStyle;
    static constexpr S32 byKind[32] = {NoType, Int,  Float, String, Int, Int, Int, Int, Int,   Int,  Int,
                                       Int,    Int,  Int,   Int,    Lucid, Hex, Int, Float, String, Int, Int,
                                       Int,    Int,  Int,   Int,    Int, Int, Int, Int, Function, Special};
    // A function has its style whatever its kind. The remainder keeps the index within the table:
    // kind 33 reads slot 1, Int.
    return IsFunction() ? Function : byKind[kind % 32];
}

std::string EasyScriptEntry::GetArgumentName(S32 i) const
{
    if (!descriptor)
        return "ERROR A";
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (i < 0)
        return "ERROR B";
    if (std::size_t(i) >= descriptor->argumentNames.size())
        return "ERROR C";
    const char* name = descriptor->argumentNames[std::size_t(i)];
    return name ? name : "";
}

S32 EasyScriptEntry::GetArgumentType(U32 i) const
{
    if (!descriptor || i >= descriptor->argumentTypes.size())
        return -1;
    return descriptor->argumentTypes[i];
}

U32 EasyScriptEntry::GetArgumentTypeCount() const
{
    return descriptor ? U32(descriptor->argumentTypes.size()) : 0;
}

U32 EasyScriptEntry::GetResultTypeCount() const
{
    return descriptor ? U32(descriptor->resultTypes.size()) : 1;
}

void EasyScriptEntry::Reset()
{
    // Set directly, so no search runs. Literals left from a constant are not compiled, since the
    // entry no longer is one.
    descriptor = FindFunction(ScriptFunctionId::Simultaneous);
    label = descriptor && descriptor->name ? std::string(descriptor->name) : std::string(Placeholder);
    kind = 0;
}

BIT EasyScriptEntry::Compile(std::vector<U64>& words, std::vector<U64>& literalWords, U32 children) const
{
    if (children > 0xFF)
        return false;
    const U64 counts = U64(kind & 0xFF) << 16 | U64(children) << 24;
    // A global call's number is the four hexadecimal digits behind its '#'.
    const auto globalCall = [&] {
        // The label "#1234 (Global Call)" gives 0x1234, placed in bits 48 to 63, where Parse reads
        // it.
        const U64 number = label.size() >= 5 ? HexTextToU64("0x" + label.substr(1, 4)) & 0xFFFF : 0;
        return 0xFFFFull | counts | number << 48;
    };
    U64 word;
    if (IsFunction()) {
        word = kind == ValueType::GlobalCall ? globalCall() : GetId() | counts | 0xFFFFull << 48;
    } else if (descriptor) {
        // A quoted text stores the characters between its quotes with their zero byte.
        const BIT quoted = (kind == ValueType::Text || kind == ValueType::Characters) && label.size() >= 2;
        // The label "abc" with its quotes has size 5, so the length is 4. A 32-character label
        // gives 33, from which Parse claims (33 + 7) / 8 = 5 words.
        const U64 length = quoted ? label.size() - 1 : label.size() + 1;
        const U64 offset = literalWords.size();
        // Each field has 16 bits. Testing both before the insert keeps the lists unchanged on
        // failure.
        if (length > 0xFFFF || offset > 0xFFFF)
            return false;
        word = GetId() | counts | length << 32 | offset << 48;
        literalWords.insert(literalWords.end(), literals.begin(), literals.end());
    } else {
        word = kind == ValueType::GlobalCall ? globalCall() : counts | 0xFFFFull << 48;
    }
    words.push_back(word);
    return true;
}
