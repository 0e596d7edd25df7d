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

// Whether a link's final target is a regular file inside the listing's root: the link, named by
// its path text as every later call names it, obeys the folder rule.
BIT LinksToFileInside(const std::string& root, const std::string& link)
{
    struct stat st;
    return PlatStaysInside(root, link) && ::stat(PlatNativePath(link).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// `folder` is the caller's text ending in a separator; `native` the same folder for the system;
// `root` the caller's text of the whole listing's folder.
void ListInto(const std::string& folder, const std::string& native, const std::string& root,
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
            kind = LinksToFileInside(root, folder + entry->d_name) ? DT_REG : DT_UNKNOWN;
        if (kind == DT_DIR)
            ListInto(folder + entry->d_name + "/", nativePath + "/", root, paths);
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
    if (!PlatStaysHome(native) || ::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    ListInto(text, native, text, paths);
    std::sort(paths.begin(), paths.end());
    return true;
}
