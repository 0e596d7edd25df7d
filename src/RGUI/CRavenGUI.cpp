/*
 * Holds the language texts and theme entries that the GUI reads by name or index, with the current
 * selection, the fallbacks for failed lookups and the lifetime of theme bitmaps. Declarations
 * first add a language or theme, then enter items under the index returned. A name resolves to one
 * index shared by the languages, or by the themes, so switching the selection changes what an
 * index yields without changing the index. The state sits in a single static object, and the
 * getters fall back to an error text or a lazily built default entry.
 */
#include "Fwk/FileTypeIds.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/CRavenGUILocal.h"

#include "Fwk/CanThrow.h"
#include "Fwk/LUCID.h"
#include "Fwk/Log.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/CRavenGuiLexerFn.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>

#include <algorithm>
#include <memory>

namespace CRavenGUI
{
namespace
{
struct BitmapDestroyer
{
    // Nothing once the graphics library is gone (the tables outlive it at program exit).
    void operator()(BITMAP* bitmap) const { DestroyBitmapPtr(bitmap); }
};
using OwnedBitmap = std::unique_ptr<BITMAP, BitmapDestroyer>;

// The font of the built-in default entry, by its LUCID text.
constexpr const char* DefaultFontLucid = "7uh3JO_hI98GJnJmVU9y-PHpvgtpwieX";
const std::string LookupError = "LOOKUP_ERROR";

// The outer index of languages and themes matches the position in the name list beside it; the
// inner index is the one its name index hands out. Theme entries hold plain bitmap pointers, which
// copied themes share, so ownership lies in the separate bitmaps list and each bitmap is destroyed
// once.
struct Tables
{
    std::vector<std::string> languageNames;
    std::vector<std::vector<std::string>> languages;
    QtmlNameIndex languageKeys;
    std::vector<std::string> themeNames;
    std::vector<std::vector<QtmlThemeEntry>> themes;
    QtmlNameIndex entryNames;
    S32 defaultFont = -1;
    S32 defaultColour = -1;
    S32 defaultImage = -1;
    S32 currentLanguage = 0;
    S32 currentTheme = 0;
    // UpdateGuiWindows forces its updates while this is not 0 and then lowers it by one, so 3
    // gives three forced passes.
    S32 refreshCountdown = 3;
    std::vector<OwnedBitmap> bitmaps;
    std::unique_ptr<QtmlThemeEntry> defaultEntry;
};

Tables& State()
{
    static Tables tables;
    return tables;
}

// A known name returns its existing index and changes nothing. A new one copies the first list, so
// indexes already handed out work in it too: with one language of 40 texts, the second gets index
// 1 and the same 40 texts until they are overwritten.
template <class T>
U32 AddVariant(std::vector<std::string>& names, std::vector<std::vector<T>>& lists, const std::string& name)
{
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end())
        return U32(found - names.begin());
    names.push_back(name);
    lists.push_back(lists.empty() ? std::vector<T>() : lists.front());
    return U32(names.size() - 1);
}

// Choosing the name that is already current still restarts the forced updates. The false result
// also covers an unknown name, so callers cannot detect a miss from it.
BIT Select(const std::vector<std::string>& names, const std::string& name, S32& current)
{
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) {
        current = S32(found - names.begin());
        State().refreshCountdown = 3;
    }
    return false;
}

std::string NameAt(const std::vector<std::string>& names, U32 index)
{
    return index < names.size() ? names[index] : "ERROR";
}

QtmlThemeEntry MakeDefaultEntry()
{
    QtmlThemeEntry entry;
    // Loaded only when catalogued: a build without that font shows no error box at every start.
    entry.font = -1;
    // A failure thrown while the id is decoded or the font is loaded ends here, so the entry is
    // still completed, with font -1.
    try {
        CanThrowScope scope;
        const LUCID id = LUCIDFromText(DefaultFontLucid).Value();
        if (CFileInfoManager::FindLucid(id) >= 0)
            entry.font = CGameDataMaster::Load(id, FileType::Qft, 0);
    } catch (exception&) {
        entry.font = -1;
    }
    entry.backColours = {0xFF7F0000};
    entry.foreColours = {0xFFFF0000};
    BITMAP* square = create_bitmap_ex(32, 8, 8);
    // If the bitmap cannot be created, the entry keeps a null image and one null state image.
    if (square != nullptr) {
        clear_to_color(square, S32(0xFFFF0000));
        State().bitmaps.emplace_back(square);
    }
    // Both fields point to the same bitmap, so anything that destroys it must clear both.
    entry.image = square;
    entry.stateImages = {square};
    return entry;
}
} // namespace

U32 AddLanguage(const std::string& name)
{
    return AddVariant(State().languageNames, State().languages, name);
}

U32 AddTheme(const std::string& name) { return AddVariant(State().themeNames, State().themes, name); }

BIT InsertLangString(const std::string& key, U32 language, const std::string& text)
{
    (void)DefineNamedEntry(key, language, text, State().languages, State().languageKeys, false, nullptr);
    return false;
}

BIT InsertThemeEntry(const std::string& name, U32 theme, const QtmlThemeEntry& entry, BIT isDefault,
                     QtmlDefault defaultIndex)
{
    Tables& s = State();
    S32* out = defaultIndex == QtmlDefault::Font     ? &s.defaultFont
               : defaultIndex == QtmlDefault::Colour ? &s.defaultColour
               : defaultIndex == QtmlDefault::Image  ? &s.defaultImage
                                                     : nullptr;
    (void)DefineNamedEntry(name, theme, entry, s.themes, s.entryNames, isDefault, out);
    return false;
}

BIT DefineLangString(const std::string& key, INT language, const std::string& text)
{
    // A negative index must stop here: cast to U32, -1 would become 4294967295.
    if (language >= 0)
        (void)InsertLangString(key, U32(language), text);
    return false;
}

BITMAP* AdoptThemeBitmap(BITMAP* bitmap)
{
    if (bitmap != nullptr)
        State().bitmaps.emplace_back(bitmap);
    return bitmap;
}

// Entries that still point to the bitmap are not touched, so the caller has to replace those
// pointers. Null or a bitmap that was not adopted matches nothing and is ignored.
void DestroyThemeBitmap(BITMAP* bitmap)
{
    std::vector<OwnedBitmap>& owned = State().bitmaps;
    const auto it = std::find_if(owned.begin(), owned.end(), [&](const OwnedBitmap& b) { return b.get() == bitmap; });
    if (it != owned.end())
        owned.erase(it);
}

// Pointers are cleared before the bitmaps go, so no entry is left dangling. Names, indexes and the
// other entry fields survive, and the default entry stays built without an image.
void ReleaseThemeBitmaps()
{
    Tables& s = State();
    const auto clear = [](QtmlThemeEntry& entry) {
        entry.image = nullptr;
        entry.stateImages.clear();
    };
    for (std::vector<QtmlThemeEntry>& theme : s.themes)
        for (QtmlThemeEntry& entry : theme)
            clear(entry);
    if (s.defaultEntry)
        clear(*s.defaultEntry);
    s.bitmaps.clear();
}

// Unlike ReleaseThemeBitmaps, this also drops the default entry, so the next GetThemeEntry or
// CurrentThemeEntries builds a new one with a new bitmap.
void ReleaseThemeTables()
{
    Tables& s = State();
    s.languageNames.clear();
    s.languages.clear();
    s.languageKeys.Clear();
    s.themeNames.clear();
    s.themes.clear();
    s.entryNames.Clear();
    s.defaultFont = s.defaultColour = s.defaultImage = -1;
    s.currentLanguage = s.currentTheme = 0;
    s.refreshCountdown = 0;
    s.defaultEntry.reset();
    s.bitmaps.clear();
}

BIT SelectLanguage(const std::string& name) { return Select(State().languageNames, name, State().currentLanguage); }
BIT SelectTheme(const std::string& name) { return Select(State().themeNames, name, State().currentTheme); }
S32 GetLanguageIndex() { return State().currentLanguage; }
S32 GetThemeIndex() { return State().currentTheme; }
std::string GetLanguageName(U32 index) { return NameAt(State().languageNames, index); }
std::string GetThemeName(U32 index) { return NameAt(State().themeNames, index); }
std::vector<std::string> GetLanguageNames() { return State().languageNames; }

S32 FindLangKey(const std::string& key) { return State().languageKeys.Find(key); }
S32 GetNamedValue(const std::string& name) { return State().entryNames.Find(name); }

std::string GetLangString(U32 index)
{
    const Tables& s = State();
    if (U32(s.currentLanguage) >= s.languages.size())
        return LookupError;
    const std::vector<std::string>& texts = s.languages[std::size_t(s.currentLanguage)];
    return index < texts.size() ? texts[index] : LookupError;
}

// An undeclared key gives -1, which becomes 4294967295 as U32, fails the range check in
// GetLangString and so yields "LOOKUP_ERROR".
std::string GetLangStringByKey(const std::string& key) { return GetLangString(U32(FindLangKey(key))); }

// The span views the table's own storage without copying it.
std::span<const QtmlThemeEntry> CurrentThemeEntries()
{
    Tables& s = State();
    if (!s.defaultEntry)
        s.defaultEntry = std::make_unique<QtmlThemeEntry>(MakeDefaultEntry());
    if (U32(s.currentTheme) < s.themes.size())
        return s.themes[std::size_t(s.currentTheme)];
    return {};
}

// The reference points into the tables, so adding a theme or releasing them can invalidate it.
const QtmlThemeEntry& GetThemeEntry(U32 index)
{
    Tables& s = State();
    if (!s.defaultEntry)
        s.defaultEntry = std::make_unique<QtmlThemeEntry>(MakeDefaultEntry());
    if (U32(s.currentTheme) < s.themes.size()) {
        const std::vector<QtmlThemeEntry>& entries = s.themes[std::size_t(s.currentTheme)];
        if (index < entries.size())
            return entries[index];
    }
    return *s.defaultEntry;
}

// The entry itself is kept, so later reads do not rebuild the bitmap, and a second call returns
// early.
void ReleaseDefaultEntryBitmap()
{
    Tables& s = State();
    if (!s.defaultEntry || s.defaultEntry->image == nullptr)
        return;
    BITMAP* bitmap = s.defaultEntry->image;
    s.defaultEntry->image = nullptr;
    s.defaultEntry->stateImages.clear();
    DestroyThemeBitmap(bitmap);
}

S32 GetNamedNumber(const std::string& name) { return Local::ThemeValue(name); }

// The result follows the current theme, since the name's index is looked up in that theme's
// entries.
S32 Local::ThemeValue(std::string_view name)
{
    // An undeclared name reads the default entry's number, 0, without making that entry.
    const S32 index = State().entryNames.Find(name);
    return index < 0 ? 0 : GetThemeEntry(U32(index)).number;
}

S32 GetDefaultFontIndex() { return State().defaultFont; }
S32 GetDefaultColourIndex() { return State().defaultColour; }
S32 GetDefaultImageIndex() { return State().defaultImage; }
S32 GetRefreshCountdown() { return State().refreshCountdown; }
void SetRefreshCountdown(S32 frames) { State().refreshCountdown = frames; }

void DumpGuiControls()
{
    LogLine("START CONTROL DEBUG.");
    for (const Sx<IQtmlTag>& tag : QtmlRootClones())
        if (tag)
            tag->DumpTree();
}

void DumpGuiLanguages()
{
    const Tables& s = State();
    for (std::size_t i = 0; i < s.languageNames.size(); ++i) {
        LogLine(s.languageNames[i]);
        if (i < s.languages.size())
            for (const std::string& text : s.languages[i])
                LogLine(text);
    }
}
} // namespace CRavenGUI
