/*
 * Turns the root lang and theme elements into language strings and theme entries and takes those
 * roots out of the root list. ProcessDeclarations walks the roots and hands each theme child to
 * the function for its kind, which fills one QtmlThemeEntry from the attributes and inserts it.
 * Images take the longest way: load, cut into cells or strips, reduce for stretching, insert.
 * Their bitmaps are handed to the theme tables as soon as they are made, so an early return frees
 * nothing itself.
 */
#include "Fwk/FileTypeIds.h"
#include "RGUI/Lexer/QtmlDeclarations.h"

#include "Fwk/CanThrow.h"
#include "Fwk/FilePaths.h"
#include "Fwk/LUCID.h"
#include "Fwk/Log.h"
#include "Fwk/PngImages.h"
#include "Fwk/StringUtils.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer1.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>

#include <array>
#include <cstring>
#include <string_view>

using CRavenGUI::QtmlDefault;

namespace
{
// The place in this table is the mode number: hstretch is 1, vstretch 2, mhstretch 3, mvstretch 4.
constexpr std::array<std::string_view, 5> StretchModes = {"", "hstretch", "vstretch", "mhstretch", "mvstretch"};

BIT Named(const LQtmlAttr& attr, const char* name) { return std::strcmp(attr.GetName(), name) == 0; }

// The attributes of one element, its own pair included, first to last.
template <class Visit>
void ForEachAttr(const LQtmlAttr& first, const LQtmlAttr& last, Visit visit)
{
    for (const LQtmlAttr* attr = &first; attr != nullptr; attr = attr->GetNextInTag().Get()) {
        visit(*attr);
        if (attr->GetIndex() == last.GetIndex())
            break;
    }
}

// The low 32 bits of a decimal text.
S32 DecimalValue(const char* text) { return S32(U32(U64(TextToS64(text)))); }

std::string TextOf(const char* text) { return text ? text : ""; }

// Children of a lang or theme root, first to last.
template <class Visit>
BIT ForEachChild(const LQtmlTag& root, Visit visit)
{
    for (LQtmlTagRef child = root.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (visit(*child))
            return true;
        if (child.Index() == root.GetLastChild().Index())
            break;
    }
    return false;
}

BITMAP* NewBitmap(S32 w, S32 h) { return CRavenGUI::AdoptThemeBitmap(create_bitmap_ex(32, w, h)); }

// A w x h copy of the source's area at (x, y), owned by the theme tables.
BITMAP* CopyArea(BITMAP* source, S32 x, S32 y, S32 w, S32 h)
{
    BITMAP* copy = NewBitmap(w, h);
    if (copy != nullptr)
        blit(source, copy, x, y, 0, 0, w, h);
    return copy;
}

// The four states of a cell, drawn onto themselves: dimmed, as it is, lit, darkened.
void DeriveState(BITMAP* cell, U32 state)
{
    const auto draw = [&](U32 op, U32 flags, U32 colour) {
        CRender::DrawBitmapTo(cell, cell, 0, 0, 0, op, flags, colour, 0, 0, 0, 0);
    };
    // State 1 has no case of its own and stays the plain copy. Each pass works on the result of
    // the one before, which is why state 3 can repeat its call.
    switch (state) {
    case 0:
        draw(1, 0x100, 0xFF000000);
        draw(48, 0x1000, 0xFF000000);
        break;
    case 2:
        draw(18, 0x1800, 0x7F000000);
        break;
    case 3:
        draw(48, 0x1000, 0xFF000000);
        draw(48, 0x1000, 0xFF000000);
        break;
    default:
        break;
    }
}

// Reduces a bitmap to its leftmost column (mode 1) or its top row (mode 2).
BITMAP* Reduce(BITMAP* bitmap, S32 mode)
{
    if (bitmap == nullptr)
        return nullptr;
    // Copied before the source is destroyed. An image of 20 x 12 becomes 1 x 12 in mode 1 and 20 x
    // 1 in mode 2; the caller must replace its pointer with the result.
    BITMAP* reduced = CopyArea(bitmap, 0, 0, mode == 1 ? 1 : bitmap->w, mode == 1 ? bitmap->h : 1);
    CRavenGUI::DestroyThemeBitmap(bitmap);
    return reduced;
}

BIT ImageError(const std::string& file)
{
    ShowQtmlError("The image file \"" + file + "\" could not be loaded!");
    return true;
}
} // namespace

BIT DeclareValue(const std::string& name, U32 theme, const LQtmlAttr& first, const LQtmlAttr& last)
{
    QtmlThemeEntry entry;
    entry.kind = QtmlEntryValue;
    // Looks no further than the attribute right after the element's own pair; an element without
    // one, or with another name there, is skipped without an error.
    const LQtmlAttr* is = first.GetIndex() == last.GetIndex() ? nullptr : first.GetNextInTag().Get();
    if (is == nullptr || !Named(*is, "is"))
        return false;
    entry.number = DecimalValue(is->GetValue());
    return CRavenGUI::InsertThemeEntry(name, theme, entry, false, QtmlDefault::None);
}

BIT DeclareFont(const std::string& name, U32 theme, const LQtmlAttr& first, const LQtmlAttr& last)
{
    QtmlThemeEntry entry;
    entry.kind = QtmlEntryFont;
    const LQtmlAttr* lucid = first.GetIndex() == last.GetIndex() ? nullptr : first.GetNextInTag().Get();
    if (lucid == nullptr || !Named(*lucid, "lucid"))
        return false;
    // The word counts only directly behind lucid. The index test keeps the step inside this
    // element.
    if (lucid->GetIndex() != last.GetIndex())
        if (const LQtmlAttr* word = lucid->GetNextInTag().Get(); word && Named(*word, "default"))
            entry.isDefault = true;
    try {
        CanThrowScope scope;
        const LUCID id = LUCIDFromText(lucid->GetValue());
        entry.font = CGameDataMaster::Load(id, FileType::Qft, 0);
    } catch (exception& failure) {
        // A text too short for a LUCID: the entry keeps no font.
        LogLine("The font \"" + LogQuoted(name) + "\" has no valid LUCID: " + failure.message);
        entry.font = -1;
    }
    return CRavenGUI::InsertThemeEntry(name, theme, entry, entry.isDefault, QtmlDefault::Font);
}

BIT DeclareColor(const std::string& name, U32 theme, const LQtmlAttr& first, const LQtmlAttr& last)
{
    QtmlThemeEntry entry;
    entry.kind = QtmlEntryColour;
    ForEachAttr(first, last, [&](const LQtmlAttr& attr) {
        if (Named(attr, "default"))
            entry.isDefault = true;
        // A text such as FF102030,FF405060 adds two colours in order, and a repeated attribute
        // appends to the same list.
        std::vector<U32>* list = Named(attr, "bg") ? &entry.backColours : Named(attr, "fg") ? &entry.foreColours : nullptr;
        if (list != nullptr)
            for (const std::string& piece : SplitText(attr.GetValue(), ','))
                list->push_back(U32(HexTextToU64(piece)));
    });
    // Neither list is inserted empty: a missing one gets a single colour.
    if (entry.backColours.empty())
        entry.backColours.push_back(0xFF7F0000);
    if (entry.foreColours.empty())
        entry.foreColours.push_back(0xFFFF0000);
    return CRavenGUI::InsertThemeEntry(name, theme, entry, entry.isDefault, QtmlDefault::Colour);
}

BIT DeclareImage(const std::string& name, U32 theme, const LQtmlAttr& first, const LQtmlAttr& last)
{
    QtmlThemeEntry entry;
    entry.kind = QtmlEntryImage;
    BIT failed = false;
    ForEachAttr(first, last, [&](const LQtmlAttr& attr) {
        // The visitor cannot stop ForEachAttr, so after a failure the remaining attributes are
        // passed over here; one box is shown, not several.
        if (failed)
            return;
        if (Named(attr, "default")) {
            entry.isDefault = true;
        } else if (Named(attr, "file")) {
            entry.file = attr.GetValue();
            const std::string path = GetModuleFolder() + "RavenGUI\\" + entry.file;
            BITMAP* image = nullptr;
            try {
                CanThrowScope scope;
                image = LoadPNG(path);
            } catch (exception&) {
                failed = ImageError(entry.file);
                return;
            }
            if (image == nullptr) {
                failed = ImageError(path);
                return;
            }
            // Nothing is cut yet, because size, states and mode may be written behind file.
            entry.image = CRavenGUI::AdoptThemeBitmap(image);
        } else if (Named(attr, "mode")) {
            for (std::size_t m = 0; m < StretchModes.size(); ++m)
                if (StretchModes[m] == attr.GetValue()) {
                    entry.mode = S32(m);
                    break;
                }
        } else if (Named(attr, "states")) {
            entry.states = DecimalValue(attr.GetValue());
        } else if (Named(attr, "size")) {
            entry.size = DecimalValue(attr.GetValue());
        }
    });
    if (failed)
        return true;

    // A size or a count of states below 1 cuts nothing; without an image there is nothing to cut.
    const S32 size = std::max(entry.size, 0);
    const S32 states = std::max(entry.states, 0);
    BITMAP* image = entry.image;
    if (image != nullptr && size > 0) {
        // A sheet 64 wide and 128 high with size 16 has 4 columns. Without states it has 8 rows,
        // 32 cells and 128 bitmaps; with a positive states it has 128 / 64 = 2 rows, 8 cells and
        // 32 bitmaps. How large that count is does not matter to this branch.
        const S32 columns = image->w / size;
        entry.number = columns;
        // Four state rows a cell row: computed in 64 bits, since a size from the markup can be huge.
        const S32 rows = states == 0 ? image->h / size : S32(S64(image->h) / (4 * S64(size)));
        // Tested before the first copy is made. The limit counts cells, and each cell gives four
        // bitmaps, so 65536 cells still pass and mean 262144 bitmaps.
        if (U64(columns) * U64(rows) > QtmlMaxImageCells) {
            ShowQtmlError("The image file \"" + entry.file + "\" is cut into more than " +
                          std::to_string(QtmlMaxImageCells) + " cells!");
            return true;
        }
        // The order is row, column, state: a bitmap lies at (r * columns + c) * 4 + k. For 4
        // columns, row 1, column 1 and state 2 that is 22.
        for (S32 r = 0; r < rows; ++r)
            for (S32 c = 0; c < columns; ++c)
                for (U32 k = 0; k < 4; ++k) {
                    if (states == 0) {
                        BITMAP* cell = CopyArea(image, c * size, r * size, size, size);
                        DeriveState(cell, k);
                        entry.stateImages.push_back(cell);
                    } else {
                        // The states of a cell lie below one another: with size 16, row 1 and
                        // state 2 start at y = 64 + 32 = 96.
                        entry.stateImages.push_back(CopyArea(image, c * size, 4 * size * r + S32(k) * size, size, size));
                    }
                }
    } else if (image != nullptr && states > 0 && image->w > 0 && image->h / states > 0) {
        // Rows left over by the division are not used: height 50 with 3 states gives strips of 16
        // and leaves 2 rows.
        const S32 strip = image->h / states;
        for (S32 i = 0; i < states; ++i)
            entry.stateImages.push_back(CopyArea(image, 0, i * strip, image->w, strip));
    }
    if (size == 0 && (entry.mode == 1 || entry.mode == 2)) {
        // Comes after the cutting, since Reduce destroys the bitmap the strips are copied from;
        // the local image must not be used from here on.
        entry.image = Reduce(entry.image, entry.mode);
        for (BITMAP*& state : entry.stateImages)
            state = Reduce(state, entry.mode);
    }
    // Comes after the reduction: the list now shares its pointer with entry.image, and reducing
    // both would destroy one bitmap twice. The pointer is null when no file was given.
    if (entry.stateImages.empty())
        entry.stateImages.push_back(entry.image);
    return CRavenGUI::InsertThemeEntry(name, theme, entry, entry.isDefault, QtmlDefault::Image);
}

BIT ProcessDeclarations()
{
    LQtmlTagPool& pool = QtmlTagPool();
    for (LQtmlTagRef root = pool.GetFirstRoot(); root; root = root->GetNextSibling()) {
        const std::string kind = TextOf(root->GetName());
        if (kind == "lang") {
            const U32 language = CRavenGUI::AddLanguage(TextOf(root->GetValue()));
            (void)ForEachChild(*root, [&](const LQtmlTag& child) {
                const LQtmlAttr* own = child.GetFirstAttr().Get();
                const LQtmlAttr* text = child.GetFirstAttr().Index() == child.GetLastAttr().Index()
                                            ? nullptr
                                            : own->GetNextInTag().Get();
                // A string is defined when the second attribute is a quoted text; another child is
                // ignored, and the walk goes on.
                if (TextOf(child.GetName()) == "write" && text && Named(*text, "text") &&
                    (text->GetFlags() & QtmlAttrQuotedValue))
                    (void)CRavenGUI::DefineLangString(TextOf(child.GetValue()), INT(language), text->GetValue());
                return false;
            });
        } else if (kind == "theme") {
            const U32 theme = CRavenGUI::AddTheme(TextOf(root->GetValue()));
            const BIT failed = ForEachChild(*root, [&](const LQtmlTag& child) {
                using Declare = BIT (*)(const std::string&, U32, const LQtmlAttr&, const LQtmlAttr&);
                const std::string name = TextOf(child.GetName());
                // A child of another kind gives null, which makes the result below false, so it is
                // skipped and the walk goes on.
                const Declare declare = name == "value"   ? DeclareValue
                                        : name == "font"  ? DeclareFont
                                        : name == "color" ? DeclareColor
                                        : name == "image" ? DeclareImage
                                                          : nullptr;
                return declare && declare(TextOf(child.GetValue()), theme, *child.GetFirstAttr(), *child.GetLastAttr());
            });
            // The failing theme stays in the root list, and the roots behind it are not read.
            if (failed)
                return true;
        } else {
            continue;
        }
        // The root keeps its own links, so the walk goes on with its next sibling.
        pool.RemoveRoot(*root);
    }
    return false;
}
