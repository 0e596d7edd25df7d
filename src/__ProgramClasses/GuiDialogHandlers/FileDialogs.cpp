/*
 * Turns the text typed or kept by the file dialogs into normalized folder paths, matches file
 * names to type filters, and decides which folders may be deleted. The start folder and the
 * replaceable deleter are file-wide state: the first feeds both path building and the protection
 * test. IsProtectedFolder only answers; DeleteDialogFolder does not ask it.
 */
#include "__ProgramClasses/GuiDialogHandlers/FileDialogs.h"

#include "Fwk/FilePaths.h"
#include "Fwk/FileTree.h"
#include "Fwk/StringUtils.h"
#include "Platform/PlatFiles.h"
#include "Platform/PlatFolders.h"

#include <utility>
#include <vector>

namespace
{
std::string StartFolder;

BIT IsSeparator(char c) { return c == '/' || c == '\\'; }
} // namespace

std::string DialogStartFolder() { return StartFolder.empty() ? GetModuleFolder() : StartFolder; }

void SetDialogStartFolder_(std::string folder) { StartFolder = std::move(folder); }

std::string DialogFolderText(const std::string& text)
{
    if (text == MyComputer)
        return text;
    // Relative text is appended with no separator added, so the start folder has to end in one.
    const std::string absolute = !text.empty() && IsSeparator(text[0]) ? text : DialogStartFolder() + text;
    std::vector<std::string> parts;
    std::string part;
    const auto flush = [&] {
        // A ".." at the root is dropped, so "/a/./b//../../../c" becomes "/c/".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : absolute) {
        if (IsSeparator(c))
            flush();
        else
            part += c;
    }
    // The last part has no separator after it when the text lacks a final one.
    flush();
    std::string out = "/";
    for (const std::string& p : parts)
        out += p + '/';
    return out;
}

std::vector<std::string> FilterTypes(const std::string& filter)
{
    return SplitText(filter, ' ');
}

BIT TypeShowsFile(const std::string& key, const std::string& name)
{
    // Only the extension is lowered, so the key must already be lower case.
    return key == "*" || ToLower(GetFileExtension(name)) == key;
}

FileDialogResult CancelledAnswer()
{
    FileDialogResult answer;
    answer.Status = 1;
    return answer;
}

namespace
{
FolderTreeDeleter Deleter = nullptr;

// The resolved form of an existing path without a final '/' (but "/" itself); empty when it
// does not resolve.
std::string Resolved(const std::string& path)
{
    std::string out;
    if (path.empty() || !PlatLongPathName(path, out, 1u << 20) || out.empty())
        return {};
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// Whether `folder` is `inner` or one of its ancestors (both resolved).
BIT IsAncestorOrSame(const std::string& folder, const std::string& inner)
{
    if (folder.empty() || inner.empty())
        return false;
    if (folder == "/" || folder == inner)
        return true;
    // The separator test keeps "/data/ab" from counting as an ancestor of "/data/abc".
    return inner.size() > folder.size() && inner.compare(0, folder.size(), folder) == 0 && inner[folder.size()] == '/';
}
} // namespace

BIT IsProtectedFolder(const std::string& folder)
{
    if (folder == MyComputer || folder.empty())
        return true;
    std::string named = folder;
    while (named.size() > 1 && IsSeparator(named.back()))
        named.pop_back();
    U32 attributes = 0;
    // A folder whose attributes can't be read counts as protected, as does a link.
    if (!PlatGetFileAttributes(named, attributes) || (attributes & PlatAttrLink))
        return true;
    const std::string resolved = Resolved(named);
    if (resolved.empty() || resolved == "/")
        return true;
    for (const PlatVolume& volume : PlatListVolumes())
        if (Resolved(volume.root) == resolved)
            return true;
    const std::string home = ExpandPath("%HOME%");
    // Unchanged text means the variable was not expanded. Folders below home stay deletable; home
    // and its ancestors do not.
    if (home != "%HOME%" && IsAncestorOrSame(resolved, Resolved(home)))
        return true;
    return IsAncestorOrSame(resolved, Resolved(GetModuleFolder())) ||
           IsAncestorOrSame(resolved, Resolved(DialogStartFolder()));
}

BIT IsPlainName(const std::string& name)
{
    // The explicit length 3 keeps the NUL in the set; without it the string would end before it.
    static const std::string Separators("/\\\0", 3);
    return !name.empty() && name != "." && name != ".." && name.find_first_of(Separators) == std::string::npos;
}

void SetFolderTreeDeleter_(FolderTreeDeleter deleter) { Deleter = deleter; }

// A null deleter selects DeleteFolderTree.
BIT DeleteDialogFolder(const std::string& folder) { return (Deleter ? Deleter : &DeleteFolderTree)(folder); }
