#pragma once
// One file type, or one program or icon file: its description, tint and three images (16x16,
// 32x32, 48x48). Made by the counted allocator and shared through Sx; the file-type manager's
// table and queues and every caller hold counted references. Main thread only.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

struct BITMAP;

class CFileTypeEntry
{
public:
    // With keyOnly set, construction stops as soon as the key is known.
    CFileTypeEntry(const std::string& extension, const std::string& path, BIT delayed, BIT keyOnly);
    ~CFileTypeEntry();
    CFileTypeEntry(const CFileTypeEntry&) = delete;
    CFileTypeEntry& operator=(const CFileTypeEntry&) = delete;

    // Replaces the images by the final ones; nothing once they are in place.
    void LoadIcons();
    // Sets the tint from the most saturated hue of a 32-bit image, when it has coloured pixels.
    void ComputeTint(BITMAP* image);

    // The images belong to the entry and go with it: whoever keeps one must keep the entry.
    const std::vector<BITMAP*>& GetIcons() const { return icons; }
    std::string GetKey() const { return typeKey; }
    const std::string& GetDescription() const { return description; }
    S32 GetTint() const { return tint; }
    BIT IsLoaded() const { return loaded; }
    BIT IsPerFile() const { return perFile; }
    const std::string& GetDefaultIcon() const { return defaultIcon; }
    const std::string& GetIconModule() const { return iconModule; }
    U32 GetIconIndex() const { return iconIndex; }

    // Byte i of the key (the per-file key for a per-file entry, else the type key); 0 at or past
    // its end.
    U08 KeyCharAt(U32 i) const;
    U32 KeyLength() const;

    // Reads the default value of a key below the registry's classes root; empty when missing.
    using ClassesRootReader = std::string (*)(const std::string& keyPath);
    // Replaces the reader (tests); null restores the default, the desktop's file types
    // (PlatClassesRootValue).
    static void SetClassesRootReader(ClassesRootReader reader);

    // The built-in images (null where one was never loaded): six placeholders (file 16, 32, 48,
    // program 16, 32, 48) and seven defaults (the same, then "all files").
    static BITMAP* Placeholder(U32 i);
    static BITMAP* DefaultImage(U32 i);

private:
    void SetBuiltIn_(BITMAP* (*list)(U32), U32 first, U32 second, U32 third);
    void ReadClass_();
    // Expands and cleans the default-icon value and takes its module and icon number apart.
    void ParseDefaultIcon_();
    void ReleaseIcons_();

    std::vector<BITMAP*> icons;
    S32 tint = -1;
    std::string path;
    std::string fileKey;
    std::string typeKey;
    std::string progId;
    std::string description;
    std::string defaultIcon;
    std::string iconModule;
    U32 iconIndex = 0;
    BIT iconIsFile = false;
    BIT perFile = false;
    BIT delayed = false;
    BIT loaded = false;
    BIT ownsIcons_ = false; // decoded for this entry, so destroyed with it
};
