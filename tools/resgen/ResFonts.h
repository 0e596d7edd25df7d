#pragma once
// The seven built-in fonts: DejaVu faces rasterised through FreeType into font files, one
// animation of 128 glyph frames, glyph c for character code c.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

struct SBuiltInFont
{
    const char* name;    // the sprite's name
    const char* lucid;   // the font file's identity, as text
    const char* face;    // file of the TrueType face
    U32 pixels;          // the face's size in pixels per em
    const char* file;    // the resource file made
};

// In resource order (ids 3 to 9).
extern const SBuiltInFont BuiltInFonts[7];

// The font file; empty (after a message) when the face cannot be read.
std::vector<U08> MakeFontFile(const SBuiltInFont& font, const std::string& faceFolder);
