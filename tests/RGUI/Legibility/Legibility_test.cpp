// Every text of the built-in windows is legible: the built-in markup loaded from the program's
// archive, each window laid out at its own size, and for each text and edit box in each state it
// can show, its colour against what it is drawn on has a contrast ratio of at least 4.5:1 (the
// WCAG 2 rule for text), and no literal text is wider than its box. What a text is drawn on
// follows the renderer: a text without "gpudl" fills its glyph boxes with its own background
// colour; one with it blends over the fill or theme image beneath it.
#include "__ProgramClasses/GuiDialogHandlers/BuiltInGuiFixture.h"

#include "RGUI/CEditText.h"
#include "__ProgramClasses/GuiDialogHandlers/MessageBox.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/QtmlThemeEntry.h"
#include "RGUI/TQtmlTags.h"
#include "RGUI/TQtmlTagsEdit.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Support/ScreenshotPng.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// WCAG 2 relative luminance of an sRGB colour.
F64 Luminance(U32 argb)
{
    const auto channel = [](U32 c) {
        const F64 v = F64(c & 0xFF) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(argb >> 16) + 0.7152 * channel(argb >> 8) + 0.0722 * channel(argb);
}

F64 Contrast(U32 a, U32 b)
{
    const F64 la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Hex(U32 colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFF);
    return text;
}

// Text colours the design fixes, kept as given though they stay below 4.5:1 on their
// grounds (the input boxes' on black, which serves their four states best; the name labels' on
// the dialog's own background): each is measured and reaches what is listed.
struct SpecifiedPair
{
    const char* entry;
    U32 fore, back;
    F64 reaches;
};
constexpr SpecifiedPair SpecifiedPairs[] = {
    {"inputclickbox.text", 0xFF003C68, 0xFF000000, 1.85}, // state 2, "no key": dark blue on black
    {"inputlabel.text", 0xFFFF0000, 0xFF2B2B2B, 3.54},    // state 1, a held button's name: red
};

const SpecifiedPair* Specified(const std::string& entry, U32 fore, U32 back)
{
    for (const SpecifiedPair& p : SpecifiedPairs)
        if (entry == p.entry && fore == p.fore && back == p.back)
            return &p;
    return nullptr;
}

// A colour over another by its alpha.
U32 Over(U32 top, U32 under)
{
    const U32 a = top >> 24;
    U32 out = 0xFF000000;
    for (U32 shift = 0; shift < 24; shift += 8) {
        const U32 t = top >> shift & 0xFF, u = under >> shift & 0xFF;
        out |= ((t * a + u * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

BIT Contains(const QtmlRect& outer, const QtmlRect& inner)
{
    return !outer.IsEmpty() && outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// What a text is drawn on, state by state: the colours under its glyphs (several for an image).
struct Ground
{
    std::vector<std::vector<U32>> byState;
    std::string what;
    S32 states = 4; // the states that differ: a list row's fill has eight
};

class Legibility : public DialogTest::BuiltInGui
{
protected:
    void SetUp() override
    {
        BuiltInGui::SetUp();
        StartBuiltIn();
        formBg_ = *PickByState(Entry("form.bg").backColours, 1, QtmlStatePick::Clamped);
    }

    static const QtmlThemeEntry& Entry(const std::string& name)
    {
        return CRavenGUI::GetThemeEntry(U32(CRavenGUI::GetNamedValue(name)));
    }

    // The pixels of a theme image's state image in the rows the text covers, at the column that
    // lies under the text's middle (the stretched middle of a stretched image).
    static std::vector<U32> ImageColours(IQtmlTag& img, S32 state, const QtmlRect& text, U32 under)
    {
        const QtmlThemeEntry& entry = static_cast<Timg&>(img).id.Resolve();
        BITMAP* const* picked = PickByState(entry.stateImages, state, QtmlStatePick::Clamped);
        std::vector<U32> out;
        if (picked == nullptr || *picked == nullptr)
            return out;
        BITMAP* b = *picked;
        const S32 top = std::max(0, text.top - img.rect.top);
        const S32 bottom = std::min(b->h, text.bottom - img.rect.top);
        const S32 x = b->w == 1 ? 0 : b->w / 2;
        for (S32 y = top; y < bottom; ++y) {
            const U32 p = reinterpret_cast<const U32*>(b->line[y])[x];
            if ((p & 0xFFFFFF) != 0xFF00FF)
                out.push_back(Over(p, under));
        }
        return out;
    }

    // What lies under the text's box: the nearest fill or full theme image drawn before it that
    // covers it, looking at earlier siblings, then at the parent's.
    Ground GroundOf(IQtmlTag& text, const QtmlRect& box, S32 states)
    {
        for (IQtmlTag* at = &text; at->parent != nullptr; at = at->parent) {
            IQtmlTag& parent = *at->parent;
            S64 index = -1;
            for (std::size_t i = 0; i < parent.children.Size(); ++i)
                if (parent.children.At(i).Get() == at)
                    index = S64(i);
            for (S64 i = index - 1; i >= 0; --i) {
                IQtmlTag& before = *parent.children.At(std::size_t(i));
                if (!Contains(before.rect, box))
                    continue;
                if (before.IsTrectfill()) {
                    Ground g{{}, "the fill " + before.path + " (" + QtmlEntryName(before, "color") + ")"};
                    g.states = std::max<S32>(4, S32(QtmlEntryOf(before, "color").backColours.size()));
                    for (S32 s = 0; s < states; ++s)
                        g.byState.push_back(
                            {Over(*PickByState(QtmlEntryOf(before, "color").backColours, s, QtmlStatePick::Unsigned),
                                  formBg_)});
                    return g;
                }
                if (before.IsTimg()) {
                    Ground g{{}, "the image " + NameOf(static_cast<Timg&>(before).id.index)};
                    for (S32 s = 0; s < states; ++s)
                        g.byState.push_back(ImageColours(before, s, box, formBg_));
                    return g;
                }
            }
            if (parent.IsTtree() || parent.IsTmulti()) {
                Ground g{{}, "the list's background"};
                for (S32 s = 0; s < states; ++s)
                    g.byState.push_back({*PickByState(Entry("list.bg").backColours, 0, QtmlStatePick::First)});
                return g;
            }
        }
        return {{std::vector<std::vector<U32>>(std::size_t(states), std::vector<U32>{formBg_})}, "the window"};
    }

    // The declared name of the entry a theme-reference property binds, from the markup sources.
    static std::string QtmlEntryName(IQtmlTag& tag, const char* property)
    {
        return NameOf(tag.Property(property).Access<QtmlThemeRef>().index);
    }
    static std::string NameOf(S32 index)
    {
        static const std::map<S32, std::string> names = [] {
            std::map<S32, std::string> out;
            const std::regex declaration("<(color|image|font) *= *([A-Za-z0-9_.]+)");
            for (const auto& file : std::filesystem::directory_iterator(QUILM_RESOURCES_DIR "/RavenGUI")) {
                std::ifstream in(file.path());
                const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                for (std::sregex_iterator m(text.begin(), text.end(), declaration), end; m != end; ++m)
                    out[CRavenGUI::GetNamedValue((*m)[2])] = (*m)[2];
            }
            return out;
        }();
        const auto found = names.find(index);
        return found == names.end() ? std::string() : found->second;
    }

    // The texts and edit boxes of a laid-out tree, the templates of lists and popups included.
    static void Collect(IQtmlTag& tag, std::vector<IQtmlTag*>& out)
    {
        if (tag.IsTtext() || tag.IsTedit())
            out.push_back(&tag);
        for (std::size_t i = 0; i < tag.children.Size(); ++i)
            Collect(*tag.children.At(i), out);
    }

    // Lays out a subtree that its window's layout leaves alone (a list's row template, a menu's
    // window) in a box of its own size, and goes on below it.
    static void LayOut(IQtmlTag& tag, S32 w, S32 h)
    {
        const QtmlRect screen{0, 0, 1024, 768};
        tag.Layout(0, 0, w, h, 1, true, screen);
    }

    // Every tree to check: the windows laid out at their size, their menus' windows and their
    // lists' row templates laid out in boxes of their own.
    std::vector<Sx<IQtmlTag>> LaidOutTrees()
    {
        std::vector<Sx<IQtmlTag>> trees;
        for (const Sx<IQtmlTag>& root : QtmlRootTags()) {
            const Twin* win = dynamic_cast<const Twin*>(root.Get());
            if (win == nullptr)
                continue;
            Sx<IQtmlTag> live = root->Clone(nullptr);
            LayOut(*live, win->dw > 16 ? win->dw : 200, win->dh > 16 ? win->dh : 40);
            trees.push_back(live);
            AddInner(*live, trees);
        }
        return trees;
    }
    static void AddInner(IQtmlTag& tag, std::vector<Sx<IQtmlTag>>& trees)
    {
        const auto add = [&](const Sx<IQtmlTag>& inner, S32 w, S32 h) {
            if (!inner)
                return;
            Sx<IQtmlTag> copy = inner->Clone(nullptr);
            LayOut(*copy, w, h);
            trees.push_back(copy);
            AddInner(*copy, trees);
        };
        const S32 width = std::max(tag.rect.right - tag.rect.left, 160);
        if (auto* tree = dynamic_cast<Ttree*>(&tag)) {
            for (const Sx<IQtmlTag>& row : tree->rowTemplates)
                add(row, width, 600);
            add(tree->folderTemplate, width, 600);
            add(tree->columnTemplate, width, 600);
        }
        if (auto* multi = dynamic_cast<Tmulti*>(&tag)) {
            for (const Sx<IQtmlTag>& row : multi->itemTemplates)
                add(row, width, 600);
            add(multi->headerTemplate, width, 600);
        }
        for (std::size_t i = 0; i < tag.children.Size(); ++i) {
            IQtmlTag& child = *tag.children.At(i);
            if (const Twin* popup = dynamic_cast<const Twin*>(&child); popup != nullptr && child.rect.IsEmpty())
                add(tag.children.At(i), popup->dw > 0 ? popup->dw : 160, popup->dh > 0 ? popup->dh : 200);
            else
                AddInner(child, trees);
        }
    }

    // The faults of one text or edit box, one line each.
    void CheckText(IQtmlTag& tag, std::vector<std::string>& faults)
    {
        if (tag.rect.IsEmpty() || tag.Property("color").Access<QtmlThemeRef>().index < 0)
            return;
        if (tag.IsTtext() && static_cast<Ttext&>(tag).contrast)
            return; // black or white by the colour cell it stands on, which the data gives
        const QtmlThemeEntry& colours = QtmlEntryOf(tag, "color");
        const QGEID font = QGEID(QtmlEntryOf(tag, "font").font);
        const BIT gpudl = tag.Property("gpudl").Access<BIT>();
        const std::string where = tag.path + " (" + QtmlEntryName(tag, "color") + ")";
        QtmlRect box = tag.rect;
        box.bottom = std::min(box.bottom, box.top + CRender::TextHeight(font, "Ag"));
        // Texts take states 0 (disabled, which the rule exempts) to 3, and in a list row whose
        // fill has eight colours, 4 to 7 when selected. An edit box's colour state picks among
        // four colours, the first as well.
        const Ground ground = gpudl ? GroundOf(tag, box, 8) : Ground{};
        const S32 states = gpudl ? ground.states : 4;
        const S32 first = tag.IsTedit() ? 0 : 1;
        for (S32 s = first; s < states; ++s) {
            const U32 fore = *PickByState(colours.foreColours, s, QtmlStatePick::Clamped);
            std::vector<U32> under;
            if (gpudl)
                under = ground.byState[std::size_t(s)];
            else
                under = {Over(*PickByState(colours.backColours, s, QtmlStatePick::Clamped), formBg_)};
            std::vector<U32> keys{fore};
            if (tag.IsTtext() && static_cast<Ttext&>(tag).hasKey)
                keys.push_back(*PickByState(QtmlEntryOf(tag, "keycolor").foreColours, s, QtmlStatePick::Clamped));
            for (U32 text : keys)
                for (U32 back : under)
                    if (const F64 ratio = Contrast(Over(text, back), back); ratio < 4.5) {
                        if (const SpecifiedPair* kept = Specified(QtmlEntryName(tag, "color"), text, back)) {
                            EXPECT_NEAR(ratio, kept->reaches, 0.005) << where;
                            continue;
                        }
                        std::ostringstream line;
                        line << QtmlEntryName(tag, "color") << " state " << s << ": " << Hex(text) << " on "
                             << Hex(back) << (gpudl ? " (" + ground.what + ")" : std::string(" (its box)")) << " is "
                             << std::setprecision(3) << ratio << ":1, as at " << tag.path;
                        faults.push_back(line.str());
                        break;
                    }
        }
        // A literal text shown whole must fit its box.
        if (tag.IsTtext() && !static_cast<Ttext&>(tag).ellipsis) {
            const std::string text = tag.Property("text").Access<QtmlText>().GetString();
            const S32 room = tag.rect.right - tag.rect.left;
            if (const S32 wide = CRender::TextWidth(font, text); !text.empty() && wide > room)
                faults.push_back(where + ": \"" + text + "\" is " + std::to_string(wide) + " wide in " +
                                 std::to_string(room));
        }
    }

    std::vector<std::string> FaultsOfEveryWindow()
    {
        std::vector<std::string> faults;
        for (const Sx<IQtmlTag>& tree : LaidOutTrees()) {
            std::vector<IQtmlTag*> texts;
            Collect(*tree, texts);
            for (IQtmlTag* text : texts)
                CheckText(*text, faults);
        }
        // One line for each colour pair, with the first tag that shows it.
        std::vector<std::string> lines;
        std::set<std::string> pairs;
        for (const std::string& fault : faults)
            if (pairs.insert(fault.substr(0, fault.find(", as at "))).second)
                lines.push_back(fault);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // The window drawn headless as the draw pass draws it, 0x00RRGGBB row after row.
    static std::vector<U32> Render(IQtmlTag& window)
    {
        const S32 w = window.rect.right - window.rect.left, h = window.rect.bottom - window.rect.top;
        CRender::SetScreenSpace(1);
        CRender::ResetClip();
        CPhazon& mode = *CRender::CurrentMode();
        mode.SetViewport(0, 0, 0, 0, 0, 0, w, h, 0);
        mode.SetViewportActive(false);
        SetQtmlFullRedraw(true);
        CRender::BeginFrame();
        window.Draw(QtmlRect{0, 0, w, h}, true);
        SetQtmlFullRedraw(false);
        BITMAP* target = create_bitmap_ex(32, w, h);
        clear_to_color(target, 0);
        CRender::Flush(target);
        std::vector<U32> out;
        for (S32 y = 0; y < h; ++y)
            for (S32 x = 0; x < w; ++x)
                out.push_back(reinterpret_cast<const U32*>(target->line[y])[x] & 0xFFFFFF);
        destroy_bitmap(target);
        return out;
    }

    U32 formBg_ = 0;
};

std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

TEST(ContrastRatio, FollowsTheWcagFormula)
{
    EXPECT_NEAR(Contrast(0xFF000000, 0xFFFFFFFF), 21.0, 1e-9);
    EXPECT_NEAR(Contrast(0xFFFFFFFF, 0xFFFFFFFF), 1.0, 1e-9);
    // #767676 on white is the lightest grey that passes.
    EXPECT_GE(Contrast(0xFF767676, 0xFFFFFFFF), 4.5);
    EXPECT_LT(Contrast(0xFF777777, 0xFFFFFFFF), 4.5);
}

TEST_F(Legibility, EveryTextOfEveryWindowInEveryStateIsLegibleAndFitsItsBox)
{
    std::vector<std::string> faults = FaultsOfEveryWindow();
    // The selected part of an edit box's text.
    if (const F64 ratio = Contrast(CEditText::SelectedGlyphColour, CEditText::SelectionColour); ratio < 4.5)
        faults.push_back("selected text in an edit box is " + std::to_string(ratio) + ":1");
    EXPECT_TRUE(faults.empty()) << Lines(faults);
}

// The text colours the design fixes stay as given, whatever contrast they reach: the
// file-name box's "no such file" red, the input boxes' four state colours and the name labels'
// two. The grounds under them are this theme's own choice.
TEST_F(Legibility, TheThemeKeepsTheSpecifiedTextColours)
{
    const auto fore = [](const char* name) {
        return CRavenGUI::GetThemeEntry(U32(CRavenGUI::GetNamedValue(name))).foreColours;
    };
    ASSERT_EQ(fore("filebox.text").size(), 4u);
    EXPECT_EQ(fore("filebox.text")[3], 0xFFFF0000u);
    EXPECT_EQ(fore("inputclickbox.text"), (std::vector<U32>{0xFF009E4E, 0xFF00B5FE, 0xFF003C68, 0xFFFFD800}));
    EXPECT_EQ(fore("inputlabel.text"), (std::vector<U32>{0xFFFFFFFF, 0xFFFF0000}));
}

// The message box wraps its text to its width and grows to fit it, within the screen: the
// program's own messages and a game's long one, with one to three buttons and each icon.
TEST_F(Legibility, TheMessageBoxWrapsItsTextAndGrowsToFitIt)
{
    const std::string longest(1200, 'x'), endless(6000, 'y');
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "a message a game shows ";
    const std::vector<std::string> messages = {
        "OK?",
        CRavenGUI::GetLangStringByKey("app.save.deletefoldermsg"),
        CRavenGUI::GetLangStringByKey("app.save.deletefoldererrmsg"),
        words,
        longest,
        endless};
    U32 id = 0x7E570000;
    for (const std::string& message : messages)
        for (U32 buttons : {0u, 1u, 2u})
            for (U32 icon : {1u, 2u, 3u, 4u}) {
                SCOPED_TRACE(message.substr(0, 40) + " / buttons " + std::to_string(buttons) + " / icon " +
                             std::to_string(icon));
                ASSERT_EQ(ShowMessageBox(++id, true, "A title", message, buttons, icon), 0);
                for (int pass = 0; pass < 3; ++pass)
                    Pass();
                const Sx<IQtmlTag> text = CRavenGUI::FindTag("textmessagedialog.text");
                const Sx<IQtmlTag> box = CRavenGUI::FindTag("textmessagedialog");
                ASSERT_TRUE(text && box);
                auto& shown = static_cast<Ttext&>(*text);
                const std::string lines = shown.ShownText();
                const QGEID font = QGEID(QtmlEntryOf(shown, "font").font);
                const S32 width = shown.rect.right - shown.rect.left;
                // Every line within the box's width, all of them within its height, unless the
                // box has reached the screen's height.
                std::size_t start = 0;
                while (start <= lines.size()) {
                    const std::size_t end = std::min(lines.find('\n', start), lines.size());
                    const std::string line = lines.substr(start, end - start);
                    EXPECT_LE(CRender::TextWidth(font, line), width) << line;
                    start = end + 1;
                }
                const BIT full = box->rect.bottom - box->rect.top >= GuiTest::Screen.height - 1;
                if (!full) {
                    EXPECT_LE(CRender::TextHeight(font, lines), shown.rect.bottom - shown.rect.top);
                }
                EXPECT_GE(box->rect.top, 0);
                EXPECT_LE(box->rect.bottom, GuiTest::Screen.height);
                // The buttons stay inside the box, below the text.
                const Sx<IQtmlTag> button = CRavenGUI::FindTag("textmessagedialog.btn1");
                EXPECT_LE(button->rect.bottom, box->rect.bottom);
                if (!full) {
                    EXPECT_GE(button->rect.top, shown.rect.top + CRender::TextHeight(font, lines));
                }
                RaiseOn("textmessagedialog.caption.close");
                Pass();
                MessageBoxOnEvent();
                EXPECT_EQ(ShowMessageBox(id, false, "", "", 0, 0), -1);
            }
}

// With QUILM_SCREENSHOTS set to a folder, every window drawn headless is kept there as a PNG.
TEST_F(Legibility, WindowsDrawnHeadless)
{
    const char* folder = std::getenv("QUILM_SCREENSHOTS");
    if (folder == nullptr || *folder == 0)
        GTEST_SKIP() << "QUILM_SCREENSHOTS names no folder";
    for (const Sx<IQtmlTag>& tree : LaidOutTrees()) {
        if (!tree->IsTwin() || tree->rect.IsEmpty() || tree->path.empty())
            continue;
        const std::vector<U32> pixels = Render(*tree);
        const std::string path = std::string(folder) + "/headless-" + tree->path + ".png";
        SaveScreenshotPng(pixels, tree->rect.right - tree->rect.left, tree->rect.bottom - tree->rect.top, path.c_str(),
                          tree->path.c_str());
    }
}

// The checks see what they must: the debugger's watch rows and the file dialogs' name box, and
// every text tag of the windows.
TEST_F(Legibility, TheCheckReachesTheWatchRowsAndTheFileNameBox)
{
    std::set<std::string> colours;
    for (const Sx<IQtmlTag>& tree : LaidOutTrees()) {
        std::vector<IQtmlTag*> texts;
        Collect(*tree, texts);
        for (IQtmlTag* text : texts)
            if (!text->rect.IsEmpty())
                colours.insert(text->tagName + ":" + QtmlEntryName(*text, "color"));
    }
    for (const char* wanted : {"edit:filebox.text", "edit:edit.text", "text:label.text", "text:menu.text",
                               "text:button.text", "text:form.caption.text", "text:list.text", "text:typebox.text"})
        EXPECT_TRUE(colours.count(wanted)) << wanted << "\n" << Lines({colours.begin(), colours.end()});
}
} // namespace
