#pragma once
// A colour, font or image attribute's reference to a theme entry: the entry's index, found when
// the markup is read, resolved against the current theme at every use. Undeclared names resolve
// to the declared default of their kind. A plain value, copied field by field.

#include "Main/Types/QTypes.h"

#include <string>

struct QtmlThemeEntry;

// The kinds of entry a reference falls back to.
constexpr U32 QtmlRefNone = 0;
constexpr U32 QtmlRefFont = 1;
constexpr U32 QtmlRefColour = 2;
constexpr U32 QtmlRefImage = 3;

class QtmlThemeRef
{
public:
    QtmlThemeRef() = default;
    QtmlThemeRef(std::string themeName, U32 extraWord) : name(std::move(themeName)), extra(extraWord) {}

    // Binds the entry of that name (-1 when undeclared) and takes the kind; an empty text changes
    // nothing. Always 0.
    U32 Parse(const std::string& text, U32 entryKind);
    // The entry, else the declared default of the kind, else the built-in default entry.
    const QtmlThemeEntry& Resolve() const;
    U32 GetKind() const { return kind; }

    S32 index = -1;
    std::string name;
    U32 extra = 0;
    U32 kind = QtmlRefNone;
};
