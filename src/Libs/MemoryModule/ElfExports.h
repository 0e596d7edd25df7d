#pragma once
// The exported names of an x86-64 ELF shared object, read from its bytes without mapping it.
// Every offset and size of the image is checked against its length before it is used.

#include "Main/Types/QTypes.h"

#include <string>
#include <string_view>
#include <vector>

class ElfExports
{
public:
    // Reads the image's headers and dynamic symbol tables. False when the bytes are no x86-64 ELF
    // shared object, or any header, segment, table or name lies outside them.
    BIT Read(const U08* image, U64 length);

    // The first exported name, in symbol-table order, equal to `name` ignoring ASCII letter case.
    const std::string* Find(std::string_view name) const;
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::vector<std::string> names_;
};
