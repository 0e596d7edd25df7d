/*
 * Indexes an archive block held by the caller and serves its entries by path. Init parses the
 * block into a table of names, lengths and pointers, then sorts it; Find cuts the program folder
 * off a path and searches that table, and LoadInto and LoadPNG reach the bytes through it. Build
 * writes the same layout from files on disk. Until Init has run, lookups find nothing.
 */
#include "Fwk/CResDataArchive.h"

#include "Fwk/CFileIO.h"
#include "Fwk/FilePaths.h"
#include "Fwk/FileTree.h"
#include "Fwk/InternalResources.h"
#include "Fwk/Log.h"
#include "Fwk/PngImages.h"

#include <algorithm>
#include <vector>

namespace CResDataArchive
{
namespace
{
struct Entry
{
    std::string name;
    U32 length;
    const U08* data;
};

std::vector<Entry> table;

const Entry* Lookup(const std::string& path)
{
    const S32 index = Find(path);
    return index < 0 ? nullptr : &table[std::size_t(index)];
}
} // namespace

void Init(const U08* data, U64 size)
{
    if (data == nullptr || size <= 3)
        return;
    table.clear();
    CFileIO block;
    try {
        CanThrowScope scope;
        (void)block.Open("[GUI archive]", 0, 0xFFFFFFFFu, data, size);
        // Read as signed, so a count of 0xFFFFFFFF is -1 and the loop adds nothing.
        const S64 count = block.ReadSBE(4);
        for (S64 i = 0; i < count; ++i) {
            Entry entry;
            entry.name = block.ReadString().Value();
            entry.length = U32(block.ReadUBE(4));
            // Points into the caller's block, not into the image, which dies with this function.
            // The position must be taken after the length is read and before Skip moves past the
            // data.
            entry.data = data + block.GetReadPos();
            (void)block.Skip(entry.length);
            table.push_back(std::move(entry));
        }
    } catch (exception&) {
        // A truncated block: the complete entries in front of the damage remain.
    }
    // Find's binary search needs this order, so a truncated block is sorted too. Being stable, the
    // sort lets the first of two equal names win.
    std::stable_sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

void Release()
{
    table.clear();
    table.shrink_to_fit();
}

S32 EntryCount() { return S32(table.size()); }

S32 Find(const std::string& path)
{
    const std::string full = ProgramRelativePath(path);
    const std::string folder = GetModuleFolder();
    // An empty folder would pass starts_with for every path.
    if (folder.empty() || !full.starts_with(folder))
        return -1;
    const std::string name = full.substr(folder.size());
    const auto it = std::lower_bound(table.begin(), table.end(), name,
                                     [](const Entry& entry, const std::string& key) { return entry.name < key; });
    return it != table.end() && it->name == name ? S32(it - table.begin()) : -1;
}

can_throw_t LoadInto(CFileIO& image, const std::string& path)
{
    const Entry* entry = Lookup(path);
    if (entry == nullptr)
        throw exception("Could not open \"" + LogQuoted(path) +
                        "\".\nPlease make sure that the file exists and is not in use by another program.");
    image.FromMemory(entry->data, entry->length);
    // Has to follow the fill, since the length cursor is placed from the image's end.
    image.ResetChunks();
    return {};
}

can_throw_tt<BITMAP*> LoadPNG(const std::string& path)
{
    const Entry* entry = Lookup(path);
    if (entry == nullptr)
        return static_cast<BITMAP*>(nullptr);
    return ::LoadPNG(SResData{entry->data, entry->length}).Value();
}
can_throw_t Build(const std::string& target)
{
    if (!FolderExists("RavenGUI"))
        return {};
    const std::string programFolder = GetModuleFolder();
    std::vector<std::string> files;
    ListFilesRecursive(ProgramRelativePath("RavenGUI\\"), files);
    CFileIO image;
    // Big-endian, as Init reads it back with ReadSBE(4).
    image.WriteU32(U32(files.size()));
    for (const std::string& file : files) {
        const std::string full = ProgramRelativePath(file);
        image.WriteString(full.starts_with(programFolder) ? full.substr(programFolder.size()) : full);
        (void)image.WriteFileBlob(full);
    }
    return image.Save(target);
}
} // namespace CResDataArchive
