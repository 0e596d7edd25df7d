/*
 * Keeps configuration sections in memory, answers reads with a fallback, and moves the whole store
 * to and from files. Setters create the section and key they need under OwnOrigin, the origin Load
 * also uses; MergeFile reads another file under an origin of the caller's choice, so that its keys
 * can be removed together. All file traffic passes through one shared image, which must be emptied
 * after each use. Load decides which file Save writes, and a failed Load can bar Save from that
 * file. Load, MergeFile and Save return true on failure.
 */
#include "Fwk/Config/CConfigManager.h"

#include "Fwk/CFileIO.h"
#include "Fwk/Config/ConfigText.h"
#include "Fwk/FilePaths.h"
#include "Fwk/Log.h"
#include "Platform/PlatFileIO.h"
#include "Fwk/StringUtils.h"

#include <algorithm>
#include <type_traits>

namespace {

// SectionName hands out a reference, so the name has to outlive the call; the static does.
const std::string& UnnamedName()
{
    static const std::string name(CConfigManager::UnnamedSection);
    return name;
}

// Every public operation addresses the unnamed section by an empty name; the caller's text
// stays as it was.
const std::string& SectionName(const std::string& name) { return name.empty() ? UnnamedName() : name; }

// Placements are ordinary keys named by their id in 8 hexadecimal digits: id 258 is "00000102".
std::string PlacementKey(U32 id) { return IntToHexText(id, 8); }

// The one file image through which every store loads and saves.
CFileIO& SharedImage()
{
    // One buffer serves all stores, so its bytes must be taken out or written before another load
    // or save begins.
    static CFileIO image;
    return image;
}

// Reads the whole file into the shared image; false when the file layer failed.
BIT ReadShared(const std::string& fileName)
{
    try {
        CanThrowScope scope;
        (void)SharedImage().Load(fileName);
        return true;
    } catch (const exception&) {
        // Emptied so that a failed read leaves no partial bytes for the next user.
        SharedImage().Close();
        return false;
    }
}

std::string LimitText(const CConfigManager::FileLimit& limit)
{
    return std::to_string(limit.bytes) + " bytes or " + std::to_string(limit.lines) + " lines";
}

// Whether the file on disk is within the limit's bytes (a missing file is: it fails to read).
BIT Fits(const CConfigManager::FileLimit& limit, const std::string& fileName)
{
    // All bits set means no limit, and the file's size is not even asked for.
    if (limit.bytes == ~U64(0))
        return true;
    const S64 size = PlatFileSize(ProgramRelativePath(fileName));
    if (size < 0 || U64(size) <= limit.bytes)
        return true;
    LogLine("The file \"" + LogQuoted(fileName) + "\" is not read: it is larger than the " + LimitText(limit) +
            " a game's file may have.");
    return false;
}

// Counts line feeds, so a last line without one is not counted: "a\nb" gives 1.
U64 LineCount(const std::vector<U08>& bytes) { return U64(std::count(bytes.begin(), bytes.end(), U08('\n'))); }

// Whether the shared image just read is within the limit's lines; the image is emptied if not.
BIT LinesFit(const CConfigManager::FileLimit& limit, const std::string& fileName)
{
    if (limit.lines == ~U64(0) || LineCount(SharedImage().GetBuffer()) <= limit.lines)
        return true;
    SharedImage().Close();
    LogLine("The file \"" + LogQuoted(fileName) + "\" is not read: it has more than the " + LimitText(limit) +
            " a game's file may have.");
    return false;
}

BIT ImageFits(const CConfigManager::FileLimit& limit, const CFileIO& image)
{
    // Needs no test for "no limit": nothing exceeds a limit with all bits set.
    if (image.GetBuffer().size() <= limit.bytes && LineCount(image.GetBuffer()) <= limit.lines)
        return true;
    LogLine("A game's file is not saved: it would have more than the " + LimitText(limit) + " such a file may have.");
    return false;
}
} // namespace

// Takes the name as it is; the methods here turn an empty name into the unnamed section's before
// calling.
Sx<CConfigSection> CConfigManager::FindSection(const std::string& name) const { return sections_.Find(name); }

Sx<CConfigSection> CConfigManager::GetOrCreateSection(const std::string& name, S32 origin)
{
    // The origin counts only for a new section; one that exists is returned with the origin it
    // has.
    return sections_.FindOrAdd(name, [&] { return Sx<CConfigSection>(SITE_NEW CConfigSection(name, origin)); });
}

Sx<CConfigEntry> CConfigManager::FindKey_(const std::string& section, const std::string& key) const
{
    const Sx<CConfigSection> found = FindSection(SectionName(section));
    // Null when either the section or the key is missing, so readers need a single test.
    return found ? found->FindKey(key) : Sx<CConfigEntry>();
}

BIT CConfigManager::HasSection(const std::string& section) const { return bool(FindSection(SectionName(section))); }

BIT CConfigManager::HasKey(const std::string& section, const std::string& key) const
{
    return bool(FindKey_(section, key));
}

Sx<CConfigEntry> CConfigManager::CreateKey_(const std::string& section, const std::string& key)
{
    // Writing never fails for want of a section: it is made on the way.
    return GetOrCreateSection(SectionName(section), OwnOrigin)->CreateKey(key, OwnOrigin);
}

std::string CConfigManager::GetString(const std::string& section, const std::string& key,
                                      const std::string& fallback) const
{
    const Sx<CConfigEntry> entry = FindKey_(section, key);
    // The fallback is for a missing key only; a key with an empty value gives an empty text,
    // whereas GetValue gives its fallback there.
    return entry ? entry->ToText() : fallback;
}

// Presence comes from the key, never from the value: every value, the sentinels included, reads
// back as stored.
S32 CConfigManager::GetValue(const std::string& section, const std::string& key, S32 fallback) const
{
    const Sx<CConfigEntry> entry = FindKey_(section, key);
    S32 value = fallback;
    return entry && entry->FindValue(value) ? value : fallback;
}

S32 CConfigManager::GetS32(const std::string& section, const std::string& key, S32 fallback, U32 index) const
{
    const Sx<CConfigEntry> entry = FindKey_(section, key);
    S32 value = fallback;
    // The fallback also covers an index past the list's end and a value that is not a list.
    return entry && entry->FindS32At(index, value) ? value : fallback;
}

U32 CConfigManager::GetU32(const std::string& section, const std::string& key, U32 fallback, U32 index) const
{
    // The fallback's bits survive the trip through S32: 0xFFFFFFFF becomes -1 and then 0xFFFFFFFF
    // again.
    return static_cast<U32>(GetS32(section, key, static_cast<S32>(fallback), index));
}

S64 CConfigManager::GetS64(const std::string& section, const std::string& key, S64 fallback, U32 index) const
{
    const Sx<CConfigEntry> entry = FindKey_(section, key);
    S64 value = fallback;
    return entry && entry->FindS64At(index, value) ? value : fallback;
}

U64 CConfigManager::GetU64(const std::string& section, const std::string& key, U64 fallback, U32 index) const
{
    return static_cast<U64>(GetS64(section, key, static_cast<S64>(fallback), index));
}

std::string CConfigManager::SetString(const std::string& section, const std::string& key, const std::string& text)
{
    CreateKey_(section, key)->SetText(text);
    return text;
}

S32 CConfigManager::SetValue(const std::string& section, const std::string& key, S32 value)
{
    CreateKey_(section, key)->SetValue(value);
    return value;
}

S32 CConfigManager::SetS32(const std::string& section, const std::string& key, S32 value, U32 index)
{
    // On a new key, value 7 at index 2 makes the list 0, 0, 7.
    CreateKey_(section, key)->SetS32At(value, index);
    return value;
}

U32 CConfigManager::SetU32(const std::string& section, const std::string& key, U32 value, U32 index)
{
    CreateKey_(section, key)->SetU32At(value, index);
    return value;
}

S64 CConfigManager::SetS64(const std::string& section, const std::string& key, S64 value, U32 index)
{
    CreateKey_(section, key)->SetS64At(value, index);
    return value;
}

U64 CConfigManager::SetU64(const std::string& section, const std::string& key, U64 value, U32 index)
{
    CreateKey_(section, key)->SetU64At(value, index);
    return value;
}

S32 CConfigManager::Ensure(const std::string& section, const std::string& key, S32 fallback)
{
    // Writes back what it read, so the key exists afterwards and holds a single number. A value
    // that is no number, such as "left", is replaced by the fallback.
    return SetValue(section, key, GetValue(section, key, fallback));
}

Sx<CConfigEntry> CConfigManager::FindPlacement_(const std::string& section, U32 id) const
{
    return FindKey_(section, PlacementKey(id));
}

void CConfigManager::GetPlacement(const std::string& section, U32 id, S16& x, S16& y, S16& width, S16& height,
                                  BIT& maximised) const
{
    // Without the key the outputs keep what the caller put in them; ChangePlacement relies on this
    // for its zeros.
    if (const Sx<CConfigEntry> entry = FindPlacement_(section, id))
        entry->ReadPlacement(x, y, width, height, maximised);
}

namespace {

// One placement as a value, so that a member pointer can name the component that the helpers below
// read or replace.
struct SPlacement
{
    S16 x = 0, y = 0, width = 0, height = 0;
    BIT maximised = false;
};

// One component of an entry's placement, or the fallback when it has none; the maximised flag
// of a key without a placement is false.
template <class T>
T PlacementPart(const Sx<CConfigEntry>& entry, T fallback, T SPlacement::*part)
{
    // Without the key even the maximised flag takes the fallback; it is forced to false only where
    // the key exists but holds no placement.
    if (!entry)
        return fallback;
    if (!entry->HasPlacement()) {
        if constexpr (std::is_same_v<T, S16>)
            return fallback;
        else
            return T{};
    }
    SPlacement p;
    entry->ReadPlacement(p.x, p.y, p.width, p.height, p.maximised);
    return p.*part;
}

// Replaces one component; the others of an id without a placement start at 0.
template <class T>
T ChangePlacement(CConfigManager& store, const std::string& section, U32 id, T SPlacement::*part, T value)
{
    // The components share one text, so changing one means reading and rewriting all: x set to 30
    // on 10, 20, 640, 480 stores 30, 20, 640, 480. On a new id, x set to 5 stores 5, 0, 0, 0, not
    // maximised.
    SPlacement p;
    store.GetPlacement(section, id, p.x, p.y, p.width, p.height, p.maximised);
    p.*part = value;
    store.SetPlacement(section, id, p.x, p.y, p.width, p.height, p.maximised);
    return value;
}

} // namespace

S16 CConfigManager::GetPlacementX(const std::string& section, U32 id, S16 fallback) const
{
    return PlacementPart(FindPlacement_(section, id), fallback, &SPlacement::x);
}

S16 CConfigManager::GetPlacementY(const std::string& section, U32 id, S16 fallback) const
{
    return PlacementPart(FindPlacement_(section, id), fallback, &SPlacement::y);
}

S16 CConfigManager::GetPlacementWidth(const std::string& section, U32 id, S16 fallback) const
{
    return PlacementPart(FindPlacement_(section, id), fallback, &SPlacement::width);
}

S16 CConfigManager::GetPlacementHeight(const std::string& section, U32 id, S16 fallback) const
{
    return PlacementPart(FindPlacement_(section, id), fallback, &SPlacement::height);
}

BIT CConfigManager::GetPlacementMaximised(const std::string& section, U32 id, BIT fallback) const
{
    return PlacementPart(FindPlacement_(section, id), fallback, &SPlacement::maximised);
}

void CConfigManager::SetPlacement(const std::string& section, U32 id, S16 x, S16 y, S16 width, S16 height,
                                  BIT maximised)
{
    CreateKey_(section, PlacementKey(id))->SetPlacement(x, y, width, height, maximised);
}

S16 CConfigManager::SetPlacementX(const std::string& section, U32 id, S16 value)
{
    return ChangePlacement(*this, section, id, &SPlacement::x, value);
}

S16 CConfigManager::SetPlacementY(const std::string& section, U32 id, S16 value)
{
    return ChangePlacement(*this, section, id, &SPlacement::y, value);
}

S16 CConfigManager::SetPlacementWidth(const std::string& section, U32 id, S16 value)
{
    return ChangePlacement(*this, section, id, &SPlacement::width, value);
}

S16 CConfigManager::SetPlacementHeight(const std::string& section, U32 id, S16 value)
{
    return ChangePlacement(*this, section, id, &SPlacement::height, value);
}

BIT CConfigManager::SetPlacementMaximised(const std::string& section, U32 id, BIT value)
{
    return ChangePlacement(*this, section, id, &SPlacement::maximised, value);
}

U32 CConfigManager::GetKeyList(const std::string& section, const Sx<CConfigEntry>*& first) const
{
    const Sx<CConfigSection> found = FindSection(SectionName(section));
    // For a missing section the count is 0 and `first` is left as it was, so look at the count
    // before using the pointer.
    return found ? found->KeyList(first) : 0;
}

// The index is not checked; it must be below the count GetKeyList returned for these keys.
std::string ConfigKeyNameAt(const Sx<CConfigEntry>* keys, U32 index) { return keys[index]->GetName(); }

void CConfigManager::DeleteSection(const std::string& section)
{
    const std::string& name = SectionName(section);
    // Goes by name alone, whatever the section's origin.
    sections_.RemoveIf([&](const CConfigSection& s) { return s.GetName() == name; });
}

void CConfigManager::CopySection(const std::string& from, const std::string& to)
{
    const Sx<CConfigSection> source = FindSection(SectionName(from));
    // A missing source changes nothing; in particular, no empty destination is created.
    if (source)
        source->CopyKeysTo(*GetOrCreateSection(SectionName(to), OwnOrigin));
}

void CConfigManager::MoveSection(const std::string& from, const std::string& to)
{
    const Sx<CConfigSection> source = FindSection(SectionName(from));
    // Hands over the keys; the source section itself is not removed here.
    if (source)
        source->MoveKeysTo(*GetOrCreateSection(SectionName(to), OwnOrigin));
}

void CConfigManager::RemoveOrigin(S32 origin)
{
    // Keys go first, from every section, since one origin's keys may lie in a section created by
    // another. After that, sections are dropped by their own origin.
    for (const Sx<CConfigSection>& section : sections_.ByCreation())
        section->RemoveOrigin(origin);
    sections_.RemoveIf([origin](const CConfigSection& s) { return s.GetOrigin() == origin; });
}

void CConfigManager::Clear()
{
    // Emptying each section first means that one still held elsewhere through Sx has no keys left
    // either. The file name stays, so Load with that same name will not read the file again.
    for (const Sx<CConfigSection>& section : sections_.ByCreation())
        section->ClearKeys();
    sections_.Clear();
}

void CConfigManager::ReadText(std::string_view bytes, S32 origin)
{
    // The views below point into this string, so it must live until the loop ends.
    const std::string tokens = ConfigText::Tokenize(bytes);
    // Keys before the first header belong to the unnamed section, which is created even for an
    // empty text.
    Sx<CConfigSection> current = GetOrCreateSection(UnnamedName(), origin);
    std::string_view rest = tokens;
    while (!rest.empty()) {
        const std::size_t end = rest.find(ConfigText::LineMark);
        const std::string_view line = rest.substr(0, end);
        // Without another line mark the rest becomes empty, which ends the loop after this line.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty())
            continue;
        // Tested before the header form: a line with a separator is a key even when it stands in
        // brackets, so "[a=b]" gives key "[a" with value "b]".
        if (const std::size_t sep = line.find(ConfigText::SeparatorMark); sep != std::string_view::npos) {
            if (!current)
                continue;
            // Later separators stand for the '=' they were read from.
            std::string value(line.substr(sep + 1));
            // Only the first separator splits: "a=b=c" is key "a" with value "b=c".
            std::replace(value.begin(), value.end(), ConfigText::SeparatorMark, '=');
            current->CreateKey(std::string(line.substr(0, sep)), origin)->SetFromText(value);
        } else if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // A header met again continues the section it named before: "[Main]" finds or creates
            // "Main".
            current = GetOrCreateSection(std::string(line.substr(1, line.size() - 2)), origin);
        } else {
            // A stray line: keys up to the next header belong nowhere.
            current = Sx<CConfigSection>();
        }
    }
}

BIT CConfigManager::Load(const std::string& fileName)
{
    if (fileName.empty()) {
        // An empty name detaches the store from its file: its own keys go, and Save does nothing
        // until another file is loaded.
        RemoveOrigin(OwnOrigin);
        fileName_.clear();
        loadFailed_ = false;
        fileUnread_ = false;
        return false;
    }
    // The current file is not read twice, even if it has changed or failed to load; loading an
    // empty name first makes a new read possible.
    if (fileName == fileName_)
        return false;
    // The size is checked before reading, so a file that is too large never enters memory; lines
    // can be counted only afterwards. On failure the keys already in the store stay.
    if (!Fits(limit_, fileName) || !ReadShared(fileName) || !LinesFit(limit_, fileName)) {
        // The name is taken even on failure, so Save can create a file that was missing.
        fileName_ = fileName;
        loadFailed_ = true;
        // A file that holds something but was not read is not the store's to write over.
        fileUnread_ = PlatFileSize(ProgramRelativePath(fileName)) > 0;
        // Each failed load allows one log line from Save.
        unreadLogged_ = false;
        return true;
    }
    fileUnread_ = false;
    // The previous file's keys go only now that the new one has been read. Keys set before any
    // file was named stay, and the file is read in on top of them.
    if (!fileName_.empty() || loadFailed_)
        RemoveOrigin(OwnOrigin);
    std::vector<U08> bytes;
    // Swapping takes the bytes without a copy and leaves the shared image free before parsing
    // starts.
    bytes.swap(SharedImage().GetBuffer());
    SharedImage().Close();
    ReadText({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, OwnOrigin);
    fileName_ = fileName;
    loadFailed_ = false;
    return false;
}

BIT CConfigManager::MergeFile(const std::string& fileName, S32 origin)
{
    if (fileName.empty()) {
        // An empty name takes back everything merged under this origin.
        RemoveOrigin(origin);
        return false;
    }
    // A failed read leaves the store unchanged. A successful one adds to what the origin already
    // has, as nothing is removed first.
    if (!ReadShared(fileName))
        return true;
    std::vector<U08> bytes;
    bytes.swap(SharedImage().GetBuffer());
    SharedImage().Close();
    ReadText({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, origin);
    return false;
}

void CConfigManager::WriteAll(CFileIO& image) const
{
    // The unnamed section goes first because ReadText assigns to it the keys that precede any
    // header; after another section they would be read as that section's.
    const Sx<CConfigSection> unnamed = FindSection(UnnamedName());
    if (unnamed)
        unnamed->WriteSection(image);
    for (const Sx<CConfigSection>& section : sections_.ByCreation())
        if (section.Get() != unnamed.Get())
            section->WriteSection(image);
}

BIT CConfigManager::Save()
{
    // A store without a file has nothing to save, which is no failure.
    if (fileName_.empty())
        return false;
    // Writing over a file the store never read would lose what it holds; once it is gone, the
    // store's file may be written.
    if (fileUnread_ && PlatFileSize(ProgramRelativePath(fileName_)) > 0) {
        if (!unreadLogged_)
            LogLine("The file \"" + LogQuoted(fileName_) +
                    "\" is not saved: it was not read, and saving would write over what it holds.");
        unreadLogged_ = true;
        return true;
    }
    // The unread file is now gone or empty, so this save and later ones may write.
    fileUnread_ = false;
    CFileIO& image = SharedImage();
    try {
        CanThrowScope scope;
        // WriteAll appends, so the image has to start empty.
        image.Close();
        WriteAll(image);
        // Checked before anything reaches the disk: a store over the limit leaves the existing
        // file as it is.
        if (!ImageFits(limit_, image)) {
            image.Close();
            return true;
        }
        (void)image.Save(fileName_);
        image.Close();
        return false;
    } catch (const exception&) {
        // Whether building the image or saving it failed, no bytes are left for the next user.
        image.Close();
        return true;
    }
}
