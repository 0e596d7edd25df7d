#pragma once
// A configuration store: named sections of keyed values, read from and written to files in the
// configuration text format (the settings file, save files, the GUI state file). Getters never
// fail: a missing section or key, or a key of another kind, gives the caller's default. Setters
// create what they need. Content carries an origin: -1 for the store's own, which Load reads
// and Save writes; any other number for content MergeFile added, which Save never writes.
// Stores are file-scope objects of their users; main thread only. All stores share one file
// image for loading and saving, so loads and saves never overlap.

#include "Fwk/Config/CConfigEntry.h"
#include "Fwk/Config/CConfigNamedList.h"
#include "Fwk/Config/CConfigSection.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

#include <string>
#include <string_view>
#include <vector>

class CFileIO;

class CConfigManager
{
public:
    // The section of the keys before a file's first header; an empty section name means it.
    static constexpr std::string_view UnnamedSection{"\x01", 1};
    static constexpr S32 OwnOrigin = -1;

    std::string GetString(const std::string& section, const std::string& key, const std::string& fallback) const;
    S32 GetValue(const std::string& section, const std::string& key, S32 fallback) const;
    S32 GetS32(const std::string& section, const std::string& key, S32 fallback, U32 index) const;
    U32 GetU32(const std::string& section, const std::string& key, U32 fallback, U32 index) const;
    S64 GetS64(const std::string& section, const std::string& key, S64 fallback, U32 index) const;
    U64 GetU64(const std::string& section, const std::string& key, U64 fallback, U32 index) const;

    std::string SetString(const std::string& section, const std::string& key, const std::string& text);
    S32 SetValue(const std::string& section, const std::string& key, S32 value);
    S32 SetS32(const std::string& section, const std::string& key, S32 value, U32 index);
    U32 SetU32(const std::string& section, const std::string& key, U32 value, U32 index);
    S64 SetS64(const std::string& section, const std::string& key, S64 value, U32 index);
    U64 SetU64(const std::string& section, const std::string& key, U64 value, U32 index);
    // The value or the default, written back so that the key appears in the file.
    S32 Ensure(const std::string& section, const std::string& key, S32 fallback);

    // Window placements, keyed by the id as 8 upper-case hexadecimal digits. A missing key
    // leaves the outputs of GetPlacement untouched.
    void GetPlacement(const std::string& section, U32 id, S16& x, S16& y, S16& width, S16& height,
                      BIT& maximised) const;
    S16 GetPlacementX(const std::string& section, U32 id, S16 fallback) const;
    S16 GetPlacementY(const std::string& section, U32 id, S16 fallback) const;
    S16 GetPlacementWidth(const std::string& section, U32 id, S16 fallback) const;
    S16 GetPlacementHeight(const std::string& section, U32 id, S16 fallback) const;
    BIT GetPlacementMaximised(const std::string& section, U32 id, BIT fallback) const;
    void SetPlacement(const std::string& section, U32 id, S16 x, S16 y, S16 width, S16 height, BIT maximised);
    // Replace one component; the others of an id without a placement start at 0.
    S16 SetPlacementX(const std::string& section, U32 id, S16 value);
    S16 SetPlacementY(const std::string& section, U32 id, S16 value);
    S16 SetPlacementWidth(const std::string& section, U32 id, S16 value);
    S16 SetPlacementHeight(const std::string& section, U32 id, S16 value);
    BIT SetPlacementMaximised(const std::string& section, U32 id, BIT value);

    // The section's keys in creation order (see CConfigSection::KeyList); 0 for a missing one.
    U32 GetKeyList(const std::string& section, const Sx<CConfigEntry>*& first) const;
    void DeleteSection(const std::string& section);
    void CopySection(const std::string& from, const std::string& to);
    // The emptied source section stays. Moving a section onto itself changes nothing.
    void MoveSection(const std::string& from, const std::string& to);

    // True when the file could not be read; the store then keeps its content but takes the
    // name, so a later Save writes there. Loading the current name again does nothing. A file
    // beyond the store's file limit counts as unreadable (one log line), read no further than
    // its size.
    BIT Load(const std::string& fileName);
    // Reads a file as additional content of that origin; true when it could not be read.
    BIT MergeFile(const std::string& fileName, S32 origin);
    // Writes the own content to the file name, through a temporary file renamed over it, so a
    // failed save leaves the old file whole. True when writing failed; false without a name.
    // Content beyond the store's file limit is not written (one log line): the file stays whole.
    // A file that Load found but could not read is not written over while it is there (one log
    // line): true.
    BIT Save();

    // The most bytes and lines a file of this store may have, read or written; none by default.
    // For stores whose files a game writes: what one run saves, the next start can read.
    struct FileLimit
    {
        U64 bytes = ~U64(0);
        U64 lines = ~U64(0);
    };
    void SetFileLimit(FileLimit limit) { limit_ = limit; }
    FileLimit GetFileLimit() const { return limit_; }
    // Whether the section, or the key in it, exists (an empty name means the default one).
    BIT HasSection(const std::string& section) const;
    BIT HasKey(const std::string& section, const std::string& key) const;
    // The key's entry (the names as HasKey takes them); null when it is missing.
    Sx<CConfigEntry> FindEntry(const std::string& section, const std::string& key) const { return FindKey_(section, key); }
    void Clear();

    Sx<CConfigSection> FindSection(const std::string& name) const;
    // Every section, in creation order.
    const std::vector<Sx<CConfigSection>>& SectionList() const { return sections_.ByCreation(); }
    // Does not map an empty name to the unnamed section.
    Sx<CConfigSection> GetOrCreateSection(const std::string& name, S32 origin);
    void RemoveOrigin(S32 origin);
    // Appends the store's text: the unnamed section first, then the others in creation order.
    void WriteAll(CFileIO& image) const;
    // The reader of Load and MergeFile over a file's bytes already in memory.
    void ReadText(std::string_view bytes, S32 origin);

    const std::string& GetFileName() const { return fileName_; }
    BIT LoadFailed() const { return loadFailed_; }

private:
    Sx<CConfigEntry> FindKey_(const std::string& section, const std::string& key) const;
    Sx<CConfigEntry> CreateKey_(const std::string& section, const std::string& key);
    Sx<CConfigEntry> FindPlacement_(const std::string& section, U32 id) const;

    CConfigNamedList<CConfigSection> sections_;
    std::string fileName_;
    BIT loadFailed_ = false;
    // The file of the name was there when Load could not read it (beyond the limit, or not
    // readable); Save refuses to write over it while it is there (logged once a load).
    BIT fileUnread_ = false;
    BIT unreadLogged_ = false;
    FileLimit limit_;
};

// The name of the key at a creation position of a list from CConfigManager::GetKeyList.
std::string ConfigKeyNameAt(const Sx<CConfigEntry>* keys, U32 index);
