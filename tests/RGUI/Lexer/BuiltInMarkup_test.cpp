// The GUI archive the program carries: its markup loads headless without a box, and every name
// it uses resolves: custom tags to definitions, theme references to entries of the right kind
// (never the built-in default entry), layout names to theme values, unquoted texts to language
// keys; the theme and language hold what the windows and dialogs look up.

#include "Fwk/CErrorLog.h"
#include "Fwk/CResDataArchive.h"
#include "Fwk/FilePaths.h"
#include "Fwk/InternalResources.h"
#include "Fwk/LUCID.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/Lexer/QtmlDeclarations.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/Lexer/QtmlTagFactory.h"
#include "RGUI/QtmlNameTables.h"
#include "RGUI/TQtmlTags.h"
#include "Support/AllegroTest.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "RGUI/TQtmlTagsEdit.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

using namespace CRavenGUI;

namespace
{
// A plain group stands in for each tag class not built yet, while it lives.
class StandInClasses
{
public:
    // The constructor looks for kind rows whose built-in maker is null and gives them the maker of
    // "div". Rows that already have a class are left alone, so real classes are still built
    // wherever they exist.
    StandInClasses()
    {
        for (U32 row = 0; row < QtmlKindRows; ++row)
            if (QtmlBuiltInMaker(row) == nullptr) {
                rows_.push_back(row);
                SetTagClassRow(row, QtmlBuiltInMaker(U32(FindQtmlTagKind("div"))));
            }
    }
    ~StandInClasses()
    {
        // Null is the right value to put back: a row gets into the list only if its built-in maker
        // was null. Tags already built stay as they are; the reset affects tags created later.
        for (U32 row : rows_)
            SetTagClassRow(row, nullptr);
    }

private:
    // The indexes of the rows that now hold the "div" maker. The destructor resets these and no
    // others.
    std::vector<U32> rows_;
};

// The markup is loaded once for the whole suite, and the tests read the same tag pool, theme
// tables, language texts and window tree. A test that changes any of these changes what the tests
// after it see.
class BuiltInMarkup : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureAllegro();
        CRender::Init();
        CErrorLog::SetModes(false, 0);
        // Other suites may have run in this process before, so the catalogue, the markup and the
        // theme tables are emptied first. What the tests then find comes from the load below.
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        ResetQtmlMarkup();
        ReleaseThemeTables();
        // The fonts come from the catalogue's built-in records, the markup from the archive.
        games_ = std::filesystem::temp_directory_path() / ("quilm-builtin-markup-" + std::to_string(getpid()));
        // The process id in the folder name keeps test runs going on at the same time apart. A
        // freshly made folder is empty, so scanning it brings no files of its own into the
        // catalogue.
        std::filesystem::create_directories(games_);
        CFileInfoManager::ScanAll(games_.string() + "/");
        CanThrowScope scope;
        const SResData archive = LoadInternalResource("FILES_RGUI_FOLDER").Value();
        // The archive has to be in place before LoadQtmlFile below, since the markup is read from
        // it. It stays open until the suite is torn down, because several tests load files and
        // images from it directly.
        CResDataArchive::Init(archive.data, archive.size);

        // The capture starts before the first parse and is read after pass 2, so a box raised by
        // loading, splicing or building ends up in boxes_.
        QtmlBoxes shown;
        const StandInClasses standIns;
        const std::string base = GetModuleFolder() + "RavenGUI\\";
        run_ = LoadQtmlFile(base, base + "rgui2.qtml", 0);
        // Pass 2 needs a root file that parsed, and it runs after the includes are spliced in, so
        // that the definitions and windows of the included files are part of the run. If the load
        // fails, pass2Failed_ keeps its starting value of true and LoadsWithoutABox reports it.
        if (!run_.Failed()) {
            (void)SpliceQtmlIncludes();
            pass2Failed_ = RunQtmlPass2(run_);
        }
        boxes_ = shown.Take();
    }
    static void TearDownTestSuite()
    {
        // The theme tables and the markup go first, while the archive, the catalogue and the
        // renderer they were built with still exist. The renderer is shut down after them, and the
        // temporary folder is deleted last.
        ReleaseThemeTables();
        ResetQtmlMarkup();
        CResDataArchive::Release();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        CRender::Exit();
        std::filesystem::remove_all(games_);
    }

    // Every record of the root file's run after splicing, in document order.
    static std::vector<LQtmlTag*> Records()
    {
        std::vector<LQtmlTag*> out;
        LQtmlTagPool& pool = QtmlTagPool();
        // The walk follows the links between records instead of counting indexes up, because
        // spliced records are linked in at the place of their include, whatever index they have.
        // It ends at QtmlNone, at an index the pool does not know, or after the last record.
        for (U32 at = run_.first; at != QtmlNone;) {
            LQtmlTag* tag = pool.Find(at);
            if (tag == nullptr)
                break;
            out.push_back(tag);
            // The test comes after the push, so the last record is part of the result. Without it
            // the walk would go on into whatever is linked behind the run.
            if (at == run_.last)
                break;
            at = tag->GetNextInStore().Index();
        }
        return out;
    }

    // Looks up a theme entry by name and gives null for an unknown one. The sign has to be tested
    // before the cast: -1 as an unsigned index would be 4294967295. The pointer refers into the
    // theme tables and is good until ReleaseThemeTables.
    static const QtmlThemeEntry* Entry(const std::string& name)
    {
        const S32 index = GetNamedValue(name);
        return index < 0 ? nullptr : &GetThemeEntry(U32(index));
    }

    static inline std::filesystem::path games_;
    static inline QtmlFileRun run_;
    // Starts as true so that a set-up which never reaches pass 2 counts as a failure.
    static inline BIT pass2Failed_ = true;
    static inline std::string boxes_;
};

// Gives file, line and tag text for failure messages, so that a name that does not resolve can be
// found in the markup.
std::string Where(const LQtmlTag& tag)
{
    return GetQtmlFileName(tag.GetFile()) + ":" + std::to_string(tag.GetLine()) + " " + tag.ToText(0);
}

// The names in a layout expression list: what is left after numbers, operators and the
// keywords of table sizes.
std::vector<std::string> ExpressionNames(const std::string& text)
{
    std::vector<std::string> names;
    std::string token;
    // Ends the current token and keeps it if it is a name. Two separators in a row give an empty
    // token, which is dropped, as is anything that starts with a digit. The cast to U08 matters
    // because isdigit is undefined for negative char values.
    const auto flush = [&] {
        if (!token.empty() && !std::isdigit(U08(token[0])) && token != "auto" && token != "rsz")
            names.push_back(token);
        token.clear();
    };
    for (char c : text) {
        // The dot is not a separator, so dotted theme names stay whole. For "button.h+4,auto" the
        // plus sign ends "button.h", which is kept; the comma ends "4", which is dropped as a
        // number; "auto" is dropped as a keyword. The result is the single name "button.h".
        if (std::string(",+-*/^()% ").find(c) != std::string::npos)
            flush();
        else
            token += c;
    }
    // The last token has no separator behind it, so it needs a flush of its own; a text such as
    // "menu.yp" would otherwise give no names at all.
    flush();
    return names;
}
} // namespace

TEST_F(BuiltInMarkup, LoadsWithoutABox)
{
    // Compared before the ASSERT below, so the text of a box shown during the load is printed even
    // when the load failed and the test stops there.
    EXPECT_EQ(boxes_, "");
    ASSERT_FALSE(run_.Failed());
    EXPECT_FALSE(pass2Failed_);
    // main, the message box, the three file dialogs, the colour picker, the audio dialog, tooltip,
    // the input configuration, the files list, the video dialog and the debugger
    EXPECT_EQ(QtmlRootTags().size(), 12u);
    EXPECT_EQ(GetThemeName(0), "Carbon");
    EXPECT_EQ(GetThemeName(1), "ERROR");
    EXPECT_EQ(GetLanguageNames(), std::vector<std::string>{"English"});
}

TEST_F(BuiltInMarkup, EveryFileIsCrLfWithAFinalLineFeed)
{
    // These are the root, its thirteen direct includes and seven files the root does not name
    // itself: color_picker, config_audio, lucid_dialog, config_input, config_input_page,
    // config_video and gamedebug. A markup file added to the archive has to be added here to be
    // checked.
    const std::vector<std::string> files = {
        "rgui2", "lang", "theme", "components", "components2", "dialog", "dialog2", "dialog3", "window",
        "appmain2", "opendialog", "savedialog", "folderdialog", "textdialog", "color_picker", "config_audio",
        "lucid_dialog", "config_input", "config_input_page", "config_video", "gamedebug"};
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        // The result of LoadInto is dropped below, so the entry is shown to exist first. A missing
        // file then fails here under its own name.
        ASSERT_GE(CResDataArchive::Find("RavenGUI\\" + name + ".qtml"), 0);
        CFileIO file;
        CanThrowScope scope;
        (void)CResDataArchive::LoadInto(file, "RavenGUI\\" + name + ".qtml");
        const std::vector<U08>& bytes = file.GetBuffer();
        // Two bytes are needed before size() - 2 is used as an index, since the unsigned
        // subtraction would wrap round for a shorter file.
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[bytes.size() - 2], '\r');
        EXPECT_EQ(bytes.back(), '\n');
        // One flag gathers the result for all bytes, so a file with wrong line ends gives one
        // failure and not one per line. A line feed as the very first byte counts as wrong, and
        // the test for i > 0 keeps the look back inside the buffer.
        BIT crlf = true;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            crlf &= bytes[i] != '\n' || (i > 0 && bytes[i - 1] == '\r');
        EXPECT_TRUE(crlf);
    }
    // The root holds its envelope and the thirteen includes in their order, one per line.
    CFileIO root;
    CanThrowScope scope;
    (void)CResDataArchive::LoadInto(root, "RavenGUI\\rgui2.qtml");
    // The expected root is put together in full and compared byte for byte, so a changed order, an
    // extra blank or an added include fails. A new include in the root needs its name in this list
    // at the same place.
    std::string expected = "<qtml>\r\n";
    for (const char* name : {"lang", "theme", "components", "components2", "dialog", "dialog2", "dialog3", "window",
                             "appmain2", "opendialog", "savedialog", "folderdialog", "textdialog"})
        expected += std::string("<src=\"") + name + ".qtml\"/>\r\n";
    expected += "</qtml>\r\n";
    EXPECT_EQ(std::string(root.GetBuffer().begin(), root.GetBuffer().end()), expected);
}

TEST_F(BuiltInMarkup, ThemeValuesFontsColoursAndImages)
{
    // These numbers are fixed by the test, so a change of the theme's measures has to be made here
    // too. The four names in the loop further down need only exist; their numbers are free to
    // change.
    const std::map<std::string, S32> values = {
        {"form.top.h", 24}, {"form.left.w", 4}, {"form.right.w", 4}, {"form.bottom.h", 4},
        {"form.caption.button.w", 20}, {"form.caption.button.p", 1}, {"form.caption.button.rp", 2},
        {"scrollbar.size", 16}};
    for (const auto& [name, number] : values) {
        const QtmlThemeEntry* entry = Entry(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->kind, QtmlEntryValue) << name;
        EXPECT_EQ(entry->number, number) << name;
    }
    for (const char* name : {"menu.yp", "button.h", "checkbox.size", "form.caption.text.vp"})
        ASSERT_NE(Entry(name), nullptr) << name;

    // The three fonts are the built-in files of those identities, N12 the default.
    const std::map<std::string, const char*> fonts = {{"T20", "7uh3JO_gI98HW-4POk5D8iDP6C1eNMIX"},
                                                      {"T12", "7uh3JO_iI9BlvIHUoKZNSB-vdTO1oDMm"},
                                                      {"N12", "7uh3JO_hI98GJnJmVU9y-PHpvgtpwieX"}};
    for (const auto& [name, lucid] : fonts) {
        const QtmlThemeEntry* entry = Entry(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->kind, QtmlEntryFont);
        CanThrowScope scope;
        // The id is checked against NoQGEID before the comparison, because two fonts that both
        // failed to load could otherwise compare as equal.
        EXPECT_NE(U32(entry->font), NoQGEID) << name;
        // The catalogue is asked for the same identity again and must hand back the id the theme
        // holds, which shows that the theme's font is that file and not some other one that also
        // loaded.
        EXPECT_EQ(U32(entry->font), CGameDataMaster::Load(LUCIDFromText(lucid).Value(), 14, 0)) << name;
    }
    EXPECT_EQ(GetDefaultFontIndex(), GetNamedValue("N12"));

    const QtmlThemeEntry* button = Entry("button.text");
    ASSERT_NE(button, nullptr);
    // Comparing whole vectors fixes the number and the order of the colours as well as their
    // values: four back colours and, on the next line, a single fore colour.
    EXPECT_EQ(button->backColours, (std::vector<U32>{0xFF000000, 0xFF2D2D2D, 0xFF474747, 0xFF000000}));
    EXPECT_EQ(button->foreColours, std::vector<U32>{0xFFFFFFFF});
    const QtmlThemeEntry* text = Entry("form.text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->backColours, std::vector<U32>{0xFF303030});
    EXPECT_EQ(text->foreColours, std::vector<U32>{0xFFFFFFFF});
    EXPECT_EQ(GetDefaultColourIndex(), GetNamedValue("form.text"));
    for (const char* name : {"form.bg", "form.caption.text", "list.bg", "list.bg2", "list.text", "list.edge",
                             "list.highlight", "list.highlight.edge", "tool.purple", "tool.green", "tool.blue"}) {
        const QtmlThemeEntry* entry = Entry(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->kind, QtmlEntryColour) << name;
    }
    // Used without a null check because the loop above has already asserted that "list.highlight"
    // exists.
    EXPECT_EQ(Entry("list.highlight")->backColours.size(), 8u);

    // One image entry as the theme must hold it. The rows below cover several modes and sizes:
    // "checkbox", for instance, is mode 0 with twelve state images and a width of 13, while
    // "button" is mode 3 with four and a width of 16.
    struct ImageRow
    {
        const char* name;
        S32 mode;
        std::size_t stateImages;
        S32 width; // of the (reduced) image, 0 for any
    };
    const ImageRow images[] = {
        {"form.top", 1, 1, 1},        {"form.topleft", 0, 1, 4},   {"button", 3, 4, 16},
        {"app.exit.icon", 0, 4, 16},  {"app.icon", 0, 4, 16},      {"menu.defaulticon", 0, 4, 16},
        {"checkbox", 0, 12, 13},      {"radiobox", 0, 8, 13},      {"toolstrip.button", 3, 4, 16},
        {"scroll.thumb.y", 4, 4, 16}, {"scroll.track.x", 1, 1, 1}, {"track.thumb.x", 0, 4, 10},
    };
    for (const ImageRow& row : images) {
        SCOPED_TRACE(row.name);
        const QtmlThemeEntry* entry = Entry(row.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, QtmlEntryImage);
        EXPECT_EQ(entry->mode, row.mode);
        // The image is asserted before its width is read, since an entry of the image kind says
        // nothing by itself about whether its bitmap was loaded.
        ASSERT_NE(entry->image, nullptr);
        EXPECT_EQ(entry->image->w, row.width);
        EXPECT_EQ(entry->stateImages.size(), row.stateImages);
    }
    // The message box's icons: eight 48 x 48 frames, the first clear, the others distinct symbols.
    const QtmlThemeEntry* icons = Entry("dialogicons");
    ASSERT_NE(icons, nullptr);
    // Asserted and not just expected, because the loop below indexes frames 0 to 7.
    ASSERT_EQ(icons->stateImages.size(), 8u);
    // Holds one signature per frame, not colours; its size at the end is the number of different
    // frames.
    std::set<U32> colours;
    for (std::size_t frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        BITMAP* image = icons->stateImages[frame];
        ASSERT_NE(image, nullptr);
        // The size has to be right before pixels are read: getpixel gives -1 outside a bitmap,
        // which as a U32 is 0xFFFFFFFF and would be counted as an opaque pixel.
        ASSERT_EQ(image->w, 48);
        ASSERT_EQ(image->h, 48);
        // Frame 0 is empty; the others are symbols, not squares: a clear corner, opaque
        // pixels of a body and a symbol, and antialiased edges between them and the clear.
        U32 opaque = 0, partial = 0, signature = 0;
        std::set<U32> inks;
        for (S32 y = 0; y < 48; ++y)
            for (S32 x = 0; x < 48; ++x) {
                const U32 p = U32(getpixel(image, x, y));
                // The top byte of a pixel is its alpha. The shift binds tighter than the
                // comparison, so this adds 1 for alpha 0xFF and 0 for anything else. The next line
                // counts the values strictly between 0 and 0xFF, which are the antialiased edges.
                opaque += p >> 24 == 0xFF;
                partial += (p >> 24) != 0 && (p >> 24) != 0xFF;
                if (p >> 24 == 0xFF)
                    inks.insert(p);
                // A running hash over the pixels in reading order, wrapping at 32 bits. Each step
                // multiplies what came before, so the place of a pixel counts as well as its
                // value, and the same symbol moved by a few pixels normally gives another number.
                signature = signature * 31 + p;
            }
        EXPECT_EQ(U32(getpixel(image, 0, 0)) >> 24, 0u);
        if (frame == 0) {
            EXPECT_EQ(opaque + partial, 0u);
        } else {
            // Loose lower limits that leave room for redrawing: 400 of the 48 x 48 = 2304 pixels
            // is about a sixth of the frame. At least two different opaque values are wanted, one
            // for the body and one for the symbol on it.
            EXPECT_GT(opaque, 400u);
            EXPECT_GT(partial, 20u);
            EXPECT_GE(inks.size(), 2u);
        }
        colours.insert(signature);
    }
    // Equal frames always give equal signatures, so eight different signatures prove that no two
    // frames are the same.
    EXPECT_EQ(colours.size(), 8u);
    EXPECT_EQ(Entry("app.exit.icon")->size, 16);
    EXPECT_EQ(Entry("app.exit.icon")->number, 1);
}

// The file-type images of the catalogue come from the same archive.
TEST_F(BuiltInMarkup, FileTypeImages)
{
    CanThrowScope scope;
    // Four kinds in three sizes make twelve images. The size appears twice in the file name:
    // "DefaultFileIcon" at 32 becomes DefaultFileIcon32x32.png, and the decoded bitmap must really
    // be 32 by 32.
    for (const char* kind : {"DelayLoadFileIcon", "DelayLoadApplication", "DefaultFileIcon", "DefaultApplication"})
        for (S32 size : {16, 32, 48}) {
            const std::string path = std::string("RavenGUI\\img\\") + kind + std::to_string(size) + "x" +
                                     std::to_string(size) + ".png";
            const BitmapPtr image(CResDataArchive::LoadPNG(path).Value());
            ASSERT_NE(image, nullptr) << path;
            EXPECT_EQ(image->w, size) << path;
            EXPECT_EQ(image->h, size) << path;
        }
    EXPECT_NE(BitmapPtr(CResDataArchive::LoadPNG("RavenGUI\\img\\AllFilesRGUI.png").Value()), nullptr);
}

TEST_F(BuiltInMarkup, EnglishTexts)
{
    const std::map<std::string, std::string> texts = {
        {"app.ok", "OK"},         {"app.cancel", "Cancel"},     {"app.yes", "Yes"},
        {"app.no", "No"},         {"app.tossit", "Toss It"},    {"app.saveit", "Save It"},
        {"app.menu.config.audio", "Audio"}, {"app.apply", "Apply"},
        {"app.config.video.msg0", "Automatic"}, {"app.config.video.msg8", "Cover GUI Elements"}};
    for (const auto& [key, text] : texts)
        EXPECT_EQ(GetLangStringByKey(key), text) << key;
    // The title needs only to be present; its wording is left open, unlike the texts in the table
    // above.
    EXPECT_NE(FindLangKey("app.title"), -1);
}

// Every name a tag of the markup uses resolves: checked on the records, so it holds for every
// tag the tree will build from them.
TEST_F(BuiltInMarkup, EveryNameResolves)
{
    // Tags of these kinds declare things or frame the file instead of using names, so their
    // attributes are not read as references.
    const std::set<std::string> declarations = {"color", "image", "value", "font", "write", "src", "qtml", "lang", "theme"};
    // Which kind of theme entry an unquoted attribute must name. An entry of another kind counts
    // as a failure too: a "bg" that names a colour does not pass, though the name exists.
    const std::map<std::string, S32> themeRefs = {
        {"id", QtmlEntryImage},     {"icon", QtmlEntryImage},   {"bg", QtmlEntryImage}, {"fg", QtmlEntryImage},
        {"color", QtmlEntryColour}, {"bgcolor", QtmlEntryColour}, {"keycolor", QtmlEntryColour},
        {"font", QtmlEntryFont}};
    // These attributes hold layout expressions, so a single value can contain several theme names;
    // ExpressionNames takes them apart and the names are looked up one by one.
    const std::set<std::string> expressions = {"x", "y", "w", "h", "l", "t", "r", "b", "c", "d",
                                               "dw", "dh", "tw", "th", "max", "indent"};
    const std::set<std::string> texts = {"text", "tooltip", "key"};
    std::set<std::string> used, defined;
    U32 checked = 0;
    const std::vector<LQtmlTag*> records = Records();
    // A walk that stopped early would find nothing wrong and pass. This lower limit, like the one
    // on the checked attributes after the loop, makes sure there was really something to check.
    EXPECT_GT(records.size(), 500u);
    for (LQtmlTag* tag : records) {
        const std::string kind = tag->GetName() ? tag->GetName() : "";
        if (declarations.count(kind) || (tag->GetFlags() & QtmlTagClosing))
            continue;
        // A definition is noted by its value, which is the name of the new tag. It is not skipped
        // afterwards, so the attributes it carries itself are checked like those of other tags.
        if (tag->GetFlags() & QtmlTagDefinition)
            defined.insert(tag->GetValue());
        // Looking the definition up here, while walking, does not depend on where it stands in the
        // markup: the whole markup was loaded in set-up, so a use may come before its definition.
        if (IsCustomTagUse(*tag)) {
            used.insert(kind);
            EXPECT_TRUE(FindTagDefinition(kind)) << "undefined custom tag: " << Where(*tag);
        }
        // The tag's own pair names it; the attributes follow.
        for (LQtmlAttrRef attr = tag->GetFirstAttr()->GetNextInTag(); attr; attr = attr->GetNextInTag()) {
            const U32 flags = attr->GetFlags();
            const std::string name = attr->GetName() ? attr->GetName() : "";
            const std::string value = attr->GetValue() ? attr->GetValue() : "";
            // Quoted values are literal text and are not looked up. With text=app.ok the key
            // app.ok must exist in the language, while the same characters in quotes would be
            // taken as they stand.
            if ((flags & QtmlAttrEmptyValue) || (flags & QtmlAttrQuotedValue) || value.empty())
                continue;
            // Counts the unquoted values seen, including those of attributes that are in none of
            // the three tables and so are not looked up.
            ++checked;
            if (const auto ref = themeRefs.find(name); ref != themeRefs.end()) {
                const QtmlThemeEntry* entry = Entry(value);
                EXPECT_TRUE(entry && entry->kind == ref->second) << name << "=" << value << " in " << Where(*tag);
            } else if (expressions.count(name)) {
                for (const std::string& part : ExpressionNames(value)) {
                    const QtmlThemeEntry* entry = Entry(part);
                    EXPECT_TRUE(entry && entry->kind == QtmlEntryValue) << part << " in " << Where(*tag);
                }
            } else if (texts.count(name)) {
                EXPECT_NE(FindLangKey(value), -1) << name << "=" << value << " in " << Where(*tag);
            }
        }
    }
    EXPECT_GT(checked, 300u);
    // The components the windows and dialogs build on must be defined even where the loaded markup
    // does not use them yet. The three names tested for use after this loop show that custom tag
    // uses were recognised at all.
    for (const char* name : {"window", "button", "menustrip", "ms_menu", "m_item", "m_menu", "m_check", "m_radio",
                             "checkbox", "radiobox", "qms_checkbox", "qlv_flagbox", "list_bg", "scrollbars",
                             "xscrollbar", "yscrollbar", "progressbar", "trackbar_x", "trackbar_y", "big_tags",
                             "colorbox", "dropdownbox", "dialog", "dialog2", "dialog3", "label", "colorbar", "hexbox",
                             "iconbutton", "backfwdbutton", "pathbox", "filebox", "folderbox", "folder_viewer",
                             "file_viewer", "typebox", "dropdownbox2", "opendialog", "savedialog", "folderdialog"})
        EXPECT_TRUE(defined.count(name)) << name;
    EXPECT_TRUE(used.count("window") && used.count("m_item") && used.count("scrollbars"));
}

namespace
{
// The tags of built windows by the path they register under: the window roots, regions and
// named tags, later ones replacing earlier ones, in the pre-order the tree is built in.
void CollectPaths(const Sx<IQtmlTag>& tag, std::map<std::string, IQtmlTag*>& paths)
{
    // The parent is entered before its children, so of two tags with one path the later one wins.
    // A tag without an id can carry the path of the component it belongs to, but it is not
    // entered, so the path leads to the component's use and not to the body inside it.
    if (tag->parent == nullptr || !tag->tagId.empty() || tag->IsTfolder())
        paths[tag->path] = tag.Get();
    for (std::size_t i = 0; i < tag->children.Size(); ++i)
        CollectPaths(tag->children.At(i), paths);
}

const IQtmlTag* EnclosingIf(const IQtmlTag* tag)
{
    // The search starts at the parent, so a tag that is itself a Tif does not find itself. The
    // nearest one wins, and null means the tag is not under any.
    for (const IQtmlTag* at = tag->parent; at; at = at->parent)
        if (at->IsTif())
            return at;
    return nullptr;
}

// Builds the window root, as the tree builder does, and adds its paths.
Sx<IQtmlTag> BuildWindow(LQtmlTagRef root, std::map<std::string, IQtmlTag*>& paths)
{
    // Each window starts with a fresh tracker. If CreateTag gives nothing, no paths are added and
    // the empty handle is returned. The map holds plain pointers, so the caller must keep the
    // returned handle for as long as it uses the paths.
    LQtmlTracker tracker;
    tracker.Reset();
    Sx<IQtmlTag> window = CreateTag(root, nullptr, tracker);
    if (window)
        CollectPaths(window, paths);
    return window;
}
} // namespace

// The windows built by pass 2 (plain groups standing in for the tag classes not built yet): every
// path the program, the GUI and the dialogs look up is found, of its class.
TEST_F(BuiltInMarkup, WindowsAndPaths)
{
    const auto at = [&](const std::string& path) -> const IQtmlTag* { return FindTag(path).Get(); };
    // Whether the tag is of its class: the kind name, and the class's type test once it is built.
    const auto is = [&](const std::string& path, const char* kind, BIT (IQtmlTag::*test)() const) {
        const IQtmlTag* tag = at(path);
        // A kind without a class was built as a plain group in set-up, so its type test would fail
        // and the name alone has to do. Once a class has a built-in maker, the type test applies
        // by itself, with no change here.
        const BIT built = QtmlBuiltInMaker(U32(FindQtmlTagKind(kind))) != nullptr;
        return tag && tag->tagName == kind && (!built || (tag->*test)());
    };

    // The cast gives null for a path that was not found as well as for a tag of another class, so
    // one assertion covers both. The other tests here rely on the same.
    const auto* main = dynamic_cast<const Twin*>(at("main"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->dw, 512);
    EXPECT_EQ(main->dh, 512);
    const auto* tooltip = dynamic_cast<const Twin*>(at("tooltip"));
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->dw, 16);
    EXPECT_EQ(tooltip->dh, 16);
    EXPECT_TRUE(is("tooltip.text", "text", &IQtmlTag::IsTtext));

    // The message box: on the dialog frame, with every path the box fills and polls.
    const auto* box = dynamic_cast<const Twin*>(at("textmessagedialog"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->dw, 280);
    EXPECT_EQ(box->dh, 140);
    EXPECT_TRUE(is("textmessagedialog.caption.close", "state", &IQtmlTag::IsTstate));
    EXPECT_TRUE(is("textmessagedialog.caption.text", "text", &IQtmlTag::IsTtext));
    EXPECT_TRUE(is("textmessagedialog.text", "text", &IQtmlTag::IsTtext));
    EXPECT_TRUE(is("textmessagedialog.icon", "img", &IQtmlTag::IsTimg));
    for (const char* button : {"btn1", "btn2", "btn3"}) {
        SCOPED_TRACE(button);
        const std::string path = std::string("textmessagedialog.") + button;
        ASSERT_NE(at(path), nullptr);
        EXPECT_EQ(at(path)->tagName, "button");
        EXPECT_TRUE(is(path + ".text", "text", &IQtmlTag::IsTtext));
    }

    ASSERT_NE(at("main.caption"), nullptr);
    EXPECT_TRUE(at("main.caption")->IsTfolder());
    for (const char* button : {"minimize", "maximize", "restore", "close"})
        EXPECT_TRUE(is(std::string("main.caption.") + button, "state", &IQtmlTag::IsTstate)) << button;
    EXPECT_TRUE(is("main.caption.text", "text", &IQtmlTag::IsTtext));

    // Menu entries: the use of m_item registers the path; its body's state button in mode
    // "menuitem" shares it and raises the click.
    for (const char* item : {"main.menu.file.exit", "main.menu.config.input", "main.menu.config.audio",
                             "main.menu.config.video"}) {
        SCOPED_TRACE(item);
        const IQtmlTag* use = at(item);
        ASSERT_NE(use, nullptr);
        EXPECT_TRUE(use->IsTcustom());
        EXPECT_EQ(use->tagName, "m_item");
        // The child count is asserted before the first child is read, because the state button is
        // expected at exactly that place in the body of m_item.
        ASSERT_GE(use->children.Size(), 1u);
        const auto* state = dynamic_cast<const Tstate*>(use->children.At(0).Get());
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->mode, 4);
        EXPECT_EQ(state->path, item);
    }
    for (const char* menu : {"main.menu.file", "main.menu.config"})
        EXPECT_TRUE(at(menu) && at(menu)->tagName == "ms_menu") << menu;

    // The games list: a tree shown while state register 2 holds 0, with its bars beside it.
    EXPECT_TRUE(is("main.list", "tree", &IQtmlTag::IsTtree));
    ASSERT_NE(at("main.list"), nullptr);
    // Starts from the list and climbs to the region around it. If there were none, EnclosingIf
    // would give null, the cast would keep it, and the next line would fail.
    const auto* shown = dynamic_cast<const Tif*>(EnclosingIf(at("main.list")));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->stateRegister, 2);
    EXPECT_EQ(shown->stateValue, 0);
    EXPECT_TRUE(is("main.scroll.ys", "bar", &IQtmlTag::IsTbar));
    EXPECT_TRUE(is("main.scroll.xs", "bar", &IQtmlTag::IsTbar));
    for (const char* button : {"up", "dn", "lt", "rt", "cr"})
        EXPECT_TRUE(is(std::string("main.scroll.") + button, "state", &IQtmlTag::IsTstate)) << button;
}

// The Test menu of the main window and the in-game debugger's window: its size, every path it
// polls, the View items' bits of register 8, the watch tree's row templates and the icon cells.
TEST_F(BuiltInMarkup, TestMenuAndGameDebugger)
{
    const auto at = [&](const std::string& path) -> const IQtmlTag* { return FindTag(path).Get(); };
    for (const char* item : {"main.menu.test.game", "main.menu.test.debug"})
        EXPECT_TRUE(at(item) && at(item)->tagName == "m_item") << item;
    EXPECT_TRUE(at("main.menu.test") && at("main.menu.test")->tagName == "ms_menu");

    const auto* window = dynamic_cast<const Twin*>(at("gamedebug"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->dw, 471);
    EXPECT_EQ(window->dh, 663);
    EXPECT_TRUE(at("gamedebug.caption.text"));
    for (const char* menu : {"file", "run", "view", "watch", "debug"})
        EXPECT_TRUE(at(std::string("gamedebug.menu.") + menu) && at(std::string("gamedebug.menu.") + menu)->tagName == "ms_menu") << menu;
    for (const char* item : {"menu.file.exit", "menu.file.restartlevel", "menu.file.restartgame", "menu.run.play",
                             "menu.run.pause", "menu.run.stop", "menu.run.frame", "menu.run.advance",
                             "menu.watch.save", "menu.watch.load", "menu.watch.clearall", "menu.debug.goto",
                             "tool.play", "tool.pause", "tool.stop", "tool.frame", "tool.advance", "add"})
        EXPECT_TRUE(at(std::string("gamedebug.") + item)) << item;
    // The position in this array is the bit number: "origin" is bit 0 and "physics" bit 4. Putting
    // the names in another order changes what is checked.
    const char* views[] = {"origin", "halfway", "objids", "hitboxes", "physics"};
    for (S32 bit = 0; bit < 5; ++bit) {
        const IQtmlTag* use = at(std::string("gamedebug.menu.view.") + views[bit]);
        ASSERT_TRUE(use && use->tagName == "m_check") << views[bit];
        // The use m_check holds the path, while the register and bit sit on the Tcheck that its
        // body puts first, so the check goes one level down.
        const auto* check = use->children.Size() > 0 ? dynamic_cast<const Tcheck*>(use->children.At(0).Get()) : nullptr;
        ASSERT_NE(check, nullptr) << views[bit];
        EXPECT_EQ(check->actRegister, 8);
        EXPECT_EQ(check->actBit, bit);
    }
    const auto* tree = dynamic_cast<const Ttree*>(at("gamedebug.list"));
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->folderTemplate);
    ASSERT_EQ(tree->rowTemplates.size(), 1u);
    // The details row: the watch text and the value, two edits in their cells.
    const Sx<IQtmlTag>& details = tree->rowTemplates[0];
    // Counts the cells of the row that are a div with an edit as their first child. An edit placed
    // directly in the row, or behind another tag in its cell, is not counted.
    U32 edits = 0;
    for (std::size_t i = 0; i < details->children.Size(); ++i)
        if (const Sx<IQtmlTag> cell = details->children.At(i); cell && cell->IsTdiv() && cell->children.Size() > 0)
            edits += cell->children.At(0)->IsTedit() ? 1 : 0;
    EXPECT_EQ(edits, 2u);
    const QtmlThemeEntry* icons = Entry("app.dbg.icons");
    ASSERT_NE(icons, nullptr);
    // The count and the state images go together: app.exit.icon has the number 1 and four state
    // images, and this entry has 5 and twenty, so four for each icon cell.
    EXPECT_EQ(icons->number, 5);
    EXPECT_EQ(icons->stateImages.size(), 20u);
}

// Every component in use, as the dialogs will use them: the uses expand without a box, the
// parameters reach the body tags, and the paths the dialogs poll are there.
TEST_F(BuiltInMarkup, ComponentsExpand)
{
    // Two windows made for this test alone, using definitions from the markup loaded in set-up.
    // The first puts the components on dialog2, with the button row after "next"; the second uses
    // dialog3 for its caption buttons. Their paths start with "probe" and "sizable", without the
    // dollar sign.
    const std::string probe =
        "<win=$probe dw=300 dh=240>\n<dialog2 text=app.ok>\n"
        "<checkbox=c00 x=4 y=4 text=\"\" bit=3,1 />\n<radiobox=r00 x=4 y=24 text=app.yes value=4,2 />\n"
        "<label=l00 x=4 y=44 text=app.no />\n<hexbox=hex x=4 y=64 />\n<dropdownbox=drop x=4 y=90 />\n"
        "<colorbox=col x=130 y=4 />\n<trackbar_x=tx x=130 y=30 w=100 />\n<trackbar_y=ty x=240 y=30 h=100 />\n"
        "<colorbar=cb x=130 y=60 w=100 />\n<progressbar=pb x=130 y=90 w=100 />\n"
        "<qms_checkbox=qms x=130 y=120 icon=app.exit.icon />\n<qlv_flagbox=flag x=160 y=120 />\n"
        "<list_bg=lb x=4 y=120 w=100 h=60>\n<yscrollbar>\n<big_tags>\n<label text=app.ok />\n</big_tags>\n"
        "</yscrollbar>\n</list_bg>\n<xscrollbar=xs x=130 y=150 w=100 h=40>\n</xscrollbar>\n"
        "<menustrip=menu x=0 y=200 w=200 h=20>\n<ms_menu=m text=app.ok>\n<m_menu=sub text=app.ok>\n"
        "<m_check=chk text=app.yes bit=3,2 />\n<m_radio=rad text=app.no value=4,1 />\n</m_menu>\n"
        "</ms_menu>\n</menustrip>\n"
        "<next/>\n<button=ok text=app.ok />\n<button=cancel text=app.cancel />\n</dialog2>\n</win>\n"
        "<win=$sizable dw=200 dh=100>\n<dialog3 text=app.ok>\n<label text=app.ok />\n</dialog3>\n</win>\n";
    const StandInClasses standIns;
    // The pointers in this map belong to the tags in the vector below, which has to be kept until
    // the last lookup.
    std::map<std::string, IQtmlTag*> paths;
    std::vector<Sx<IQtmlTag>> windows;
    {
        QtmlBoxes shown;
        const U32 file = AddQtmlFileName("RavenGUI\\probe.qtml");
        QtmlFileRun run;
        // Both calls return true on failure. The text gets the envelope of a normal file here, and
        // run receives the range of records that the loop below goes through.
        ASSERT_FALSE(CRavenGuiLexer1::RunPass1("<qtml>\n" + probe + "</qtml>\n", file, run));
        ASSERT_FALSE(CheckTagStructure(run));
        // Counting indexes up works here because the probe includes no other file, so nothing is
        // spliced in and its records lie one after another. The last index belongs to the run,
        // hence the "less or equal".
        for (U32 index = run.first; index <= run.last; ++index) {
            const LQtmlTagRef record{&QtmlTagPool(), index};
            // Opening win tags alone start a window; the closing ones bear the same name and are
            // left out by their flag. The name is tested for null first, since a std::string must
            // not be made from a null pointer.
            if (record->GetName() && std::string(record->GetName()) == "win" && !(record->GetFlags() & QtmlTagClosing))
                windows.push_back(BuildWindow(record, paths));
        }
        EXPECT_EQ(shown.Take(), "");
    }
    ASSERT_EQ(windows.size(), 2u);
    // These windows are built by hand, so they are looked up in the local map instead of by
    // FindTag. Using find avoids the empty entry that operator[] would add for a path that is
    // missing.
    const auto at = [&](const std::string& path) -> const IQtmlTag* {
        const auto found = paths.find(path);
        return found == paths.end() ? nullptr : found->second;
    };

    // A path is made of the ids on the way down. The dialog2 has none, so its button row is
    // "probe.buttons"; chk inside sub inside m inside menu gives "probe.menu.m.sub.chk". The
    // unnamed yscrollbar in lb likewise leaves just "probe.lb.scroll.ys".
    for (const char* path : {"probe.caption", "probe.caption.text", "probe.caption.close", "probe.buttons",
                             "probe.buttons.ok", "probe.buttons.cancel", "probe.drop.selection", "probe.drop.list",
                             "probe.tx.bar", "probe.ty.bar", "probe.cb.bar", "probe.cb.bmp", "probe.lb.scroll.ys",
                             "probe.xs.scroll.xs", "probe.menu.m.sub.chk", "probe.menu.m.sub.rad",
                             "sizable.caption.maximize", "sizable.caption.restore", "sizable.caption.close"})
        EXPECT_NE(at(path), nullptr) << path;
    // The click of a button comes from its body's state button, which has the use's path.
    const IQtmlTag* ok = at("probe.buttons.ok");
    ASSERT_TRUE(ok && ok->children.Size() >= 1);
    EXPECT_TRUE(ok->children.At(0)->IsTstate());
    EXPECT_EQ(ok->children.At(0)->path, "probe.buttons.ok");

    // The use's parameters bind the body's check and radio: bit=3,1 and value=4,2; the quoted
    // empty text replaces the definition's "Item".
    const IQtmlTag* c00 = at("probe.c00");
    ASSERT_TRUE(c00 && c00->children.Size() == 2);
    const auto* check = dynamic_cast<const Tcheck*>(c00->children.At(0).Get());
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->actRegister, 3);
    EXPECT_EQ(check->actBit, 1);
    const IQtmlTag* r00 = at("probe.r00");
    ASSERT_TRUE(r00 && r00->children.Size() == 2);
    const auto* radio = dynamic_cast<const Tradio*>(r00->children.At(0).Get());
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->actRegister, 4);
    EXPECT_EQ(radio->actValue, 2);
    const IQtmlTag* flag = at("probe.flag");
    ASSERT_TRUE(flag && flag->children.Size() == 1);
    const auto* rowFlag = dynamic_cast<const Tcheck*>(flag->children.At(0).Get());
    ASSERT_NE(rowFlag, nullptr);
    // The probe gives this component no bit parameter, so the values seen here are those its
    // definition sets by itself.
    EXPECT_EQ(rowFlag->actRegister, -1); // the row's flag word
    EXPECT_EQ(rowFlag->actBit, 0);
    const auto* menuCheck = dynamic_cast<const Tcheck*>(at("probe.menu.m.sub.chk")->children.At(0).Get());
    ASSERT_NE(menuCheck, nullptr);
    // The use says bit=3,2, and the second number arrives as the bit. The mode differs from what
    // the use gives, as it comes from the body of m_check.
    EXPECT_EQ(menuCheck->mode, 1);
    EXPECT_EQ(menuCheck->actBit, 2);
}

// The three file dialogs: their windows at 663 x 471, every tag path their handlers bind and the
// events they poll, of its class; the file list's templates, the type box's tabs, the drop-downs'
// list windows and the two folder images.
TEST_F(BuiltInMarkup, FileDialogWindows)
{
    const auto at = [](const std::string& path) { return FindTag(path).Get(); };
    // What differs between the three dialogs: the window's path, the path ending of the button
    // that accepts, and whether there is a box for the file name and one for the type.
    struct Dialog
    {
        const char* window;
        const char* accept;
        BIT typeBox;
    };
    for (const Dialog& d : {Dialog{"openfiledialog", ".open", true}, Dialog{"savefiledialog", ".save", true},
                            Dialog{"pickfolderdialog", ".pick", false}}) {
        SCOPED_TRACE(d.window);
        const std::string w = d.window;
        const auto* window = dynamic_cast<const Twin*>(at(w));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->dw, 663);
        EXPECT_EQ(window->dh, 471);
        for (const char* list : {".viewtypedd.list", ".drilldown.list", ".fileviewer.list", ".sorttypedd.list"})
            EXPECT_TRUE(at(w + list) && at(w + list)->IsTmulti()) << list;
        for (const char* edit : {".pathbox.text", ".foldername.text"})
            EXPECT_TRUE(at(w + edit) && at(w + edit)->IsTedit()) << edit;
        EXPECT_TRUE(at(w + ".caption.text") && at(w + ".caption.text")->IsTtext());
        for (const char* state : {".btn_backfwd.back", ".btn_backfwd.fwd", ".caption.close"})
            EXPECT_TRUE(at(w + state) && at(w + state)->IsTstate()) << state;
        for (const char* button : {".btn_up", ".btn_computer", ".btn_new", ".btn_rename", ".btn_delete", ".cancel", d.accept})
            EXPECT_NE(at(w + button), nullptr) << button;
        // Comparing the presence with typeBox tests both ways: the open and save dialogs must have
        // the two boxes, and the folder dialog must not.
        EXPECT_EQ(at(w + ".filebox.text") != nullptr, d.typeBox);
        EXPECT_EQ(at(w + ".typebox.list") != nullptr, d.typeBox);
        if (d.typeBox) {
            EXPECT_TRUE(at(w + ".filebox.text")->IsTedit());
            EXPECT_EQ(static_cast<const Tedit*>(at(w + ".filebox.text"))->mode, 5); // "file"
            EXPECT_TRUE(at(w + ".typebox.text") && at(w + ".typebox.text")->IsTtext());
            const auto* types = dynamic_cast<const Tmulti*>(at(w + ".typebox.list"));
            ASSERT_NE(types, nullptr);
            ASSERT_EQ(types->itemTemplates.size(), 1u);
            EXPECT_EQ(static_cast<const Titem&>(*types->itemTemplates[0]).mode, 5); // "tabs_ex"
        }
        const auto* files = dynamic_cast<const Tmulti*>(at(w + ".fileviewer.list"));
        ASSERT_NE(files, nullptr);
        EXPECT_NE(files->headerTemplate.Get(), nullptr);
        EXPECT_EQ(files->itemTemplates.size(), 3u); // details, tiles, thumbnails
        for (const auto& [list, width, height] : {std::tuple{".viewtypedd.list", 128, 64}, {".sorttypedd.list", 192, 96}}) {
            // The list is found by a path under the dialog but lies in a pop-up window of its own.
            // Climbing to the nearest window and checking its size proves that: a list placed
            // straight in the dialog would lead to the 663 x 471 window and fail.
            const IQtmlTag* popup = at(w + list);
            while (popup && !popup->IsTwin())
                popup = popup->parent;
            ASSERT_NE(popup, nullptr) << list;
            EXPECT_EQ(static_cast<const Twin*>(popup)->dw, width) << list;
            EXPECT_EQ(static_cast<const Twin*>(popup)->dh, height) << list;
        }
    }
    // A key that is missing shows up as the text LOOKUP_ERROR, so this asks just for some text
    // under each key and leaves the wording free.
    for (const char* key : {"app.save.viewmode0", "app.save.viewmode1", "app.save.sortby0", "app.save.sortby3",
                            "app.save.none_selected", "app.save.multiple_selected", "app.save.deletefolder",
                            "app.save.deletefoldermsg", "app.save.deletefoldererr", "app.save.deletefoldererrmsg"})
        EXPECT_NE(GetLangStringByKey(key), "LOOKUP_ERROR") << key;
    // The name's four colours by state, on one black ground.
    EXPECT_EQ(Entry("filebox.text")->foreColours, (std::vector<U32>{0xFFFFFFFF, 0xFF00BA55, 0xFFD3A700, 0xFFFF0000}));
    EXPECT_EQ(Entry("filebox.text")->backColours, std::vector<U32>{0xFF000000});
    CanThrowScope scope;
    for (const char* image : {"RavenGUI\\img\\DialogFolder.png", "RavenGUI\\img\\DialogFolderDiskDrive.png"}) {
        const BitmapPtr bitmap(CResDataArchive::LoadPNG(image).Value());
        ASSERT_NE(bitmap, nullptr) << image;
        EXPECT_EQ(bitmap->w, 16);
    }
}

// The input configuration window: its size, the tab strip's list, the pages as regions on state
// register 3, every box and label of every page as a text, the 24 check boxes on bit register 3,
// and the texts and colours the dialog writes.
TEST_F(BuiltInMarkup, InputConfigurationWindow)
{
    const auto at = [](const std::string& path) { return FindTag(path).Get(); };
    const auto* window = dynamic_cast<const Twin*>(at("config_input"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->dw, 555);
    EXPECT_EQ(window->dh, 444);
    const auto* tabs = dynamic_cast<const Tmulti*>(at("config_input.tabs.list"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->itemTemplates.size(), 1u);
    EXPECT_EQ(static_cast<const Titem&>(*tabs->itemTemplates[0]).mode, 4); // "tabs"
    // Page 0 is "GL" and pages 1 to 8 are "P1" to "P8". Each region must wait for its own page
    // number in the register, so that no two pages show at once.
    for (S32 page = 0; page <= 8; ++page) {
        const std::string name = page == 0 ? "GL" : "P" + std::to_string(page);
        SCOPED_TRACE(name);
        const auto* region = dynamic_cast<const Tif*>(at("config_input." + name));
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->stateRegister, 3);
        EXPECT_EQ(region->stateValue, page);
        const std::string base = "config_input." + name;
        // True when the component's use is found under its own path and the text inside it under
        // that path plus ".text". A missing tag gives false and not a crash.
        const auto text = [&](const std::string& suffix) {
            const IQtmlTag* tag = at(base + suffix + ".text");
            return tag && tag->IsTtext() && at(base + suffix) != nullptr;
        };
        // The global page has its own, smaller set of controls; of its input boxes, in00 and in07
        // are looked at. The continue skips the checks for the device choices and the 32 inputs,
        // which apply to the other eight pages.
        if (page == 0) {
            for (const char* suffix : {".in00", ".in07"})
                EXPECT_TRUE(text(suffix)) << suffix;
            for (const char* button : {".save", ".load", ".reset"})
                EXPECT_NE(at(base + button), nullptr) << button;
            continue;
        }
        for (const char* suffix : {".dev_mouse", ".dev_keyboard", ".dev_gamepad"})
            EXPECT_TRUE(text(suffix)) << suffix;
        for (int b = 0; b < 32; ++b) {
            char digits[3];
            // The boxes are numbered in two upper-case hex digits: 10 gives ".in0A" and 31, the
            // last one, gives ".in1F". Two digits and the closing zero fill the three characters
            // exactly.
            std::snprintf(digits, sizeof digits, "%02X", b);
            EXPECT_TRUE(text(std::string(".in") + digits)) << b;
            EXPECT_TRUE(at(base + ".lb" + digits + ".text") && at(base + ".lb" + digits + ".text")->IsTtext()) << b;
        }
        for (const char* button : {".configall", ".clearall", ".save", ".load", ".copy", ".paste"})
            EXPECT_NE(at(base + button), nullptr) << button;
    }
    // Eight rows by three columns make 24 boxes. The set drops duplicates, so a size of 24 with 0
    // as the lowest and 23 as the highest bit means that each bit from 0 to 23 is used by exactly
    // one box.
    std::set<S32> bits;
    for (int k = 0; k < 8; ++k)
        for (const char* column : {"s", "c", "a"}) {
            char name[8];
            // Column letter and row number make the name: row 5 in column "c" is "c05".
            std::snprintf(name, sizeof name, "%s%02X", column, k);
            // The use of the component registers the path; its check box shares it.
            const IQtmlTag* use = at(std::string("config_input.GL.") + name);
            ASSERT_TRUE(use && use->children.Size() > 0) << name;
            const auto* box = dynamic_cast<const Tcheck*>(use->children.At(0).Get());
            ASSERT_NE(box, nullptr) << name;
            EXPECT_EQ(box->actRegister, 3) << name;
            bits.insert(box->actBit);
        }
    EXPECT_EQ(bits.size(), 24u);
    EXPECT_EQ(*bits.begin(), 0);
    EXPECT_EQ(*bits.rbegin(), 23);
    for (const char* button : {".ok", ".cancel", ".apply", ".caption.close"})
        EXPECT_NE(at(std::string("config_input") + button), nullptr) << button;

    const std::map<std::string, std::string> texts = {
        {"app.config.input.global", "Global"},
        {"app.config.input.note", "NOTE: Right-click to clear a setting."},
        {"app.config.input.tab.dyn0", "(Click Here to Configure)"},
        {"app.config.input.tab.dyn3", "Press any key on your Keyboard..."},
        {"app.config.input.tab.dyn9", "Load Configuration"},
        {"app.config.input.msg0", "Exit QUILM:"},
        {"app.config.input.msg7", "Load State:"}};
    for (const auto& [key, text] : texts)
        EXPECT_EQ(GetLangStringByKey(key), text) << key;
    // The order counts as well as the values, since a colour is picked from the list by its place.
    EXPECT_EQ(Entry("inputclickbox.text")->foreColours,
              (std::vector<U32>{0xFF009E4E, 0xFF00B5FE, 0xFF003C68, 0xFFFFD800}));
    EXPECT_EQ(Entry("inputlabel.text")->foreColours, (std::vector<U32>{0xFFFFFFFF, 0xFFFF0000}));
}

// The colour picker and the audio configuration: their windows, every path their handlers bind
// and poll, of its class, and the theme values, images and texts they use.
TEST_F(BuiltInMarkup, ColourPickerAndAudioWindows)
{
    const auto at = [](const std::string& path) { return FindTag(path).Get(); };
    const auto* picker = dynamic_cast<const Twin*>(at("color_picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->dw, 333);
    EXPECT_EQ(picker->dh, 188);
    EXPECT_TRUE(at("color_picker.caption.text") && at("color_picker.caption.text")->IsTtext());
    EXPECT_TRUE(at("color_picker.caption.close") && at("color_picker.caption.close")->IsTstate());
    EXPECT_TRUE(at("color_picker.bmp") && at("color_picker.bmp")->IsTbmp());
    // One slider per letter, each a component with two parts that the handler reaches by path: the
    // track under ".bar" and the picture under ".bmp".
    for (const char* bar : {"R", "G", "B", "H", "S", "V", "A"}) {
        SCOPED_TRACE(bar);
        const auto* track = dynamic_cast<const Ttrack*>(at(std::string("color_picker.") + bar + ".bar"));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->mode, 1);
        EXPECT_TRUE(at(std::string("color_picker.") + bar + ".bmp")->IsTbmp());
    }
    const auto* hex = dynamic_cast<const Tedit*>(at("color_picker.hex.text"));
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->mode, 3); // "hex"
    EXPECT_EQ(hex->digits, 8);
    EXPECT_EQ(hex->align, 1); // right
    // This is the text the markup gives the box before a dialog has written to it. It is eight
    // characters long, in line with the digit count checked above.
    EXPECT_EQ(FindTag("color_picker.hex.text")->GetStringProperty("text"), "FFFF0000");
    for (const char* button : {"color_picker.ok", "color_picker.cancel"})
        EXPECT_TRUE(at(button) && at(button)->tagName == "button") << button;

    const auto* audio = dynamic_cast<const Twin*>(at("config_audio"));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->dw, 262);
    EXPECT_EQ(audio->dh, 360);
    for (const char* bar : {"config_audio.volume_global.bar", "config_audio.volume_music.bar", "config_audio.volume_sfx.bar"}) {
        const auto* track = dynamic_cast<const Ttrack*>(at(bar));
        ASSERT_NE(track, nullptr) << bar;
        // The volume sliders must have mode 2, while the sliders of the colour picker above have
        // mode 1.
        EXPECT_EQ(track->mode, 2) << bar;
    }
    for (const char* button : {"config_audio.ok", "config_audio.cancel", "config_audio.apply"})
        EXPECT_TRUE(at(button) && at(button)->tagName == "button") << button;
    EXPECT_TRUE(at("config_audio.caption.close") && at("config_audio.caption.close")->IsTstate());

    const std::map<std::string, S32> values = {
        {"colorbar.xw", 153}, {"colorbar.yh", 11}, {"colorbar.xp", 3}, {"colorbar.h", 15}, {"trackbar.y.w", 24}};
    for (const auto& [name, number] : values) {
        const QtmlThemeEntry* entry = Entry(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->number, number) << name;
    }
    for (const char* name : {"colorbar.bg", "colorbar.fg", "trackbar.y.bg", "trackbar.y.fg", "app.config.audio.icon"}) {
        const QtmlThemeEntry* entry = Entry(name);
        // The bitmap pointer is part of the condition, so an entry that exists but whose picture
        // did not load fails as well.
        ASSERT_TRUE(entry && entry->kind == QtmlEntryImage && entry->image) << name;
    }
    const std::map<std::string, std::string> texts = {{"app.config.audio.title", "Configure Audio"},
                                                      {"app.config.audio.global", "Global"},
                                                      {"app.config.audio.music", "Music"},
                                                      {"app.config.audio.sfx", "SFX"}};
    for (const auto& [key, text] : texts)
        EXPECT_EQ(GetLangStringByKey(key), text) << key;
}
