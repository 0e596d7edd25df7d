// The dialog layer's glue on the headless GUI: the set-up's registrations, font loads and
// settings, recorded through the registry's handler source; the routing of the full-screen key,
// the Config openers, the exit item and the file-type poll, with clicks raised as the tags' input
// raises them; and the shut-down.
#include "RGUI/Gui/GuiFixture.h"

#include "Fwk/CErrorLog.h"
#include "Fwk/CResDataArchive.h"
#include "Fwk/FileTypeInfo/CFileTypeManager.h"
#include "Fwk/InternalResources.h"
#include "Fwk/SystemUtils.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/Render/CRender.h"
#include "Support/TempFolder.h"
#include "__ProgramClasses/EditorDialogs/HLucidDialog.h"
#include "__ProgramClasses/GuiDialogHandlers/ColorPicker.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogHandlers.h"
#include "__ProgramClasses/GuiDialogHandlers/HConfigAudio.h"
#include "__ProgramClasses/GuiDialogHandlers/HConfigInput.h"
#include "__ProgramClasses/GuiDialogHandlers/HConfigVideo.h"
#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"
#include "__ProgramClasses/GuiDialogHandlers/HPickFolder.h"
#include "__ProgramClasses/GuiDialogHandlers/HSaveFile.h"
#include "__ProgramClasses/GuiDialogHandlers/MessageBox.h"
#include "__ProgramClasses/HGameDebugger.h"
#include "___Game/EngineFunctions_Gui.h"
#include "___Game/EngineFunctionRegistry.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevelComposition.h"
#include "_InstanceClasses/CLevelObject.h"

#include <allegro.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace CRavenGUI;

const char* const FontT20 = "7uh3JO_gI98HW-4POk5D8iDP6C1eNMIX";
std::vector<std::string> Calls;
BIT FailT20 = false;

// Records every Make and Load of the registry in order and hands them to the real handler; the
// load of T20 fails when asked to.
class RecordingHandler : public IQuilmFileHandler
{
public:
    explicit RecordingHandler(U32 type) : type_(type), real_(CGameDataMaster::MakeHandler(type)) {}
    Sx<IGameData> Make(const Sx<CFileInfo>& info, INT argument) override
    {
        Calls.push_back("make " + info->GetPath() + " " + std::to_string(type_) + " " + std::to_string(argument) +
                        " " + LUCIDToText(info->GetLucid()));
        return real_->Make(info, argument);
    }
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override
    {
        const std::string lucid = LUCIDToText(info->GetLucid());
        Calls.push_back("load " + lucid + " " + std::to_string(type_) + " " + std::to_string(table));
        if (FailT20 && lucid == FontT20)
            return {};
        return real_->Load(info, table);
    }

private:
    U32 type_;
    Sx<IQuilmFileHandler> real_;
};
Sx<IQuilmFileHandler> Recording(U32 type) { return Sx<IQuilmFileHandler>(SITE_NEW RecordingHandler(type)); }

std::vector<INT> Modes;
INT RecordMode(INT mode)
{
    Modes.push_back(mode);
    return 0;
}

std::vector<std::string> Opened;
template <int Row>
BIT RecordOpener(U32 id, BIT openNow)
{
    Opened.push_back(std::to_string(Row) + (openNow ? " open " : " poll ") + std::to_string(id));
    return false;
}

BIT Running = false;
BIT GameRuns() { return Running; }

const std::string Main = "<win=$main dw=512 dh=512>\n<$menu>\n<$file>\n<state=exit x=0 y=0 w=40 h=20>\n</state>\n"
                         "</$file>\n<$config>\n<state=input x=40 y=0 w=40 h=20>\n</state>\n"
                         "<state=audio x=80 y=0 w=40 h=20>\n</state>\n<state=video x=120 y=0 w=40 h=20>\n</state>\n"
                         "</$config>\n<$debug>\n<state=lucids x=160 y=0 w=40 h=20>\n</state>\n</$debug>\n"
                         "</$menu>\n<state=other x=200 y=200 w=40 h=20>\n</state>\n</win>\n";
// The audio dialog's window with only its Cancel button.
const std::string AudioWindow = "<win=$config_audio dw=100 dh=100>\n<state=cancel x=0 y=0 w=40 h=20>\n</state>\n</win>\n";

class DialogLayer : public GuiTest::Gui
{
protected:
    void SetUp() override
    {
        GuiTest::Gui::SetUp();
        CEngine::SetGameSettings_(&settings);
        Calls.clear(), Modes.clear(), Opened.clear();
        FailT20 = false, Running = false;
        SetScreenModeSwitch_(&RecordMode);
        SetGameRunningQuery(&GameRuns);
        (void)TakeQuitFlag();
    }
    void TearDown() override
    {
        for (U32 row = 0; row < 4; ++row)
            SetMenuOpener_(MenuOpener(row), nullptr);
        SetScreenModeSwitch_(nullptr);
        SetGameRunningQuery(nullptr);
        CEngine::SetGameSettings_(nullptr);
        (void)TakeQuitFlag();
        GuiTest::Gui::TearDown();
    }
    void StartMain(const std::string& more = {})
    {
        ASSERT_TRUE(Load(GuiTest::Theme + Main + more));
        (void)InitGuiWindowing(0, 0, 512, 512);
        BindWindowTag(FindTag("main"), 0);
    }
    // One tick as the main loop runs it: input latched, the GUI's pass, then the router.
    void RouteTick(const char* clicked = nullptr)
    {
        if (clicked) {
            const Sx<IQtmlTag> tag = FindTag(clicked);
            ASSERT_TRUE(tag) << clicked;
            tag->lastEvent = "click";
            tag->eventRaised = 1;
        }
        CInput::Update();
        Pass();
        RouteDialogEvents();
    }

    DGameSettings settings;
};

// The registry, the catalogue with the built-in fonts and the GUI archive, fresh for each test.
class SetUpRun : public DialogLayer
{
protected:
    void SetUp() override
    {
        DialogLayer::SetUp();
        CErrorLog::SetModes(false, 0);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        CFileInfoManager::ScanAll(folder.Path().string() + "/");
        CGameDataMaster::SetHandlerSource(&Recording);
    }
    void TearDown() override
    {
        CGameDataMaster::SetHandlerSource(nullptr);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        CErrorLog::SetModes(true, 1);
        DialogLayer::TearDown();
    }
    TempFolder folder{"quilm-dialog-setup"};
};

TEST_F(SetUpRun, RegistersTheEnginesPresetsTheDefaultsAndLoadsTheFontsInOrder)
{
    (void)SetGuiState(2, 1);
    CRender::SetViewportActive(1);
    SetupDialogHandlers();
    const std::vector<std::string> expected = {
        "make _base.qlo 9 0 QUILM_DefaultObjectEngine_000000",
        "make _default.qlo 9 1 QUILM_DefaultObjectEngine_000001",
        "make _physics.qlo 9 2 QUILM_DefaultObjectEngine_000002",
        "load 7uh3JO_gI98HW-4POk5D8iDP6C1eNMIX 14 0",
        "load 7uh3JO_iI9BlvIHUoKZNSB-vdTO1oDMm 14 0",
        "load 7uh3JO_hI98GJnJmVU9y-PHpvgtpwieX 14 0",
        "load 7v3ZQ440DbXB0m08W4ikdfa7uPh7M7Q7 14 0",
        "load 7v3ZQ440N64zKwe63yNPl5ZOuR48Dchm 14 0",
        "load 7v3ZQ440rlOTeDU-ZI2-EvNE44qyzv4Q 14 0",
        "load 7v3ae0C0MJrCJI3fyUKhQorQSEDENUhH 14 0",
    };
    EXPECT_EQ(Calls, expected);
    EXPECT_EQ(GetGuiState(2), 0);
    EXPECT_FALSE(CRender::GetViewportActive());
    EXPECT_EQ(LUCIDToText(settings.defaultEngineLucid), "QUILM_DefaultObjectEngine_000001");
    EXPECT_EQ(LUCIDToText(settings.physicsEngineLucid), "QUILM_DefaultObjectEngine_000002");
    // The table and the registry are complete: every described id answers.
    ASSERT_NE(GetEngineFunctionDescriptor(0x0206), nullptr);
    EXPECT_EQ(GetEngineFunctionDescriptorList().size(), 356u);

    CanThrowScope scope;
    EXPECT_NE(fontT20, NoQGEID);
    EXPECT_EQ(fontT20, CGameDataMaster::Load(LUCIDFromText(FontT20).Value(), 14, 0));
    EXPECT_EQ(fontN12, CGameDataMaster::Load(LUCIDFromText("7uh3JO_hI98GJnJmVU9y-PHpvgtpwieX").Value(), 14, 0));
    EXPECT_EQ(BLevelComposition::GetPreviewFont(), fontT20);
    EXPECT_EQ(Calls.size(), expected.size()); // resident: the lookups above read nothing
}

TEST_F(SetUpRun, AFailedFontLoadIsReportedOnceAndTheRestStillRuns)
{
    FailT20 = true;
    const U32 reports = CErrorLog::Count();
    SetupDialogHandlers();
    EXPECT_EQ(CErrorLog::Count(), reports + 1);
    EXPECT_EQ(fontT20, NoQGEID);
    EXPECT_NE(fontN12, NoQGEID);
    EXPECT_EQ(Calls.size(), 10u);
    EXPECT_EQ(BLevelComposition::GetPreviewFont(), NoQGEID);
}

// The colour picker and the audio dialog join the layer: the runtime's colour opener is the real
// picker, the second draw hook redraws its strips in every frame, the Config menu's Audio item
// opens the audio dialog, and the shut-down destroys the strips.
TEST_F(SetUpRun, TheColourPickerAndTheAudioDialogJoinTheLayer)
{
    StartMain();
    SetupDialogHandlers();
    EXPECT_EQ(GameDialogOpenerTable().showColorPicker, &ShowColorPicker);
    BITMAP* red = pickerBarBitmaps[0];
    ASSERT_NE(red, nullptr);
    const U32 kept = pickerColor;
    for (U32 colour : {0xFF000000u, 0x000000FFu}) {
        pickerColor = colour;
        DialogDrawHook2(0.5);
        EXPECT_EQ(U32(getpixel(red, 152, 5)), 0xFFFF0000u | colour);
    }
    pickerColor = kept;

    // Without its window the dialog binds no bar, and still takes the item's click.
    RouteTick("main.menu.config.audio");
    EXPECT_TRUE(HConfigAudio::Showing);
    EXPECT_EQ(HConfigAudio::OpenerId, 0xD1F3A981u);
    EXPECT_FALSE(GetPendingEvent());
    HConfigAudio::Showing = false;

    ShutdownDialogHandlers();
    EXPECT_EQ(pickerBarBitmaps[0], nullptr);
    EXPECT_EQ(swatchBitmap, nullptr);
}

TEST_F(DialogLayer, TheFullScreenKeySwitchesOnceForTwoQuickPresses)
{
    StartMain();
    const U32 kb = AddDevice(1, "\\\\?\\HID#VID_0001&PID_0001#3&1&0000#{linux}");
    CInput::SetSysKey(1, 26, 0); // F11
    const auto tap = [&] {
        Key(kb, 0x7A, true);
        RouteTick();
        Key(kb, 0x7A, false);
        RouteTick();
    };
    tap();
    EXPECT_EQ(Modes, std::vector<INT>{1});
    for (int t = 0; t < 10; ++t)
        RouteTick();
    tap(); // 12 ticks after the first press: a double press
    EXPECT_EQ(Modes, std::vector<INT>{1});
    for (int t = 0; t < 28; ++t)
        RouteTick();
    tap(); // 30 ticks after the last press
    EXPECT_EQ(Modes, (std::vector<INT>{1, 1}));
    EXPECT_EQ(GetRefreshCountdown(), 3);
}

TEST_F(DialogLayer, OpenersArePolledEveryTickAndOneEventIsTakenPerTick)
{
    StartMain();
    SetMenuOpener_(MenuOpener::ConfigInput, &RecordOpener<0>);
    SetMenuOpener_(MenuOpener::ConfigAudio, &RecordOpener<1>);
    SetMenuOpener_(MenuOpener::ConfigVideo, &RecordOpener<2>);
    SetMenuOpener_(MenuOpener::FilesList, &RecordOpener<3>);
    RouteTick();
    RouteTick("main.menu.config.audio");
    // The last row, polled after the dialogs' handlers, still sees its own click.
    RouteTick("main.menu.debug.lucids");
    EXPECT_EQ(Opened, (std::vector<std::string>{"0 poll 3522406784", "1 poll 3522406785", "2 poll 3522406786",
                                                 "3 poll 3522406787", "0 poll 3522406784", "1 open 3522406785",
                                                 "2 poll 3522406786", "3 poll 3522406787", "0 poll 3522406784",
                                                 "1 poll 3522406785", "2 poll 3522406786", "3 open 3522406787"}));
    EXPECT_FALSE(GetPendingEvent());
    // An event the router does not know stays for the game runtime.
    RouteTick("main.other");
    EXPECT_EQ(GetPendingEvent().Get(), FindTag("main.other").Get());
}

// The router runs the dialogs' handlers only while a dialog is open. Random ticks open the audio
// dialog from its menu item, close it with its Cancel button, open a message box that cannot show
// and set the other dialogs' flags: the count of open dialogs follows the flags, the open dialog's
// handler still takes its click, and in each tick with none open the handlers, run as the router
// ran them before, leave the event, the flags and the refresh as they were.
TEST_F(DialogLayer, TheHandlersRunOnlyWhileADialogIsOpenAndWouldDoNothingOtherwise)
{
    StartMain(AudioWindow);
    SetMenuOpener_(MenuOpener::ConfigAudio, &HConfigAudio::Show);
    const std::array<DialogOpenFlag*, 8> others = {&HOpenFile::S().isOpen, &HSaveFile::S().isOpen,
                                                   &HPickFolder::S().isOpen, &pickerOpen, &HConfigInput::IsOpen,
                                                   &HConfigVideo::IsOpen, &HLucidDialog::showing, nullptr};
    ASSERT_EQ(DialogOpenFlag::Count(), 0u);
    {
        DialogOpenFlag local;
        local = true;
        local = true;
        EXPECT_EQ(DialogOpenFlag::Count(), 1u);
    }
    EXPECT_EQ(DialogOpenFlag::Count(), 0u);

    const U32 seed = std::random_device{}();
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    BIT audioOpen = false;
    U32 skipped = 0, audioClosed = 0;
    for (int tick = 0; tick < 400; ++tick) {
        U32 open = 0;
        for (DialogOpenFlag* flag : others)
            if (flag) {
                const BIT on = random() % 3 == 0;
                *flag = on;
                open += on;
            }
        EXPECT_EQ(DialogOpenFlag::Count(), open + audioOpen);
        for (DialogOpenFlag* flag : others)
            if (flag)
                *flag = false;
        ASSERT_EQ(DialogOpenFlag::Count(), U32(audioOpen));

        constexpr std::array<const char*, 4> Clicks = {nullptr, "main.other", "main.menu.config.audio",
                                                       "config_audio.cancel"};
        // A button of a closed window raises nothing until the window opens.
        const char* clicked = Clicks[random() % (audioOpen ? 4 : 3)];
        if (random() % 8 == 0) {
            // Without its window the box closes as it opens, and its answer is the close box's.
            EXPECT_EQ(ShowMessageBox(77, true, "title", "text", 0, 0), -1);
            EXPECT_EQ(DialogOpenFlag::Count(), U32(audioOpen));
        }
        if (DialogOpenFlag::Count() == 0) {
            ++skipped;
            if (clicked) {
                const Sx<IQtmlTag> tag = FindTag(clicked);
                tag->lastEvent = "click";
                tag->eventRaised = 1;
            }
            CInput::Update();
            Pass();
            const IQtmlTag* pending = GetPendingEvent().Get();
            const INT refresh = GetRefreshCountdown();
            RunDialogHandlers();
            EXPECT_EQ(GetPendingEvent().Get(), pending);
            EXPECT_EQ(GetRefreshCountdown(), refresh);
            EXPECT_EQ(DialogOpenFlag::Count(), 0u);
            RouteDialogEvents();
        } else {
            RouteTick(clicked);
        }
        // What the router left is the runtime's, which takes it in the same tick.
        for (const char* left : {Clicks[1], Clicks[3]})
            (void)IsGuiEvent(left, "click");
        ASSERT_FALSE(IsGuiEventWaiting());
        if (clicked == Clicks[2])
            audioOpen = true;
        else if (clicked == Clicks[3])
            audioOpen = false, ++audioClosed;
        ASSERT_EQ(BIT(HConfigAudio::Showing), audioOpen) << "tick " << tick << " " << (clicked ? clicked : "-");
    }
    EXPECT_GT(skipped, 0u);
    EXPECT_GT(audioClosed, 0u);
    HConfigAudio::Showing = false;
}

TEST_F(DialogLayer, TheExitItemClosesOnlyWhileNoGameRuns)
{
    StartMain();
    Running = true;
    RouteTick("main.menu.file.exit");
    EXPECT_TRUE(TakeQuitFlag()); // left for the runtime, which stops the game
    Running = false;
    RouteTick("main.menu.file.exit");
    EXPECT_FALSE(TakeQuitFlag()); // taken, and the close posted
    SetQuitFlag();
    RouteTick();
    EXPECT_FALSE(TakeQuitFlag());
}

TEST_F(DialogLayer, EachTickFinishesOneDelayedFileTypeImage)
{
    CanThrowScope scope;
    const SResData archive = LoadInternalResource("FILES_RGUI_FOLDER").Value();
    CResDataArchive::Init(archive.data, archive.size);
    StartMain();
    const Sx<CFileTypeEntry> older = CFileTypeManager::Get("h65a", "", true);
    const Sx<CFileTypeEntry> newer = CFileTypeManager::Get("h65b", "", true);
    RouteTick();
    EXPECT_TRUE(newer->IsLoaded());
    EXPECT_FALSE(older->IsLoaded());
    RouteTick();
    EXPECT_TRUE(older->IsLoaded());
    EXPECT_EQ(CFileTypeManager::Poll(), 0);
    CFileTypeManager::Clear();
    CResDataArchive::Release();
}

TEST_F(DialogLayer, ShutDownClearsTheSharedIcon)
{
    BITMAP* icon = create_bitmap_ex(32, 4, 4);
    settings.image = icon;
    ShutdownDialogHandlers();
    EXPECT_EQ(settings.image, nullptr);
    destroy_bitmap(icon);
    ShutdownDialogHandlers(); // with none
    EXPECT_EQ(settings.image, nullptr);
}
} // namespace
