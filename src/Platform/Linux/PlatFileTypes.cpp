/*
 * Answers lookups shaped like registry class keys from the MIME database and icon themes below the
 * XDG data folders. The form of the key picks the path: ".ext" yields a MIME type, a type yields
 * its description, and a type with the icon suffix yields an icon file. A caller can thus use the
 * first answer to build the keys for the other two. Nothing is cached, so each lookup rereads the
 * files, and an empty string means that no value was found.
 */
#include "Platform/PlatFileTypes.h"

#include "Platform/Linux/PosixOpen.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view IconSuffix = "\\DefaultIcon";
// Larger images first: the icon decoder scales one image into all three sizes.
constexpr std::array<const char*, 4> IconSizeFolders = {"48x48", "32x32", "64x64", "16x16"};
constexpr std::array<const char*, 2> IconThemes = {"hicolor", "Adwaita"};

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The XDG data folders, the user's first.
std::vector<std::string> DataFolders()
{
    std::vector<std::string> folders;
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home)
        folders.push_back(home);
    else if (const char* user = std::getenv("HOME"); user && *user)
        folders.push_back(std::string(user) + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        // A missing colon is clamped to the end of the list, which makes the last entry an
        // ordinary one. "a:b" gives "a" from 0 to 1 and "b" from 2 to 3, then start is 4 and the
        // loop ends. Empty entries are skipped.
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start)
            folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    // Trailing slashes go because the lookups append "/mime/..." or "/icons/..."; a lone "/" is
    // kept.
    for (std::string& folder : folders)
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
    return folders;
}

BIT IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A MIME type names a file below the data folders only when it is "media/subtype" of plain
// characters: a class name from outside never walks out of them.
BIT IsMimeType(std::string_view text)
{
    const size_t slash = text.find('/');
    if (slash == 0 || slash == std::string_view::npos || slash + 1 >= text.size() ||
        text.find('/', slash + 1) != std::string_view::npos || text.find("..") != std::string_view::npos)
        return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              std::string_view("+-._/").find(c) != std::string_view::npos))
            return false;
    return true;
}

// The MIME type of the highest-weighted "*.ext" glob; the first of equal weights.
std::string TypeOfExtension(const std::string& extension)
{
    const std::string glob = "*." + Lower(extension);
    std::string best;
    long bestWeight = -1;
    for (const std::string& folder : DataFolders()) {
        std::istringstream globs(PosixReadRegularFile(folder + "/mime/globs2"));
        std::string line;
        while (std::getline(globs, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            // A line reads weight:type:pattern, with optional flags after a third colon. In
            // "50:text/plain:*.txt" the colons are at 2 and 13, so the type is the 10 characters
            // from 3 and the pattern starts at 14.
            const size_t first = line.find(':');
            const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
            if (second == std::string::npos)
                continue;
            const size_t third = line.find(':', second + 1);
            const std::string pattern = line.substr(second + 1, third == std::string::npos ? third : third - second - 1);
            const BIT caseSensitive = third != std::string::npos && line.find("cs", third) != std::string::npos;
            // A "cs" pattern is compared with the extension as the caller spelled it, so "*.C"
            // matches "C" but not "c"; other patterns ignore case.
            if ((caseSensitive ? pattern != "*." + extension : Lower(pattern) != glob))
                continue;
            // strtol stops at the first colon, so only the weight is parsed.
            const long weight = std::strtol(line.c_str(), nullptr, 10);
            if (weight > bestWeight) {
                bestWeight = weight;
                best = line.substr(first + 1, second - first - 1);
            }
        }
        // Weights compete only within one folder: a match in the user's folder beats a heavier one
        // in a system folder.
        if (!best.empty())
            return best;
    }
    return best;
}

// Works in a single pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<".
// An ampersand that starts none of the five entities is copied as it is.
std::string DecodeEntities(std::string text)
{
    static constexpr std::array<std::pair<std::string_view, char>, 5> entities = {
        {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        BIT replaced = false;
        for (const auto& [name, c] : entities) {
            if (text.compare(i, name.size(), name) == 0) {
                out.push_back(c);
                i += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out.push_back(text[i++]);
    }
    return out;
}

// The untranslated <comment> of the type's description file.
std::string DescriptionOf(const std::string& type)
{
    for (const std::string& folder : DataFolders()) {
        std::istringstream file(PosixReadRegularFile(folder + "/mime/" + type + ".xml"));
        std::string line;
        while (std::getline(file, line)) {
            // Translated entries carry an xml:lang attribute before the '>', so this exact text
            // passes them over. Both tags must stand on the same line.
            const size_t open = line.find("<comment>");
            if (open == std::string::npos)
                continue;
            const size_t start = open + 9;
            const size_t close = line.find("</comment>", start);
            if (close != std::string::npos)
                return DecodeEntities(line.substr(start, close - start));
        }
    }
    return {};
}

// The icon name a table ("type:icon" lines) gives the type.
std::string IconNameIn(const std::string& table, const std::string& type)
{
    for (const std::string& folder : DataFolders()) {
        std::istringstream file(PosixReadRegularFile(folder + "/mime/" + table));
        std::string line;
        // The colon test keeps "text/x" from matching a line for "text/xml", and the size test
        // makes that index valid.
        while (std::getline(file, line))
            if (line.size() > type.size() && line.compare(0, type.size(), type) == 0 && line[type.size()] == ':')
                return line.substr(type.size() + 1);
    }
    return {};
}

std::string IconFile(const std::string& name)
{
    // The name becomes part of a path and may come from a table file, so anything that could lead
    // out of the mimetypes folder is refused.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return {};
    // Folder outranks theme and theme outranks size: a 16x16 icon in the user's folder wins over a
    // 48x48 one in a system folder.
    for (const std::string& folder : DataFolders())
        for (const char* theme : IconThemes)
            for (const char* size : IconSizeFolders) {
                const std::string path = folder + "/icons/" + theme + "/" + size + "/mimetypes/" + name + ".png";
                if (IsFile(path))
                    return path;
            }
    return {};
}

std::string IconOf(const std::string& type)
{
    std::string dashed = type;
    // Needs a type that has passed IsMimeType: without a slash, find would return npos and the
    // index would be out of range. "text/plain" becomes "text-plain".
    dashed[dashed.find('/')] = '-';
    // From specific to general: the type's own table entry, the name derived from the type, then
    // the generic icon. A name without an icon file falls through to the next.
    for (const std::string& name : {IconNameIn("icons", type), dashed, IconNameIn("generic-icons", type)})
        if (const std::string path = IconFile(name); !path.empty())
            return path + ",0";
    return {};
}

} // namespace

std::string PlatClassesRootValue(const std::string& keyPath)
{
    // A key below another is never an extension's: ".ext\DefaultIcon" has no value here.
    if (keyPath.size() > IconSuffix.size() &&
        keyPath.compare(keyPath.size() - IconSuffix.size(), IconSuffix.size(), IconSuffix) == 0) {
        const std::string type = keyPath.substr(0, keyPath.size() - IconSuffix.size());
        return IsMimeType(type) ? IconOf(type) : std::string();
    }
    if (keyPath.size() > 1 && keyPath[0] == '.')
        return keyPath.find('\\') == std::string::npos ? TypeOfExtension(keyPath.substr(1)) : std::string();
    return IsMimeType(keyPath) ? DescriptionOf(keyPath) : std::string();
}
