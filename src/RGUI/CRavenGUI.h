#pragma once
// The GUI manager's language and theme tables and their lookups. The markup's declarations fill
// the tables once, at GUI start-up; texts, theme references, windows and dialogs read them by
// name or index from then on. Static state; main thread only.

#include "RGUI/QtmlThemeEntry.h"

#include <string>
#include <vector>

namespace CRavenGUI
{
// Which default index a declaration may write.
enum class QtmlDefault
{
    None,
    Font,
    Colour,
    Image,
};

// The language or theme of that name; a new one starts as a copy of the first.
U32 AddLanguage(const std::string& name);
U32 AddTheme(const std::string& name);

// Enter a named item for one language or theme (a new name in all of them). Always false.
BIT InsertLangString(const std::string& key, U32 language, const std::string& text);
BIT InsertThemeEntry(const std::string& name, U32 theme, const QtmlThemeEntry& entry, BIT isDefault,
                     QtmlDefault defaultIndex);
// A write declaration's text under its key. Always false.
BIT DefineLangString(const std::string& key, INT language, const std::string& text);

// Hands a bitmap made for an image entry to the tables, which destroy it once at release.
BITMAP* AdoptThemeBitmap(BITMAP* bitmap);
// Destroys an adopted bitmap before the release (an image that a stretch mode replaced).
void DestroyThemeBitmap(BITMAP* bitmap);
// Empties every table and destroys the bitmaps they own, the built-in default entry's too.
void ReleaseThemeTables();

// Selection by name; an unknown name leaves the selection as it was. Always false.
BIT SelectLanguage(const std::string& name);
BIT SelectTheme(const std::string& name);
S32 GetLanguageIndex();
S32 GetThemeIndex();
// "ERROR" for an index that names none.
std::string GetLanguageName(U32 index);
std::string GetThemeName(U32 index);
std::vector<std::string> GetLanguageNames();

// Key lookups: -1 for an undeclared key or name.
S32 FindLangKey(const std::string& key);
S32 GetNamedValue(const std::string& name);
// The current language's text, or "LOOKUP_ERROR".
std::string GetLangString(U32 index);
std::string GetLangStringByKey(const std::string& key);
// The current theme's entry, or the built-in default entry for an index that names none.
const QtmlThemeEntry& GetThemeEntry(U32 index);

S32 GetDefaultFontIndex();
S32 GetDefaultColourIndex();
S32 GetDefaultImageIndex();

// Frames still to redraw in full after a selection changed what the GUI shows.
S32 GetRefreshCountdown();

// Logs every language's name, each followed by its strings in order (for debugging).
void DumpGuiLanguages();
} // namespace CRavenGUI
