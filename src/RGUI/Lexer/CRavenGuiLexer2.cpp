/*
 * Links the flat run of tag records into a tree and keeps an index of custom-tag definitions.
 * CheckTagStructure walks the records in store order with a stack of open elements: while the
 * stack is empty a record goes to RootRules, otherwise to NestingRules, and either returns true to
 * stop the walk. RootRules fills the index, which is sorted at the end of a successful walk
 * because the binary search in FindTagDefinition relies on that order. The index outlives the
 * load, so a later load adds to it until ResetQtmlTagDefinitions empties it.
 */
#include "RGUI/Lexer/CRavenGuiLexer2.h"

#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/QtmlNameTables.h"

#include <algorithm>

namespace
{
std::vector<U32> definitions;

std::string_view NameOf(const LQtmlTag& tag)
{
    const char* name = tag.GetName();
    return name ? name : "";
}

std::string_view ValueOf(const LQtmlTag& tag)
{
    const char* value = tag.GetValue();
    return value ? value : "";
}

std::string Prefix(const LQtmlTag& tag)
{
    return "In file \"" + GetQtmlFileName(tag.GetFile()) + "\" on line " + std::to_string(tag.GetLine());
}

BIT Fail(const std::string& text)
{
    ShowQtmlError(text);
    return true;
}

void Mark(LQtmlTag& tag, U32 marks) { tag.SetFlags(tag.GetFlags() | marks); }

// The walk's open elements by index, innermost last.
class OpenElements
{
public:
    BIT Empty() const { return open_.empty(); }
    LQtmlTag& Top() const { return *QtmlTagPool().Find(open_.back()); }
    void Pop() { open_.pop_back(); }
    // Appends the record to the innermost element, empties its child chain and, with `push`,
    // opens it; false when that would nest too deep.
    BIT Nest(LQtmlTag& tag, U32 marks, BIT push)
    {
        Top().AppendChild(tag);
        tag.ClearChildren();
        Mark(tag, marks);
        if (!push)
            return true;
        // With 256 elements open one more is refused, while a record that is not opened can still
        // be added.
        if (open_.size() >= QtmlMaxNesting)
            return false;
        open_.push_back(tag.GetIndex());
        return true;
    }
    void PushRoot(LQtmlTag& tag)
    {
        // No depth check is needed: the walk gets here only while the stack is empty.
        QtmlTagPool().AppendRoot(tag);
        tag.ClearChildren();
        open_.push_back(tag.GetIndex());
    }

private:
    std::vector<U32> open_;
};

BIT TooDeep(const LQtmlTag& tag)
{
    return Fail(Prefix(tag) + ":\r\n\r\nSyntax error: Tags are nested more than " + std::to_string(QtmlMaxNesting) +
                " deep.");
}

// A root element; true when it ends the walk.
BIT RootRules(LQtmlTag& cur, OpenElements& open)
{
    const std::string_view name = NameOf(cur);
    if (name != "tag" && name != "win" && name != "lang" && name != "theme")
        return Fail("Syntax error: Only <tag>, <win>, <lang>, and <theme> are allowable root tags.\r\n\r\n" +
                    std::string(name));
    const BIT closing = (cur.GetFlags() & QtmlTagClosing) != 0;
    if (name == "lang")
        Mark(cur, QtmlTagLangRoot);
    else if (name == "theme")
        Mark(cur, QtmlTagThemeRoot);
    else if (name == "tag") {
        // An opening record with a reserved name stays out of the index but is still opened below,
        // so its children and closing tag are matched as usual.
        const std::string_view defined = ValueOf(cur);
        if (IsReservedTagName(defined)) {
            // Reported, and the walk goes on: the record is linked but never built or found.
            ShowQtmlError("Syntax error: Reserved tag name <" + std::string(defined) +
                          "> used as custom tag name.\r\nModification of built-in tags is NOT allowed.\r\n\r\n"
                          "The faulty definition will simply be ignored.");
        } else if (!closing) {
            definitions.push_back(cur.GetIndex());
            Mark(cur, QtmlTagDefinition);
        }
    }
    if (closing)
        return Fail(Prefix(cur) + ":\r\n\r\nSyntax error: Too many closing tags.");
    if (name == "win" && ValueOf(cur).empty())
        return Fail(Prefix(cur) + ":\r\n\r\nSyntax error: Undefined name on base tag.");
    open.PushRoot(cur);
    return false;
}

// An element inside an open one; true when it ends the walk.
BIT NestingRules(LQtmlTag& cur, OpenElements& open)
{
    const std::string_view name = NameOf(cur);
    if (NameOf(open.Top()) == "table") {
        // The first child of a table, or its closing tag, opens an implicit cell.
        LQtmlTag cell;
        U32 running = 0;
        // Gives each table a first cell: in <table><a/></table> the record a becomes a child of
        // that cell, and an empty table gets an empty cell. The cell takes its line and file from
        // the current record.
        const U32 at = cell.Parse(QtmlTagPool(), QtmlAttrStore(), QtmlStringPool(), {}, running, "next/",
                                  cur.GetLine(), cur.GetFile());
        if (!open.Nest(*QtmlTagPool().Find(at), QtmlTagCell | QtmlTagTableCell, true))
            return TooDeep(cur);
    }
    // Read after the implicit cell is opened, since that cell is now the innermost element.
    const U32 topFlags = open.Top().GetFlags();
    const U32 flags = cur.GetFlags();
    BIT nested = true;
    if ((topFlags & QtmlTagCell) && name == "next") {
        // A next tag ends the cell before it and becomes its sibling, so cells need no closing
        // tags.
        open.Pop();
        nested = open.Nest(cur, QtmlTagCell | QtmlTagTableCell, true);
    } else if ((topFlags & QtmlTagDock) && name == "next") {
        open.Pop();
        nested = open.Nest(cur, QtmlTagCell, true);
    } else if (name == "dock") {
        // Docks follow one another as siblings, so an open one ends here.
        if (topFlags & QtmlTagDock)
            open.Pop();
        nested = open.Nest(cur, QtmlTagDock, true);
    } else if (flags & QtmlTagSelfClosing) {
        nested = open.Nest(cur, 0, false);
    } else if (flags & QtmlTagClosing) {
        // Docks and cells end with the element around them. For <table><dock><a/></table> the
        // closing tag pops the dock, then the cell, and then finds the table to match.
        if (open.Top().GetFlags() & QtmlTagDock)
            open.Pop();
        if (!open.Empty() && (open.Top().GetFlags() & QtmlTagCell))
            open.Pop();
        if (open.Empty())
            return Fail(Prefix(cur) + ":\r\n\r\nSyntax error: Too many closing tags.");
        const std::string_view top = NameOf(open.Top());
        if (top != name)
            return Fail(Prefix(cur) + ":\r\n\r\nSyntax error: Closing tag does not match.\r\nShould be </" +
                        std::string(top) + "> but got </" + std::string(name) + "> instead.");
        // The matched closing record itself is not linked into the tree.
        open.Pop();
    } else {
        nested = open.Nest(cur, 0, true);
    }
    return nested ? false : TooDeep(cur);
}
} // namespace

BIT CheckTagStructure(const QtmlFileRun& range)
{
    if (range.first == range.last)
        return Fail("Syntax error: The QTML script is too short to be valid.");
    LQtmlTagPool& pool = QtmlTagPool();
    OpenElements open;
    for (U32 at = range.first;;) {
        LQtmlTag* cur = pool.Find(at);
        if (cur == nullptr)
            break;
        const std::string_view name = NameOf(*cur);
        if (name != "src" && name != "qtml" && (open.Empty() ? RootRules(*cur, open) : NestingRules(*cur, open)))
            return true;
        if (at == range.last)
            break;
        at = pool.Find(at)->GetNextInStore().Index();
    }
    if (!open.Empty())
        return Fail("Syntax error: The QTML script is incomplete, with missing closing tags.");
    std::sort(definitions.begin(), definitions.end(), TagDefinitionLess);
    return false;
}

BIT IsReservedTagName(std::string_view name) { return FindQtmlTagName(name) >= 0; }

BIT TagDefinitionLess(U32 a, U32 b)
{
    LQtmlTagPool& pool = QtmlTagPool();
    const LQtmlTag* x = pool.Find(a);
    const LQtmlTag* y = pool.Find(b);
    // A missing record sorts as an empty name; the search below has to compare the same way.
    return (x ? ValueOf(*x) : "") < (y ? ValueOf(*y) : "");
}

LQtmlTagRef FindTagDefinition(std::string_view name)
{
    LQtmlTagPool& pool = QtmlTagPool();
    const auto it = std::lower_bound(definitions.begin(), definitions.end(), name, [&](U32 index, std::string_view key) {
        const LQtmlTag* tag = pool.Find(index);
        return (tag ? ValueOf(*tag) : "") < key;
    });
    // The search gives the first name not less than the key. With box, list and row, the key lisa
    // also lands on list, so equality is tested before the record is returned.
    if (it == definitions.end() || ValueOf(*pool.Find(*it)) != name)
        return {};
    return pool.GetByIndex(*it);
}

BIT IsCustomTagUse(const LQtmlTag& tag)
{
    if (IsReservedTagName(NameOf(tag)))
        return false;
    const LQtmlAttr* own = tag.GetFirstAttr().Get();
    // A record without attributes counts as a use too, and whether a definition exists is not
    // checked here.
    return !(own && (own->GetFlags() & QtmlAttrDollarName));
}

const std::vector<U32>& QtmlTagDefinitions() { return definitions; }

// Drops only the indexes; the records stay in the tag store.
void ResetQtmlTagDefinitions() { definitions.clear(); }
