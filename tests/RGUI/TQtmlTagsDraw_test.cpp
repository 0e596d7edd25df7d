// Tables, texts, shapes, bitmaps, images, docks and tracks built from inline markup over a theme
// made here; layouts are read from the tags' rectangles, drawing from the renderer's queued
// requests, written as one line per request (a run of glyphs as one text line).
#include "RGUI/TQtmlTags.h"

#include "Main/Engine/CSpriteInstance.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer1.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "TagTree.h"
#include "Support/TestSprites.h"
#include "TestTag.h"
#include "_FileTypeClasses/GameFileFixtures.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

constexpr S32 GlyphWidth = 5;
constexpr S32 GlyphHeight = 10;
constexpr U32 A = 0xFF0000AA, B = 0xFF0000BB, C = 0xFF0000CC, D = 0xFF0000DD;

std::string Hex(U32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// A started renderer, a theme "T" with the entries the tests name, a language with one key and
// a 128-glyph font whose glyphs are all 5 x 10.
class TagDrawTest : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        CRender::Init();
        CRender::SetScreenSpace(1);
        CRender::ResetClip();
        CRender::SetDrawColor(0);
        ResetQtmlMarkup();
        CRavenGUI::ReleaseThemeTables();
        RegisterQtmlTagClasses();
        std::vector<Sx<DGraphic>> glyphs;
        for (U32 c = 0; c < 128; ++c)
            glyphs.push_back(testsprites::Frame(GlyphWidth, GlyphHeight, 0xFF000000 | c));
        font = testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)}));
        ASSERT_NE(font, NoQGEID);
        (void)CRavenGUI::AddTheme("T");
        (void)CRavenGUI::AddLanguage("en");
        (void)CRavenGUI::InsertLangString("app.ok", 0, "OK");
        Value("scrollbar.size", 16);
        Value("form.left.w", 4);
        Value("form.right.w", 4);
        Colours("abcd", {A, B, C, D}, {A, B, C, D});
        Colours("one", {B}, {C});
        Colours("empty", {}, {});
        QtmlThemeEntry typeface;
        typeface.kind = QtmlEntryFont;
        typeface.font = S32(font);
        Insert("N12", typeface);
    }
    void TearDown() override
    {
        SetQtmlFullRedraw(false);
        for (BITMAP* bitmap : made_)
            destroy_bitmap(bitmap);
        CRavenGUI::ReleaseThemeTables();
        ResetQtmlMarkup();
        CRender::Exit();
        CatalogueTest::TearDown();
    }

    static void Insert(const std::string& name, const QtmlThemeEntry& entry)
    {
        (void)CRavenGUI::InsertThemeEntry(name, 0, entry, false, CRavenGUI::QtmlDefault::None);
    }
    static void Value(const std::string& name, S32 number)
    {
        QtmlThemeEntry entry;
        entry.kind = QtmlEntryValue;
        entry.number = number;
        Insert(name, entry);
    }
    static void Colours(const std::string& name, std::vector<U32> bg, std::vector<U32> fg)
    {
        QtmlThemeEntry entry;
        entry.kind = QtmlEntryColour;
        entry.backColours = std::move(bg);
        entry.foreColours = std::move(fg);
        Insert(name, entry);
    }
    // A bitmap of w x h that the request lines call by name.
    BITMAP* Bitmap(const std::string& name, S32 w, S32 h)
    {
        BITMAP* bitmap = create_bitmap_ex(32, w, h);
        clear_to_color(bitmap, S32(0xFF336699));
        made_.push_back(bitmap);
        names_[bitmap] = name;
        return bitmap;
    }
    // An image entry whose frames are bitmaps named name0, name1, ...
    void Image(const std::string& name, S32 frames, S32 w, S32 h, S32 mode = 0)
    {
        QtmlThemeEntry entry;
        entry.kind = QtmlEntryImage;
        entry.mode = mode;
        for (S32 i = 0; i < frames; ++i)
            entry.stateImages.push_back(Bitmap(name + std::to_string(i), w, h));
        entry.image = frames > 0 ? entry.stateImages[0] : nullptr;
        entry.states = frames;
        Insert(name, entry);
    }

    // Lexes and links the markup; the tag tree of its first window.
    static Sx<IQtmlTag> Build(const std::string& inner)
    {
        QtmlBoxes shown;
        const U32 file = AddQtmlFileName("RavenGUI\\t.qtml");
        QtmlFileRun run;
        EXPECT_FALSE(CRavenGuiLexer1::RunPass1("<qtml>\n" + inner + "</qtml>\n", file, run));
        EXPECT_FALSE(CheckTagStructure(run));
        EXPECT_EQ(shown.Take(), "");
        // The window of this file: the last root of that kind.
        LQtmlTagRef win;
        for (LQtmlTagRef at = QtmlTagPool().GetFirstRoot(); at; at = at->GetNextSibling()) {
            if (std::string(at->GetName()) == "win")
                win = at;
            if (at.Index() == QtmlTagPool().GetLastRoot().Index())
                break;
        }
        LQtmlTracker tracker;
        tracker.Reset();
        return CreateTag(win, nullptr, tracker);
    }
    static void Lay(IQtmlTag& root, QtmlRect area, U32 flags = 1)
    {
        root.Layout(area.left, area.top, area.right, area.bottom, flags, true, area);
    }
    // The requests one draw of the tree queues.
    Lines Draw(IQtmlTag& root, QtmlRect clip = {0, 0, 1000, 1000})
    {
        CRender::BeginFrame();
        root.Draw(clip, true);
        return Queued();
    }
    Lines Queued()
    {
        Lines lines;
        const RenderRequest* r = CRender::Requests();
        for (U64 i = 0; i < CRender::RequestCount(); ++i) {
            const RenderRequest& q = r[i];
            const std::string ops = " " + std::to_string(q.op) + "/" + std::to_string(q.opFlags);
            const std::string at = std::to_string(q.x1) + "," + std::to_string(q.y1);
            const std::string to = std::to_string(q.x2) + "," + std::to_string(q.y2);
            switch (q.kind) {
            case CRender::KindSetDrawColor: lines.push_back("colour " + Hex(q.colour)); break;
            case CRender::KindLine: lines.push_back("line " + at + " " + to + " " + Hex(q.colour) + ops); break;
            case CRender::KindRect: lines.push_back("rect " + at + " " + to + " " + Hex(q.colour) + ops); break;
            case CRender::KindRectFill: lines.push_back("fill " + at + " " + to + " " + Hex(q.colour) + ops); break;
            case CRender::KindBitmap:
                lines.push_back("bitmap " + names_[q.bitmap] + " " + at + " " + Hex(q.colour) + ops);
                break;
            case CRender::KindGradientH:
                lines.push_back("gradh " + names_[q.bitmap] + " " + std::to_string(q.x1) + ".." +
                                std::to_string(q.x2) + " @" + std::to_string(q.y1) + ops);
                break;
            case CRender::KindGradientV:
                lines.push_back("gradv " + names_[q.bitmap] + " " + std::to_string(q.y1) + ".." +
                                std::to_string(q.y2) + " @" + std::to_string(q.x1) + ops);
                break;
            case CRender::KindBarH: lines.push_back("barh " + names_[q.bitmap] + ops); break;
            case CRender::KindSpriteFrame: {
                // Glyphs of one text: one line with the first glyph's place.
                const std::string head = "text " + at + " " + Hex(q.colour) + ops + " ";
                const BIT more = !lines.empty() && lines.back().rfind(head.substr(0, 5), 0) == 0 && i > 0 &&
                                 r[i - 1].kind == CRender::KindSpriteFrame && r[i - 1].y1 == q.y1 &&
                                 r[i - 1].colour == q.colour;
                if (more)
                    lines.back() += char(q.a5);
                else
                    lines.push_back(head + char(q.a5));
                break;
            }
            default: lines.push_back("kind " + std::to_string(q.kind)); break;
            }
        }
        return lines;
    }

    QGEID font = NoQGEID;
    std::vector<BITMAP*> made_;
    std::map<const BITMAP*, std::string> names_;
};

// ---- Tables ----------------------------------------------------------------------------------

TEST_F(TagDrawTest, TableSpans)
{
    using Span = Ttable::Span;
    constexpr S32 Auto = QtmlExprAuto, Rsz = QtmlExprRsz;
    struct Row
    {
        std::vector<S32> sizes, measured;
        S32 lo, hi;
        std::vector<Span> spans;
    };
    const Row rows[] = {
        {{Auto, 16}, {}, 0, 200, {{0, 184}, {184, 200}}},
        {{4, Auto, 4}, {}, 0, 100, {{0, 4}, {4, 96}, {96, 100}}},
        // Without "auto" everything hangs on the far side.
        {{10, 20}, {}, 0, 100, {{70, 80}, {80, 100}}},
        {{10, Auto, 5, Auto, 7}, {}, 0, 100, {{0, 10}, {10, 93}, {10, 93}, {10, 93}, {93, 100}}},
        {{Auto, 10}, {}, 50, 100, {{50, 90}, {90, 100}}},
        {{10, Auto}, {}, 50, 100, {{50, 60}, {60, 100}}},
        {{Auto}, {}, 20, 80, {{20, 80}}},
        // Measured entries take their measure; a missing measure counts 0.
        {{Rsz, Auto, Rsz}, {30, 0, 12}, 0, 100, {{0, 30}, {30, 88}, {88, 100}}},
        {{Rsz, Auto}, {}, 0, 100, {{0, 0}, {0, 100}}},
        {{}, {}, 0, 100, {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Ttable::PlaceSpans(r.sizes, r.measured, r.lo, r.hi), r.spans) << r.sizes.size() << " " << r.hi;
}

TEST_F(TagDrawTest, TableLaysOutItsCells)
{
    // A window frame: three by three with theme sizes, the middle cell taking the rest.
    const Sx<IQtmlTag> win = Build("<win=w>\n<table=frame tw=form.left.w,auto,form.right.w th=4,auto,scrollbar.size>\n"
                                   "<div=c0>\n</div>\n<next/>\n<div=c1>\n</div>\n<next/>\n<next/>\n"
                                   "<next/>\n<div=c4>\n</div>\n<next/>\n<next/>\n<next/>\n"
                                   "<next/>\n<div=c8>\n</div>\n</table>\n</win>\n");
    ASSERT_TRUE(win);
    Lay(*win, {0, 0, 100, 60});
    IQtmlTag& table = *Find(*win, "frame");
    ASSERT_EQ(table.children.Size(), 9u);
    EXPECT_TRUE(table.IsTtable());
    EXPECT_EQ(Find(*win, "c0")->rect, (QtmlRect{0, 0, 4, 4}));
    EXPECT_EQ(Find(*win, "c1")->rect, (QtmlRect{4, 0, 96, 4}));
    EXPECT_EQ(Find(*win, "c4")->rect, (QtmlRect{4, 4, 96, 44}));
    EXPECT_EQ(Find(*win, "c8")->rect, (QtmlRect{96, 44, 100, 60}));
    EXPECT_EQ(table.Property("tw").Access<std::vector<S32>>(), (std::vector<S32>{4, QtmlExprAuto, 4}));
    EXPECT_EQ(table.Property("th_ex").Access<std::vector<S32>>(), (std::vector<S32>{4, QtmlExprAuto, 16}));
}

TEST_F(TagDrawTest, TableRowsWithoutEnoughCells)
{
    // Three rows of two columns: five cells leave the sixth place empty, a seventh is never placed.
    const Sx<IQtmlTag> five = Build("<win=w>\n<table tw=10,auto th=5,5,auto>\n<next/>\n<next/>\n<next/>\n<next/>\n"
                                    "</table>\n</win>\n");
    const Sx<IQtmlTag> seven = Build("<win=v>\n<table tw=10,auto th=5,5,auto>\n<next/>\n<next/>\n<next/>\n"
                                     "<next/>\n<next/>\n<next/>\n</table>\n</win>\n");
    for (const Sx<IQtmlTag>& win : {five, seven})
        Lay(*win, {0, 0, 50, 30});
    IQtmlTag& a = *five->children.At(0);
    ASSERT_EQ(a.children.Size(), 5u);
    EXPECT_EQ(a.children.At(4)->rect, (QtmlRect{0, 10, 10, 30}));
    IQtmlTag& b = *seven->children.At(0);
    ASSERT_EQ(b.children.Size(), 7u);
    EXPECT_EQ(b.children.At(5)->rect, (QtmlRect{10, 10, 50, 30}));
    EXPECT_EQ(b.children.At(6)->rect.left, QtmlExprNotSet);

    // Without a "th" the table is a plain container.
    const Sx<IQtmlTag> plain = Build("<win=p>\n<table tw=10>\n<next/>\n</table>\n</win>\n");
    Lay(*plain, {0, 0, 50, 30});
    EXPECT_EQ(plain->children.At(0)->children.At(1)->rect, (QtmlRect{0, 0, 50, 30}));
}

TEST_F(TagDrawTest, TableMeasuredSizes)
{
    const Sx<IQtmlTag> win = Build("<win=w>\n<table tw=rsz,auto th=rsz>\n<next/>\n</table>\n</win>\n");
    IQtmlTag& table = *win->children.At(0);
    std::vector<S32>& twEx = table.Property("tw_ex").Access<std::vector<S32>>();
    EXPECT_EQ(twEx, (std::vector<S32>{QtmlExprRsz, QtmlExprAuto}));
    // Cells that report nothing leave the measures as they were; a layout with flags 0 clears them.
    twEx[0] = 30;
    table.Property("th_ex").Access<std::vector<S32>>()[0] = 10;
    EXPECT_EQ(table.AutoSizeX(), 0);
    EXPECT_EQ(table.AutoSizeY(), 0);
    EXPECT_EQ(twEx[0], 30);
    // The one row has no "auto": it hangs on the bottom edge.
    Lay(*win, {0, 0, 100, 20}, 1);
    EXPECT_EQ(table.children.At(1)->rect, (QtmlRect{30, 10, 100, 20}));
    Lay(*win, {0, 0, 100, 20}, 0);
    EXPECT_EQ(twEx, (std::vector<S32>{0, 0}));
    EXPECT_EQ(table.children.At(0)->rect, (QtmlRect{0, 20, 0, 20}));

    // An expander in a cell reports what its content needs: the measure passes take it, with
    // mode 1, flag 0 and base 0.
    struct Expander : TestTag
    {
        void ScanExtentX(S32 rule, S32& extent, BIT& found, BIT relative, S32 outer) override
        {
            asked = rule == 1 && !relative && outer == 0;
            extent = 42;
            found = true;
        }
        void ScanExtentY(S32, S32& extent, BIT& found, BIT, S32) override { extent = 7, found = true; }
        BIT asked = false;
    };
    Expander* inner = new Expander();
    table.children.At(0)->children.Append(Sx<IQtmlTag>(inner));
    (void)table.AutoSizeX();
    (void)table.AutoSizeY();
    EXPECT_TRUE(inner->asked);
    EXPECT_EQ(twEx[0], 42);
    Lay(*win, {0, 0, 100, 20}, 1);
    EXPECT_EQ(table.children.At(0)->rect, (QtmlRect{0, 13, 42, 20}));
}

// ---- Texts -----------------------------------------------------------------------------------

TEST_F(TagDrawTest, TextAlignmentOnTheClip)
{
    struct Row
    {
        const char* attrs;
        QtmlRect clip;
        std::string text;
    };
    // The tag stands at 10..30 x 5..15; "abc" is 15 wide.
    const Row rows[] = {
        {"", {0, 0, 100, 50}, "text 10,5 FFFFFFFF 5/0 abc"},
        {"align=left", {0, 0, 100, 50}, "text 10,5 FFFFFFFF 5/0 abc"},
        {"align=right", {0, 0, 100, 50}, "text 95,5 FFFFFFFF 5/0 abc"},  // own left + clip width - 15
        {"align=Right", {0, 0, 100, 50}, "text 10,5 FFFFFFFF 5/0 abc"},  // words match exactly
        {"align=center", {0, 0, 100, 50}, "text 52,5 FFFFFFFF 5/0 abc"}, // (100 - 15) / 2 = 42.5 -> 42
        {"align=center", {0, 0, 10, 50}, "text 7,5 FFFFFFFF 5/0 abc"},   // (10 - 15) >> 1 = -3
        {"align=right gpudl=1", {0, 0, 10, 50}, "text 5,5 FFFFFFFF 5/1 abc"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.attrs);
        const Sx<IQtmlTag> win = Build(std::string("<win=w>\n<text=t x=10 y=5 w=20 h=10 font=N12 color=abcd text=\"abc\" ") +
                                       r.attrs + "/>\n</win>\n");
        Lay(*win, {0, 0, 200, 100});
        IQtmlTag& text = *Find(*win, "t");
        text.visualState = 5; // colour 1 of four
        CRender::BeginFrame();
        text.Draw(r.clip, true);
        EXPECT_EQ(Queued(), (Lines{"colour " + Hex(B), std::string(r.text).replace(r.text.find("FFFFFFFF"), 8, Hex(B)),
                                   "colour 00000000"}));
    }
}

TEST_F(TagDrawTest, TextValuesKeysAndEllipsis)
{
    const Sx<IQtmlTag> win = Build(
        "<win=w>\n"
        "<text=lit x=0 y=0 w=50 h=10 font=N12 color=one text=\"Game Entry\"/>\n"
        "<text=key x=0 y=0 w=50 h=10 font=N12 color=one text=app.ok/>\n"
        "<text=none x=0 y=0 w=50 h=10 font=N12 color=one text=app.gone/>\n"
        "<text=cut x=0 y=0 w=50 h=10 font=N12 color=one text=\"abcdefghijkl\" ellipsis=0/>\n"
        "<text=fits x=0 y=0 w=50 h=10 font=N12 color=one text=\"ab\\ncd\" ellipsis/>\n"
        "<text=menu x=0 y=0 w=100 h=10 font=N12 color=one keycolor=abcd text=\"Open\" key=\" >\"/>\n"
        "<text=nokey x=0 y=0 w=100 h=10 font=N12 color=one text=\"Open\"/>\n"
        "</win>\n");
    Lay(*win, {0, 0, 200, 100});
    const QtmlRect clip{0, 0, 40, 20};
    const auto drawn = [&](const char* id) {
        CRender::BeginFrame();
        Find(*win, id)->Draw(clip, true);
        Lines lines = Queued();
        std::erase_if(lines, [](const std::string& l) { return l.rfind("colour", 0) == 0; });
        return lines;
    };
    const std::string c = " " + Hex(C) + " 5/0 ";
    EXPECT_EQ(drawn("lit"), (Lines{"text 0,0" + c + "Game Entry"}));
    EXPECT_EQ(drawn("key"), (Lines{"text 0,0" + c + "OK"}));
    EXPECT_EQ(drawn("none"), Lines{}); // not a key of the language: the empty text
    // Eight characters of 40 pixels fit; five and "..." do.
    EXPECT_EQ(drawn("cut"), (Lines{"text 0,0" + c + "abcde..."}));
    EXPECT_EQ(drawn("fits"), (Lines{"text 0,0" + c + "ab"}));
    // The key stands against the tag's own right edge in colour 0 of its entry (state -1).
    EXPECT_EQ(drawn("menu"), (Lines{"text 0,0" + c + "Open", "text 90,0 " + Hex(A) + " 5/0  >"}));
    EXPECT_EQ(As<Ttext>(Find(*win, "menu")).ContentWidth(), 30);
    EXPECT_EQ(As<Ttext>(Find(*win, "menu")).ContentHeight(), GlyphHeight);
    // A key given later is neither drawn nor measured.
    Ttext& plain = As<Ttext>(Find(*win, "nokey"));
    (void)plain.SetTextProperty("key", QtmlText("X"));
    EXPECT_EQ(drawn("nokey"), (Lines{"text 0,0" + c + "Open"}));
    EXPECT_EQ(plain.ContentWidth(), 20);
    // SetText stores a literal, whatever it looks like.
    Ttext& keyed = As<Ttext>(Find(*win, "key"));
    keyed.SetText("app.ok");
    EXPECT_EQ(drawn("key"), (Lines{"text 0,0" + c + "app.ok"}));
    keyed.SetText("");
    EXPECT_EQ(drawn("key"), Lines{});
}

TEST_F(TagDrawTest, TextContrastAndRedraws)
{
    const Sx<IQtmlTag> win =
        Build("<win=w>\n<text=t x=0 y=0 w=50 h=10 font=N12 color=one colors=abcd text=\"a\" contrast=0/>\n"
              "<text=e x=0 y=0 w=50 h=10 font=N12 color=empty text=\"a\"/>\n</win>\n");
    Lay(*win, {0, 0, 200, 100});
    Ttext& text = As<Ttext>(Find(*win, "t"));
    struct Row
    {
        U32 against, drawn;
    };
    // "colors" wins over "color": the background is colour 0 of abcd.
    for (const Row& r : {Row{0xFF808080, 0xFF000000}, Row{0xFF7F7F7F, 0xFFFFFFFF}, Row{0xFF000000, 0xFFFFFFFF}}) {
        text.SetContrastColor(r.against);
        text.redrawCountdown = 1;
        EXPECT_EQ(Draw(text), (Lines{"colour " + Hex(A), "text 0,0 " + Hex(r.drawn) + " 5/0 a", "colour 00000000"}))
            << Hex(r.against);
    }
    // Counted down: nothing of its own until the countdown or a full redraw asks again.
    EXPECT_EQ(text.redrawCountdown, 0);
    EXPECT_EQ(Draw(text), (Lines{"colour 00000000"}));
    SetQtmlFullRedraw(true);
    EXPECT_EQ(Draw(text).size(), 3u);
    // An entry without colours draws nothing; an empty clip nothing at all.
    EXPECT_EQ(Draw(*Find(*win, "e")), (Lines{"colour 00000000"}));
    EXPECT_EQ(Draw(text, {10, 0, 10, 10}), Lines{});
}

// ---- Shapes ----------------------------------------------------------------------------------

TEST_F(TagDrawTest, ShapeColoursByState)
{
    const Sx<IQtmlTag> win = Build("<win=w>\n<rectfill=f x=2 y=3 w=10 h=5 color=abcd/>\n<rect=r x=2 y=3 w=10 h=5 "
                                   "color=abcd/>\n<line=l x=2 y=3 w=10 h=5 color=abcd/>\n</win>\n");
    Lay(*win, {0, 0, 100, 100});
    struct Row
    {
        const char* id;
        S32 state;
        std::string line;
    };
    const Row rows[] = {
        {"f", 2, "fill 2,3 11,7 " + Hex(C) + " 1/0"},
        {"f", 5, "fill 2,3 11,7 " + Hex(B) + " 1/0"},
        {"f", -1, "fill 2,3 11,7 " + Hex(D) + " 1/0"},
        {"r", 2, "rect 2,3 11,7 " + Hex(C) + " 1/0"},
        {"r", -1, "rect 2,3 11,7 " + Hex(D) + " 1/0"},
        {"l", 2, "line 2,3 11,3 " + Hex(A) + " 1/0"},
        {"l", -1, "line 2,3 11,3 " + Hex(A) + " 1/0"},
    };
    for (const Row& r : rows) {
        IQtmlTag& shape = *Find(*win, r.id);
        shape.visualState = r.state;
        shape.redrawCountdown = 1;
        EXPECT_EQ(Draw(shape), (Lines{r.line, "colour 00000000"})) << r.id << " " << r.state;
    }
    // The row filler's colour wins while it is set.
    As<Trectfill>(Find(*win, "f")).SetColor(0xFF123456);
    As<Trect>(Find(*win, "r")).SetColor(0xFF654321);
    Find(*win, "f")->redrawCountdown = Find(*win, "r")->redrawCountdown = 1;
    EXPECT_EQ(Draw(*Find(*win, "f")).front(), "fill 2,3 11,7 FF123456 1/0");
    EXPECT_EQ(Draw(*Find(*win, "r")).front(), "rect 2,3 11,7 FF654321 1/0");
    // A countdown of 0 queues nothing however often; a full redraw does.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Draw(*Find(*win, "l")), (Lines{"colour 00000000"}));
    SetQtmlFullRedraw(true);
    EXPECT_EQ(Draw(*Find(*win, "l")).size(), 2u);
}

TEST_F(TagDrawTest, ShapeGeometry)
{
    const Sx<IQtmlTag> win = Build("<win=w>\n<rect=dot x=7 y=8 w=1 h=1 color=one/>\n"
                                   "<line=wide x=0 y=4 w=100 h=1 color=one/>\n<line=tall x=3 y=0 w=1 h=100 color=one/>\n"
                                   "<line=square x=1 y=1 w=10 h=10 color=one/>\n"
                                   "<rectfill=hidden x=0 y=0 w=5 h=5 color=one visible=0/>\n"
                                   "<rectfill=none x=0 y=0 w=5 h=5 color=empty/>\n</win>\n");
    Lay(*win, {0, 0, 200, 200});
    const std::string b = " " + Hex(B) + " 1/0";
    EXPECT_EQ(Draw(*Find(*win, "dot")).front(), "rect 7,8 7,8" + b);
    EXPECT_EQ(Draw(*Find(*win, "wide")).front(), "line 0,4 99,4" + b);
    EXPECT_EQ(Draw(*Find(*win, "tall")).front(), "line 3,0 3,99" + b);
    EXPECT_EQ(Draw(*Find(*win, "square")).front(), "line 1,1 10,1" + b);
    EXPECT_EQ(Draw(*Find(*win, "hidden")), Lines{});
    EXPECT_EQ(Draw(*Find(*win, "none")), (Lines{"colour 00000000"}));
    // Outside the clip: nothing, and no countdown.
    IQtmlTag& dot = *Find(*win, "dot");
    dot.redrawCountdown = 2;
    EXPECT_EQ(Draw(dot, {50, 50, 60, 60}), Lines{});
    EXPECT_EQ(dot.redrawCountdown, 2);
}

// ---- Images and bitmaps ----------------------------------------------------------------------

TEST_F(TagDrawTest, ImageFramesAndStretching)
{
    Image("btn", 4, 8, 6);
    Image("strip", 2, 1, 6, 1);
    Image("col", 1, 6, 1, 2);
    Image("bar", 1, 6, 1, 3);
    Image("nothing", 0, 1, 1);
    const Sx<IQtmlTag> win = Build("<win=w>\n<img=plain id=btn color=abcd x=10 y=20 w=40 h=30/>\n"
                                   "<img=blend id=btn color=abcd gpudl=1 x=10 y=20 w=40 h=30/>\n"
                                   "<img=h id=strip x=10 y=20 w=40 h=30/>\n<img=v id=col x=10 y=20 w=40 h=30/>\n"
                                   "<img=m id=bar x=10 y=20 w=40 h=30/>\n<img=z id=nothing x=10 y=20 w=40 h=30/>\n"
                                   "</win>\n");
    Lay(*win, {0, 0, 200, 200});
    const auto drawn = [&](const char* id, S32 state) {
        IQtmlTag& tag = *Find(*win, id);
        tag.visualState = state;
        tag.redrawCountdown = 1;
        return Draw(tag);
    };
    EXPECT_EQ(drawn("plain", 5), (Lines{"colour " + Hex(B), "bitmap btn1 10,20 " + Hex(B) + " 1/0", "colour 00000000"}));
    EXPECT_EQ(drawn("plain", -1), (Lines{"colour " + Hex(A), "bitmap btn0 10,20 " + Hex(A) + " 1/0", "colour 00000000"}));
    EXPECT_EQ(drawn("blend", 2)[1], "bitmap btn2 10,20 " + Hex(C) + " 3/1");
    // The built-in default colour entry for a tag without "color".
    EXPECT_EQ(drawn("h", 3), (Lines{"colour FF7F0000", "gradh strip1 10..50 @20 1/0", "colour 00000000"}));
    EXPECT_EQ(drawn("v", 0)[1], "gradv col0 20..50 @10 1/0");
    EXPECT_EQ(drawn("m", 0)[1], "barh bar0 1/0");
    EXPECT_EQ(drawn("z", 0), (Lines{"colour FF7F0000", "colour 00000000"}));
}

TEST_F(TagDrawTest, BitmapChoiceAndBlending)
{
    BITMAP* b16 = Bitmap("b16", 16, 16);
    BITMAP* b32 = Bitmap("b32", 32, 32);
    BITMAP* b48 = Bitmap("b48", 48, 48);
    BITMAP* other = Bitmap("other", 5, 5);
    const QtmlBitmapList sizes{b16, b32, b48};
    const QtmlBitmapList headless{nullptr, b48};
    const QtmlBitmapList none;
    const Sx<IQtmlTag> win = Build("<win=w>\n<bmp=m32 x=0 y=0 w=32 h=32 color=abcd/>\n"
                                   "<bmp=m20 x=0 y=0 w=20 h=20 color=abcd gpudl=1/>\n</win>\n");
    Lay(*win, {0, 0, 200, 200});
    Tbmp& m32 = As<Tbmp>(Find(*win, "m32"));
    Tbmp& m20 = As<Tbmp>(Find(*win, "m20"));
    EXPECT_EQ(m32.ChooseBitmap(), nullptr);
    m32.SetVec(&sizes);
    m20.SetVec(&sizes);
    EXPECT_EQ(m32.Property("bmp").Access<BITMAP*>(), nullptr);
    EXPECT_EQ(m32.ChooseBitmap(), b32);
    EXPECT_EQ(m20.ChooseBitmap(), b16); // no entry of its size: the first
    EXPECT_EQ(Draw(m32), (Lines{"colour " + Hex(A), "bitmap b32 0,0 00000000 1/0", "colour 00000000"}));
    EXPECT_EQ(Draw(m20)[1], "bitmap b16 0,0 00000000 3/1");
    m32.SetBmp(other);
    EXPECT_EQ(m32.Property("vec").Access<const QtmlBitmapList*>(), nullptr);
    EXPECT_EQ(m32.ChooseBitmap(), other);
    m32.SetVec(&headless);
    EXPECT_EQ(m32.ChooseBitmap(), nullptr);
    m32.SetVec(&none);
    EXPECT_EQ(m32.ChooseBitmap(), nullptr);
    m32.redrawCountdown = 1;
    EXPECT_EQ(Draw(m32), (Lines{"colour 00000000"}));
    // Another type in "bmp" is the variable's type error.
    EXPECT_ANY_THROW(m32.Property("bmp").Access<S32>());
}

TEST_F(TagDrawTest, BitmapChangeCheck)
{
    BITMAP* first = Bitmap("first", 8, 8);
    const Sx<IQtmlTag> win = Build("<win=w>\n<bmp=b x=0 y=0 w=8 h=8/>\n</win>\n");
    Lay(*win, {0, 0, 200, 200});
    Tbmp& bmp = As<Tbmp>(Find(*win, "b"));
    bmp.redrawCountdown = 0;
    EXPECT_EQ(Draw(bmp), (Lines{"colour 00000000"}));
    EXPECT_FALSE(bmp.bitmapChanged);
    // A new bitmap is noticed by the next draw, drawn by the following ones.
    bmp.SetBmp(first);
    (void)Draw(bmp);
    EXPECT_EQ(bmp.redrawCountdown, 1); // grown by 2, counted down by 1
    EXPECT_TRUE(bmp.bitmapChanged);
    EXPECT_EQ(Draw(bmp)[1], "bitmap first 0,0 00000000 1/0");
    EXPECT_FALSE(bmp.bitmapChanged);
    // The same handle with another clip bound counts as new.
    first->cl = 3;
    (void)Draw(bmp);
    EXPECT_TRUE(bmp.bitmapChanged);
    EXPECT_EQ(bmp.lastClipBound, 3);
    // The update asks for three redraws while the flag is set.
    bmp.redrawCountdown = 0;
    bmp.Snapshot();
    bmp.Update(false);
    EXPECT_EQ(bmp.redrawCountdown, 3);
    // Back to none: one more change.
    bmp.SetBmp(nullptr);
    (void)Draw(bmp);
    EXPECT_TRUE(bmp.bitmapChanged);
    EXPECT_EQ(bmp.lastBitmap, nullptr);
}

TEST_F(TagDrawTest, BitmapWithARunningSprite)
{
    const Sx<IQtmlTag> win = Build("<win=w>\n<bmp=b x=10 y=10 w=20 h=20 color=one/>\n</win>\n");
    Lay(*win, {0, 0, 200, 200});
    Tbmp& bmp = As<Tbmp>(Find(*win, "b"));
    const Sx<DAnimation> animation = testsprites::Animation({testsprites::Frame(4, 4, 0xFFFF0000)});
    bmp.SetSprite(Sx<CSpriteInstance>(new CSpriteInstance(animation)));
    ASSERT_TRUE(bmp.SpriteIsLive());
    bmp.redrawCountdown = 0;
    const Lines lines = Draw(bmp);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "colour " + Hex(B));
    EXPECT_EQ(lines[1], "fill 11,11 28,28 " + Hex(B) + " 1/0");
    EXPECT_EQ(bmp.redrawCountdown, 1); // it keeps redrawing
    EXPECT_TRUE(bmp.bitmapChanged);
    // A snapshot holds no sprite.
    bmp.Snapshot();
    EXPECT_FALSE(dynamic_cast<Tbmp&>(*bmp.snapshot).sprite);
    bmp.SetSprite({});
    EXPECT_FALSE(bmp.SpriteIsLive());
}

// ---- Docks -----------------------------------------------------------------------------------

TEST_F(TagDrawTest, DockPacking)
{
    const Sx<IQtmlTag> win = Build(
        "<win=w>\n"
        "<div=s1 x=0 w=800 y=0 h=20>\n<dock left />\n<div=a w=333>\n</div>\n<div=b w=256>\n</div>\n</div>\n"
        "<div=s2 x=0 w=800 y=0 h=20>\n<dock right />\n<div=c w=256>\n</div>\n</div>\n"
        "<div=s3 x=0 w=800 y=0 h=20>\n<dock left right />\n<div=d w=100>\n</div>\n</div>\n"
        "<div=s4 x=0 w=100 y=10 h=200>\n<dock top />\n<div=m1>\n<div h=20>\n</div>\n</div>\n"
        "<div=m2 visible=0>\n<div h=20>\n</div>\n</div>\n<div=m3>\n<div h=20>\n</div>\n</div>\n</div>\n"
        "<div=s5 x=0 w=100 y=0 h=200>\n<dock bottom />\n<div=n1 h=30>\n</div>\n</div>\n"
        "<div=s6 x=0 w=100 y=0 h=20>\n<dock />\n<div=o1 w=30>\n</div>\n</div>\n"
        "</win>\n");
    Lay(*win, {0, 0, 1000, 1000});
    const auto span = [&](const char* id) {
        const QtmlRect r = Find(*win, id)->rect;
        return std::to_string(r.left) + ".." + std::to_string(r.right) + " " + std::to_string(r.top) + ".." +
               std::to_string(r.bottom);
    };
    EXPECT_EQ(span("a"), "0..333 0..20");
    EXPECT_EQ(span("b"), "333..589 0..20");
    EXPECT_EQ(span("c"), "544..800 0..20");
    EXPECT_EQ(span("d"), "700..800 0..20"); // left and right: the last wins
    EXPECT_EQ(span("m1"), "0..100 10..30");
    EXPECT_EQ(span("m2"), "0..100 30..30"); // invisible: no room
    EXPECT_EQ(span("m3"), "0..100 30..50");
    EXPECT_EQ(span("n1"), "0..100 170..200");
    EXPECT_EQ(span("o1"), "0..30 0..20");
    EXPECT_EQ(As<Tdock>(Find(*win, "s3")->children.At(0).Get()).mode, 3);
    EXPECT_EQ(As<Tdock>(Find(*win, "s6")->children.At(0).Get()).mode, 0);
}

TEST_F(TagDrawTest, DockTabsAndInsertionPoints)
{
    const Sx<IQtmlTag> win = Build(
        "<tag=box>\n<div=inner>\n<dock xtabs max=50 />\n<sub/>\n</div>\n</tag>\n"
        "<win=w>\n"
        "<div=t1 x=0 w=200 y=0 h=20>\n<dock xtabs />\n<div=p1>\n</div>\n<div=p2>\n</div>\n<div=p3>\n</div>\n</div>\n"
        "<div=t2 x=0 w=200 y=0 h=20>\n<dock xtabs max=50 />\n<div=q1>\n</div>\n<div=q2>\n</div>\n<div=q3>\n</div>\n"
        "</div>\n"
        "<div=t3 x=0 w=20 y=0 h=90>\n<dock ytabs max=2*20 />\n<div=r1>\n</div>\n<div=r2>\n</div>\n</div>\n"
        "</win>\n");
    ASSERT_TRUE(win);
    Lay(*win, {0, 0, 1000, 1000});
    const auto across = [&](const char* id) {
        const QtmlRect r = Find(*win, id)->rect;
        return std::to_string(r.left) + ".." + std::to_string(r.right);
    };
    EXPECT_EQ(across("p1"), "0..66");
    EXPECT_EQ(across("p2"), "66..132");
    EXPECT_EQ(across("p3"), "132..198");
    EXPECT_EQ(As<Tdock>(Find(*win, "t1")->children.At(0).Get()).GetIntProperty("max"), 100);
    EXPECT_EQ(across("q2"), "50..100");
    EXPECT_EQ(Find(*win, "r2")->rect.top, 40);
    EXPECT_EQ(Find(*win, "r2")->rect.bottom, 80);
}

TEST_F(TagDrawTest, DockMarksTheInputOfItsChildren)
{
    const Sx<IQtmlTag> win =
        Build("<win=w>\n<div>\n<dock right />\n<div=a>\n</div>\n</div>\n<div>\n<dock bottom />\n<div=b>\n</div>\n"
              "</div>\n<div>\n<dock left />\n<div=c>\n</div>\n</div>\n</win>\n");
    struct Row
    {
        S32 child;
        U32 mark;
    };
    for (const Row& r : {Row{0, 0x100}, Row{1, 0x200}, Row{2, 0}}) {
        Tdock& dock = As<Tdock>(win->children.At(std::size_t(r.child))->children.At(0).Get());
        // A probe among the docked tags reads the word its pass gets.
        struct Probe : Tdiv
        {
            explicit Probe(const Tdiv& from) : Tdiv(from) {}
            Sx<IQtmlTag> HandleInput(BIT, QtmlRect&, S32, U32* flags) override
            {
                seen = *flags;
                return {};
            }
            U32 seen = 0;
        };
        Probe* probe = new Probe(*static_cast<Tdiv*>(dock.children.At(0).Get()));
        dock.children.Items()[0] = Sx<IQtmlTag>(probe);
        U32 flags = 0x40;
        QtmlRect clip{0, 0, 100, 100};
        // Laid out inside the clip: the input step does not make it passive.
        dock.rect = clip;
        (void)dock.HandleInput(true, clip, -1, &flags);
        EXPECT_EQ(probe->seen, 0x40 | r.mark);
        EXPECT_EQ(flags, 0x40u);
        dock.children.Items()[0].Release();
    }
}

// ---- Tracks ----------------------------------------------------------------------------------

class TrackTest : public TagDrawTest
{
protected:
    void SetUp() override
    {
        TagDrawTest::SetUp();
        Image("trk.bg", 1, 1, 10);
        Image("trk.fg", 4, 10, 10);
    }
    Ttrack& Make(const std::string& attrs = "mode=x")
    {
        win_ = Build("<win=w>\n<track=t bg=trk.bg fg=trk.fg x=0 y=0 w=100 h=10 " + attrs + "/>\n</win>\n");
        Lay(*win_, {0, 0, 1000, 1000});
        return As<Ttrack>(Find(*win_, "t"));
    }
    Sx<IQtmlTag> win_;
};

TEST_F(TrackTest, DefaultsWithThreeTicks)
{
    Ttrack& track = Make();
    EXPECT_EQ(track.mode, 1);
    EXPECT_EQ(track.GetIntProperty("beg"), 0);
    EXPECT_EQ(track.GetIntProperty("end"), 2);
    EXPECT_EQ(track.GetIntProperty("pos"), 1);
    // Half thumb 5, track length 89: the thumb at 44, ticks at 5, 49 and 94 below the thumb.
    EXPECT_EQ(Draw(track), (Lines{"gradh trk.bg0 0..100 @0 2/0", "line 5,10 5,14 FFFFFFFF 1/0",
                                  "line 49,10 49,14 FFFFFFFF 1/0", "line 94,10 94,14 FFFFFFFF 1/0",
                                  "bitmap trk.fg0 44,0 00000000 2/0", "colour 00000000"}));
    // Vertical, blended, in state 2.
    Ttrack& down = Make("gpudl=1");
    down.rect = {0, 0, 10, 100};
    down.visualState = 2;
    const Lines lines = Draw(down);
    EXPECT_EQ(lines.front(), "gradv trk.bg0 0..100 @0 2/1");
    EXPECT_EQ(lines[1], "line 10,5 14,5 FFFFFFFF 1/0");
    EXPECT_EQ(lines[4], "bitmap trk.fg2 0,44 00000000 2/1");
}

TEST_F(TrackTest, TickTestAndZeroRange)
{
    Ttrack& track = Make();
    const auto ticks = [&] {
        track.redrawCountdown = 1;
        const Lines lines = Draw(track);
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("line", 0) == 0; });
    };
    // end - beg must stay below the width less the thumb: 90 draws none, 89 draws 90.
    (void)track.SetIntProperty("end", 90);
    EXPECT_EQ(ticks(), 0);
    (void)track.SetIntProperty("end", 89);
    EXPECT_EQ(ticks(), 90);
    (void)track.SetIntProperty("beg", 5);
    (void)track.SetIntProperty("end", 4);
    EXPECT_EQ(ticks(), 0);
    // A zero range: one tick at the start and the thumb at the start.
    (void)track.SetIntProperty("beg", 0);
    (void)track.SetIntProperty("end", 0);
    track.redrawCountdown = 1;
    EXPECT_EQ(Draw(track), (Lines{"gradh trk.bg0 0..100 @0 2/0", "line 5,10 5,14 FFFFFFFF 1/0",
                                  "bitmap trk.fg0 0,0 00000000 2/0", "colour 00000000"}));
    // Extreme values neither overflow nor draw more ticks than the track has pixels.
    (void)track.SetIntProperty("beg", S32(0x80000000u));
    (void)track.SetIntProperty("end", 0x7FFFFFFF);
    EXPECT_EQ(ticks(), 0);
    EXPECT_EQ(track.Place(10, 10, S32(0x80000000u), 0x7FFFFFFF, 0x7FFFFFFF).thumb, 44);
}

TEST_F(TrackTest, DraggingToBothEnds)
{
    Ttrack& track = Make();
    const QtmlRect clip{0, 0, 1000, 1000};
    // Beside the thumb a press does nothing; on it the drag begins.
    track.Drive(10, 5, 1, clip);
    EXPECT_EQ(track.visualState, 1);
    track.Drive(50, 5, 0, clip);
    EXPECT_EQ(track.visualState, 2);
    track.Drive(50, 5, 1, clip);
    EXPECT_EQ(track.visualState, 3);
    struct Row
    {
        S32 x, pos;
    };
    // Places of the values: 5, 49.5, 94; each value within half a step of its place.
    for (const Row& r : {Row{-100, 0}, Row{0, 0}, Row{27, 0}, Row{28, 1}, Row{71, 1}, Row{72, 2}, Row{500, 2}}) {
        track.Drive(r.x, 500, 2, clip);
        EXPECT_EQ(track.GetIntProperty("pos"), r.pos) << r.x;
        EXPECT_EQ(track.visualState, 3);
    }
    track.Drive(500, 500, 3, clip);
    EXPECT_EQ(track.visualState, 1);
    // Disabled: state 0 and frame 0; the first enabled pass starts again at 1.
    track.Drive(50, 5, 1, clip);
    track.Enabled() = false;
    track.Drive(80, 5, 2, clip);
    EXPECT_EQ(track.visualState, 0);
    EXPECT_EQ(track.GetIntProperty("pos"), 2);
    track.redrawCountdown = 1;
    EXPECT_EQ(Draw(track).back(), "colour 00000000");
    track.Enabled() = true;
    track.Drive(0, 500, 0, clip);
    EXPECT_EQ(track.visualState, 1);
    // A track no longer than its thumb snaps to an end.
    track.rect = {0, 0, 10, 10};
    track.visualState = 3;
    track.Drive(9, 5, 2, clip);
    EXPECT_EQ(track.GetIntProperty("pos"), 2);
    track.Drive(0, 5, 2, clip);
    EXPECT_EQ(track.GetIntProperty("pos"), 0);
}

TEST_F(TrackTest, InputOutsideTheClipIsPassive)
{
    Ttrack& track = Make();
    track.visualState = 3;
    track.layoutForced = false; // a tag laid out anew this frame is never passive
    U32 flags = 0;
    QtmlRect away{200, 200, 300, 300};
    EXPECT_FALSE(track.HandleInput(true, away, -1, &flags));
    EXPECT_TRUE(track.passive);
    EXPECT_EQ(track.visualState, 3);
    // Inside, the clip narrows to the track and the pass runs (no pointer here: the drag ends).
    QtmlRect all{0, 0, 1000, 1000};
    EXPECT_FALSE(track.HandleInput(true, all, -1, &flags));
    EXPECT_FALSE(track.passive);
    EXPECT_EQ(all, (QtmlRect{0, 0, 100, 10}));
    EXPECT_EQ(track.visualState, 1);
}

TEST_F(TrackTest, UpdateNoticesTheValues)
{
    Ttrack& track = Make();
    track.Update(true);
    track.redrawCountdown = 0;
    track.Update(false);
    EXPECT_EQ(track.redrawCountdown, 0);
    track.Property("pos").Access<S32>() = 2; // not through the setter: no refresh request
    track.Update(false);
    EXPECT_EQ(track.redrawCountdown, 3);
    EXPECT_EQ(track.cachedPos, 2);
}

// ---- Bars ------------------------------------------------------------------------------------

// A scroll region like the component markup's: arrows, the bar and a corner button in "s", built
// and cloned as an open window is, so that the bar finds the clones by path.
class BarTest : public TagDrawTest
{
protected:
    void SetUp() override
    {
        TagDrawTest::SetUp();
        Image("bar.bg", 2, 4, 4);
        Image("bar.fg", 2, 4, 4);
    }
    Tbar& Make(const std::string& mode, QtmlRect area = {0, 0, 100, 10})
    {
        source_ = Build("<win=w>\n<div=s>\n<state=lt>\n</state>\n<state=rt>\n</state>\n<state=up>\n</state>\n"
                        "<state=dn>\n</state>\n<bar=b mode=" + mode + " bg=bar.bg fg=bar.fg/>\n<state=cr>\n</state>\n"
                        "</div>\n</win>\n");
        win_ = source_->Clone(nullptr);
        Tbar& bar = As<Tbar>(Find(*win_, "b"));
        bar.rect = area;
        return bar;
    }
    IQtmlTag& Button(const std::string& id) { return *Find(*win_, id); }
    static void Set(Tbar& bar, S32 beg, S32 end, S32 pos, S32 range)
    {
        (void)bar.SetIntProperty("beg", beg);
        (void)bar.SetIntProperty("end", end);
        (void)bar.SetIntProperty("pos", pos);
        (void)bar.SetIntProperty("range", range);
    }
    Lines DrawBar(Tbar& bar)
    {
        bar.redrawCountdown = 1;
        return Draw(bar);
    }
    Sx<IQtmlTag> source_, win_;
};

TEST_F(BarTest, ModesAndDefaultsFillTheBar)
{
    struct Row
    {
        const char* text;
        S32 mode;
    };
    for (const Row& r : {Row{"x", 1}, Row{"y", 2}, Row{"xp", 3}, Row{"yp", 4}, Row{"X", 0}, Row{"xpp", 0}})
        EXPECT_EQ(Make(r.text).mode, r.mode) << r.text;
    Tbar& bar = Make("x");
    EXPECT_EQ(bar.GetIntProperty("beg"), 0);
    EXPECT_EQ(bar.GetIntProperty("end"), 1);
    EXPECT_EQ(bar.GetIntProperty("pos"), 0);
    EXPECT_EQ(bar.GetIntProperty("range"), 1);
    EXPECT_EQ(bar.repeatTarget, -1);
    EXPECT_EQ(DrawBar(bar), (Lines{"gradh bar.bg0 0..100 @0 1/0", "gradh bar.fg0 0..100 @0 1/0", "colour 00000000"}));
    // State 1 picks frame 1; a thumb past the end is pulled back to end at the far edge.
    bar.visualState = 1;
    Set(bar, 0, 100, 90, 20);
    EXPECT_EQ(DrawBar(bar), (Lines{"gradh bar.bg1 0..100 @0 1/0", "gradh bar.fg1 80..100 @0 1/0", "colour 00000000"}));
    // An empty span (end - beg of 0) and a zero length divide by nothing.
    Set(bar, 5, 5, 0, 3);
    EXPECT_EQ(bar.PlaceThumb(5, 5, 0, 3).length, 100);
    bar.rect = {0, 0, 0, 10};
    EXPECT_EQ(bar.PlaceThumb(0, 10, 3, 5).length, 0);
    bar.Drive(0, 5, 1, {0, 0, 1000, 1000});
    bar.Drive(50, 5, 2, {0, 0, 1000, 1000});
    EXPECT_EQ(bar.dragging, 0);

    Tbar& down = Make("y", {0, 0, 10, 100});
    Set(down, 0, 200, 50, 100);
    EXPECT_EQ(DrawBar(down), (Lines{"gradv bar.bg0 0..100 @0 1/0", "gradv bar.fg0 25..75 @0 1/0", "colour 00000000"}));
}

TEST_F(BarTest, ProgressModes)
{
    struct Row
    {
        const char* mode;
        S32 pos, range;
        const char* fore; // null: an empty request, none queued
    };
    // Mode 3 fills from the left; mode 4 covers what lies below the fill. A zero range fills all
    // once pos is above 0, and a negative fill stays inside the bar.
    for (const Row& r : {Row{"xp", 0, 10, nullptr}, Row{"xp", 5, 10, "gradh bar.fg0 0..50 @0 1/0"},
                         Row{"xp", 12, 10, "gradh bar.fg0 0..100 @0 1/0"}, Row{"xp", 3, 0, "gradh bar.fg0 0..100 @0 1/0"},
                         Row{"yp", 0, 10, "gradv bar.fg0 0..100 @0 1/0"}, Row{"yp", 10, 10, nullptr},
                         Row{"yp", 3, 10, "gradv bar.fg0 30..100 @0 1/0"}, Row{"yp", -5, 10, "gradv bar.fg0 0..100 @0 1/0"}}) {
        const BIT across = std::string(r.mode) == "xp";
        Tbar& bar = Make(r.mode, across ? QtmlRect{0, 0, 100, 10} : QtmlRect{0, 0, 10, 100});
        Set(bar, 7, 3, r.pos, r.range); // beg and end play no part
        Lines want = {across ? "gradh bar.bg0 0..100 @0 1/0" : "gradv bar.bg0 0..100 @0 1/0"};
        if (r.fore != nullptr)
            want.push_back(r.fore);
        want.push_back("colour 00000000");
        EXPECT_EQ(DrawBar(bar), want) << r.mode << " " << r.pos;
        // Progress bars neither clamp nor store "pos".
        bar.Drive(0, 0, 0, {0, 0, 1000, 1000});
        EXPECT_EQ(bar.GetIntProperty("pos"), r.pos);
    }
}

TEST_F(BarTest, ClampAppliesTheUpperBoundLast)
{
    Tbar& bar = Make("x");
    const QtmlRect clip{0, 0, 1000, 1000};
    struct Row
    {
        S32 beg, end, pos, range, want;
    };
    for (const Row& r : {Row{0, 100, -5, 10, 0}, Row{0, 100, 95, 10, 90}, Row{10, 110, 50, 10, 50},
                         Row{0, 10, 0, 30, -20}, Row{0, 10, -5, 30, -20}})
    {
        Set(bar, r.beg, r.end, r.pos, r.range);
        bar.Drive(-1, -1, 0, clip);
        EXPECT_EQ(bar.GetIntProperty("pos"), r.want) << r.pos << " " << r.range;
    }
    // A bar without a mode only clamps.
    Tbar& none = Make("q");
    Set(none, 0, 10, 50, 5);
    none.Drive(-1, -1, 0, clip);
    EXPECT_EQ(none.GetIntProperty("pos"), 5);
    EXPECT_FALSE(none.upArrow || none.leftArrow || none.corner);
    EXPECT_EQ(DrawBar(none), (Lines{"colour 00000000"}));
}

TEST_F(BarTest, SmoothScrollStep)
{
    S32 target = 0;
    F64 speed = 4.0;
    EXPECT_EQ(SmoothScrollStep(0, target, speed), 1);
    EXPECT_EQ(target, 4);
    EXPECT_EQ(speed, 4.5);
    speed = -4.0;
    target = 10;
    EXPECT_EQ(SmoothScrollStep(10, target, speed), 9);
    EXPECT_EQ(speed, -4.5);
    // Equal after the step: the current value; a target at the end of the range stays there.
    speed = 0.0;
    target = 7;
    EXPECT_EQ(SmoothScrollStep(7, target, speed), 7);
    target = INT32_MAX;
    speed = 100.0;
    (void)SmoothScrollStep(0, target, speed);
    EXPECT_EQ(target, INT32_MAX);
}

TEST_F(BarTest, ArrowRepeatAndCorner)
{
    Tbar& bar = Make("y", {0, 0, 10, 100});
    const QtmlRect clip{0, 0, 1000, 1000};
    Set(bar, 0, 10000, 100, 10);
    IQtmlTag& dn = Button("dn");
    dn.visualState = 3;
    bar.Drive(-1, -1, 2, clip);
    EXPECT_TRUE(bar.downArrow && bar.upArrow && bar.corner);
    EXPECT_FALSE(bar.leftArrow);
    EXPECT_EQ(bar.repeatTarget, 100);
    EXPECT_EQ(bar.repeatButton, 4);
    EXPECT_EQ(bar.GetIntProperty("pos"), 100);
    const std::vector<std::pair<S32, S32>> steps = {{104, 101}, {108, 102}, {113, 103}, {118, 104}, {124, 106}};
    for (const auto& [target, pos] : steps) {
        bar.Drive(-1, -1, 2, clip);
        EXPECT_EQ(bar.repeatTarget, target);
        EXPECT_EQ(bar.GetIntProperty("pos"), pos);
    }
    // Release: the repeat ends where it stands, nothing coasts.
    dn.visualState = 1;
    bar.Drive(-1, -1, 0, clip);
    EXPECT_EQ(bar.repeatTarget, -1);
    bar.Drive(-1, -1, 0, clip);
    EXPECT_EQ(bar.GetIntProperty("pos"), 106);

    // Up near the top: the clamp keeps 0 while the repeat runs through -1 and starts again.
    IQtmlTag& up = Button("up");
    (void)bar.SetIntProperty("pos", 2);
    up.visualState = 3;
    for (S32 i = 0; i < 6; ++i) {
        bar.Drive(-1, -1, 2, clip);
        EXPECT_GE(bar.GetIntProperty("pos"), 0);
    }
    EXPECT_EQ(bar.repeatButton, 3);
    up.visualState = 1;

    // The corner button sets 0 on the release while it still shows the press.
    (void)bar.SetIntProperty("pos", 500);
    IQtmlTag& cr = Button("cr");
    cr.visualState = 3;
    bar.Drive(-1, -1, 2, clip);
    EXPECT_EQ(bar.GetIntProperty("pos"), 500);
    bar.Drive(-1, -1, 3, clip);
    EXPECT_EQ(bar.GetIntProperty("pos"), 0);

    // The horizontal bar takes the left and right buttons.
    Tbar& across = Make("x");
    Set(across, 0, 1000, 50, 10);
    Button("lt").visualState = 3;
    across.Drive(-1, -1, 2, clip);
    across.Drive(-1, -1, 2, clip);
    EXPECT_EQ(across.repeatButton, 1);
    EXPECT_EQ(across.GetIntProperty("pos"), 49);
    EXPECT_FALSE(across.upArrow);
    // A copy of the window finds its own buttons.
    const Sx<IQtmlTag> copy = win_->Clone(nullptr);
    Tbar& again = As<Tbar>(Find(*copy, "b"));
    EXPECT_TRUE(again.firstInput);
    EXPECT_FALSE(again.leftArrow);
    again.Drive(-1, -1, 0, clip);
    EXPECT_EQ(again.leftArrow.Get(), Find(*copy, "lt"));
}

TEST_F(BarTest, DragMovesByTheFactor)
{
    struct Row
    {
        S32 end, range, pos, press, to, want;
    };
    // 1000 units on 100 pixels: 10 a pixel (thumb 10..20); 50 units: 1 a pixel (thumb 20..40);
    // both clamped.
    for (const Row& r : {Row{1000, 100, 100, 12, 15, 130}, Row{1000, 100, 100, 12, 5, 30},
                         Row{1000, 100, 100, 12, 0, 0}, Row{50, 10, 10, 25, 30, 15}, Row{50, 10, 10, 25, 90, 40}}) {
        Tbar& bar = Make("x");
        const QtmlRect clip{0, 0, 1000, 1000};
        Set(bar, 0, r.end, r.pos, r.range);
        bar.Drive(r.press, 5, 1, clip);
        ASSERT_EQ(bar.dragging, 1) << r.end;
        bar.Drive(r.to, 500, 2, clip);
        EXPECT_EQ(bar.GetIntProperty("pos"), r.want) << r.end << " " << r.to;
        bar.Drive(r.to, 500, 3, clip);
        EXPECT_EQ(bar.dragging, 0);
    }
    // A press beside the thumb or outside the clip does nothing.
    Tbar& bar = Make("x");
    Set(bar, 0, 1000, 100, 100);
    bar.Drive(50, 5, 1, {0, 0, 1000, 1000});
    EXPECT_EQ(bar.dragging, 0);
    bar.Drive(12, 5, 1, {15, 0, 1000, 1000});
    EXPECT_EQ(bar.dragging, 0);
}

TEST_F(BarTest, UpdateNoticesTheValues)
{
    Tbar& bar = Make("x");
    bar.Update(true);
    bar.redrawCountdown = 0;
    bar.Update(false);
    EXPECT_EQ(bar.redrawCountdown, 0);
    bar.Property("range").Access<S32>() = 2; // not through the setter: no refresh request
    bar.Update(false);
    EXPECT_EQ(bar.redrawCountdown, 3);
    EXPECT_EQ(bar.cachedRange, 2);
    // The clamp stores -1 once; then the resting bar stores nothing and stays unchanged.
    bar.Drive(-1, -1, 0, {0, 0, 1000, 1000});
    EXPECT_EQ(bar.GetIntProperty("pos"), -1);
    bar.changed = false;
    bar.Drive(-1, -1, 0, {0, 0, 1000, 1000});
    EXPECT_FALSE(bar.changed);
}

// ---- Factory and clones ----------------------------------------------------------------------

TEST_F(TagDrawTest, FactoryRowsAndClones)
{
    const Sx<IQtmlTag> win = Build("<win=w>\n<table tw=1 th=1>\n</table>\n<text=t text=\"a\" key=\"k\"/>\n"
                                   "<line/>\n<rect/>\n<rectfill/>\n<bmp/>\n<div>\n<dock left/>\n</div>\n<track/>\n</win>\n");
    ASSERT_EQ(win->children.Size(), 8u);
    const std::vector<BIT (IQtmlTag::*)() const> tests = {&IQtmlTag::IsTtable, &IQtmlTag::IsTtext,
                                                          &IQtmlTag::IsTline,  &IQtmlTag::IsTrect,
                                                          &IQtmlTag::IsTrectfill, &IQtmlTag::IsTbmp};
    for (std::size_t i = 0; i < tests.size(); ++i)
        EXPECT_TRUE((*win->children.At(i).*tests[i])()) << i;
    EXPECT_TRUE(win->children.At(6)->children.At(0)->IsTdock());
    EXPECT_TRUE(win->children.At(7)->IsTtrack());
    EXPECT_EQ(As<Ttrack>(win->children.At(7).Get()).mode, 2);

    Ttext& text = As<Ttext>(win->children.At(1).Get());
    EXPECT_TRUE(text.hasKey);
    text.bindingPending = false;
    const Sx<IQtmlTag> copy = win->Clone(nullptr);
    Ttext& cloned = As<Ttext>(copy->children.At(1).Get());
    EXPECT_TRUE(cloned.bindingPending);
    EXPECT_TRUE(cloned.hasKey);
    EXPECT_EQ(cloned.Property("text").Access<QtmlText>().GetString(), "a");
    EXPECT_EQ(As<Ttable>(copy->children.At(0).Get()).Property("tw").Access<std::vector<S32>>(), std::vector<S32>{1});
}
} // namespace
