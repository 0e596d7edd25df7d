#include "RGUI/Lexer/QtmlTagFactory.h"

#include "RGUI/Lexer/CRavenGuiLexer1.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/QtmlNameTables.h"

#include <array>
#include <stdexcept>

namespace
{
std::array<QtmlTagMaker, QtmlClassRows>& Rows()
{
    static std::array<QtmlTagMaker, QtmlClassRows> rows{};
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
    return maker(record, parent, tracker);
}
