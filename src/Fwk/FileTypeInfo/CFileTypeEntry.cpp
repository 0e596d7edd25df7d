/*
 * Builds the display data of a file type, or of one program or icon file: keys, description, three
 * images and a tint. The constructor forms the keys, reads the registered class and sets built-in
 * images or loads the final ones; a delayed entry gets placeholders and keeps loaded false until a
 * LoadIcons call replaces them. Built-in images are shared between entries, while decoded ones
 * belong to one entry, and ownsIcons_ tells the two apart when images are released.
 */
#include "Fwk/FileTypeInfo/CFileTypeEntry.h"

#include "Fwk/CanThrow.h"
#include "Fwk/FilePaths.h"
#include "Fwk/FileTypeInfo/IconColors.h"
#include "Fwk/FileTypeInfo/IconDecoding.h"
#include "Fwk/PngImages.h"
#include "Fwk/StringUtils.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Platform/PlatFileTypes.h"
#include "Platform/PlatFiles.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <climits>
#include <type_traits>

namespace {

constexpr std::array<const char*, 6> PlaceholderFiles = {
    "RavenGUI\\img\\DelayLoadFileIcon16x16.png",    "RavenGUI\\img\\DelayLoadFileIcon32x32.png",
    "RavenGUI\\img\\DelayLoadFileIcon48x48.png",    "RavenGUI\\img\\DelayLoadApplication16x16.png",
    "RavenGUI\\img\\DelayLoadApplication32x32.png", "RavenGUI\\img\\DelayLoadApplication48x48.png",
};
constexpr std::array<const char*, 7> DefaultFiles = {
    "RavenGUI\\img\\DefaultFileIcon16x16.png",    "RavenGUI\\img\\DefaultFileIcon32x32.png",
    "RavenGUI\\img\\DefaultFileIcon48x48.png",    "RavenGUI\\img\\DefaultApplication16x16.png",
    "RavenGUI\\img\\DefaultApplication32x32.png", "RavenGUI\\img\\DefaultApplication48x48.png",
    "RavenGUI\\img\\AllFilesRGUI.png",
};
constexpr const char* SystemFolder = "C:\\WINDOWS\\System32\\";
// The buffer of the long-path query holds 260 characters with the terminating zero.
constexpr U32 LongPathLimit = 259;
constexpr U32 HueBins = 32;

// Kept for the whole process: nothing destroys the images, and the lists are plain arrays that
// static destruction leaves alone, so they stay reachable to the end and hold no heap block.
template <std::size_t N>
struct BuiltInImages
{
    std::array<BITMAP*, N> images{};
    U32 count = 0; // loaded, from the first
    BIT Empty() const { return count == 0; }
    void Add(BITMAP* image)
    {
        if (count < N)
            images[count++] = image;
    }
};
BuiltInImages<PlaceholderFiles.size()> placeholders;
BuiltInImages<DefaultFiles.size()> defaults;
static_assert(std::is_trivially_destructible_v<BuiltInImages<1>>);

CFileTypeEntry::ClassesRootReader readClassesRoot = PlatClassesRootValue;

// Loads the built-in images in table order; an exception stops the loading where it happened.
void LoadBuiltInImages()
{
    // Both tables load in one try, so an exception among the placeholders leaves the defaults
    // empty too. No file is skipped, so an index into a list matches the position in its table.
    try {
        CanThrowScope scope;
        for (const char* file : PlaceholderFiles)
            placeholders.Add(LoadPNG(file).Value());
        for (const char* file : DefaultFiles)
            defaults.Add(LoadPNG(file).Value());
    } catch (const exception&) {
        // An entry shows no image where a built-in one is missing.
    }
}

template <std::size_t N>
BITMAP* At(const BuiltInImages<N>& list, U32 i)
{
    return i < list.count ? list.images[i] : nullptr;
}

std::string ExtensionStem(const std::string& extension)
{
    return extension.substr(0, extension.find_first_of("\\/"));
}

// The runtime's decimal conversion: blanks skipped, a sign, digits up to the first other byte.
S32 DecimalPrefix(const std::string& text)
{
    size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos)
        return 0;
    BIT negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    S64 value = 0;
    // The cap at INT_MAX + 1 keeps a long digit run from overflowing and still lets a minus sign
    // reach INT_MIN: "99999999999" gives 2147483647, "-2147483648" gives itself.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<S64>(value * 10 + (text[i] - '0'), S64(INT_MAX) + 1);
    value = negative ? -value : value;
    return S32(std::clamp<S64>(value, INT_MIN, INT_MAX));
}

} // namespace

CFileTypeEntry::CFileTypeEntry(const std::string& extension, const std::string& path_, BIT delayed_,
                               BIT keyOnly)
    : path(path_), delayed(delayed_)
{
    const std::string stem = ExtensionStem(extension);
    // The question mark, which no Windows file name can hold, parts the type from the path, whose
    // case is kept: "EXE" with "C:\A.exe" gives "exe?C:\A.exe".
    fileKey = ToLower(stem) + "?" + path;
    typeKey = ToLower(extension);
    const std::string upperStem = ToUpper(stem);
    description = upperStem.empty() ? "File" : upperStem == "*" ? "All Files" : upperStem + " File";
    // Key-only probes get here as well. If the very first placeholder failed to load, both lists
    // are still empty, so the next entry tries again without adding an image twice.
    if (placeholders.Empty())
        LoadBuiltInImages();
    perFile = (typeKey == "exe" || typeKey == "ico" || typeKey == "icl") && !path.empty();
    if (keyOnly)
        return;

    ReadClass_();
    const std::string typeStem = ExtensionStem(typeKey);
    // Without a path these types have no file to take icons from, so the built-in images are
    // final, whatever icon the registry names.
    if (path.empty() && (typeKey == "*" || typeKey == "exe" || typeKey == "ico" || typeKey == "icl")) {
        if (typeKey == "*")
            SetBuiltIn_(DefaultImage, 6, 6, 6);
        else if (typeKey == "exe")
            SetBuiltIn_(DefaultImage, 3, 4, 5);
        else
            SetBuiltIn_(DefaultImage, 0, 1, 2);
        loaded = true;
    }
    // SetBuiltIn_ makes three slots even where images are missing, so this tests whether images
    // were chosen above, not whether they exist.
    if (!icons.empty())
        return;
    if (delayed) {
        if (typeStem == "exe")
            SetBuiltIn_(Placeholder, 3, 4, 5);
        else
            SetBuiltIn_(Placeholder, 0, 1, 2);
    } else {
        LoadIcons();
    }
}

CFileTypeEntry::~CFileTypeEntry() { ReleaseIcons_(); }

void CFileTypeEntry::ReadClass_()
{
    progId = readClassesRoot("." + ExtensionStem(typeKey));
    if (progId.empty())
        return;
    const std::string name = readClassesRoot(progId);
    if (!name.empty())
        description = name;
    defaultIcon = readClassesRoot(progId + "\\DefaultIcon");
    if (defaultIcon.empty()) {
        // A class without an icon of its own may name its current version; only the icon is taken
        // from there, the description stays.
        const std::string current = readClassesRoot(progId + "\\CurVer");
        if (!current.empty())
            defaultIcon = readClassesRoot(current + "\\DefaultIcon");
    }
}

void CFileTypeEntry::SetBuiltIn_(BITMAP* (*list)(U32), U32 first, U32 second, U32 third)
{
    ReleaseIcons_();
    icons = {list(first), list(second), list(third)};
}

void CFileTypeEntry::ReleaseIcons_()
{
    if (ownsIcons_)
        for (BITMAP*& image : icons)
            DestroyBitmapRef(image);
    ownsIcons_ = false;
    icons.clear();
}

void CFileTypeEntry::LoadIcons()
{
    if (loaded)
        return;
    ReleaseIcons_();
    if (perFile) {
        icons = LoadFileIcons(path, 0);
    } else if (!progId.empty() && !defaultIcon.empty()) {
        ParseDefaultIcon_();
        if (!iconModule.empty())
            icons = LoadFileIcons(iconModule, iconIndex);
    } else {
        if (ExtensionStem(typeKey) == "exe")
            SetBuiltIn_(DefaultImage, 3, 4, 5);
        else
            SetBuiltIn_(DefaultImage, 0, 1, 2);
        loaded = true;
        return;
    }
    ownsIcons_ = true;
    if (!icons.empty() && icons[0] != nullptr)
        ComputeTint(icons[0]);
    // SetBuiltIn_ also resets ownsIcons_ through ReleaseIcons_; if the flag stayed true, the
    // shared default images would be destroyed with this entry.
    if (icons.empty())
        SetBuiltIn_(DefaultImage, 0, 1, 2);
    loaded = true;
}

void CFileTypeEntry::ParseDefaultIcon_()
{
    std::string text = ExpandPath(defaultIcon);
    std::erase(text, '"');
    text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == '\\' && b == '\\'; }),
               text.end());
    // Tested after the quotes are gone and before the folder is added: "%1" has no slash, so the
    // next step turns it into a System32 path, and the end of the method puts "%1" back into
    // iconModule.
    iconIsFile = text == "%1";
    if (text.find_first_of("\\/") == std::string::npos)
        text = SystemFolder + text;
    defaultIcon = text;

    // The last comma counts, so one in a folder name survives: "C:\a,b\x.dll,-12" gives the module
    // "C:\a,b\x.dll" and the number "-12".
    const size_t comma = text.rfind(',');
    const std::string module = comma == std::string::npos ? text : text.substr(0, comma);
    std::string number = comma == std::string::npos ? std::string() : text.substr(comma + 1);
    const BIT isId = !number.empty() && number[0] == '-';
    if (isId)
        number.erase(0, 1);
    // A minus marks an id instead of a position: "-12" becomes 12 with IconIndexIsId set, "3"
    // stays 3, and a missing number gives 0. The mask keeps the digits from setting the flag
    // themselves.
    iconIndex = (U32(DecimalPrefix(number)) & ~IconIndexIsId) | (isId ? IconIndexIsId : 0);

    iconModule.clear();
    std::string longPath;
    // When this fails, iconModule stays empty and LoadIcons falls back to the default images.
    if (PlatLongPathName(module, longPath, LongPathLimit))
        iconModule = longPath;
    if (iconIsFile)
        iconModule = "%1";
}

void CFileTypeEntry::ComputeTint(BITMAP* image)
{
    // The rows are read as 32-bit pixels below, so other depths must not get past here.
    if (image == nullptr || bitmap_color_depth(image) != 32)
        return;
    std::array<F64, HueBins> sums{};
    std::array<F64, HueBins> counts{};
    for (S32 y = 0; y < image->h; ++y) {
        const U32* row = reinterpret_cast<const U32*>(image->line[y]);
        for (S32 x = 0; x < image->w; ++x) {
            const U32 pixel = row[x];
            const U32 r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
            // Greys have no hue of their own and would pull down the average of the bin they
            // landed in.
            if ((pixel >> 24) == 0 || (r == g && g == b))
                continue;
            const U32 bin = ColorHue(pixel) / 8u;
            sums[bin] += ColorSaturation(pixel);
            counts[bin] += 1;
        }
    }
    // Averages decide, not totals: two pixels of saturation 200 in bin 16 beat a hundred of 40 in
    // bin 0, and the tint becomes HueColor(128). Counting down with a strict comparison gives a
    // tie to the higher bin.
    S32 best = -1;
    F64 bestAverage = 0;
    for (S32 bin = S32(HueBins) - 1; bin >= 0; --bin) {
        if (counts[size_t(bin)] == 0)
            continue;
        const F64 average = sums[size_t(bin)] / counts[size_t(bin)];
        if (best < 0 || average > bestAverage) {
            best = bin;
            bestAverage = average;
        }
    }
    if (best >= 0)
        tint = S32(HueColor(U08(best * 8)));
}

U08 CFileTypeEntry::KeyCharAt(U32 i) const
{
    const std::string& key = perFile ? fileKey : typeKey;
    // The zero past the end sorts a key before longer ones that begin with it; the manager's
    // binary search relies on that and on unsigned bytes.
    return i < key.size() ? U08(key[i]) : 0;
}

U32 CFileTypeEntry::KeyLength() const { return U32((perFile ? fileKey : typeKey).size()); }

void CFileTypeEntry::SetClassesRootReader(ClassesRootReader reader)
{
    // The registry is read while an entry is built, so a new reader affects only entries made
    // afterwards.
    readClassesRoot = reader != nullptr ? reader : PlatClassesRootValue;
}

BITMAP* CFileTypeEntry::Placeholder(U32 i) { return At(placeholders, i); }
BITMAP* CFileTypeEntry::DefaultImage(U32 i) { return At(defaults, i); }
