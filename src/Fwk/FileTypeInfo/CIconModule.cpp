/*
 * Finds resources in a Windows program or library file (PE format) held whole in memory. Open or
 * OpenBytes must succeed first: it checks the headers, keeps the sections and notes where the
 * resource directory starts and its section ends. Names and Find then walk the tree from type to
 * name, and Find goes on through the language to an offset and size in the file's bytes. Directory
 * and name offsets count from the resource root, while data addresses are image addresses that
 * RvaToOffset_ translates.
 */
#include "Fwk/FileTypeInfo/CIconModule.h"

#include "Fwk/FileTypeInfo/ByteSpan.h"
#include "Fwk/FilePaths.h"
#include "Platform/PlatFileIO.h"

#include <utility>

namespace {

constexpr U64 MaxModuleSize = 0xFFFFFFFFu;
constexpr U32 ResourceDirectoryIndex = 2;
// In an entry's name field this bit marks the offset of a text, in its target field the offset of
// a subdirectory; the lower 31 bits are the offset.
constexpr U32 SubdirectoryBit = 0x80000000u;
constexpr U32 MaxSections = 96;
constexpr U64 DirectoryHeaderSize = 16;
constexpr U64 DirectoryEntrySize = 8;
constexpr U64 DataEntrySize = 16;

} // namespace

BIT CIconModule::Open(const std::string& path)
{
    const std::string full = ProgramRelativePath(path);
    const S64 size = PlatFileSize(full);
    std::vector<U08> bytes;
    if (size < 0 || U64(size) > MaxModuleSize || !PlatReadFileRange(full, 0, U64(size), bytes))
        return false;
    return OpenBytes(std::move(bytes));
}

BIT CIconModule::OpenBytes(std::vector<U08> bytes)
{
    bytes_ = std::move(bytes);
    sections_.clear();
    const SByteSpan file{bytes_.data(), bytes_.size()};
    // Reads outside the file give 0, so a file too short for the signature fails here without a
    // length test of its own.
    if (file.U16At(0) != 0x5A4D) // "MZ"
        return false;
    const U64 pe = file.U32At(0x3C);
    if (!file.Holds(pe, 24) || file.U32At(pe) != 0x00004550) // "PE\0\0"
        return false;
    const U32 sectionCount = file.U16At(pe + 6);
    const U64 optionalSize = file.U16At(pe + 20);
    const U64 optional = pe + 24;
    const U32 magic = file.U16At(optional);
    U64 directories = 0;
    U64 countField = 0;
    // The 64-bit header has wider fields, so its directories start 16 bytes later: the resource
    // entry is at 112 in a 32-bit header and at 128 in a 64-bit one.
    if (magic == 0x10B) { // 32-bit image
        countField = optional + 92;
        directories = optional + 96;
    } else if (magic == 0x20B) { // 64-bit image
        countField = optional + 108;
        directories = optional + 112;
    } else {
        return false;
    }
    const U64 directoryCount = file.U32At(countField);
    const U64 resourceField = directories + 8 * ResourceDirectoryIndex;
    if (!file.Holds(optional, optionalSize) || directoryCount <= ResourceDirectoryIndex ||
        resourceField + 8 > optional + optionalSize)
        return false;
    const U64 resourceRva = file.U32At(resourceField);
    if (resourceRva == 0 || sectionCount > MaxSections)
        return false;

    const U64 table = optional + optionalSize;
    if (!file.Holds(table, U64(sectionCount) * 40))
        return false;
    for (U32 i = 0; i < sectionCount; ++i) {
        const U64 at = table + U64(i) * 40;
        Section section;
        section.address = file.U32At(at + 12);
        section.rawSize = file.U32At(at + 16);
        section.rawOffset = file.U32At(at + 20);
        // Sections that run past the file are dropped, so the offsets worked out from the kept
        // ones stay inside bytes_.
        if (file.Holds(section.rawOffset, section.rawSize))
            sections_.push_back(section);
    }
    for (const Section& section : sections_) {
        // With a section at address 0x5000 and raw offset 0x3000, a resource directory at 0x5010
        // has its root at 0x3010 in the file.
        if (resourceRva >= section.address && resourceRva - section.address < section.rawSize) {
            rootOffset_ = section.rawOffset + (resourceRva - section.address);
            rootEnd_ = section.rawOffset + section.rawSize;
            return true;
        }
    }
    return false;
}

BIT CIconModule::RvaToOffset_(U64 rva, U64 n, U64& offset) const
{
    for (const Section& section : sections_) {
        if (rva < section.address)
            continue;
        const U64 within = rva - section.address;
        // The n bytes must fit into one section, tested by subtraction so that no sum can
        // overflow: 0x20 bytes at 0x1F0 of a 0x200-byte section are refused.
        if (within <= section.rawSize && n <= section.rawSize - within) {
            offset = section.rawOffset + within;
            return true;
        }
    }
    return false;
}

BIT CIconModule::ReadName_(U32 field, SResourceName& name) const
{
    if ((field & SubdirectoryBit) == 0) {
        name.isId = true;
        name.id = U16(field);
        return true;
    }
    const SByteSpan section{bytes_.data() + rootOffset_, rootEnd_ - rootOffset_};
    const U64 at = field & ~SubdirectoryBit;
    const U64 length = section.U16At(at);
    // A length field outside the section reads as 0, but then at + 2 lies past the end and this
    // test still fails.
    if (!section.Holds(at + 2, length * 2))
        return false;
    name.isId = false;
    name.text.clear();
    for (U64 i = 0; i < length; ++i)
        name.text.push_back(char16_t(section.U16At(at + 2 + i * 2)));
    return true;
}

std::vector<CIconModule::Entry> CIconModule::Directory_(U64 offset) const
{
    std::vector<Entry> entries;
    if (rootEnd_ <= rootOffset_)
        return entries;
    const SByteSpan section{bytes_.data() + rootOffset_, rootEnd_ - rootOffset_};
    if (!section.Holds(offset, DirectoryHeaderSize))
        return entries;
    // Named entries and id entries are counted apart but stored in one run.
    const U64 count = U64(section.U16At(offset + 12)) + section.U16At(offset + 14);
    const U64 first = offset + DirectoryHeaderSize;
    // Entries that run past the section are not there.
    const U64 fitting = section.Holds(first, 0) ? (section.size - first) / DirectoryEntrySize : 0;
    // The count comes from the file, so the space left limits both the loop and the reserve: at
    // offset 0 of a 96-byte section at most 10 entries are read.
    const U64 usable = count < fitting ? count : fitting;
    entries.reserve(usable);
    for (U64 i = 0; i < usable; ++i) {
        const U64 at = first + i * DirectoryEntrySize;
        Entry entry;
        if (!ReadName_(section.U32At(at), entry.name))
            continue;
        entry.target = section.U32At(at + 4);
        entries.push_back(std::move(entry));
    }
    return entries;
}

BIT CIconModule::TypeDirectory_(U32 type, U64& offset) const
{
    for (const Entry& entry : Directory_(0)) {
        if (entry.name.isId && entry.name.id == type && (entry.target & SubdirectoryBit) != 0) {
            offset = entry.target & ~SubdirectoryBit;
            return true;
        }
    }
    return false;
}

std::vector<SResourceName> CIconModule::Names(U32 type) const
{
    std::vector<SResourceName> names;
    U64 offset = 0;
    if (!TypeDirectory_(type, offset))
        return names;
    for (Entry& entry : Directory_(offset))
        names.push_back(std::move(entry.name));
    return names;
}

BIT CIconModule::DataOf_(const Entry& entry, SResourceRef& found) const
{
    // Below the name comes one directory of languages; the first of them is taken.
    if ((entry.target & SubdirectoryBit) == 0)
        return false;
    const std::vector<Entry> languages = Directory_(entry.target & ~SubdirectoryBit);
    if (languages.empty() || (languages[0].target & SubdirectoryBit) != 0)
        return false;
    const SByteSpan section{bytes_.data() + rootOffset_, rootEnd_ - rootOffset_};
    const U64 at = languages[0].target;
    if (!section.Holds(at, DataEntrySize))
        return false;
    const U64 size = section.U32At(at + 4);
    U64 offset = 0;
    // The data entry holds an image address, not an offset from the root. The result is written
    // only after this last check, so a failed lookup leaves the caller's value as it was.
    if (!RvaToOffset_(section.U32At(at), size, offset))
        return false;
    found = {offset, size};
    return true;
}

BIT CIconModule::Find(U32 type, const SResourceName& name, SResourceRef& found) const
{
    U64 offset = 0;
    if (!TypeDirectory_(type, offset))
        return false;
    for (const Entry& entry : Directory_(offset)) {
        const BIT same = entry.name.isId == name.isId &&
                         (name.isId ? entry.name.id == name.id : entry.name.text == name.text);
        // The first equal name decides: if its data cannot be reached, the search ends with false.
        // Texts must match exactly, case included.
        if (same)
            return DataOf_(entry, found);
    }
    return false;
}

BIT CIconModule::Find(U32 type, U16 id, SResourceRef& found) const
{
    SResourceName name;
    name.id = id;
    return Find(type, name, found);
}
