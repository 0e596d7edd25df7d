#pragma once
// The text value of the markup: a literal, or the index of a language key whose string is looked
// up at every read, so a change of language shows at once. A plain value, copied field by field.

#include "Main/Types/QTypes.h"

#include <string>

class QtmlText
{
public:
    QtmlText() = default;
    // A key text and a word carried with the value; the key is not looked up.
    QtmlText(std::string keyText, U32 extra) : key(std::move(keyText)), keyNumber(extra) {}
    // A program string as a literal; an empty one shows "NOT LOADED 1".
    explicit QtmlText(const std::string& text);

    // A literal with the switch on, else a language key (-1 when undeclared). An empty text
    // changes nothing but the parsed mark. Always 0.
    U32 Parse(const std::string& text, BIT isLiteral);
    // The literal, or the current language's string of the key.
    std::string GetString() const;
    // Whether the value is exactly what QtmlText(text) makes, so that writing that would change
    // nothing.
    BIT IsLiteral(const std::string& text) const;
    U32 IsParsed() const { return parsed; }

    std::string literal;
    S32 languageIndex = -1; // -1: the value is the literal
    std::string key;
    U32 keyNumber = 0;
    U32 parsed = 0;
};
