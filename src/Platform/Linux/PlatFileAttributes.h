#pragma once
// The attribute bits the system's callers know, made from what POSIX tells of a file.

#include "Platform/PlatFiles.h"

#include <sys/stat.h>

#include <string_view>

// `target` describes what the name leads to (links followed); `isLink` tells that the name
// itself is a link. A name starting with '.' is hidden; a file nobody may write is read-only.
inline U32 PlatAttributesOf(const struct stat& target, std::string_view name, BIT isLink)
{
    U32 attributes = 0;
    if (S_ISDIR(target.st_mode))
        attributes |= PlatAttrFolder;
    if (!(target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        attributes |= PlatAttrReadOnly;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attributes |= PlatAttrHidden;
    if (isLink)
        attributes |= PlatAttrLink;
    return attributes ? attributes : PlatAttrNormal;
}
