/*
 * Takes path texts apart, cleans typed names and wraps the platform's single-file calls. The text
 * functions work from the last separator of either kind. The existence tests, CreateFolder and
 * DeleteFileAt send their path through Prepared, so it may be program-relative or hold %NAME%
 * references; rename, move and copy add the long prefix but neither join nor expand. Platform
 * calls report success, and the wrappers that change the disk turn this round: true means failure
 * there, but not in FileExists or FolderExists. No state is kept between calls.
 */
#include "Fwk/FilePaths.h"

#include "Platform/PlatFiles.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace
{
constexpr std::string_view Separators = "\\/";
// Holds no '.', so a title loses its inner dots, and no byte above 127, so a non-ASCII UTF-8
// character loses all its bytes.
constexpr std::string_view NameSet =
    " !#$%&'()+,-;=@[]^_`{}~0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// No capitals, because CleanExtension lower-cases the text before it filters; the blank is left
// out too.
constexpr std::string_view ExtensionSet = "!#$%&'()+,-;=@[]^_`{}~0123456789abcdefghijklmnopqrstuvwxyz";
static_assert(NameSet.size() == 85 && ExtensionSet.size() == 58);

constexpr std::array<std::string_view, 24> ReservedNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8",
    "COM9", "COM0", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "LPT0"};
constexpr const char* ReservedReplacement = "INVALID";

BIT IsSeparator(char c) { return c == '\\' || c == '/'; }

size_t LastSeparator(const std::string& path) { return path.find_last_of(Separators); }

std::string WithTrailingSeparator(std::string folder)
{
    // An empty folder becomes a lone '\'.
    if (folder.empty() || !IsSeparator(folder.back()))
        folder += '\\';
    return folder;
}

// Prepares a path for a call that takes the program-relative rule, expansion and maybe the prefix.
std::string Prepared(std::string path, BIT prefix)
{
    // The prefix must go on last: ProgramRelativePath returns a prefixed path unchanged, so
    // prefixing first would skip the join.
    path = ExpandPath(ProgramRelativePath(std::move(path)));
    return prefix ? AddLongPathPrefix(path) : path;
}

BIT Attributes(std::string path, U32& attributes)
{
    return PlatGetFileAttributes(Prepared(std::move(path), true), attributes);
}

// Removes every byte outside `allowed`; true when something went.
BIT KeepOnly(std::string& text, std::string_view allowed)
{
    const size_t before = text.size();
    std::erase_if(text, [&](char c) { return allowed.find(c) == std::string_view::npos; });
    return text.size() != before;
}

BIT CleanName(std::string& name)
{
    BIT changed = KeepOnly(name, NameSet);
    const size_t firstKept = name.find_first_not_of(' ');
    // A name of blanks alone gives npos here, and erasing npos characters empties it. Without the
    // empty test, an empty name would also count as changed.
    if (!name.empty() && firstKept != 0) {
        name.erase(0, firstKept);
        changed = true;
    }
    const std::string upper = ToUpper(name);
    for (std::string_view reserved : ReservedNames) {
        // Tested after the removals, since these can uncover a reserved name: "C*ON" has become
        // "CON" by now. A matching start is enough, so "Console" turns into "INVALID" as well.
        if (upper.starts_with(reserved)) {
            name = ReservedReplacement;
            return true;
        }
    }
    return changed;
}

BIT CleanExtension(std::string& extension)
{
    // Lower-casing alone is not reported: "TXT" becomes "txt" with the result false, while "t*t"
    // becomes "tt" with true.
    extension = ToLower(std::move(extension));
    return KeepOnly(extension, ExtensionSet);
}

// Turns a platform success into this module's "true means failed" and notes the source path on
// failure.
BIT Failed(BIT ok, const std::string& source, FailureList& failures)
{
    if (!ok)
        failures.push_back(source);
    return !ok;
}
} // namespace

// "C:\a\b.txt" gives "C:\a\"; a text without a separator comes back whole, unlike in
// GetModuleFolder, which gives an empty text.
std::string GetFolderPart(const std::string& path)
{
    const size_t at = LastSeparator(path);
    return at == std::string::npos ? path : path.substr(0, at + 1);
}

std::string GetFileNamePart(const std::string& path)
{
    const size_t at = LastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string GetFileTitle(const std::string& path)
{
    std::string name = GetFileNamePart(path);
    // Searched in the name alone, so a dot in a folder's name does not count. "a.tar.gz" gives
    // "a.tar", and ".txt" gives an empty title.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::string GetFileExtension(const std::string& path)
{
    const std::string name = GetFileNamePart(path);
    const size_t dot = name.rfind('.');
    // "name." and "name" both give an empty extension; a caller that must tell them apart has to
    // look for the dot itself, as SanitizeFileNameAndExtension does.
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Expects a trailing separator: "C:\a\b\" is cut to "C:\a\b" and then to "C:\a\". Without it,
// "C:\a\b" would lose two levels and give "C:\".
std::string GetParentFolder(const std::string& folder)
{
    const size_t at = LastSeparator(folder);
    if (at == std::string::npos)
        return MyComputer;
    const std::string above = folder.substr(0, at);
    // Above a drive and above the file system's root lies the computer level.
    if (above.empty() || (above.size() == 2 && above[1] == ':'))
        return MyComputer;
    return GetFolderPart(above);
}

// Takes the part between the last two separators, so the folder must end in one: "C:\a\b\" gives
// "b", but "C:\a\b" gives "a". For "C:\" the result is "C:".
std::string GetFolderName(const std::string& folder)
{
    const size_t at = LastSeparator(folder);
    if (at == std::string::npos)
        return folder;
    const std::string above = folder.substr(0, at);
    const size_t before = LastSeparator(above);
    return before == std::string::npos ? above : above.substr(before + 1);
}

// Adding the prefix twice is harmless, which the tree operations need: they prefix whole folders,
// and CopyFileTo and MoveFileTo prefix the joined file paths again.
std::string AddLongPathPrefix(const std::string& path)
{
    return path.starts_with(LongPathPrefix) ? path : LongPathPrefix + path;
}

std::string RemoveLongPathPrefix(const std::string& path)
{
    return path.starts_with(LongPathPrefix) ? path.substr(4) : path;
}

WideText AddLongPathPrefixWide(const WideText& path)
{
    return path.starts_with(u"\\\\?\\") ? path : u"\\\\?\\" + path;
}

WideText RemoveLongPathPrefixWide(const WideText& path)
{
    return path.starts_with(u"\\\\?\\") ? path.substr(4) : path;
}

std::string NormalizePath(const std::string& path)
{
    // Whatever precedes the drive letter is dropped: "file:C:\a" becomes "C:\a". A ":\" with no
    // ASCII letter before it makes the result empty.
    const size_t drive = path.find(":\\");
    if (drive != std::string::npos) {
        const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        return drive > 0 && isLetter(path[drive - 1]) ? path.substr(drive - 1) : std::string();
    }
    if (path.size() >= 2 && path[0] == '.') {
        if (path.starts_with(".\\"))
            return GetModuleFolder() + path.substr(2);
        // One step up is resolved; in "..\..\x" the second "..\" stays in the result.
        if (path.starts_with("..\\"))
            return GetParentFolder(GetModuleFolder()) + path.substr(3);
    }
    return path;
}

std::string GetModuleFilePath()
{
    std::string path;
    return PlatModuleFilePath(path) ? path : std::string();
}

std::string GetModuleFolder()
{
    const std::string path = GetModuleFilePath();
    const size_t at = LastSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string ProgramRelativePath(std::string path)
{
    // The size test guards path[1] and also lets an empty path through unchanged, so callers can
    // still test for it after this call.
    if (path.size() < 2 || path[1] == ':' || path[0] == '/' || path.starts_with(LongPathPrefix))
        return path;
    return GetModuleFolder() + path;
}

// Scans for pairs of '%' from left to right; an inserted value is not scanned again, and a last
// '%' without a partner is kept. With A undefined and B set to x, "%A%B%" first yields "%A", then
// reuses the middle '%' to open "%B%" and ends as "%Ax". "%%" stays as it is.
std::string ExpandPath(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    size_t at = 0;
    while (at < path.size()) {
        const size_t open = path.find('%', at);
        if (open == std::string::npos)
            break;
        const size_t close = path.find('%', open + 1);
        if (close == std::string::npos)
            break;
        out.append(path, at, open - at);
        const std::string name = path.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += value;
            at = close + 1;
        } else {
            // Left as written; the closing '%' may open the next reference.
            out.append(path, open, close - open);
            at = close;
        }
    }
    out.append(path, std::min(at, path.size()));
    return out;
}

BIT FileExists(std::string path)
{
    U32 attributes = 0;
    return Attributes(std::move(path), attributes) && !(attributes & PlatAttrFolder);
}

BIT FolderExists(std::string path)
{
    U32 attributes = 0;
    return Attributes(std::move(path), attributes) && (attributes & PlatAttrFolder);
}

// The path reaches the platform as given, without the join, expansion or prefix of FileExists.
U64 GetFileWriteTime(const std::string& path)
{
    U64 time = 0;
    return PlatGetFileWriteTime(path, time) ? time : 0;
}

INT CompareFileWriteTimes(const std::string& a, const std::string& b)
{
    const U64 ta = GetFileWriteTime(a), tb = GetFileWriteTime(b);
    return ta < tb ? -1 : ta > tb ? 1 : 0;
}

BIT CreateFolder(std::string path) { return !PlatCreateFolder(Prepared(std::move(path), false)); }

BIT CreateFolderPath(std::string path)
{
    path = ProgramRelativePath(std::move(path));
    if (!path.empty() && IsSeparator(path.back()))
        path.pop_back();
    // On this platform a leading separator is the root, and the walk starts there.
    std::string built = !path.empty() && IsSeparator(path.front()) ? path.substr(0, 1) : "";
    // Parts are gathered from the end and rebuilt in reverse: "C:\a\b\" gives b, a, C: and then
    // creates "C:\", "C:\a\" and "C:\a\b\" in turn.
    std::vector<std::string> parts;
    for (;;) {
        const size_t at = LastSeparator(path);
        if (at == std::string::npos) {
            if (!path.empty())
                parts.push_back(path);
            break;
        }
        parts.push_back(path.substr(at + 1)); // empty between two separators: kept
        path.resize(at);
        // The leading separator is already in `built`, so no part is stored for it. Together with
        // the kept empty parts this rebuilds "\\?\C:\a" exactly.
        if (path.empty())
            break;
    }
    BIT failed = false;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        built += *part + '\\';
        // Levels that exist already fail here by design; only the last level's result counts.
        failed = !PlatCreateFolder(ExpandPath(built));
    }
    // A last level that could not be created still counts as success if the folder is there. An
    // empty path creates nothing and gives false.
    return failed && !FolderExists(built);
}

BIT DeleteFileAt(std::string path) { return !PlatDeleteFile(Prepared(std::move(path), false)); }

BIT RenameFile(std::string path, const std::string& newName, std::string* newPath)
{
    if (path.empty())
        return true;
    // With the separator left on, GetFolderPart would return the folder itself, and the new name
    // would land inside it instead of beside it.
    if (IsSeparator(path.back()))
        path.pop_back();
    const std::string target = GetFolderPart(path) + newName;
    // Filled in before the rename is tried, so it holds the intended path even when the result is
    // true.
    if (newPath)
        *newPath = RemoveLongPathPrefix(target);
    return !PlatRenameNoReplace(AddLongPathPrefix(path), AddLongPathPrefix(target));
}

BIT RenameInFolder(std::string folder, const std::string& oldName, const std::string& newName)
{
    folder = WithTrailingSeparator(std::move(folder));
    return !PlatRenameNoReplace(AddLongPathPrefix(folder + oldName), AddLongPathPrefix(folder + newName));
}

BIT MoveFileTo(const std::string& source, const std::string& destination, FailureList& failures)
{
    return Failed(PlatMoveFile(AddLongPathPrefix(source), AddLongPathPrefix(destination)), source, failures);
}

BIT MoveFileTo(const std::string& source, const std::string& destination)
{
    FailureList discarded;
    return MoveFileTo(source, destination, discarded);
}

BIT MoveFileToFolder(const std::string& source, std::string folder, FailureList& failures)
{
    return MoveFileTo(source, WithTrailingSeparator(std::move(folder)) + GetFileNamePart(source), failures);
}

BIT CopyFileTo(const std::string& source, const std::string& destination, FailureList& failures)
{
    return Failed(PlatCopyFile(AddLongPathPrefix(source), AddLongPathPrefix(destination)), source, failures);
}

BIT CopyFileTo(const std::string& source, const std::string& destination)
{
    FailureList discarded;
    return CopyFileTo(source, destination, discarded);
}

BIT CopyFileToFolder(const std::string& source, std::string folder, FailureList& failures)
{
    return CopyFileTo(source, WithTrailingSeparator(std::move(folder)) + GetFileNamePart(source), failures);
}

BIT SanitizeFileName(std::string& name) { return CleanName(name); }

BIT SanitizeFileExtension(std::string& extension) { return CleanExtension(extension); }

// "My:File.v2.TXT" splits into "My:File.v2" and "TXT" and becomes "MyFilev2.txt". Text up to the
// last separator is dropped, which by itself does not count as a change.
BIT SanitizeFileNameAndExtension(std::string& name)
{
    std::string title = GetFileTitle(name);
    // Remembered separately so that "name." keeps its dot although its extension is empty.
    const BIT hasDot = GetFileNamePart(name).find('.') != std::string::npos;
    std::string extension = GetFileExtension(name);
    // Both parts are cleaned before the results are joined; calling the cleaners inside the ||
    // would skip the second one whenever the first reports a change.
    const BIT extensionChanged = CleanExtension(extension);
    const BIT titleChanged = CleanName(title);
    name = title + (hasDot ? "." : "") + extension;
    return extensionChanged || titleChanged;
}
