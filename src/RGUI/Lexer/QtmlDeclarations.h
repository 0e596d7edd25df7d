#pragma once
// Lexer pass 2's declaration step: the root lang and theme elements fill the language and theme
// tables (CRavenGUI) and leave the root list, so that tree building sees only windows and
// custom-tag definitions. Main thread only, during GUI start-up.

#include "RGUI/Lexer/LQtmlTag.h"

#include <string>

// True when a theme declaration failed (after one box); the load ends.
BIT ProcessDeclarations();

// One declaration of a theme child: its entry name, the theme, its first and last attribute
// records. True on failure; only an image can fail.
BIT DeclareValue(const std::string& name, U32 theme, const LQtmlAttr& first, const LQtmlAttr& last);
BIT DeclareFont(const std::string& name, U32 theme, const LQtmlAttr& first, const LQtmlAttr& last);
BIT DeclareColor(const std::string& name, U32 theme, const LQtmlAttr& first, const LQtmlAttr& last);
BIT DeclareImage(const std::string& name, U32 theme, const LQtmlAttr& first, const LQtmlAttr& last);

// Images are cut into at most this many cells.
constexpr U64 QtmlMaxImageCells = 65536;
