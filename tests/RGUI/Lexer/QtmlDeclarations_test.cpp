/*
 * Feeds small pieces of markup through the lexer's first pass, the structure check and the
 * declaration pass, then reads back the languages, colours, values, fonts and images that were
 * stored. The fixture brings up the graphics library and clears the global markup and theme tables
 * around each test, because names and entries would otherwise carry over. Image tests first pack
 * generated PNGs into an in-memory archive and only then declare markup that loads them. Lookups
 * go from a name to an index, and from the index to the entry of the selected theme. Message boxes
 * are read from the captured standard error stream.
 */
#include "RGUI/Lexer/QtmlDeclarations.h"

#include "Fwk/CResDataArchive.h"
#include "Fwk/FilePaths.h"
#include "Fwk/PngStoredWriter.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "Support/AllegroTest.h"
#include "Support/GuiArchive.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace CRavenGUI;

namespace
{
class DeclarationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The library and the renderer come up first, since the image tests create bitmaps through
        // them.
        EnsureAllegro();
        CRender::Init();
        ResetQtmlMarkup();
        ReleaseThemeTables();
    }
    void TearDown() override
    {
        // The theme entries refer to graphics library bitmaps, so they are released while the
        // renderer is still up. The archive goes before the fixture's members are destroyed, which
        // happens after this method.
        ReleaseThemeTables();
        ResetQtmlMarkup();
        CResDataArchive::Release();
        CRender::Exit();
    }

    // Lexes, links and declares one file's markup; the boxes it showed.
    static BIT Declare(const std::string& inner, std::string* boxes = nullptr)
    {
        const U32 file = AddQtmlFileName("RavenGUI\\d.qtml");
        QtmlFileRun run;
        // These steps return true on failure, so EXPECT_FALSE means success here and throughout
        // the tests.
        EXPECT_FALSE(CRavenGuiLexer1::RunPass1("<qtml>\n" + inner + "</qtml>\n", file, run));
        EXPECT_FALSE(CheckTagStructure(run));
        // The capture opens after the lexing and structure steps, so the text holds only what the
        // declaration pass shows.
        QtmlBoxes shown;
        const BIT failed = ProcessDeclarations();
        const std::string text = shown.Take();
        // A caller that passes no string demands silence: a single box then fails the test even
        // when the pass reports success.
        if (boxes)
            *boxes = text;
        else
            EXPECT_EQ(text, "");
        return failed;
    }

    // A PNG of w x h in the GUI archive under RavenGUI\img\<name>; pixel (x, y) = colour(x, y).
    template <class Colour>
    void Png(const std::string& name, U32 w, U32 h, Colour colour)
    {
        // Pixels are stored row by row, so (x, y) lies at y * w + x; the product is widened first
        // so it is not formed in 32 bits.
        std::vector<U32> pixels(std::size_t(w) * h);
        for (U32 y = 0; y < h; ++y)
            for (U32 x = 0; x < w; ++x)
                pixels[std::size_t(y) * w + x] = colour(x, y);
        const std::vector<U08> png = EncodeStoredPNG(pixels.data(), w, h, w);
        // The archive is rebuilt from the whole map on each call, so files from earlier calls stay
        // available and a repeated name replaces its file.
        files_["RavenGUI\\img\\" + name] = std::string(png.begin(), png.end());
        block_ = GuiArchiveBlock(files_);
        CResDataArchive::Init(block_.data(), block_.size());
    }

    // An undeclared name yields -1, which turns into the largest U32 and so reaches the built-in
    // default entry instead of failing. Check GetNamedValue itself where a test must prove that a
    // name exists.
    static const QtmlThemeEntry& Entry(const std::string& name) { return GetThemeEntry(U32(GetNamedValue(name))); }

    std::map<std::string, std::string> files_;
    // A member, because Init receives only a pointer and a size: the bytes have to outlive the Png
    // call that built them.
    std::vector<U08> block_;
};

// Distinct opaque colours per 16 x 16 cell.
U32 CellColour(U32 x, U32 y) { return 0xFF000000u | (x / 16 * 0x400000u) | (y / 16 * 0x2000u) | (x % 16 * 8 + y % 16); }

// Null counts as different, even against null, so a missing state image cannot pass as a match.
// The sizes are compared first, which keeps the pixel reads inside both bitmaps.
BIT SamePixels(BITMAP* a, BITMAP* b)
{
    if (a == nullptr || b == nullptr || a->w != b->w || a->h != b->h)
        return false;
    for (S32 y = 0; y < a->h; ++y)
        for (S32 x = 0; x < a->w; ++x)
            if (Pixel32(a, x, y) != Pixel32(b, x, y))
                return false;
    return true;
}
} // namespace

TEST_F(DeclarationsTest, LanguagesCopyTheFirstAndShareKeys)
{
    // The second English block reopens the first language instead of adding one, and within it the
    // last write of a key wins: Cancel, then Stop, then Quit. Deutsch was begun in between, so it
    // keeps the Cancel it copied.
    ASSERT_FALSE(Declare("<lang=English>\n<write = app.ok   text=\"OK\" />\n<write=app.cancel text=\"Cancel\"/>\n"
                         "<write=bare text=Bare/>\n<other=x/>\n</lang>\n"
                         "<lang=Deutsch>\n<write=app.ok text=\"Gut\"/>\n<write=only.de text=\"Nur\"/>\n</lang>\n"
                         "<lang=English>\n<write=app.cancel text=\"Stop\"/>\n<write=app.cancel text=\"Quit\"/>\n</lang>\n"
                         "<win=main>\n</win>\n"));
    EXPECT_EQ(GetLanguageNames(), (std::vector<std::string>{"English", "Deutsch"}));
    EXPECT_EQ(FindLangKey("bare"), -1); // its text was not quoted
    const S32 ok = FindLangKey("app.ok"), cancel = FindLangKey("app.cancel"), only = FindLangKey("only.de");
    EXPECT_EQ(GetLanguageIndex(), 0);
    EXPECT_EQ(GetLangString(U32(ok)), "OK");
    EXPECT_EQ(GetLangString(U32(cancel)), "Quit");
    EXPECT_EQ(GetLangString(U32(only)), "Nur"); // a key first written by the second language
    EXPECT_FALSE(SelectLanguage("Deutsch"));
    EXPECT_EQ(GetLanguageIndex(), 1);
    // Selecting a language also starts a countdown of refreshes, seen here at its starting value.
    EXPECT_EQ(GetRefreshCountdown(), 3);
    EXPECT_EQ(GetLangString(U32(ok)), "Gut");
    EXPECT_EQ(GetLangStringByKey("app.cancel"), "Cancel"); // copied from English before it changed
    // An unknown language also returns false, so the result does not tell whether the name was
    // found; only the unchanged index does.
    EXPECT_FALSE(SelectLanguage("Klingon"));
    EXPECT_EQ(GetLanguageIndex(), 1);
    EXPECT_EQ(GetLangStringByKey("missing"), "LOOKUP_ERROR");
    EXPECT_EQ(GetLangString(U32(-1)), "LOOKUP_ERROR");
    EXPECT_EQ(GetLanguageName(1), "Deutsch");
    EXPECT_EQ(GetLanguageName(2), "ERROR");
    // The lang roots left the root list.
    EXPECT_STREQ(QtmlTagPool().GetFirstRoot()->GetName(), "win");
    // First and last root being the same tag shows that win is the only root left, not merely the
    // first.
    EXPECT_EQ(QtmlTagPool().GetFirstRoot().Index(), QtmlTagPool().GetLastRoot().Index());
}

TEST_F(DeclarationsTest, ValuesAndColoursPerTheme)
{
    // The two bg attributes of plain add up to one list, and a colour is read as hexadecimal with
    // or without its prefix. A value without an is attribute declares nothing.
    ASSERT_FALSE(Declare("<theme=Carbon>\n<value = form.top.h               is = 24 />\n<value=neg is=-8/>\n"
                         "<value=hex is=0x10/>\n<value=long is=99999999999999999999999/>\n<value=none/>\n"
                         "<value=other size=24/>\n"
                         "<color = button.text bg = 0xFF000000,0xFF2D2D2D,0xFF474747,0xFF000000 fg = 0xFFFFFFFF />\n"
                         "<color=plain bg=FF303030 bg=$0xFF010203/>\n<color=empty/>\n"
                         "<color=form.text bg=0xFF303030 fg=0xFFFFFFFF default/>\n</theme>\n"
                         "<theme=Dark>\n<color=plain bg=0xFF111111/>\n<color=form.text bg=1 default/>\n"
                         "<value=dark.only is=7/>\n</theme>\n"));
    EXPECT_EQ(Entry("form.top.h").number, 24);
    EXPECT_EQ(Entry("form.top.h").kind, QtmlEntryValue);
    EXPECT_EQ(Entry("neg").number, -8);
    // Each character counts as its code minus that of '0', so 'x' gives 120 - 48 = 72: 0, 72, 721,
    // 7210.
    EXPECT_EQ(Entry("hex").number, 7210); // read as decimal digits, not 16
    // The text is 10^23 - 1, whose low 32 bits are 0xF67FFFFF.
    EXPECT_EQ(Entry("long").number, S32(0xF67FFFFF)); // wraps in 64 bits, low 32 kept
    EXPECT_EQ(GetNamedValue("none"), -1);
    EXPECT_EQ(GetNamedValue("other"), -1);

    EXPECT_EQ(Entry("button.text").backColours, (std::vector<U32>{0xFF000000, 0xFF2D2D2D, 0xFF474747, 0xFF000000}));
    // The two lists keep their own lengths: four back colours do not stretch the single fore
    // colour.
    EXPECT_EQ(Entry("button.text").foreColours, (std::vector<U32>{0xFFFFFFFF}));
    EXPECT_EQ(Entry("plain").backColours, (std::vector<U32>{0xFF303030, 0xFF010203}));
    // A colour without fg or bg receives the built-in one for the missing side, the same values
    // the default entry holds.
    EXPECT_EQ(Entry("plain").foreColours, (std::vector<U32>{0xFFFF0000}));
    EXPECT_EQ(Entry("empty").backColours, (std::vector<U32>{0xFF7F0000}));
    EXPECT_EQ(GetDefaultColourIndex(), GetNamedValue("form.text"));
    EXPECT_TRUE(Entry("form.text").isDefault);

    // The second theme started as a copy; its own declarations change only itself.
    EXPECT_FALSE(SelectTheme("Dark"));
    EXPECT_EQ(GetThemeIndex(), 1);
    EXPECT_EQ(Entry("plain").backColours, (std::vector<U32>{0xFF111111}));
    EXPECT_EQ(Entry("form.top.h").number, 24);
    EXPECT_EQ(Entry("dark.only").number, 7);
    // A redeclaration replaces the copied list instead of adding to it, and the unprefixed 1 is
    // read as the colour 0x00000001.
    EXPECT_EQ(Entry("form.text").backColours, (std::vector<U32>{1}));
    (void)SelectTheme("Carbon");
    EXPECT_EQ(Entry("plain").backColours, (std::vector<U32>{0xFF303030, 0xFF010203}));
    EXPECT_EQ(Entry("dark.only").number, 7); // first declared in Dark, present in both
    EXPECT_EQ(GetThemeName(1), "Dark");
    EXPECT_EQ(GetThemeName(5), "ERROR");
}

TEST_F(DeclarationsTest, TheBuiltInDefaultEntry)
{
    // With nothing declared: the natural answers.
    EXPECT_EQ(GetLangString(0), "LOOKUP_ERROR");
    // The reference is kept so that its address can be compared after a theme has been declared.
    const QtmlThemeEntry& fallback = GetThemeEntry(0);
    EXPECT_EQ(fallback.number, 0);
    EXPECT_EQ(fallback.backColours, (std::vector<U32>{0xFF7F0000}));
    EXPECT_EQ(fallback.foreColours, (std::vector<U32>{0xFFFF0000}));
    ASSERT_EQ(fallback.stateImages.size(), 1u);
    ASSERT_NE(fallback.image, nullptr);
    EXPECT_EQ(fallback.image->w, 8);
    EXPECT_EQ(Pixel32(fallback.image, 7, 7), 0xFFFF0000u);

    ASSERT_FALSE(Declare("<theme=Carbon>\n<value=a is=1/>\n</theme>\n"));
    // Compared by address, not content: an unknown name and an index past the table must both
    // reach this very object, while index 0 now belongs to the declared entry.
    EXPECT_EQ(&GetThemeEntry(U32(GetNamedValue("undeclared"))), &fallback);
    EXPECT_EQ(&GetThemeEntry(99), &fallback);
    EXPECT_EQ(GetThemeEntry(0).number, 1);
}

TEST_F(DeclarationsTest, FontsAndTheirDefault)
{
    const std::string lucid = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB";
    std::string reports; // the data master reports the uncatalogued fonts
    // A default given a value counts; a later default of a new name moves the index.
    const BIT failed = Declare("<theme=Carbon>\n<font=short lucid=abc default=yes/>\n<font=T20 lucid=" + lucid +
                                   "/>\n<font=N12 lucid=" + lucid + " default/>\n<font=early default lucid=" + lucid +
                                   "/>\n<font=third lucid=" + lucid + " bold default/>\n<font=N12 lucid=" + lucid +
                                   "/>\n<font lucid=" + lucid + "/>\n</theme>\n",
                               &reports);
    // The reports are collected but not compared: a font missing from the catalogue shows a box
    // without failing the load.
    ASSERT_FALSE(failed);
    EXPECT_EQ(GetDefaultFontIndex(), GetNamedValue("N12")); // the redeclaration kept it
    EXPECT_EQ(Entry("N12").kind, QtmlEntryFont);
    // The flag and the index are separate: declaring N12 again without default clears its flag,
    // yet the index still points to it.
    EXPECT_FALSE(Entry("N12").isDefault);
    EXPECT_EQ(GetNamedValue("early"), -1); // default before lucid
    // The word bold stands between lucid and default, so the default after it is not taken and the
    // index does not move to third.
    EXPECT_FALSE(Entry("third").isDefault);
    EXPECT_EQ(Entry("short").font, -1); // no full LUCID: kept without a font
    EXPECT_TRUE(Entry("short").isDefault);
    EXPECT_GE(GetNamedValue(""), 0); // a font without a name is stored under the empty name
}

TEST_F(DeclarationsTest, ImagesAreCutIntoStates)
{
    // The files must be in the archive before Declare runs, because the declaration pass loads
    // them.
    Png("grid.png", 48, 32, CellColour);
    Png("tall.png", 32, 64, CellColour);
    Png("taller.png", 32, 128, CellColour);
    Png("strips.png", 20, 80, CellColour);
    Png("strips3.png", 20, 100, CellColour);
    Png("small.png", 8, 8, CellColour);
    // The doubled backslash in the markup is an escape that the lexer reduces to one, which then
    // matches the archive name.
    ASSERT_FALSE(Declare("<theme=Carbon>\n<image=grid file=\"img\\\\grid.png\" size=16/>\n"
                         "<image=tall file=\"img\\\\tall.png\" size=16 states=4/>\n"
                         "<image=taller file=\"img\\\\taller.png\" size=16 states=4/>\n"
                         "<image=strips file=\"img\\\\strips.png\" states=4 mode=hstretch/>\n"
                         "<image=strips3 file=\"img\\\\strips3.png\" states=3/>\n"
                         "<image=small file=\"img\\\\small.png\" size=16 mode=hstretch/>\n"
                         "<image=vert file=\"img\\\\small.png\" mode=vstretch default/>\n"
                         "<image=negative file=\"img\\\\small.png\" size=-16 states=-2 mode=stretch/>\n"
                         "<image=nofile size=16 states=4 mode=hstretch/>\n"
                         "<image=huge file=\"img\\\\tall.png\" size=1668780851 states=4/>\n</theme>\n"));
    // A size whose four state rows pass 32 bits cuts nothing: the image stands for every state.
    ASSERT_EQ(Entry("huge").stateImages.size(), 1u);
    // The four rows would need 1668780851 * 4 = 6675123404 pixels, above the 32-bit limit of
    // 4294967295.
    EXPECT_EQ(Entry("huge").stateImages[0], Entry("huge").image);
    const QtmlThemeEntry& grid = Entry("grid");
    // The number of an image entry is its count of columns, 48 / 16 = 3. With 32 / 16 = 2 rows
    // that makes 6 cells, and four states for each give 24 images.
    EXPECT_EQ(grid.number, 3);
    ASSERT_EQ(grid.stateImages.size(), 24u);
    for (U32 i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        BitmapPtr cell = MakeBitmap32(16, 16);
        // Cells run row by row: i = 4 lies at column 1, row 1, so it is cut from (16, 16) and its
        // plain picture is state image 4 * 4 + 1 = 17.
        blit(grid.image, cell.get(), S32(i % 3 * 16), S32(i / 3 * 16), 0, 0, 16, 16);
        EXPECT_TRUE(SamePixels(grid.stateImages[4 * i + 1], cell.get()));
        // The derived states are the same operations drawn onto the cell.
        const std::vector<std::vector<std::array<U32, 3>>> ops = {
            {{1, 0x100, 0xFF000000}, {48, 0x1000, 0xFF000000}}, {}, {{18, 0x1800, 0x7F000000}},
            {{48, 0x1000, 0xFF000000}, {48, 0x1000, 0xFF000000}}};
        // State 1 is left out because it is the cell itself, compared above.
        for (U32 k : {0u, 2u, 3u}) {
            BitmapPtr derived = MakeBitmap32(16, 16);
            blit(cell.get(), derived.get(), 0, 0, 0, 0, 16, 16);
            // The bitmap is both source and target, so the second operation of a state works on
            // the result of the first and their order matters.
            for (const auto& [op, flags, colour] : ops[k])
                CRender::DrawBitmapTo(derived.get(), derived.get(), 0, 0, 0, op, flags, colour, 0, 0, 0, 0);
            EXPECT_TRUE(SamePixels(grid.stateImages[4 * i + k], derived.get())) << "state " << k;
            // Guards the comparison above: operations that changed nothing would match a plain
            // copy of the cell.
            EXPECT_FALSE(SamePixels(grid.stateImages[4 * i + k], cell.get())) << "state " << k;
        }
    }

    // Bands of four stacked cells, column by column, band by band.
    const QtmlThemeEntry& tall = Entry("tall");
    EXPECT_EQ(tall.number, 2);
    ASSERT_EQ(tall.stateImages.size(), 8u);
    EXPECT_EQ(Pixel32(tall.stateImages[0], 0, 0), CellColour(0, 0));
    EXPECT_EQ(Pixel32(tall.stateImages[3], 0, 0), CellColour(0, 48));
    // The index is (band * columns + column) * 4 + state, so 4 is state 0 of the second column, at
    // x = 16.
    EXPECT_EQ(Pixel32(tall.stateImages[4], 0, 0), CellColour(16, 0));
    const QtmlThemeEntry& taller = Entry("taller");
    ASSERT_EQ(taller.stateImages.size(), 16u);
    // 128 rows hold two bands of 4 * 16 = 64; with two columns the second band starts at index (1
    // * 2 + 0) * 4 = 8, at y = 64.
    EXPECT_EQ(Pixel32(taller.stateImages[8], 0, 0), CellColour(0, 64));

    // Strips, reduced to one column by hstretch; three strips of 33 rows.
    const QtmlThemeEntry& strips = Entry("strips");
    ASSERT_EQ(strips.stateImages.size(), 4u);
    EXPECT_EQ(strips.image->w, 1);
    for (U32 i = 0; i < 4; ++i) {
        EXPECT_EQ(strips.stateImages[i]->w, 1);
        EXPECT_EQ(strips.stateImages[i]->h, 20);
        // Without a size the height is divided by the states, 80 / 4 = 20 rows each, so row 5 of
        // strip i is row 20 * i + 5 of the file. Column 0 is the one kept.
        EXPECT_EQ(Pixel32(strips.stateImages[i], 0, 5), CellColour(0, 20 * i + 5));
    }
    const QtmlThemeEntry& strips3 = Entry("strips3");
    ASSERT_EQ(strips3.stateImages.size(), 3u);
    // 100 / 3 rounds down to 33, so strip 2 starts at row 66 and the last row of the file belongs
    // to no strip.
    EXPECT_EQ(strips3.stateImages[2]->h, 33);
    EXPECT_EQ(Pixel32(strips3.stateImages[2], 3, 0), CellColour(3, 66));

    // Smaller than its size: no cells, and hstretch with a size reduces nothing.
    const QtmlThemeEntry& small = Entry("small");
    // 8 / 16 gives no whole column, so the uncut image becomes the only state image.
    EXPECT_EQ(small.number, 0);
    ASSERT_EQ(small.stateImages.size(), 1u);
    EXPECT_EQ(small.stateImages[0], small.image);
    EXPECT_EQ(small.image->w, 8);
    EXPECT_EQ(Entry("vert").image->h, 1);
    EXPECT_EQ(Entry("vert").image->w, 8);
    EXPECT_EQ(GetDefaultImageIndex(), GetNamedValue("vert"));
    // A negative size or count of states cuts nothing; an unknown mode is 0.
    const QtmlThemeEntry& negative = Entry("negative");
    EXPECT_EQ(negative.mode, 0);
    ASSERT_EQ(negative.stateImages.size(), 1u);
    EXPECT_EQ(negative.stateImages[0]->w, 8);
    // Without a file: the empty image, nothing cut.
    const QtmlThemeEntry& nofile = Entry("nofile");
    EXPECT_EQ(nofile.image, nullptr);
    // The list still holds one element, a null, so code that draws a state must be ready for a
    // null bitmap and not just an empty list.
    EXPECT_EQ(nofile.stateImages, (std::vector<BITMAP*>{nullptr}));
    EXPECT_EQ(nofile.mode, 1);
}

TEST_F(DeclarationsTest, ImageFailuresEndTheLoad)
{
    std::string boxes;
    EXPECT_TRUE(Declare("<theme=Carbon>\n<image=gone file=\"img\\\\none.png\"/>\n<value=after is=1/>\n</theme>\n"
                        "<win=main>\n</win>\n",
                        &boxes));
    EXPECT_EQ(boxes, QtmlBoxes::One("The image file \"" + GetModuleFolder() + "RavenGUI\\img\\none.png\" could not "
                                    "be loaded!"));
    // The failed image leaves no name behind, and the declarations after it are not processed.
    EXPECT_EQ(GetNamedValue("gone"), -1);
    EXPECT_EQ(GetNamedValue("after"), -1);
    EXPECT_STREQ(QtmlTagPool().GetFirstRoot()->GetName(), "theme"); // stays linked

    // A damaged file: the loader raises, and the text names the file as written.
    ResetQtmlMarkup();
    ReleaseThemeTables();
    Png("bad.png", 4, 4, [](U32, U32) { return 0xFF000000u; });
    // The first 40 bytes keep the 8-byte signature and the 25-byte header chunk but only 7 bytes
    // of the next chunk, so no pixel data is left. Changing the map alone does not alter the
    // archive already built.
    files_["RavenGUI\\img\\bad.png"].resize(40);
    Png("other.png", 1, 1, [](U32, U32) { return 0u; }); // rebuilds the archive with the cut file
    EXPECT_TRUE(Declare("<theme=Carbon>\n<image=bad file=\"img\\\\bad.png\"/>\n</theme>\n", &boxes));
    EXPECT_EQ(boxes, QtmlBoxes::One("The image file \"img\\bad.png\" could not be loaded!"));

    // The failed load left its tags linked, so markup and tables are cleared before the next one.
    ResetQtmlMarkup();
    ReleaseThemeTables();
    Png("huge.png", 300, 300, [](U32, U32) { return 0xFF000000u; });
    // Cells of one pixel would make 300 * 300 = 90000, above the limit of 65536.
    EXPECT_TRUE(Declare("<theme=Carbon>\n<image=huge file=\"img\\\\huge.png\" size=1/>\n</theme>\n", &boxes));
    EXPECT_EQ(boxes, QtmlBoxes::One("The image file \"img\\huge.png\" is cut into more than 65536 cells!"));
}

// The theme images are the graphics library's: the shut-down destroys them while it runs, and
// the entries keep their other values.
TEST_F(DeclarationsTest, ShutDownDestroysTheThemeImages)
{
    Png("grid.png", 32, 16, CellColour);
    ASSERT_FALSE(Declare("<theme=Carbon>\n<image=grid file=\"img\\\\grid.png\" size=16/>\n"
                         "<value=gap is=7/>\n</theme>\n"));
    ASSERT_NE(Entry("grid").image, nullptr);
    // Two cells of 16 x 16 with four states each.
    ASSERT_EQ(Entry("grid").stateImages.size(), 8u);
    // TearDown still releases the theme tables after this, so that release has to cope with
    // entries whose images are already gone.
    ExitGui();
    EXPECT_EQ(Entry("grid").image, nullptr);
    EXPECT_TRUE(Entry("grid").stateImages.empty());
    EXPECT_EQ(Entry("grid").number, 2);
    EXPECT_EQ(Entry("gap").number, 7);
    // The index is out of range on purpose: the built-in default entry must lose its image as
    // well.
    EXPECT_EQ(GetThemeEntry(U32(-1)).image, nullptr);
}
