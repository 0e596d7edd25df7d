#pragma once
// A program file (programs, libraries, icon libraries) opened as data for its resources: the
// resource tree of its PE image is walked over the file's bytes, nothing of it is loaded or run.
// Owned by value by the icon loader for one look-up; main thread only.
//
// Every offset and size taken from the file is checked in 64 bits against the image before it
// is used, so a damaged or hostile file can only make a resource unfindable.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

constexpr U32 ResourceTypeIcon = 3;
constexpr U32 ResourceTypeGroupIcon = 14;

// A resource's name: a 16-bit id, or a UTF-16 text when `isId` is false.
struct SResourceName
{
    BIT isId = true;
    U16 id = 0;
    std::u16string text;
};

// Where one resource's bytes lie in the image; found by CIconModule::Find.
struct SResourceRef
{
    U64 offset = 0;
    U64 size = 0;
};

class CIconModule
{
public:
    // Reads the file and its resource directory; false when it cannot be read or is no PE image.
    BIT Open(const std::string& path);
    // The same over bytes already in memory.
    BIT OpenBytes(std::vector<U08> bytes);

    // The names of every resource of the type, in the order of the resource directory.
    std::vector<SResourceName> Names(U32 type) const;
    // The first language's data of the named resource; false when there is none.
    BIT Find(U32 type, const SResourceName& name, SResourceRef& found) const;
    BIT Find(U32 type, U16 id, SResourceRef& found) const;

    const U08* Data(const SResourceRef& resource) const { return bytes_.data() + resource.offset; }

private:
    struct Entry
    {
        SResourceName name;
        U32 target = 0; // offset in the resource section; bit 31 set for a subdirectory
    };

    // A file offset for an address of the loaded image and the n bytes there; false when they
    // do not lie inside one section's file data.
    BIT RvaToOffset_(U64 rva, U64 n, U64& offset) const;
    // The entries of the directory at the offset (relative to the resource section); empty when
    // it does not lie inside the section.
    std::vector<Entry> Directory_(U64 offset) const;
    BIT ReadName_(U32 field, SResourceName& name) const;
    BIT TypeDirectory_(U32 type, U64& offset) const;
    BIT DataOf_(const Entry& entry, SResourceRef& found) const;

    struct Section
    {
        U64 address = 0;
        U64 rawSize = 0;
        U64 rawOffset = 0;
    };

    std::vector<U08> bytes_;
    std::vector<Section> sections_;
    U64 rootOffset_ = 0; // file offset of the resource section's root directory
    U64 rootEnd_ = 0;    // end of that section's file data
};
