/*
 * Collects the names an ELF shared object exports, working only on the bytes of the image. Read
 * checks the file header, then the loaded segments, then the section table, and gathers names from
 * each dynamic symbol table through the string table it links to. The reads go through Bytes,
 * whose range checks must come before At or an unchecked Read result is used. Find then searches
 * the gathered list, which is replaced only when a whole image has been accepted.
 */
#include "Libs/MemoryModule/ElfExports.h"

#include <cstring>

namespace
{
// ELF64 records as the file holds them (little-endian, as the machine reads them).
struct ElfHeader
{
    U08 ident[16];
    U16 type;
    U16 machine;
    U32 version;
    U64 entry;
    U64 programHeaderOffset;
    U64 sectionHeaderOffset;
    U32 flags;
    U16 headerSize;
    U16 programHeaderSize;
    U16 programHeaderCount;
    U16 sectionHeaderSize;
    U16 sectionHeaderCount;
    U16 sectionNameIndex;
};

struct ProgramHeader
{
    U32 type;
    U32 flags;
    U64 offset;
    U64 address;
    U64 physicalAddress;
    U64 fileSize;
    U64 memorySize;
    U64 alignment;
};

struct SectionHeader
{
    U32 name;
    U32 type;
    U64 flags;
    U64 address;
    U64 offset;
    U64 size;
    U32 link;
    U32 info;
    U64 alignment;
    U64 entrySize;
};

struct Symbol
{
    U32 name;
    U08 info;
    U08 other;
    U16 section;
    U64 value;
    U64 size;
};

static_assert(sizeof(ElfHeader) == 64 && sizeof(ProgramHeader) == 56 && sizeof(SectionHeader) == 64 &&
              sizeof(Symbol) == 24);

constexpr U08 ElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr U08 Class64 = 2;
constexpr U08 LittleEndian = 1;
constexpr U16 SharedObject = 3;
constexpr U16 MachineX86_64 = 62;
constexpr U32 SegmentLoad = 1;
constexpr U32 SectionStringTable = 3;
constexpr U32 SectionDynamicSymbols = 11;
constexpr U16 UndefinedSection = 0;

// Accepts defined symbols that other modules can bind to: global, weak or unique binding, an
// object, function or indirect function, and default or protected visibility. An info byte of 0x12
// splits into binding 1 and kind 2, a global function.
constexpr BIT Exported(const Symbol& symbol)
{
    const U08 binding = symbol.info >> 4;
    const U08 kind = symbol.info & 0xF;
    const U08 visibility = symbol.other & 0x3;
    return symbol.section != UndefinedSection && (binding == 1 || binding == 2 || binding == 10) &&
           (kind == 1 || kind == 2 || kind == 10) && (visibility == 0 || visibility == 3);
}

// The image's bytes; every read is checked against their length.
class Bytes
{
public:
    Bytes(const U08* data, U64 length) : data_(data), length_(length) {}

    // The size is compared with what remains after the offset, because offset + size could wrap
    // around for hostile values.
    BIT Holds(U64 offset, U64 size) const { return offset <= length_ && size <= length_ - offset; }

    // Room for `count` records of `size` bytes at `offset`.
    BIT HoldsTable(U64 offset, U64 count, U64 size) const
    {
        // Dividing avoids the overflow that count * size could have. With 60 bytes left, 3 records
        // of 24 fail because 60 / 3 = 20 is less than 24.
        return offset <= length_ && (count == 0 || (length_ - offset) / count >= size);
    }

    template <class T>
    BIT Read(U64 offset, T& out) const
    {
        if (!Holds(offset, sizeof(T)))
            return false;
        // Copied rather than cast, since a record may start at any alignment within the image.
        std::memcpy(&out, data_ + offset, sizeof(T));
        return true;
    }

    const U08* At(U64 offset) const { return data_ + offset; }

private:
    const U08* data_;
    U64 length_;
};

// On failure names may already hold part of the table, so the caller must discard it.
BIT ReadSymbols(const Bytes& bytes, const SectionHeader& symbols, const SectionHeader& strings,
                std::vector<std::string>& names)
{
    if (symbols.entrySize != sizeof(Symbol) || !bytes.Holds(symbols.offset, symbols.size) ||
        strings.type != SectionStringTable || !bytes.Holds(strings.offset, strings.size))
        return false;
    const char* text = reinterpret_cast<const char*>(bytes.At(strings.offset));
    // Entry 0 of an ELF symbol table is reserved and names nothing.
    for (U64 i = 1; i < symbols.size / sizeof(Symbol); ++i) {
        Symbol symbol;
        // The result needs no check: the whole table was found to lie inside the image above.
        bytes.Read(symbols.offset + i * sizeof(Symbol), symbol);
        if (!Exported(symbol))
            continue;
        if (symbol.name >= strings.size)
            return false;
        // The search stops at the end of the string table, so a name without a terminator is
        // refused instead of being read past the table.
        const void* end = std::memchr(text + symbol.name, '\0', strings.size - symbol.name);
        if (!end)
            return false;
        if (static_cast<const char*>(end) > text + symbol.name)
            names.emplace_back(text + symbol.name);
    }
    return true;
}

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

BIT EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}
} // namespace

BIT ElfExports::Read(const U08* image, U64 length)
{
    // Cleared first, so a failed read leaves no names of an earlier image. Pointers that Find
    // returned before are no longer valid.
    names_.clear();
    if (!image)
        return false;
    const Bytes bytes(image, length);
    ElfHeader header;
    if (!bytes.Read(0, header) || std::memcmp(header.ident, ElfMagic, sizeof ElfMagic) != 0 ||
        header.ident[4] != Class64 || header.ident[5] != LittleEndian || header.type != SharedObject ||
        header.machine != MachineX86_64)
        return false;

    // Every loaded segment must come from the image's bytes.
    if (header.programHeaderCount == 0 || header.programHeaderSize != sizeof(ProgramHeader) ||
        !bytes.HoldsTable(header.programHeaderOffset, header.programHeaderCount, sizeof(ProgramHeader)))
        return false;
    for (U64 i = 0; i < header.programHeaderCount; ++i) {
        ProgramHeader segment;
        // This read cannot fail, because the table check above covered every program header.
        bytes.Read(header.programHeaderOffset + i * sizeof(ProgramHeader), segment);
        if (segment.type == SegmentLoad && !bytes.Holds(segment.offset, segment.fileSize))
            return false;
    }

    if (header.sectionHeaderOffset == 0)
        return true; // no section table: nothing can be looked up by name
    U64 sectionCount = header.sectionHeaderCount;
    SectionHeader first;
    if (header.sectionHeaderSize != sizeof(SectionHeader) || !bytes.Read(header.sectionHeaderOffset, first))
        return false;
    // ELF then keeps the real count in the size field of section 0, which is why that record is
    // read first.
    if (sectionCount == 0)
        sectionCount = first.size; // more sections than the header's field can count
    if (!bytes.HoldsTable(header.sectionHeaderOffset, sectionCount, sizeof(SectionHeader)))
        return false;
    // The index is not checked here, so callers must keep it below sectionCount.
    const auto section = [&](U64 index) {
        SectionHeader found;
        bytes.Read(header.sectionHeaderOffset + index * sizeof(SectionHeader), found);
        return found;
    };
    // Names are gathered aside and moved into place only once every table has been read.
    std::vector<std::string> names;
    for (U64 i = 0; i < sectionCount; ++i) {
        const SectionHeader symbols = section(i);
        if (symbols.type != SectionDynamicSymbols)
            continue;
        // The link is tested before it is used as an index: with 30 sections, a link of 30 is
        // refused.
        if (symbols.link >= sectionCount || !ReadSymbols(bytes, symbols, section(symbols.link), names))
            return false;
    }
    names_ = std::move(names);
    return true;
}

const std::string* ElfExports::Find(std::string_view name) const
{
    // A linear search; when names differ only in case the earliest wins. The pointer leads into
    // names_ and lasts until the next Read or the end of the object.
    for (const std::string& exported : names_)
        if (EqualIgnoringCase(exported, name))
            return &exported;
    return nullptr;
}
