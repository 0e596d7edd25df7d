// The video configuration dialog on the headless GUI with the program's markup: the start-up and
// the polled opening, the option lists and their selections over a test backend's display modes,
// and the buttons with the settings they write.
#include "VideoDialogFixture.h"

#include "Main/Engine/Render/CRender.h"
#include "RGUI/Lexer/QtmlBoxes.h"

#include <optional>

namespace
{
using namespace VideoTest;
using namespace CRavenGUI;

// The index in this list is the skip level plus one: "Automatic" at 0 stands for level -1, "0" at
// 1 for level 0 and "9" at 10 for level 9. The selections expected in the tests below rest on that
// shift.
const std::vector<std::string> SkipTexts = {"Automatic", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

TEST_F(VideoDialog, StartUpBindsTheTagsAndMakesUnboundModelsAndTheMenuOpensTheWindowOnce)
{
    EXPECT_EQ(HConfigVideo::DskipListTag.Get(), FindTag("config_video.dskip.list").Get());
    EXPECT_EQ(HConfigVideo::NcpumTextTag.Get(), FindTag("config_video.ncpum.text").Get());
    for (const Sx<IQtmlTag>* tag : {&HConfigVideo::FskthTextTag, &HConfigVideo::DcpusListTag, &HConfigVideo::DfsmdListTag,
                                    &HConfigVideo::DvstrListTag, &HConfigVideo::DcovrListTag})
        EXPECT_TRUE(*tag);
    for (const Sx<UList>* list : {&HConfigVideo::DskipItems, &HConfigVideo::DcpusItems, &HConfigVideo::DfsmdItems,
                                  &HConfigVideo::DvstrItems, &HConfigVideo::DcovrItems}) {
        // An assertion rather than an expectation, because the next line goes through the handle
        // and must not do so when it is empty.
        ASSERT_TRUE(*list);
        EXPECT_EQ((*list)->CountEntries(), 0u);
    }
    // Setup makes the models but does not attach them to the list tags. The binding comes with the
    // opening, which is why the models are empty here and hold rows' worth of items later.
    EXPECT_FALSE(HConfigVideo::DskipListTag->listBinding);

    // Not asked: nothing opens.
    EXPECT_FALSE(HConfigVideo::Show(MenuId, false));
    // The window itself is looked up because Show's result cannot tell: it is false for a request
    // that opens the dialog as well, as OpenDialog expects.
    EXPECT_FALSE(Open());
    // The count is taken as a base, so the check holds however many windows the markup has already
    // opened.
    const U32 windows = CountWindows();
    OpenDialog();
    EXPECT_EQ(CountWindows(), windows + 1);
    EXPECT_EQ(Text(HConfigVideo::FskthTextTag), "N/A");
    // A second request while open, under any id, neither refills nor reopens.
    (void)HConfigVideo::Show(MenuId, true);
    (void)HConfigVideo::Show(0x1234, true);
    EXPECT_EQ(CountWindows(), windows + 1);
    // One "Automatic" and ten levels make 11. A second fill on top of the first would show here as
    // 22.
    EXPECT_EQ(HConfigVideo::DskipItems->CountEntries(), 11u);
    Click(".cancel");
    EXPECT_FALSE(Open());
    EXPECT_FALSE(HConfigVideo::Show(MenuId, false));

    // The shut-down releases the five lists' bindings, the open window's too, and nothing else.
    OpenDialog();
    (void)HConfigVideo::NcpumTextTag->SetStringProperty("text", "12");
    // Called while the window is open, Shutdown drops the bindings and the rows made from them,
    // but leaves the window, IsOpen, the typed text and the models' items alone. That is why the
    // fixture's TearDown clears IsOpen itself after its own Shutdown.
    HConfigVideo::Shutdown();
    for (const Sx<IQtmlTag>* tag : {&HConfigVideo::DskipListTag, &HConfigVideo::DcpusListTag, &HConfigVideo::DfsmdListTag,
                                    &HConfigVideo::DvstrListTag, &HConfigVideo::DcovrListTag}) {
        EXPECT_FALSE((*tag)->listBinding);
        EXPECT_EQ((*tag)->children.Size(), 0u);
    }
    EXPECT_EQ(Text(HConfigVideo::NcpumTextTag), "12");
    EXPECT_TRUE(Open());
    EXPECT_TRUE(HConfigVideo::IsOpen);
    // The fixture's four modes are still in the model: no two neighbours are equal, since 1024 x
    // 768 at 60 and at 75 differ in rate.
    EXPECT_EQ(HConfigVideo::DfsmdItems->CountEntries(), 4u);
}

TEST_F(VideoDialog, AMissingTagGivesOneBoxAndADialogThatNeverOpens)
{
    // The fixture has already run Setup on the full markup. Its bindings are released before Reset
    // so that Setup can run again below on the smaller markup.
    HConfigVideo::Shutdown();
    GuiTest::Gui::Reset();
    // Two of the seven tags are missing.
    ASSERT_TRUE(Load(GuiTest::Theme + "<win=$main dw=512 dh=512>\n</win>\n<win=$config_video dw=400 dh=250>\n"
                                      "<multi=dskip x=0 y=0 w=10 h=10>\n</multi>\n<edit=fskth x=0 y=20 w=10 h=10 />\n"
                                      "<div=dcpus x=0 y=40 w=10 h=10>\n<multi=list l=0 r=0 t=0 b=0>\n</multi>\n</div>\n"
                                      "<div=dvstr x=0 y=60 w=10 h=10>\n<multi=list l=0 r=0 t=0 b=0>\n</multi>\n</div>\n"
                                      "</win>\n"));
    (void)InitGuiWindowing(0, 0, 512, 512);
    BindWindowTag(FindTag("main"), 0);
    // The models made by the fixture's Setup are dropped by hand. Otherwise the checks for empty
    // models further down would find those and not show what the second Setup did.
    for (Sx<UList>* list : {&HConfigVideo::DskipItems, &HConfigVideo::DcpusItems, &HConfigVideo::DfsmdItems,
                            &HConfigVideo::DvstrItems, &HConfigVideo::DcovrItems})
        *list = {};
    std::string boxes;
    {
        // The recorder lives just around Setup, so the text taken from it holds what Setup
        // reported. More than one look-up fails here, yet a single box is expected.
        QtmlBoxes shown;
        HConfigVideo::Setup();
        boxes = shown.Take();
    }
    EXPECT_EQ(boxes, "Message box: GUI Handler Error!!\nHConfigVideo failed to load tag pointers.\n");
    // Every look-up was made: the tags found stay bound.
    EXPECT_EQ(HConfigVideo::DcpusListTag.Get(), FindTag("config_video.dcpus.list").Get());
    // This tag is found although the look-up of the skip list fails, so a failed look-up must not
    // end the others.
    EXPECT_EQ(HConfigVideo::DvstrListTag.Get(), FindTag("config_video.dvstr.list").Get());
    EXPECT_FALSE(HConfigVideo::DskipListTag);
    EXPECT_FALSE(HConfigVideo::DcovrListTag);
    // Models are made only when the look-ups have all succeeded; with a tag missing, not even the
    // lists whose tags were found may be relied on to have one.
    EXPECT_FALSE(HConfigVideo::DskipItems);
    EXPECT_FALSE(HConfigVideo::DcovrItems);
    EXPECT_FALSE(HConfigVideo::Show(MenuId, true));
    EXPECT_FALSE(HConfigVideo::IsOpen);
    EXPECT_FALSE(WindowOpen("config_video"));
    // Neither call has an expectation: the test is that both run through with empty tag and model
    // handles. TearDown calls Shutdown once more in the same state.
    HConfigVideo::OnEvent();
    HConfigVideo::Shutdown();
}

// The selections at opening, from the skip level, the [Video] keys and the offered modes.
TEST_F(VideoDialog, EachListSelectsTheItemOfTheSettingInForce)
{
    struct Case
    {
        const char* what;
        S32 skipLevel;
        std::vector<std::pair<const char*, S32>> keys;
        std::vector<PlatDisplayMode> offered; // empty: the fixture's four modes
        // The expected selections, as zero-based indices into the skip, full-screen, stretch and
        // cover lists.
        S32 skip, modes, stretch, cover;
    };
    const std::vector<PlatDisplayMode> none;
    // Without size keys the match is 800 x 600 at 60 Hz, index 1 of the fixture's modes. A stored
    // mode must match in width, height and rate: 1024 x 768 at 75 gives 3, at 60 gives 2, and at
    // 85 gives 0 instead of the nearest rate. So 0 means either the first mode or no match. The
    // other lists are not clamped: skip level 12 gives 13, and stretch -1 and cover 5 come through
    // unchanged.
    const Case cases[] = {
        {"automatic, no keys: the screen's size at 60 Hz", -1, {}, {}, 0, 1, 0, 0},
        {"level 0", 0, {}, {}, 1, 1, 0, 0},
        {"level 9, stretching, covering", 9, {{"ScaleMode", 2}, {"CoverMenu", 1}}, {}, 10, 1, 2, 1},
        {"75 Hz beside 60 Hz", -1, {{"W", 1024}, {"H", 768}, {"Hz", 75}}, {}, 0, 3, 0, 0},
        {"60 Hz beside 75 Hz", -1, {{"W", 1024}, {"H", 768}, {"Hz", 60}}, {}, 0, 2, 0, 0},
        {"a rate not offered", -1, {{"W", 1024}, {"H", 768}, {"Hz", 85}}, {}, 0, 0, 0, 0},
        {"a size not offered", -1, {{"W", 1280}, {"H", 1024}}, {}, 0, 0, 0, 0},
        {"a key that holds no number", -1, {}, {{1024, 768, 60}, {800, 600, 60}}, 0, 1, 0, 0},
        {"no screen-sized mode", -1, {}, {{1024, 768, 60}, {1280, 1024, 60}}, 0, 0, 0, 0},
        {"values outside the lists", 12, {{"ScaleMode", -1}, {"CoverMenu", 5}}, {}, 13, 1, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys of the previous row would otherwise carry over, as the rows list only the keys they
        // set.
        CMain::Settings().DeleteSection("Video");
        CVideo::SetSkipLevel(c.skipLevel);
        for (const auto& [key, value] : c.keys)
            (void)CMain::Settings().SetValue("Video", key, value);
        // The table's values are numbers, so the text value is stored here, picked by the row's
        // label. Changing that label in the table without changing it here would silently turn the
        // row into one without keys.
        if (std::string(c.what) == "a key that holds no number")
            (void)CMain::Settings().SetString("Video", "W", "wide");
        // An empty list keeps the modes already in Offered, which is right only because the end of
        // each round puts the fixture's four back.
        Offered = c.offered.empty() ? Offered : c.offered;
        OpenDialog();
        EXPECT_EQ(HConfigVideo::DskipListTag->GetState(), c.skip);
        EXPECT_EQ(HConfigVideo::DcpusListTag->GetState(), 1); // "Never", always
        EXPECT_EQ(HConfigVideo::DfsmdListTag->GetState(), c.modes);
        EXPECT_EQ(HConfigVideo::DvstrListTag->GetState(), c.stretch);
        EXPECT_EQ(HConfigVideo::DcovrListTag->GetState(), c.cover);
        // Reading the settings wrote nothing back.
        EXPECT_EQ(Key("Hz"), c.keys.size() > 2 ? c.keys[2].second : -999);
        Click(".caption.close");
        // The next round needs a closed dialog, since a request made while it is open does not
        // refill the lists. The test stops here rather than check stale selections.
        ASSERT_FALSE(Open());
        Offered = {{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}, {1024, 768, 75}};
    }
}

TEST_F(VideoDialog, TheItemsAndTheModesAreBuiltAnewAtEachOpening)
{
    // Four modes with one pair of equal neighbours: the second entry is dropped, and the fourth
    // stays because 800 x 600 stands between it and its equal. Three remain.
    Offered = {{1024, 768, 75}, {1024, 768, 75}, {800, 600, 60}, {1024, 768, 75}};
    OpenDialog();
    EXPECT_EQ(Items(HConfigVideo::DskipItems), SkipTexts);
    EXPECT_EQ(Items(HConfigVideo::DcpusItems), (std::vector<std::string>{"Outside of Games Only", "Never", "Always"}));
    // Repeated neighbours go; a repeat further on stays.
    EXPECT_EQ(Items(HConfigVideo::DfsmdItems),
              (std::vector<std::string>{"1024 x 768 at 75Hz", "800 x 600 at 60Hz", "1024 x 768 at 75Hz"}));
    // The stored modes are thinned out together with the items, so an index in the list is also
    // the index of its mode. Apply relies on this to turn a selection into a size.
    EXPECT_EQ(HConfigVideo::FullscreenModes.size(), 3u);
    EXPECT_EQ(Items(HConfigVideo::DvstrItems),
              (std::vector<std::string>{"Perfect Scale Only", "Keep Graphics Ratio", "Force Stretching"}));
    EXPECT_EQ(Items(HConfigVideo::DcovrItems), (std::vector<std::string>{"Respect GUI Boundaries", "Cover GUI Elements"}));
    // The rows are built from the models.
    EXPECT_EQ(Rows(HConfigVideo::DfsmdListTag), 3u);
    EXPECT_EQ(Rows(HConfigVideo::DskipListTag), 11u);
    (void)HConfigVideo::FskthTextTag->SetStringProperty("text", "50");

    // While open, a request changes nothing.
    Offered = {};
    (void)HConfigVideo::Show(MenuId, true);
    EXPECT_EQ(HConfigVideo::FullscreenModes.size(), 3u);
    EXPECT_EQ(Text(HConfigVideo::FskthTextTag), "50");
    Click(".cancel");

    // Reopened without modes: each list holds its items once, the mode list none, selection 0.
    OpenDialog();
    // The models are emptied before each fill; without that this second opening would leave 22
    // items here and 4 in the cover list.
    EXPECT_EQ(HConfigVideo::DskipItems->CountEntries(), 11u);
    EXPECT_EQ(HConfigVideo::DcovrItems->CountEntries(), 2u);
    EXPECT_EQ(HConfigVideo::DfsmdItems->CountEntries(), 0u);
    EXPECT_TRUE(HConfigVideo::FullscreenModes.empty());
    EXPECT_EQ(Rows(HConfigVideo::DfsmdListTag), 0u);
    // With no mode to match, the selection falls back to 0 although the list has no item 0, so
    // code that uses the selection must check it against the number of modes.
    EXPECT_EQ(HConfigVideo::DfsmdListTag->GetState(), 0);
    EXPECT_EQ(Text(HConfigVideo::FskthTextTag), "N/A");
    EXPECT_EQ(Text(HConfigVideo::NcpumTextTag), "N/A");
    // The face of a box without a selected item is empty.
    Pass();
    EXPECT_EQ(Caption(FindTag("config_video.dfsmd.selection")), "");
    EXPECT_EQ(Caption(FindTag("config_video.dskip.selection")), "Automatic");
}

TEST_F(VideoDialog, AnotherLanguageChangesTheKeyedTextsOnly)
{
    const U32 language = AddLanguage("Deutsch");
    // One text from each keyed list is translated: the first skip item, the second CPU item, the
    // third stretch item and the second cover item.
    for (const auto& [key, text] : {std::pair{"app.config.video.msg0", "Automatisch"}, {"app.config.video.msg2", "Nie"},
                                    {"app.config.video.msg6", "Strecken"}, {"app.config.video.msg8", "Verdecken"}})
        (void)DefineLangString(key, INT(language), text);
    (void)SelectLanguage("Deutsch");
    // The texts are fetched while the dialog opens. Going back to English right afterwards leaves
    // the German ones in the models, and the checks below read those.
    OpenDialog();
    (void)SelectLanguage("English");
    // The level digits are the same in every language, so only entry 0 of the copy differs.
    std::vector<std::string> skip = SkipTexts;
    skip[0] = "Automatisch";
    EXPECT_EQ(Items(HConfigVideo::DskipItems), skip);
    EXPECT_EQ(Items(HConfigVideo::DcpusItems)[1], "Nie");
    EXPECT_EQ(Items(HConfigVideo::DvstrItems)[2], "Strecken");
    EXPECT_EQ(Items(HConfigVideo::DcovrItems)[1], "Verdecken");
    EXPECT_EQ(Items(HConfigVideo::DfsmdItems)[3], "1024 x 768 at 75Hz");
}

TEST_F(VideoDialog, AClosedWindowTakesNoEventAndCancelOrTheCloseBoxWriteNothing)
{
    // Closed: no event is tested, so a pending click stays for whoever comes next.
    Raise("main.menu.config", "click");
    HConfigVideo::OnEvent();
    // The click is still pending, so OnEvent did not consume it. Compare the open dialog below,
    // where the event is gone after the click.
    EXPECT_EQ(GetPendingEvent().Get(), FindTag("main.menu.config").Get());
    Pass();

    for (const char* close : {".cancel", ".caption.close"}) {
        SCOPED_TRACE(close);
        OpenDialog();
        // A changed selection that is never applied. If closing wrote it, the skip level would
        // become 4 and the section would hold keys.
        HConfigVideo::DskipListTag->SetState(5);
        Click(close);
        EXPECT_FALSE(Open());
        EXPECT_FALSE(HConfigVideo::IsOpen);
        EXPECT_FALSE(GetPendingEvent());
        EXPECT_EQ(KeyCount(), 0u);
        EXPECT_EQ(CVideo::GetSkipLevel(), -1);
    }
}

TEST_F(VideoDialog, ApplyWritesTheSixKeysAndKeepsThemThroughCancelAndOkClosesInTheSameTick)
{
    CRender::SetScaleMode(0);
    CRender::SetCoverMenu(0);
    // Deleted after the two setters, so the key count further down covers what Apply writes and
    // nothing stored earlier. Starting from 0 also makes the renderer's later values traceable to
    // Apply.
    CMain::Settings().DeleteSection("Video");
    OpenDialog();
    HConfigVideo::DskipListTag->SetState(0);  // Automatic
    HConfigVideo::DfsmdListTag->SetState(3);  // 1024 x 768 at 75Hz
    HConfigVideo::DvstrListTag->SetState(2);  // Force Stretching
    HConfigVideo::DcovrListTag->SetState(1);  // Cover GUI Elements
    // Shown only: the CPU list and the number fields have no key.
    HConfigVideo::DcpusListTag->SetState(2);
    (void)HConfigVideo::FskthTextTag->SetStringProperty("text", "75.5");
    (void)HConfigVideo::NcpumTextTag->SetStringProperty("text", "20");
    Click(".apply");
    EXPECT_TRUE(Open());
    const auto written = [] {
        return std::vector<S32>{Key("SkipLevel"), Key("W"), Key("H"), Key("Hz"), Key("ScaleMode"), Key("CoverMenu")};
    };
    // Skip selection 0 less one gives -1, and full-screen selection 3 gives the fourth mode, 1024
    // x 768 at 75. The stretch and cover selections are stored as they are.
    EXPECT_EQ(written(), (std::vector<S32>{-1, 1024, 768, 75, 2, 1}));
    EXPECT_EQ(KeyCount(), 6u);
    EXPECT_EQ(CVideo::GetSkipLevel(), -1);
    // Apply changes the renderer's state at once, besides storing the keys.
    EXPECT_EQ(CRender::GetScaleMode(), 2);
    EXPECT_TRUE(CRender::GetCoverMenu());
    Click(".cancel");
    EXPECT_EQ(written(), (std::vector<S32>{-1, 1024, 768, 75, 2, 1}));

    // Reopened, every list shows what was applied; "9" and OK write and close in one tick.
    OpenDialog();
    EXPECT_EQ(HConfigVideo::DfsmdListTag->GetState(), 3);
    EXPECT_EQ(HConfigVideo::DvstrListTag->GetState(), 2);
    HConfigVideo::DskipListTag->SetState(10);
    HConfigVideo::DfsmdListTag->SetState(0);
    Click(".ok");
    EXPECT_FALSE(Open());
    EXPECT_FALSE(HConfigVideo::IsOpen);
    // Skip selection 10 gives level 9 and mode 0 gives 640 x 480 at 60. Stretch and cover were not
    // touched after reopening, so OK writes back the 2 and 1 they were opened with.
    EXPECT_EQ(written(), (std::vector<S32>{9, 640, 480, 60, 2, 1}));
    EXPECT_EQ(CVideo::GetSkipLevel(), 9);
}

TEST_F(VideoDialog, StoredValuesOutsideTheListsPassThroughApply)
{
    // Stretch mode 1 and the overlay switched on are the values in force. The keys are set to -1
    // below, so the dialog's selections and the renderer's state differ on purpose.
    CRender::SetScaleMode(1);
    CRender::SetCoverMenu(1);
    CMain::Settings().DeleteSection("Video");
    CVideo::SetSkipLevel(12);
    (void)CMain::Settings().SetValue("Video", "ScaleMode", -1);
    (void)CMain::Settings().SetValue("Video", "CoverMenu", -1);
    OpenDialog();
    // Level 12 selects 13, past the list's last index of 10. Apply takes one off again, so the
    // level survives unchanged.
    EXPECT_EQ(HConfigVideo::DskipListTag->GetState(), 13);
    // A full-screen selection past the modes writes no size; the rest still applies.
    HConfigVideo::DfsmdListTag->SetState(4);
    Click(".apply");
    EXPECT_EQ(Key("SkipLevel"), 12);
    EXPECT_EQ(CVideo::GetSkipLevel(), 12);
    EXPECT_EQ(Key("W"), -999);
    EXPECT_EQ(Key("Hz"), -999);
    // -1 steps the stretch mode in force and toggles the overlay.
    EXPECT_EQ(Key("ScaleMode"), 2);
    // The overlay was on, so the toggle stores 0. The stretch mode went from 1 to 2 in the same
    // Apply.
    EXPECT_EQ(Key("CoverMenu"), 0);
    // A selection below the range is refused like one above it: the four modes accept 0 to 3.
    HConfigVideo::DfsmdListTag->SetState(-1);
    HConfigVideo::DvstrListTag->SetState(-1);
    Click(".apply");
    EXPECT_EQ(Key("W"), -999);
    // The mode in force is now 2, the last one, so the step wraps round to 0.
    EXPECT_EQ(Key("ScaleMode"), 0);
    Click(".ok");
}
} // namespace
