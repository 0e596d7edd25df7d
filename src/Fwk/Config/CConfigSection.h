#pragma once
// One named section of a configuration store with its keys, kept in name order for lookups
// and in creation order for writing. Held through Sx by its store; main thread only.

#include "Fwk/Config/CConfigEntry.h"
#include "Fwk/Config/CConfigNamedList.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

#include <string>

class CFileIO;

class CConfigSection
{
public:
    CConfigSection(std::string name, S32 origin);

    Sx<CConfigEntry> FindKey(const std::string& name) const;
    // The existing key of that name, or a new one; an own creation makes the section own.
    Sx<CConfigEntry> CreateKey(const std::string& name, S32 origin);
    // The keys in creation order: sets `first` and returns the count; 0 leaves `first` as it
    // was. Valid until the section changes.
    U32 KeyList(const Sx<CConfigEntry>*& first) const;
    void ClearKeys();
    // The section's own origin removes every key; another removes the keys of that origin.
    void RemoveOrigin(S32 origin);
    // Values travel as their ToText form.
    void CopyKeysTo(CConfigSection& target) const;
    void MoveKeysTo(CConfigSection& target);
    void MarkOwn(S32 origin);
    // Appends the header and key lines; sections of another origin or without keys write nothing.
    void WriteSection(CFileIO& image) const;

    const std::string& GetName() const { return name_; }
    S32 GetOrigin() const { return origin_; }
    BIT IsDollar() const { return dollar_; }

private:
    std::string name_;
    CConfigNamedList<CConfigEntry> keys_;
    S32 origin_;
    BIT dollar_;
};
