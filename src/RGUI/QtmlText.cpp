/*
 * Holds a literal or a language key's index; GetString picks by languageIndex, where -1 means the
 * literal.
 */
#include "RGUI/QtmlText.h"

#include "RGUI/CRavenGUI.h"

namespace
{
constexpr const char* Unloaded = "NOT LOADED 1";
} // namespace

QtmlText::QtmlText(const std::string& text) : literal(Unloaded) { (void)Parse(text, true); }

BIT QtmlText::IsLiteral(const std::string& text) const
{
    // An empty text compares with the placeholder, because Parse returns before replacing what the
    // constructor put in literal.
    return languageIndex == -1 && parsed == 1 && keyNumber == 0 && key.empty() &&
           (text.empty() ? literal == Unloaded : literal == text);
}

U32 QtmlText::Parse(const std::string& text, BIT isLiteral)
{
    parsed = 1;
    if (text.empty())
        return 0;
    if (isLiteral)
        literal = text;
    else
        languageIndex = CRavenGUI::FindLangKey(text);
    return 0;
}

std::string QtmlText::GetString() const
{
    return languageIndex == -1 ? literal : CRavenGUI::GetLangString(U32(languageIndex));
}
