#pragma once
// Lexer pass 2's structure step and the lookups of custom tags: the flat run of one load's tag
// records becomes a linked tree (root list, child chains, table cells, dock regions), every
// closing tag is matched, and the custom-tag definitions go into a sorted index. Main thread
// only, during GUI start-up.

#include "RGUI/IQtmlTag.h"
#include "RGUI/Lexer/CRavenGuiLexer1.h"

#include <string_view>
#include <vector>

// Structure marks.
constexpr U32 QtmlTagDock = 0x10;
constexpr U32 QtmlTagCell = 0x20;
constexpr U32 QtmlTagLangRoot = 0x40;
constexpr U32 QtmlTagThemeRoot = 0x80;
constexpr U32 QtmlTagTableCell = 0x200;

// Elements nest at most this deep: every later pass over the tree recurses by depth.
constexpr U32 QtmlMaxNesting = 256;

// Links the load's records; true when the markup is rejected (after one box).
BIT CheckTagStructure(const QtmlFileRun& range);

// Whether the name is one of the built-in tag names (exact, case-sensitive).
BIT IsReservedTagName(std::string_view name);
// The definition of a custom tag by its instance name, or an empty view.
LQtmlTagRef FindTagDefinition(std::string_view name);
// Orders two definitions (tag-store indexes) by instance name, byte-wise, shorter first.
BIT TagDefinitionLess(U32 a, U32 b);
// Whether a record is the use of a custom tag: neither a built-in name nor a region.
BIT IsCustomTagUse(const LQtmlTag& tag);
// The sorted definition index.
const std::vector<U32>& QtmlTagDefinitions();
// Empties the definition index (with ResetQtmlMarkup; the program never does).
void ResetQtmlTagDefinitions();

// The pass-2 driver over one load's records: structure, declarations, then the window trees.
// True when a step failed (after its box).
BIT RunQtmlPass2(const QtmlFileRun& range);
// Builds every window root not built yet, in root order: the tree (its tags registered by path
// as they are made), then its first live copy. Custom-tag definitions are passed over. Always 0.
INT BuildRootTags();

// The path map: a tag under its full dotted path, a later tag replacing an earlier one. Always 0.
INT PathMapInsert(const std::string& key, Sx<IQtmlTag> tag);
// The tag registered under the path (a template), or an empty reference.
Sx<IQtmlTag> PathMapFind(std::string_view key);
IQtmlTag* PathMapPeek(std::string_view key);
// The latest copy of the tag registered under the path, as FindTag hands it out.
Sx<IQtmlTag> PathMapLatest(std::string_view key);
// Insertions since an open journal's mark can be taken back (a tree whose construction failed).
std::size_t PathMapOpenJournal();
void PathMapCloseJournal();
void PathMapRollBack(std::size_t mark);
std::size_t PathMapSize();

// The window templates and their live copies, one each per window root in root order; they
// live until the GUI shuts down.
const std::vector<Sx<IQtmlTag>>& QtmlRootTags();
const std::vector<Sx<IQtmlTag>>& QtmlRootClones();
// Releases both lists, templates first.
void ReleaseQtmlRootTags();
// Releases both lists and empties the path map (tests and the fuzzers; the program never does).
void ResetQtmlTagTrees();
