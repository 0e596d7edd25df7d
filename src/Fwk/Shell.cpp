/*
 * Turns command lines and paths into argument vectors for the platform's process starter. Quoting
 * is resolved here, word by word, before anything starts. Opening and exploring share one helper,
 * which passes the finished path as a single argument, so blanks in it need no quotes.
 */
#include "Fwk/Shell.h"

#include "Fwk/FilePaths.h"
#include "Platform/PlatFiles.h"
#include "Platform/PlatFolders.h"
#include "Platform/PlatProcess.h"

namespace
{
// The desktop's opener; it opens a folder in the file manager, so "explore" is "open" of the
// folder.
constexpr const char* Opener = "xdg-open";

void OpenWithDesktop(std::string path, BIT wait)
{
    path = ExpandPath(ProgramRelativePath(std::move(path)));
    // A path that comes out empty starts nothing, not even the opener.
    if (!path.empty())
        PlatStartProgram({Opener, PlatNativePath(path)}, wait);
}
} // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::string word;
    BIT inWord = false, quoted = false;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        // Tested before the plain quote, so \" never opens or closes a group. A backslash before
        // any other character is kept.
        if (c == '\\' && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
            word += '"';
            inWord = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            // Quotes make a word even with nothing between them: run "" gives two words, the
            // second empty.
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

void RunProgram(const std::string& commandLine, BIT wait) { PlatStartProgram(SplitCommandLine(commandLine), wait); }

void ShellOpen(std::string path, BIT wait) { OpenWithDesktop(std::move(path), wait); }

void ShellExplore(std::string path, BIT wait) { OpenWithDesktop(std::move(path), wait); }

std::string GetVolumeLabel(const std::string& rootPath)
{
    const std::string label = rootPath.empty() ? std::string() : PlatVolumeLabel(rootPath);
    return label.empty() ? "Local Disk" : label;
}
