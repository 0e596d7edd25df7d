/*
 * Decides whether a game's own code files may run, from kept answers or by asking one question
 * about the files still open. SetGameCodeOwner has to come first, because its values give the
 * settings key, the shown name and the folder that kept names are cut from. A caller pairs a path
 * with a digest through GameCodeFileOf; MayRunGameCode then parses the kept text, looks for
 * entries matching name and digest, asks about the rest and writes the new answers back.
 */
#include "Fwk/GameCodeConsent.h"

#include "Fwk/Config/CConfigManager.h"
#include "Fwk/FilePaths.h"
#include "Fwk/Log.h"
#include "Libs/7zCrypto/7zCrypto.h"
#include "Main/Engine/CMain.h"
#include "Platform/PlatMessageBox.h"

#include <algorithm>
#include <fstream>

namespace
{
constexpr const char* Section = "GameCode";
constexpr const char* HeadlessKey = "HeadlessAnswer";
constexpr std::size_t DigestDigits = 2 * Sha256DigestSize;

std::string ownerLucid, ownerName, ownerFolder;
GameCodeQuestion question = nullptr;

// The high half of a byte comes first, so 0xA5 gives "a5". Kept digests are compared as text, so
// changing the case of the digits would make every kept answer miss.
std::string Hex(const U08 (&digest)[Sha256DigestSize])
{
    constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (const U08 byte : digest)
        text += Digits[byte >> 4], text += Digits[byte & 15];
    return text;
}

// The name a kept entry uses: the path within the game's folder (else within the program's,
// else the whole path), its separators written as backslashes so that it fits in one settings value. Two
// paths that come out alike share an answer only for the same digest, that is the same code.
std::string KeptName(const std::string& path)
{
    std::string name = path;
    // The game's folder is tried first, so a game inside the program's folder gets the shorter
    // name: with ownerFolder "/p/g/", "/p/g/lib/a.so" becomes "lib\a.so". Without its closing
    // separator the folder would also match a neighbour such as "/p/g2/".
    for (const std::string& folder : {ownerFolder, GetModuleFolder()})
        if (!folder.empty() && path.size() > folder.size() && path.starts_with(folder)) {
            name = path.substr(folder.size());
            break;
        }
    name = LogQuoted(name);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// The name that answers were kept under before: the path's last part alone.
std::string FormerKeptName(const std::string& path)
{
    std::string name = LogQuoted(GetFileNamePart(path));
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

struct KeptEntry
{
    BIT allowed;
    std::string digest, name;
};

std::vector<KeptEntry> ParseKept(const std::string& value)
{
    std::vector<KeptEntry> entries;
    for (std::size_t at = 0; at < value.size();) {
        // After the last '/' find gives npos, which min turns into the end of the text; at then
        // passes that end and the loop stops.
        const std::size_t end = std::min(value.find('/', at), value.size());
        const std::string entry = value.substr(at, end - at);
        at = end + 1;
        // With 64 digest digits the colons stand at 1 and 66 and the name starts at 67, so the
        // shortest entry has 68 characters. The size test comes first to keep the indexes in
        // range. An entry of another form is dropped, and the next write of KeptText removes it
        // from the settings.
        if (entry.size() > DigestDigits + 3 && (entry[0] == '0' || entry[0] == '1') && entry[1] == ':' &&
            entry[DigestDigits + 2] == ':')
            entries.push_back({entry[0] == '1', entry.substr(2, DigestDigits), entry.substr(DigestDigits + 3)});
    }
    return entries;
}

std::string KeptText(const std::vector<KeptEntry>& entries)
{
    std::string value;
    for (const KeptEntry& e : entries)
        value += (value.empty() ? "" : "/") + std::string(e.allowed ? "1:" : "0:") + e.digest + ":" + e.name;
    return value;
}

std::string QuestionText(const std::vector<GameCodeFile>& files)
{
    std::string text = "The game \"" + LogQuoted(ownerName) + "\" brings program code of its own:\r\n";
    for (const GameCodeFile& file : files)
        text += "\r\n    " + LogQuoted(file.path);
    return text + "\r\n\r\nIt would run with your rights, unchecked by this program. Run it?";
}
} // namespace

void SetGameCodeOwner(const std::string& lucidText, const std::string& name, const std::string& folder)
{
    ownerLucid = lucidText;
    ownerName = name;
    ownerFolder = folder;
}

void SetGameCodeQuestion_(GameCodeQuestion ask) { question = ask; }

GameCodeFile GameCodeFileOf(const std::string& path, const std::vector<U08>& code)
{
    U08 digest[Sha256DigestSize];
    Sha256OfBuffer(digest, code.data(), code.size());
    return {path, Hex(digest)};
}

GameCodeFile GameCodeFileOf(const std::string& path)
{
    Sha256State state;
    Sha256Init(state);
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    // A short last read fails the stream, but gcount still tells how many bytes arrived, so the
    // tail is hashed too.
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        Sha256Update(state, buffer.data(), std::size_t(in.gcount()));
    }
    U08 digest[Sha256DigestSize];
    Sha256Final(state, digest);
    return {path, Hex(digest)};
}

BIT MayRunGameCode(const std::vector<GameCodeFile>& files)
{
    if (ownerLucid.empty() || files.empty())
        return true;
    CConfigManager& settings = CMain::Settings();
    std::vector<KeptEntry> kept = ParseKept(settings.GetString(Section, ownerLucid, ""));
    BIT allowed = true;
    std::vector<GameCodeFile> unanswered;
    BIT renamed = false;
    for (const GameCodeFile& file : files) {
        const std::string name = KeptName(file.path);
        const auto keptAs = [&](const std::string& n) {
            return std::find_if(kept.begin(), kept.end(),
                                [&](const KeptEntry& e) { return e.name == n && e.digest == file.digest; });
        };
        auto found = keptAs(name);
        // An answer kept under the file's name alone, for the same code, answers for the file
        // and is kept under its path from now on.
        if (const std::string former = FormerKeptName(file.path); found == kept.end() && former != name)
            if (const auto old = keptAs(former); old != kept.end()) {
                // Copied first, because erase_if and push_back invalidate old and found. The
                // former entry itself stays, so a file of the same name and code in another folder
                // can still use it.
                const BIT answer = old->allowed;
                std::erase_if(kept, [&](const KeptEntry& e) { return e.name == name; });
                kept.push_back({answer, file.digest, name});
                found = kept.end() - 1;
                renamed = true;
            }
        // A kept refusal settles the result as false, but the loop goes on, so the remaining files
        // are still asked about and get answers of their own.
        if (found == kept.end())
            unanswered.push_back(file);
        else
            allowed = allowed && found->allowed;
    }
    // Written before the question, so answers taken over from former names are kept even when the
    // headless return below is taken.
    if (renamed)
        (void)settings.SetString(Section, ownerLucid, KeptText(kept));
    if (unanswered.empty())
        return allowed;
    const S32 answer = (question ? question : &PlatAskMessageBox)(QuestionText(unanswered), CMain::ProgramTitle);
    // A negative answer means that no one was asked; a kept refusal still outweighs the headless
    // setting.
    if (answer < 0)
        return allowed && settings.GetS64(Section, HeadlessKey, 1, 0) != 0;
    // A file's new answer takes the place of the one kept for its name.
    for (const GameCodeFile& file : unanswered) {
        const std::string name = KeptName(file.path);
        std::erase_if(kept, [&](const KeptEntry& e) { return e.name == name; });
        kept.push_back({answer != 0, file.digest, name});
    }
    (void)settings.SetString(Section, ownerLucid, KeptText(kept));
    return allowed && answer != 0;
}
