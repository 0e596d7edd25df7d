#include "Platform/PlatFolderList.h"

#include "Platform/PlatFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <cstring>

namespace
{
BIT IsDotName(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// Whether a link's final target is a regular file inside the listed tree, whose resolved form
// is `inside` (ending in '/').
BIT LinksToFileInside(const std::string& link, const std::string& inside)
{
    char resolved[PATH_MAX];
    struct stat st;
    return ::realpath(link.c_str(), resolved) != nullptr && std::string_view(resolved).starts_with(inside) &&
           ::stat(resolved, &st) == 0 && S_ISREG(st.st_mode);
}

// `folder` is the caller's text ending in a separator; `native` the same folder for the system;
// `inside` the resolved root of the whole listing.
void ListInto(const std::string& folder, const std::string& native, const std::string& inside,
              std::vector<std::string>& paths)
{
    DIR* dir = ::opendir(native.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsDotName(entry->d_name))
            continue;
        const std::string nativePath = native + entry->d_name;
        unsigned char kind = entry->d_type;
        struct stat st;
        if (kind == DT_UNKNOWN) {
            if (::lstat(nativePath.c_str(), &st) != 0)
                continue;
            kind = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        if (kind == DT_LNK)
            kind = LinksToFileInside(nativePath, inside) ? DT_REG : DT_UNKNOWN;
        if (kind == DT_DIR)
            ListInto(folder + entry->d_name + "/", nativePath + "/", inside, paths);
        else if (kind == DT_REG)
            paths.push_back(folder + entry->d_name);
    }
    ::closedir(dir);
}
} // namespace

BIT PlatListFilesRecursive(const std::string& folder, std::vector<std::string>& paths)
{
    paths.clear();
    std::string native = PlatNativePath(folder);
    if (native.empty())
        return false;
    std::string text = folder;
    if (native.back() != '/') {
        native += '/';
        text += '/';
    }
    struct stat st;
    if (::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    char resolved[PATH_MAX];
    if (::realpath(native.c_str(), resolved) == nullptr)
        return false;
    std::string inside = resolved;
    if (inside.back() != '/')
        inside += '/';
    ListInto(text, native, inside, paths);
    std::sort(paths.begin(), paths.end());
    return true;
}
