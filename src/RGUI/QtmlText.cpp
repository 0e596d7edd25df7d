#include "RGUI/QtmlText.h"

#include "RGUI/CRavenGUI.h"

QtmlText::QtmlText(const std::string& text) : literal("NOT LOADED 1") { (void)Parse(text, true); }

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
