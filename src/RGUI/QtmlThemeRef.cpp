/*
 * Turns a name into an entry index once, then fetches the entry at each Resolve.
 */
#include "RGUI/QtmlThemeRef.h"

#include "RGUI/CRavenGUI.h"

U32 QtmlThemeRef::Parse(const std::string& text, U32 entryKind)
{
    if (text.empty())
        return 0;
    index = CRavenGUI::GetNamedValue(text);
    kind = entryKind;
    return 0;
}

const QtmlThemeEntry& QtmlThemeRef::Resolve() const
{
    if (index != -1)
        return CRavenGUI::GetThemeEntry(U32(index));
    // An undeclared name still has its kind, so a colour gets the default colour; QtmlRefNone
    // passes -1 on as 0xFFFFFFFF.
    const S32 fallback = kind == QtmlRefFont     ? CRavenGUI::GetDefaultFontIndex()
                         : kind == QtmlRefColour ? CRavenGUI::GetDefaultColourIndex()
                         : kind == QtmlRefImage  ? CRavenGUI::GetDefaultImageIndex()
                                                 : -1;
    return CRavenGUI::GetThemeEntry(U32(fallback));
}
