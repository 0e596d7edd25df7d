// A framed window drawn by its tags through the request queue and composed by the render mode,
// against the same theme PNGs and glyphs drawn straight into a memory bitmap with the renderer's
// immediate operations at the places the layout rules give: every pixel must agree.
#include "RGUI/TQtmlTags.h"

#include "Fwk/CResDataArchive.h"
#include "Fwk/PngStoredWriter.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer1.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/Lexer/QtmlDeclarations.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "Support/GuiArchive.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/GameFileFixtures.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// The numbers in both tests follow from this size: with a frame 4 pixels thick, the middle of the
// window runs from 4 to 156 across and from 4 to 96 down.
constexpr S32 W = 160;
constexpr S32 H = 100;

// Reads the row as 32-bit words without checking depth or bounds, so b must be a 32-bit memory
// bitmap and x, y must lie inside it.
U32 Pixel(BITMAP* b, S32 x, S32 y) { return reinterpret_cast<const U32*>(b->line[y])[x]; }

// Tests put their pictures into files_ through Png, pack them into block_ and start the resource
// archive from that block. Renderer, markup and theme tables are global, so SetUp clears them
// before a test and TearDown clears them again after it.
class ComposeTest : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        CRender::Init();
        CRender::SetScreenSpace(1);
        CRender::ResetClip();
        ResetQtmlMarkup();
        CRavenGUI::ReleaseThemeTables();
        RegisterQtmlTagClasses();
        CPhazon& mode = *CRender::CurrentMode();
        mode.SetViewport(0, 0, 0, 0, 0, 0, W, H, 0);
        mode.SetViewportActive(false);
    }
    void TearDown() override
    {
        // Full redraw is a global switch that the second test turns on around single draws;
        // turning it off here keeps it from reaching the next test.
        SetQtmlFullRedraw(false);
        CRavenGUI::ReleaseThemeTables();
        ResetQtmlMarkup();
        // The archive is released while block_ still exists, since members are destroyed after
        // TearDown has run.
        CResDataArchive::Release();
        CRender::Exit();
        CatalogueTest::TearDown();
    }

    // A PNG of w x h in the GUI archive under RavenGUI\img\<name>.
    void Png(const std::string& name, U32 w, U32 h, const std::function<U32(U32, U32)>& colour)
    {
        // Pixels are stored row by row without gaps, (x, y) at y * w + x. The cast widens the
        // product before it is multiplied.
        std::vector<U32> pixels(std::size_t(w) * h);
        for (U32 y = 0; y < h; ++y)
            for (U32 x = 0; x < w; ++x)
                pixels[std::size_t(y) * w + x] = colour(x, y);
        const std::vector<U08> png = EncodeStoredPNG(pixels.data(), w, h, w);
        // The key carries the RavenGUI folder because the themes name their pictures relative to
        // it, as img\..., and the markup file is itself registered under RavenGUI. The string is
        // built from a byte range, so zero bytes in the PNG survive.
        files_["RavenGUI\\img\\" + name] = std::string(png.begin(), png.end());
    }
    static const QtmlThemeEntry& Entry(const std::string& name)
    {
        // The number stored under the name serves as the index of the entry. Nothing here checks
        // for an unknown name, so ask just for names the theme has declared. The reference points
        // into the theme tables and must not be kept past their release.
        return CRavenGUI::GetThemeEntry(U32(CRavenGUI::GetNamedValue(name)));
    }

    // Keyed by full archive path, so a second picture of the same name replaces the first.
    std::map<std::string, std::string> files_;
    std::vector<U08> block_;
};

// Markup is lexed, turned into tags, laid out, drawn into the request queue and flushed to one
// bitmap. A second bitmap gets the same picture from hand-computed coordinates. A change to the
// window markup or the theme sizes therefore needs the matching change in the reference half.
TEST_F(ComposeTest, FramedWindowMatchesTheImmediateReference)
{
    // Frame pieces: corners 4 x 4, edges stretched from strips, a two-look thumb.
    const auto solid = [](U32 c) { return [c](U32, U32) { return c; }; };
    // Every pixel of this corner differs, for example (3, 2) is 0xFF100032, so a shifted or
    // mirrored corner cannot pass unnoticed.
    Png("tl.png", 4, 4, [](U32 x, U32 y) { return 0xFF100000 | (x << 4) | y; });
    Png("tr.png", 4, 4, solid(0xFF200000));
    Png("bl.png", 4, 4, solid(0xFF300000));
    Png("br.png", 4, 4, [](U32 x, U32 y) { return 0xFF400000 | (x << 12) | (y << 4); });
    // The colour depends on the row alone, as the reference reads just the first column of a
    // strip; row 3 is 0xFF505060.
    Png("top.png", 8, 4, [](U32, U32 y) { return 0xFF505000 | (y * 0x20); });
    Png("bottom.png", 8, 4, [](U32, U32 y) { return 0xFF606000 | (y * 0x10); });
    // Here the colour depends on the column alone, matching the reference, which reads just the
    // top row of a vertical strip.
    Png("left.png", 4, 8, [](U32 x, U32) { return 0xFF007000 | (x * 0x30); });
    Png("right.png", 4, 8, [](U32 x, U32) { return 0xFF008000 | (x * 0x18); });
    Png("trackbg.png", 1, 10, [](U32, U32 y) { return 0xFF303030 + y * 0x010101; });
    // Pink pixels of the thumb stay out under operation 2.
    Png("thumb.png", 10, 40, [](U32 x, U32 y) { return x == 0 && y % 10 == 0 ? 0xFFFF00FF : 0xFFC0C0C0 - (y / 10) * 0x101010; });
    // Packs what files_ holds at this moment, so all Png calls must come before it, and the
    // archive must be running before the theme's images are looked up.
    block_ = GuiArchiveBlock(files_);
    CResDataArchive::Init(block_.data(), block_.size());

    // The four sizes of 4 match the corner pictures. The thumb picture is 10 x 40 with four
    // states, which makes frames of 10 x 10, the thumb size the track arithmetic below relies on.
    const std::string theme = "<theme=T>\n"
                              "<value=form.left.w is=4/>\n<value=form.right.w is=4/>\n"
                              "<value=form.top.h is=4/>\n<value=form.bottom.h is=4/>\n"
                              "<image=form.topleft file=\"img\\\\tl.png\"/>\n<image=form.topright file=\"img\\\\tr.png\"/>\n"
                              "<image=form.bottomleft file=\"img\\\\bl.png\"/>\n<image=form.bottomright file=\"img\\\\br.png\"/>\n"
                              "<image=form.top file=\"img\\\\top.png\" mode=hstretch/>\n"
                              "<image=form.bottom file=\"img\\\\bottom.png\" mode=hstretch/>\n"
                              "<image=form.left file=\"img\\\\left.png\" mode=vstretch/>\n"
                              "<image=form.right file=\"img\\\\right.png\" mode=vstretch/>\n"
                              "<image=trk.bg file=\"img\\\\trackbg.png\"/>\n"
                              "<image=trk.fg file=\"img\\\\thumb.png\" states=4/>\n"
                              "<color=form.bg bg=0xFF202830/>\n<color=caption bg=0xFF000000 fg=0xFFFFFF00/>\n"
                              "<color=label bg=0xFF000000 fg=0xFF80FFFF/>\n<color=edge bg=0xFF00FF00/>\n"
                              "<color=fill bg=0xFF0000FF/>\n<color=plain bg=0xFF000000 fg=0xFFFFFFFF/>\n"
                              "</theme>\n";
    // The table's nine cells are written row by row, separated by next tags. The middle column
    // gets 160 - 4 - 4 = 152 pixels and the middle row 100 - 4 - 4 = 92. Everything after the
    // table is drawn over it, which matters for the blended texts.
    const std::string window =
        "<win=main>\n"
        "<table tw=form.left.w,auto,form.right.w th=form.top.h,auto,form.bottom.h>\n"
        "<img id=form.topleft color=plain/>\n<next/>\n<img id=form.top/>\n<next/>\n<img id=form.topright color=plain/>\n"
        "<next/>\n<img id=form.left/>\n<next/>\n<rectfill color=form.bg/>\n<next/>\n<img id=form.right/>\n<next/>\n"
        "<img id=form.bottomleft color=plain/>\n<next/>\n<img id=form.bottom/>\n<next/>\n"
        "<img id=form.bottomright color=plain/>\n</table>\n"
        "<text x=8 y=6 w=100 h=10 font=N12 color=caption gpudl=1 text=\"Caption\"/>\n"
        "<div x=8 y=20 w=144 h=12>\n<dock left />\n<text w=30 h=10 font=N12 color=label gpudl=1 text=\"One\"/>\n"
        "<text w=30 h=10 font=N12 color=label gpudl=1 text=\"Two\"/>\n</div>\n"
        "<rect x=8 y=40 w=60 h=20 color=edge/>\n<rectfill x=9 y=41 w=58 h=18 color=fill/>\n"
        "<line x=8 y=66 w=144 h=1 color=edge/>\n"
        "<track mode=x x=8 y=72 w=144 h=16 bg=trk.bg fg=trk.fg gpudl=1/>\n"
        "</win>\n";
    // Created before the lexer runs, so the check for an empty result further down covers all the
    // steps between.
    QtmlBoxes shown;
    QtmlFileRun run;
    // These steps return true on failure and build on each other: lexing, then the structure
    // check, then the declarations. Hence ASSERT, which stops the test at the first that fails.
    ASSERT_FALSE(CRavenGuiLexer1::RunPass1("<qtml>\n" + theme + window + "</qtml>\n",
                                           AddQtmlFileName("RavenGUI\\frame.qtml"), run));
    ASSERT_FALSE(CheckTagStructure(run));
    ASSERT_FALSE(ProcessDeclarations());
    // The glyphs: 6 x 10, half transparent, so the text blends with what lies beneath.
    std::vector<Sx<DGraphic>> glyphs;
    // One glyph for each 7-bit character code, so the captions can index the font directly.
    for (U32 c = 0; c < 128; ++c)
        glyphs.push_back(testsprites::Frame(6, 10, 0x80FFFFFF));
    // The same font number goes into the theme entry for the tags and straight into the
    // reference's text calls.
    const QGEID font = testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)}));
    QtmlThemeEntry typeface;
    typeface.kind = QtmlEntryFont;
    typeface.font = S32(font);
    (void)CRavenGUI::InsertThemeEntry("N12", 0, typeface, false, CRavenGUI::QtmlDefault::None);
    LQtmlTracker tracker;
    tracker.Reset();
    // The tree under test is a clone; the tag it was made from is gone at the end of this
    // statement.
    const Sx<IQtmlTag> live = CreateTag(QtmlTagPool().GetFirstRoot(), nullptr, tracker)->Clone(nullptr);
    EXPECT_EQ(shown.Take(), "");

    // The request path.
    const QtmlRect screen{0, 0, W, H};
    // Layout comes first because drawing works from the rectangles it stores. Draw just queues
    // requests; the pixels appear in Flush.
    live->Layout(0, 0, W, H, 1, true, screen);
    CRender::BeginFrame();
    live->Draw(screen, true);
    BITMAP* composed = create_bitmap_ex(32, W, H);
    // Allegro does not clear a new memory bitmap, and blending reads what is already there, so
    // both bitmaps must start from the same value.
    clear_to_color(composed, 0);
    CRender::Flush(composed);

    // The reference: the same bitmaps and glyphs, drawn at once where the layout puts them.
    BITMAP* reference = create_bitmap_ex(32, W, H);
    clear_to_color(reference, 0);
    // Right and bottom are one past the last pixel here, while the fills below take the last pixel
    // itself: the middle cell clips to 156, 96 but fills to 155, 95.
    const auto clip = [](S32 l, S32 t, S32 r, S32 b) { CRender::SetImmediateClip(l, t, r, b); };
    const auto image = [&](const char* name, S32 l, S32 t, S32 r, S32 b, U32 colour) {
        clip(l, t, r, b);
        CRender::DrawBitmapTo(Entry(name).stateImages[0], reference, l, t, 0, 1, 0, colour, 0, 0, 0, 0);
    };
    // A stretched strip: every row (or column) of its one-pixel frame across the span.
    const auto across = [&](const char* name, S32 l, S32 t, S32 r, S32 b) {
        clip(l, t, r, b);
        BITMAP* strip = Entry(name).stateImages[0];
        // One fill per row of the strip: for form.top, row 2 is 0xFF505040 from x 4 to 155 at y 2.
        for (S32 i = 0; i < strip->h; ++i)
            CRender::FillRectTo(reference, l, t + i, r - 1, t + i, 1, 0, Pixel(strip, 0, i), 0, 0, 0, 0);
    };
    const auto down = [&](const char* name, S32 l, S32 t, S32 r, S32 b) {
        clip(l, t, r, b);
        BITMAP* strip = Entry(name).stateImages[0];
        for (S32 i = 0; i < strip->w; ++i)
            CRender::FillRectTo(reference, l + i, t, l + i, b - 1, 1, 0, Pixel(strip, i, 0), 0, 0, 0, 0);
    };
    image("form.topleft", 0, 0, 4, 4, 0xFFFFFFFF);
    across("form.top", 4, 0, 156, 4);
    image("form.topright", 156, 0, 160, 4, 0xFFFFFFFF);
    down("form.left", 0, 4, 4, 96);
    clip(4, 4, 156, 96);
    // This fill must precede the texts, whose half-transparent glyphs take part of their colour
    // from it.
    CRender::FillRectTo(reference, 4, 4, 155, 95, 1, 0, 0xFF202830, 0, 0, 0, 0);
    down("form.right", 156, 4, 160, 96);
    image("form.bottomleft", 0, 96, 4, 100, 0xFFFFFFFF);
    across("form.bottom", 4, 96, 156, 100);
    image("form.bottomright", 156, 96, 160, 100, 0xFFFFFFFF);
    clip(0, 0, W, H);
    CRender::DrawTextTo(font, reference, 8, 6, 5, 1, 0xFFFFFF00, "Caption", 0, 0, 0, 0);
    clip(8, 20, 152, 32);
    CRender::DrawTextTo(font, reference, 8, 20, 5, 1, 0xFF80FFFF, "One", 0, 0, 0, 0);
    // The left dock packs its texts side by side, so the second starts at 8 + 30 = 38.
    CRender::DrawTextTo(font, reference, 38, 20, 5, 1, 0xFF80FFFF, "Two", 0, 0, 0, 0);
    clip(8, 40, 68, 60);
    CRender::FillRectToEx(reference, 8, 40, 67, 59, 1, 0, 0xFF00FF00, 0, 0, 0, 0);
    // The outline covers 8 to 67 and this fill 9 to 66, which leaves a border one pixel wide.
    clip(9, 41, 67, 59);
    CRender::FillRectTo(reference, 9, 41, 66, 58, 1, 0, 0xFF0000FF, 0, 0, 0, 0);
    clip(8, 66, 152, 67);
    CRender::FillRectTo(reference, 8, 66, 151, 66, 1, 0, 0xFF00FF00, 0, 0, 0, 0);
    // The track from 8 to 152: half thumb 5, length 133, value 1 of 0..2 at 8 + 66.
    clip(8, 72, 152, 88);
    BITMAP* rail = Entry("trk.bg").stateImages[0];
    // The rail is 10 rows high in a track of 16, so it ends at y 81 and the ticks below stand on
    // the window's fill.
    for (S32 i = 0; i < rail->h; ++i)
        CRender::FillRectTo(reference, 8, 72 + i, 151, 72 + i, 2, 1, Pixel(rail, 0, i), 0, 0, 0, 0);
    // The ticks stand at 8 + 5 = 13, 13 + 66 = 79 (half of 133, rounded down) and 13 + 133 = 146.
    // They begin at y 82, just beneath the 10-pixel thumb.
    for (const S32 x : {13, 79, 146})
        CRender::FillRectTo(reference, x, 82, x, 86, 1, 0, 0xFFFFFFFF, 0, 0, 0, 0);
    CRender::DrawBitmapTo(Entry("trk.fg").stateImages[0], reference, 74, 72, 0, 2, 1, 0, 0, 0, 0, 0);
    // The immediate clip is renderer state and would otherwise cut later drawing to the track.
    CRender::ResetImmediateClip();

    S32 wrong = 0;
    // The counter rises on mismatches alone, and just the first eight are printed, so a badly
    // wrong frame still gives a readable report with the full count.
    for (S32 y = 0; y < H; ++y)
        for (S32 x = 0; x < W; ++x)
            if (Pixel(composed, x, y) != Pixel(reference, x, y) && ++wrong <= 8)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << Pixel(composed, x, y)
                              << " instead of " << Pixel(reference, x, y);
    EXPECT_EQ(wrong, 0);
    // Kept in the build's test artifacts for a look.
    std::vector<U32> shot(std::size_t(W) * H);
    // Alpha is forced to opaque so that image viewers show the colours as composed.
    for (S32 y = 0; y < H; ++y)
        for (S32 x = 0; x < W; ++x)
            shot[std::size_t(y) * W + x] = Pixel(composed, x, y) | 0xFF000000;
    const std::vector<U08> png = EncodeStoredPNG(shot.data(), W, H, W);
    std::filesystem::create_directories(QUILM_TEST_ARTIFACTS);
    std::ofstream(std::string(QUILM_TEST_ARTIFACTS) + "/tag-compose.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // The scene is not trivially empty: the caption blended over the frame's fill.
    EXPECT_NE(Pixel(composed, 9, 7), 0xFF202830u);
    // The point lies inside the blue fill, which spans 9 to 66 across and 41 to 58 down.
    EXPECT_EQ(Pixel(composed, 20, 50), 0xFF0000FFu);
    EXPECT_EQ(Pixel(composed, 74, 72), 0xFF303030u); // the rail through the thumb's pink pixel
    destroy_bitmap(composed);
    destroy_bitmap(reference);
}
} // namespace

namespace
{
// The tags of a tree in walk order.
void Flatten(IQtmlTag& tag, std::vector<IQtmlTag*>& out)
{
    // A parent comes before its children, so index 0 is the root, and two clones of one tree give
    // the same tag at the same index. The pointers own nothing; the tree must outlive the list.
    out.push_back(&tag);
    for (std::size_t i = 0; i < tag.children.Size(); ++i)
        if (const Sx<IQtmlTag> child = tag.children.At(i))
            Flatten(*child, out);
}

// What the renderer does with the queue: each request that is not a colour change, with the colour
// last set before it, and the colour set at the end.
std::vector<std::array<S64, 8>> Effect()
{
    // Colour changes get no row of their own: "set A, set B, fill" and "set B, fill" give the same
    // result. That makes a collapsed and an uncollapsed stream comparable. It reads the live
    // queue, so call it after Draw and before the next BeginFrame.
    std::vector<std::array<S64, 8>> out;
    // Stands for "no colour set yet in this frame".
    S64 colour = -1;
    for (U64 i = 0; i < CRender::RequestCount(); ++i) {
        const RenderRequest& r = CRender::Requests()[i];
        if (r.kind == CRender::KindSetDrawColor)
            colour = r.colour;
        else
            out.push_back({S64(r.kind), colour, S64(r.colour), S64(r.op), r.x1, r.y1, r.x2, r.y2});
    }
    // The closing row exposes a lost final restore, which no later request in the frame would
    // reveal.
    out.push_back({0, colour, 0, 0, 0, 0, 0, 0});
    return out;
}

std::vector<U32> Pixels(BITMAP* b)
{
    std::vector<U32> out;
    for (S32 y = 0; y < b->h; ++y)
        for (S32 x = 0; x < b->w; ++x)
            out.push_back(Pixel(b, x, y));
    return out;
}
} // namespace

// Two copies of one tree go through the same random changes frame by frame; one draws with the
// colour restores collapsed, the other queues every one. The composed frames must agree pixel for
// pixel, every request must meet the same colour, and the collapsed stream is shorter.
TEST_F(ComposeTest, CollapsedColourRestoresComposeTheSameFrames)
{
    // No pictures are added in this test, as its theme holds colours alone; the archive is still
    // started, and TearDown releases it.
    block_ = GuiArchiveBlock(files_);
    CResDataArchive::Init(block_.data(), block_.size());
    // Every entry has at least two background colours, so a switch of visual state really changes
    // what the fills and outlines draw.
    const std::string theme = "<theme=T>\n"
                              "<color=dark bg=0xFF102030,0xFF304050,0xFF506070 fg=0xFFFFFF00,0xFF00FFFF/>\n"
                              "<color=light bg=0xFFE0D0C0,0xFFC0B0A0 fg=0xFF000080/>\n"
                              "<color=fill bg=0xFF0000FF,0xFF00FF00,0xFFFF0000/>\n"
                              "</theme>\n";
    std::string window = "<win=main>\n<rectfill color=light/>\n";
    for (int k = 0; k < 6; ++k) {
        // Six rows 15 apart start at 4 to 79 and are 14 high, so the last ends at 93, inside the
        // bitmap. Texts and shapes sit at two depths, which makes for many colour restores.
        const std::string y = std::to_string(4 + 15 * k);
        window += "<div x=4 y=" + y + " w=150 h=14>\n<rectfill x=0 y=0 w=40 h=12 color=fill/>\n"
                  "<text x=2 y=1 w=60 h=10 font=N12 color=" + std::string(k % 2 ? "dark" : "light") +
                  " gpudl=1 text=\"Row" + std::to_string(k) + "\"/>\n"
                  "<div x=70 y=0 w=80 h=12>\n<text w=40 h=10 font=N12 color=dark gpudl=1 text=\"In\"/>\n"
                  "<rect x=44 y=0 w=30 h=12 color=fill/>\n<text x=76 w=4 h=10 font=N12 color=light text=\"\"/>\n"
                  "</div>\n</div>\n";
    }
    window += "</win>\n";
    QtmlFileRun run;
    ASSERT_FALSE(CRavenGuiLexer1::RunPass1("<qtml>\n" + theme + window + "</qtml>\n",
                                           AddQtmlFileName("RavenGUI\\restores.qtml"), run));
    ASSERT_FALSE(CheckTagStructure(run));
    ASSERT_FALSE(ProcessDeclarations());
    std::vector<Sx<DGraphic>> glyphs;
    for (U32 c = 0; c < 128; ++c)
        glyphs.push_back(testsprites::Frame(6, 10, 0x80FFFFFF));
    QtmlThemeEntry typeface;
    typeface.kind = QtmlEntryFont;
    typeface.font = S32(testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)})));
    (void)CRavenGUI::InsertThemeEntry("N12", 0, typeface, false, CRavenGUI::QtmlDefault::None);
    LQtmlTracker tracker;
    tracker.Reset();
    const Sx<IQtmlTag> made = CreateTag(QtmlTagPool().GetFirstRoot(), nullptr, tracker);
    // Both copies come from the same untouched tag, so they start in equal states.
    const std::array<Sx<IQtmlTag>, 2> trees{made->Clone(nullptr), made->Clone(nullptr)};
    std::array<std::vector<IQtmlTag*>, 2> tags;
    for (int t = 0; t < 2; ++t)
        Flatten(*trees[t], tags[t]);
    // The loop below indexes both lists with one counter.
    ASSERT_EQ(tags[0].size(), tags[1].size());

    const QtmlRect screen{0, 0, W, H};
    std::array<BITMAP*, 2> frames{create_bitmap_ex(32, W, H), create_bitmap_ex(32, W, H)};
    // Cleared once, not per frame: later frames draw over earlier ones, so a wrong or missing
    // redraw remains visible to the comparisons.
    for (BITMAP* b : frames)
        clear_to_color(b, 0);
    // The fixed seed makes a failing frame repeatable. The raw generator output with % gives the
    // same sequence on every standard library, which the library distributions do not promise.
    std::mt19937 random(20261228);
    std::array<U64, 2> requests{};
    std::array<std::vector<std::array<S64, 8>>, 2> effects;
    for (int frame = 0; frame < 200; ++frame) {
        // The same changes to both copies: switches, visual states, redraws, a full redraw.
        const BIT full = random() % 8 == 0;
        // Starts at 1 to leave the root alone, as hiding it would blank the whole window.
        for (std::size_t i = 1; i < tags[0].size(); ++i) {
            // Rolled once per tag, outside the loop over the copies, so both get the same change.
            // Of 64 values, 0 toggles visibility, 1 to 3 give visual states -1 to 1, 4 to 7 give
            // countdowns 0 to 3, and the rest change nothing.
            const U32 roll = U32(random() % 64);
            for (int t = 0; t < 2; ++t) {
                IQtmlTag& tag = *tags[t][i];
                if (roll == 0)
                    tag.Visible() = !tag.Visible();
                else if (roll < 4)
                    tag.visualState = S32(roll) - 2;
                else if (roll < 8)
                    tag.redrawCountdown = S32(roll) - 4;
            }
        }
        // The request queue is shared, so one copy must be drawn, counted, recorded and flushed
        // before the other begins its frame.
        for (int t = 0; t < 2; ++t) {
            SetQtmlColourRestoresCollapsed(t == 1);
            trees[t]->Layout(0, 0, W, H, 1, false, screen);
            CRender::BeginFrame();
            SetQtmlFullRedraw(full);
            trees[t]->Draw(screen, true);
            SetQtmlFullRedraw(false);
            requests[t] += CRender::RequestCount();
            effects[t] = Effect();
            CRender::Flush(frames[t]);
        }
        // Stops at the first differing frame, because the bitmaps carry errors forward into the
        // frames after it.
        ASSERT_EQ(effects[0], effects[1]) << "frame " << frame;
        ASSERT_EQ(Pixels(frames[0]), Pixels(frames[1])) << "frame " << frame;
    }
    SetQtmlColourRestoresCollapsed(true);
    // Summed over all frames. Without a strictly smaller total the equal results above would prove
    // nothing, since both copies might have queued the same stream.
    EXPECT_LT(requests[1], requests[0]);
    // The frames drew something of both colours' texts.
    EXPECT_NE(Pixels(frames[0]), std::vector<U32>(std::size_t(W) * H, 0));
    for (BITMAP* b : frames)
        destroy_bitmap(b);
}
