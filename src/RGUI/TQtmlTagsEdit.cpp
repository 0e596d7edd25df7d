// The edit tag, and the input of the text and edit tags: the shared prologue, the drop-down
// binding that keeps a "selection" tag showing the row picked in its ".list" partner, the edit
// model's results as the events "enter" and "leave", and the write-back of list cells.

#include "RGUI/TQtmlTagsEdit.h"

#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/KeyCodes.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlThemeEntry.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace
{
constexpr std::array<std::string_view, 3> EditAligns = {"left", "right", "center"};
constexpr std::array<std::string_view, 6> EditModes = {"string", "int", "hex", "float", "file", "folder"};

// Flags words of a list pass: a row lets its edit cells take the focus; a cell wrote back.
constexpr U32 RowAllowsEdit = 0x2000;
constexpr U32 CellWroteBack = 0x10000;

S32 Keyword(const std::string& text, std::span<const std::string_view> words)
{
    const auto at = std::find(words.begin(), words.end(), std::string_view(text));
    return at == words.end() ? 0 : S32(at - words.begin()) + 1;
}

BIT Alive(const Sx<IQtmlTag>& tag) { return tag && (!tag.IsCounted() || tag.Count() != 0); }

// The nearest list row above the tag, not looking past its window.
IQtmlTag* EnclosingRow(IQtmlTag& tag)
{
    for (IQtmlTag* at = tag.parent; at != nullptr && !at->IsTwin(); at = at->parent)
        if (at->IsTitem())
            return at;
    return nullptr;
}

// The first column text of a row entry; null for a row without an entry or without cell texts.
const std::string* FirstColumn(const Sx<UList>& entry)
{
    if (!entry || entry->GetCells().empty())
        return nullptr;
    return &entry->GetCells()[0];
}

// The first column of the list's row at index k (modulo the row count).
const std::string* PickedText(IQtmlTag& list, S32 k)
{
    const std::size_t rows = list.children.Size();
    if (rows == 0)
        return nullptr;
    const Sx<IQtmlTag>& row = list.children.At(std::size_t(U32(k) % rows));
    return row ? FirstColumn(row->listEntry) : nullptr;
}

std::string ShownText(IQtmlTag& tag)
{
    if (tag.IsTtext())
        return tag.Property("text").Access<QtmlText>().GetString();
    return tag.Property("text").Access<std::string>();
}

// Shows the text unless the tag shows it already; true when it changed.
BIT ShowText(IQtmlTag& tag, const std::string& text)
{
    if (ShownText(tag) == text)
        return false;
    if (tag.IsTtext()) {
        QtmlText literal;
        (void)literal.Parse(text, true);
        (void)tag.SetTextProperty("text", literal);
    } else {
        (void)tag.SetStringProperty("text", text);
    }
    return true;
}

BIT SelectMode(const Sx<IQtmlTag>& list)
{
    return Alive(list) && list->IsTmulti() && list->children.Size() != 0 &&
           static_cast<const Tmulti&>(*list).mode == 0;
}

// The drop-down binding of a text or edit tag named "selection": looked up on the first pass,
// then followed on every pass. An edit tag takes every pick once (it clears the list's choice).
void TrackDropDown(IQtmlTag& tag, BIT& pending, Sx<IQtmlTag>& list, BIT& borrowed)
{
    const BIT edit = tag.IsTedit();
    if (pending) {
        pending = false;
        borrowed = false;
        list.Release();
        if (tag.parent != nullptr)
            list = CRavenGUI::FindTag(tag.parent->path + ".list");
        if (!Alive(list) || !list->IsTmulti() || tag.tagId != "selection") {
            list.Release();
            return;
        }
        if (list->children.IsShared() && list->children.Size() != 0 && list->children.At(0) &&
            list->children.At(0)->parent != nullptr) {
            borrowed = true;
            list = Sx<IQtmlTag>(list->children.At(0)->parent);
        }
        if (SelectMode(list))
            if (IQtmlTag* row = EnclosingRow(tag); row != nullptr && row->listEntry) {
                const S32 stored = row->listEntry->GetChoice();
                if (const std::string* text = PickedText(*list, stored == -1 ? 0 : stored))
                    (void)ShowText(tag, *text);
            }
    }
    if (!SelectMode(list))
        return;
    const S32 k = list->GetState();
    if (!borrowed) {
        if (k == -1)
            return;
        if (const std::string* text = PickedText(*list, k); text != nullptr && ShowText(tag, *text))
            CRavenGUI::CloseTransientWindows();
        if (edit)
            list->SetState(-1);
        return;
    }
    if (k == -1)
        return;
    IQtmlTag* row = EnclosingRow(tag);
    if (row != nullptr && row->listEntry && row->parent != nullptr && row->parent->GetWindowIndex() != -1 &&
        row->listEntry->GetChoice() != k) {
        row->listEntry->SetChoice(k);
        list->SetState(-1);
        if (const std::string* text = PickedText(*list, k); text != nullptr && ShowText(tag, *text))
            CRavenGUI::CloseTransientWindows();
        return;
    }
    if (edit)
        list->SetState(-1);
}
} // namespace

BIT TextInputPrologue(IQtmlTag& tag, BIT& active, const QtmlRect& clip, S32 stateWord)
{
    if (clip.IsEmpty())
        return false;
    active = active && tag.Visible();
    tag.hovered = active;
    CInput::SetEnabled(active);
    tag.visualState = stateWord;
    tag.UpdateTooltip(clip, active);
    if (tag.forcedVisualState != -1)
        tag.visualState = tag.forcedVisualState;
    return true;
}

Sx<IQtmlTag> Ttext::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    if (!TextInputPrologue(*this, active, clip, stateWord))
        return {};
    TrackDropDown(*this, bindingPending, boundList, borrowedItems);
    U32 none = 0;
    return DispatchChildInput(active, clip, visualState, inputFlags ? *inputFlags : none);
}

Tedit::Tedit(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    Property("color").Set(QtmlThemeRef());
    Property("text").Set(std::string());
    Property("font").Set(QtmlThemeRef());
    model = Sx<CEditText>(new CEditText());
    Property("text").Set(ParseTextAttr(tracker).GetString());
    Property("font").Set(ParseThemeRefAttr(tracker, QtmlRefFont));
    // "colors" after "color": the later one given wins.
    for (int i = 0; i < 2; ++i)
        if (const QtmlThemeRef given = ParseThemeRefAttr(tracker, QtmlRefColour); given.GetKind() != QtmlRefNone)
            Property("color").Set(given);
    align = std::max(0, Keyword(GetAttrString(tracker), EditAligns) - 1);
    mode = Keyword(GetAttrString(tracker), EditModes);
    if (const U32 count = ParseExprList(tracker); count > 0) {
        digits = NextPooledExpr().EvalValueNode();
        if (count > 1)
            decimals = NextPooledExpr().EvalValueNode();
    }
    const std::string special = GetAttrString(tracker);
    if (special == "tree")
        tree = 1;
    else if (special == "readonly")
        mode = CEditText::ModeReadOnly, tree = 1;
    Instantiate(tracker);
}

Tedit::~Tedit()
{
    boundList.Release();
    boundEntry.Release();
    model.Release();
    Unregister();
}

void Tedit::OnClone()
{
    model = Sx<CEditText>(new CEditText());
    bindingPending = true;
}

void Tedit::OnSnapshot()
{
    model.Release();
    boundEntry.Release();
    boundList.Release();
}

void Tedit::BindCell(const Sx<UList>& entry, U32 column)
{
    boundEntry = entry;
    boundColumn = column;
}

std::string* Tedit::BoundCell()
{
    if (!boundEntry || boundColumn >= boundEntry->GetCells().size())
        return nullptr;
    return &boundEntry->GetCells()[boundColumn];
}

void Tedit::SetText(const std::string& text)
{
    if (std::string* cell = BoundCell())
        *cell = text;
    Property("text").Set(text);
}

QGEID Tedit::Font_()
{
    const S32 font = QtmlEntryOf(*this, "font").font;
    return font < 0 ? NoQGEID : QGEID(font);
}

Sx<IQtmlTag> Tedit::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    if (!TextInputPrologue(*this, active, clip, stateWord))
        return {};
    U32 none = 0;
    U32& flags = inputFlags ? *inputFlags : none;
    BIT canFocus = active;
    if (tree == 1)
        canFocus = canFocus && (flags & RowAllowsEdit) != 0 && CInput::KeyStateEx(Key::LeftClick, 0) <= 3;
    TrackDropDown(*this, bindingPending, boundList, borrowedItems);

    std::string& text = Property("text").Access<std::string>();
    const S32 r = model ? model->HandleInput(text, Font_(), rect.left, rect.top, rect.right, rect.bottom, clip, canFocus,
                                             mode, align, digits, decimals)
                        : CEditText::ResultNone;
    if (r == CEditText::ResultEnter || r == CEditText::ResultLeave) {
        lastEvent = r == CEditText::ResultEnter ? "enter" : "leave";
        eventRaised = 1;
        leaveRaised = r == CEditText::ResultLeave;
        if (tree == 1)
            if (std::string* cell = BoundCell()) {
                *cell = Property("text").Access<std::string>();
                flags |= CellWroteBack;
            }
    }
    return DispatchChildInput(active, clip, visualState, flags);
}

// A box that holds the keyboard redraws at every update, and counts as dirty even when passive.
void Tedit::Update(BIT force)
{
    (void)QtmlUpdateFrame(*this, force, [this] { return model && model->HasFocus(); }, false);
}

BIT Tedit::IsDirty(U32) { return QtmlDirtyFrame(*this, CheckChanged() || (model && model->HasFocus()), 0); }

void Tedit::Draw(QtmlRect clip, BIT parentVisible)
{
    savedDrawColor = CRender::GetDrawColor();
    if (!Visible() || !parentVisible)
        return;
    CRender::SetClip(clip.left, clip.top, clip.right, clip.bottom);
    if (clip.IsEmpty())
        return;
    if (OwnDrawDue(*this) && model) {
        const BIT gpudl = Property("gpudl").Access<BIT>();
        const QtmlThemeEntry& colours = QtmlEntryOf(*this, "color");
        const U32* fore = PickByState(colours.foreColours, visualState, QtmlStatePick::Clamped);
        const U32* back = PickByState(colours.backColours, visualState, QtmlStatePick::Clamped);
        if (fore != nullptr && back != nullptr) {
            CRender::SetDrawColor(*back);
            QtmlRect box = clip;
            model->Draw(box, *fore, align, gpudl);
        }
    }
    DrawChildren(clip);
}
