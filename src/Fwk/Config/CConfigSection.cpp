/*
 * Keeps a section's keys and decides what of it reaches a file. The section and its keys carry
 * separate origins: creating a key with origin -1 turns the section to -1 as well, and
 * WriteSection puts out nothing for a section of another origin. Copying and moving both go
 * through CreateKey on the target, so they follow the same rule.
 */
#include "Fwk/Config/CConfigSection.h"

#include "Fwk/CFileIO.h"
#include "Fwk/Config/CConfigManager.h"
#include "Fwk/Config/ConfigText.h"

#include <utility>

CConfigSection::CConfigSection(std::string name, S32 origin)
    : name_(std::move(name)), origin_(origin), dollar_(!name_.empty() && name_[0] == '$')
{
}

Sx<CConfigEntry> CConfigSection::FindKey(const std::string& name) const { return keys_.Find(name); }

Sx<CConfigEntry> CConfigSection::CreateKey(const std::string& name, S32 origin)
{
    MarkOwn(origin);
    return keys_.FindOrAdd(name, [&] { return Sx<CConfigEntry>(SITE_NEW CConfigEntry(name, origin)); });
}

U32 CConfigSection::KeyList(const Sx<CConfigEntry>*& first) const
{
    if (keys_.Empty())
        return 0;
    first = keys_.ByCreation().data();
    return static_cast<U32>(keys_.Size());
}

void CConfigSection::ClearKeys() { keys_.Clear(); }

void CConfigSection::RemoveOrigin(S32 origin)
{
    if (origin_ == origin)
        ClearKeys();
    else
        keys_.RemoveIf([origin](const CConfigEntry& key) { return key.GetOrigin() == origin; });
}

void CConfigSection::CopyKeysTo(CConfigSection& target) const
{
    // A copy of the list: the target may be this section.
    const std::vector<Sx<CConfigEntry>> keys = keys_.ByCreation();
    // A key the target already has keeps its position and only takes the text; the origin passed
    // on counts for new keys and for marking the target.
    for (const Sx<CConfigEntry>& key : keys)
        target.CreateKey(key->GetName(), key->GetOrigin())->SetFromText(key->ToText());
}

void CConfigSection::MoveKeysTo(CConfigSection& target)
{
    if (&target == this)
        return;
    CopyKeysTo(target);
    ClearKeys();
}

void CConfigSection::MarkOwn(S32 origin)
{
    // The change goes one way: a later key of another origin cannot take the section out of what
    // is saved.
    if (origin == -1 && origin_ != -1)
        origin_ = -1;
}

void CConfigSection::WriteSection(CFileIO& image) const
{
    if (origin_ != -1 || keys_.Empty())
        return;
    if (name_ != CConfigManager::UnnamedSection) {
        std::string header = "[";
        ConfigText::AppendEscaped(header, name_);
        header += "]\r\n";
        image.WriteChars(header);
    }
    // Sections whose name starts with '$' come out sorted, whatever order their keys were added
    // in.
    for (const Sx<CConfigEntry>& key : dollar_ ? keys_.ByName() : keys_.ByCreation())
        key->WriteLine(image);
    image.WriteChars("\r\n");
}
