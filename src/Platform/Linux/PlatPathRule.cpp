// The folder rule for paths that a game file, a folder name or a setting gives: below its folder a
// path has no ".." part, is not absolute, and no link along it leads out of the folder. Links are
// followed by hand, one part at a time, so nothing outside the folder is ever looked at.
#include "Platform/PlatFiles.h"
#include "Platform/PlatLastError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int MaxLinks = 40;   // as the system's own limit on links in one lookup

// Pushes the parts of a native path onto the stack of parts still to walk, the first on top.
void PushParts(std::vector<std::string>& pending, std::string_view text)
{
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('/', at), text.size());
        const std::string_view part = text.substr(at, end - at);
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        at = end + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

// The part of `path` below `folder` (a native folder without a trailing separator); false when
// `path` is not `folder` itself nor below it.
BIT Below(std::string_view path, std::string_view folder, std::string_view& inner)
{
    if (folder == "/") {
        if (!path.starts_with('/'))
            return false;
        inner = path.substr(1);
        return true;
    }
    if (!path.starts_with(folder) || (path.size() > folder.size() && path[folder.size()] != '/'))
        return false;
    inner = path.substr(folder.size());
    return true;
}

// The resolved form of a native folder, kept for the last folder asked on this thread; the
// folder's own text when it cannot be resolved.
const std::string& ResolvedFolder(const std::string& folder)
{
    thread_local std::string asked, resolved;
    if (resolved.empty() || asked != folder) {
        char buffer[PATH_MAX];
        asked = folder;
        resolved = ::realpath(folder.c_str(), buffer) ? std::string(buffer) : folder;
    }
    return resolved;
}

// Walks `rest` below the native folder `base`, following each link found on the way; false when
// a link leads out of the folder or links nest too deep. A part that does not exist ends the walk:
// what the caller does with the path then fails by itself, inside the folder.
BIT LinksStayInside(const std::string& base, std::string_view rest)
{
    std::vector<std::string> pending;
    PushParts(pending, rest);
    std::string at = base;
    std::vector<std::size_t> parents;   // the length of `at` before each part walked
    int links = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == "..") {
            if (parents.empty())
                return false;
            at.resize(parents.back());
            parents.pop_back();
            continue;
        }
        const std::string next = (at == "/" ? at : at + '/') + part;
        struct stat st;
        if (::lstat(next.c_str(), &st) != 0)
            return true;
        if (!S_ISLNK(st.st_mode)) {
            parents.push_back(at.size());
            at = next;
            continue;
        }
        if (++links > MaxLinks)
            return false;
        std::string target(std::size_t(st.st_size > 0 && st.st_size < PATH_MAX ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
        if (n <= 0)
            return false;
        target.resize(std::size_t(n));
        if (target.starts_with('/')) {
            std::string_view inner;
            if (!Below(target, ResolvedFolder(base), inner) && !Below(target, base, inner))
                return false;
            at = base;
            parents.clear();
            PushParts(pending, inner);
        } else {
            PushParts(pending, target);
        }
    }
    return true;
}

std::string WithoutTrailingSeparators(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}
} // namespace

BIT PlatStaysBelow(std::string_view relativePath)
{
    const std::string native = PlatNativePath(relativePath);
    if (native.starts_with('/'))
        return false;
    for (std::size_t at = 0; at <= native.size();) {
        const std::size_t end = std::min(native.find('/', at), native.size());
        if (std::string_view(native).substr(at, end - at) == "..")
            return false;
        at = end + 1;
    }
    return true;
}

BIT PlatStaysInside(std::string_view folder, std::string_view path)
{
    const std::string base = WithoutTrailingSeparators(PlatNativePath(folder));
    const std::string native = PlatNativePath(path);
    std::string_view rest = native;
    if (!base.empty() && !Below(native, base, rest))
        return false;
    // One separator joins the folder and the rest; a second one starts an absolute path.
    if (!base.empty() && base != "/" && rest.starts_with('/'))
        rest.remove_prefix(1);
    return PlatStaysBelow(rest) && LinksStayInside(base.empty() ? "." : base, rest);
}
