#include "RGUI/Lexer/QtmlTagFactory.h"

#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/QtmlNameTables.h"
#include "RGUI/TQtmlTags.h"

#include <array>
#include <stdexcept>

namespace
{
std::array<QtmlTagMaker, QtmlClassRows>& Rows()
{
    static std::array<QtmlTagMaker, QtmlClassRows> rows = [] {
        std::array<QtmlTagMaker, QtmlClassRows> built{};
        for (U32 row = 0; row < QtmlClassRows; ++row)
            built[row] = QtmlBuiltInMaker(row);
        return built;
    }();
    return rows;
}
} // namespace

void SetTagClassRow(U32 row, QtmlTagMaker maker) { Rows().at(row) = maker; }

U32 FindTagClassRow(const LQtmlTag& record)
{
    const char* name = record.GetName();
    if (const S32 kind = FindQtmlTagKind(name ? name : ""); kind >= 0)
        return U32(kind);
    const LQtmlAttr* head = record.GetFirstAttr().Get();
    return head && (head->GetFlags() & QtmlAttrDollarName) ? QtmlFolderRow : QtmlCustomRow;
}

BIT IsPathRegistering(const LQtmlTag& record)
{
    const LQtmlAttr* head = record.GetFirstAttr().Get();
    const char* value = record.GetValue();
    return (head && (head->GetFlags() & QtmlAttrDollarName)) || (value && *value);
}

Sx<IQtmlTag> CreateTag(LQtmlTagRef record, IQtmlTag* parent, const LQtmlTracker& tracker)
{
    if (!record)
        return {};
    const QtmlTagMaker maker = Rows()[FindTagClassRow(*record)];
    if (maker == nullptr) {
        const char* name = record->GetName();
        ShowQtmlError("On line " + std::to_string(record->GetLine()) + " of " + GetQtmlFileName(record->GetFile()) +
                      ":\r\nNo tag class builds the tag \"" + (name ? name : "") + "\".");
        return {};
    }
    // Entered once the constructor has finished, so the map never holds a tag whose construction
    // failed; a tag's subtree registers only longer paths, so the order between tags of one
    // path is still the order in which they were begun. A failure takes the subtree's entries
    // back, so that what the constructors built is freed on the way out.
    const std::size_t mark = PathMapOpenJournal();
    Sx<IQtmlTag> made;
    try {
        made = maker(record, parent, tracker);
    } catch (...) {
        PathMapRollBack(mark);
        PathMapCloseJournal();
        throw;
    }
    if (made && (parent == nullptr || IsPathRegistering(*record)))
        (void)PathMapInsert(made->path, made);
    PathMapCloseJournal();
    return made;
}
