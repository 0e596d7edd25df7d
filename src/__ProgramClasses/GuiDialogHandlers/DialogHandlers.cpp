#include "Fwk/FileTypeIds.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogHandlers.h"

#include "__ProgramClasses/GuiDialogHandlers/HConfigInput.h"

#include "Fwk/CanThrow.h"
#include "Fwk/FileTypeInfo/CFileTypeManager.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/KeyCodes.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "__ProgramClasses/EditorDialogs/HLucidDialog.h"
#include "__ProgramClasses/GuiDialogHandlers/ColorPicker.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogOpenFlag.h"
#include "__ProgramClasses/GuiDialogHandlers/HConfigAudio.h"
#include "__ProgramClasses/GuiDialogHandlers/HConfigVideo.h"
#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"
#include "__ProgramClasses/GuiDialogHandlers/HPickFolder.h"
#include "__ProgramClasses/GuiDialogHandlers/HSaveFile.h"
#include "__ProgramClasses/GuiDialogHandlers/MessageBox.h"
#include "__ProgramClasses/HGameDebugger.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"
#include "___Game/EngineFunctions_Gui.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevelComposition.h"
#include "_InstanceClasses/CLevelObject.h"

#include <array>
#include <string_view>

QGEID fontT20 = NoQGEID;
QGEID fontN12 = NoQGEID;
LUCID currentGameLucid{};

namespace
{
// The GUI state register that holds 1 while a game runs; the games list shows while it is 0.
constexpr S32 GameStateRegister = 2;
constexpr U32 FullScreenKey = 1;
// A system key's state in the tick it went down, not within 30 ticks of its previous press.
constexpr S32 KeyWentDown = 1;

struct BuiltInEngine
{
    const char* path;
    INT index;
    const char* lucid;
};
constexpr std::array<BuiltInEngine, 3> BuiltInEngines = {{
    {"_base.qlo", 0, "QUILM_DefaultObjectEngine_000000"},
    {"_default.qlo", 1, "QUILM_DefaultObjectEngine_000001"},
    {"_physics.qlo", 2, "QUILM_DefaultObjectEngine_000002"},
}};
constexpr const char* DefaultObjectEngine = "QUILM_DefaultObjectEngine_000001";
constexpr const char* DefaultPhysicsEngine = "QUILM_DefaultObjectEngine_000002";

// In load order; the first is T20, the third N12.
constexpr std::array<const char*, 7> BuiltInFonts = {
    "7uh3JO_gI98HW-4POk5D8iDP6C1eNMIX", "7uh3JO_iI9BlvIHUoKZNSB-vdTO1oDMm", "7uh3JO_hI98GJnJmVU9y-PHpvgtpwieX",
    "7v3ZQ440DbXB0m08W4ikdfa7uPh7M7Q7", "7v3ZQ440N64zKwe63yNPl5ZOuR48Dchm", "7v3ZQ440rlOTeDU-ZI2-EvNE44qyzv4Q",
    "7v3ae0C0MJrCJI3fyUKhQorQSEDENUhH"};
constexpr std::size_t FontT20Row = 0, FontN12Row = 2;

struct MenuRow
{
    std::string_view path;
    U32 requestId;
    DialogOpener own; // the row's dialog
    DialogOpener open; // polled in every tick: the row's dialog from set-up on, or a test's stand-in
};
std::array<MenuRow, 4> MenuRows = {{
    {"main.menu.config.input", 0xD1F3A980, &HConfigInput::Show, nullptr},
    {"main.menu.config.audio", 0xD1F3A981, &HConfigAudio::Show, nullptr},
    {"main.menu.config.video", 0xD1F3A982, &HConfigVideo::Show, nullptr},
    {"main.menu.debug.lucids", 0xD1F3A983, &HLucidDialog::Show, nullptr},
}};

constexpr std::string_view ExitItem = "main.menu.file.exit";

GameRunningQuery GameRunning = nullptr;
ScreenModeSwitch SwitchScreenMode = nullptr;

// The texts are constants of 32 characters: the decoding cannot fail.
LUCID BuiltInLucid(const char* text)
{
    CanThrowScope scope;
    return LUCIDFromText(text).Value();
}

// Whether the system key went down in this tick with its modifiers, and not as a double press:
// the system key's state has no double-press flag, its key's own state has.
BIT SysKeyWentDown(U32 sysKey)
{
    // A key no device map assigned (the exit key's start) is never down.
    const U32 key = CInput::SysKeyCode(sysKey);
    return key != NoKey && CInput::KeyStateEx(key, 0) == KeyWentDown && CInput::SysKeyState(sysKey) == KeyWentDown;
}

// The opener is called in every tick, with whether its item was clicked; its answer is unused.
// While no event waits (most ticks) the item's test is skipped: it could only answer false.
inline void PollMenuRow(const MenuRow& row, BIT eventWaiting)
{
    if (row.open)
        (void)row.open(row.requestId, eventWaiting && CRavenGUI::IsGuiEvent(row.path, "click"));
}
} // namespace

void SetupDialogHandlers()
{
    (void)CRavenGUI::SetGuiState(GameStateRegister, 0);
    for (const BuiltInEngine& engine : BuiltInEngines)
        (void)CGameDataMaster::Make(checked_string(engine.path), FileType::Qlo, 0, engine.index,
                                    BuiltInLucid(engine.lucid));
    if (DGameSettings* settings = CEngine::GameSettings()) {
        settings->defaultEngineLucid = BuiltInLucid(DefaultObjectEngine);
        settings->physicsEngineLucid = BuiltInLucid(DefaultPhysicsEngine);
    }
    InitEngineFunctionTable();
    BuildEngineFunctionRegistry();
    CRender::SetViewportActive(0);
    for (std::size_t row = 0; row < BuiltInFonts.size(); ++row) {
        const QGEID font = CGameDataMaster::Load(BuiltInLucid(BuiltInFonts[row]), FileType::Qft, 0);
        if (row == FontT20Row)
            fontT20 = font;
        else if (row == FontN12Row)
            fontN12 = font;
    }
    // The levels draw with the two fonts through their own settings.
    BLevelComposition::SetPreviewFont(fontT20);
    BLevelObject::SetDebugIdFont(fontN12);

    InitMessageBox();
    // The file dialogs' results are not used: a dialog whose set-up failed refuses its requests.
    (void)HOpenFile::Setup();
    (void)HSaveFile::Setup();
    (void)HPickFolder::Setup();
    CreateColorPicker();
    HConfigInput::HConfigInput();
    HConfigVideo::Setup();
    (void)HConfigAudio::Setup();
    HLucidDialog::Setup();
    HGameDebugger::Setup();
    for (MenuRow& row : MenuRows)
        row.open = row.own;

    GameDialogOpeners& openers = GameDialogOpenerTable();
    openers.showOpenFile = [](U32 id, BIT openNow, const std::string& title, const std::string& filter,
                              BIT multiSelect) { return HOpenFile::Show(id, openNow, title, filter, multiSelect); };
    openers.showSaveFile = [](U32 id, BIT openNow, const std::string& title, const std::string& filter) {
        return HSaveFile::Show(id, openNow, title, filter);
    };
    openers.showPickFolder = [](U32 id, BIT openNow, const std::string& title) {
        return HPickFolder::Show(id, openNow, title);
    };
    openers.showColorPicker = &ShowColorPicker;
}

void RunDialogHandlers()
{
    MessageBoxOnEvent();
    HOpenFile::OnEvent();
    HSaveFile::OnEvent();
    HPickFolder::OnEvent();
    HandleColorPickerEvents();
    HConfigInput::OnEvent();
    HConfigVideo::OnEvent();
    HConfigAudio::OnEvent();
    HLucidDialog::OnEvent();
    HGameDebugger::OnEvent();
}

void RouteDialogEvents()
{
    if (SysKeyWentDown(FullScreenKey)) {
        const INT mode = CVideo::IsFullscreen() == 0 ? 1 : 0;
        (void)(SwitchScreenMode ? SwitchScreenMode : &CVideo::SetScreenMode)(mode);
        CRavenGUI::RequestGuiRefresh();
    }
    // Only the input pass makes an event wait, so one look serves every test up to the handlers.
    const BIT eventWaiting = CRavenGUI::IsGuiEventWaiting();
    for (std::size_t row = 0; row < 3; ++row)
        PollMenuRow(MenuRows[row], eventWaiting);
    if (eventWaiting && CRavenGUI::IsGuiEvent(ExitItem, "click"))
        SetQuitFlag();
    if (SysKeyWentDown(ExitSysKey))
        SetQuitFlag();
    // While a game runs the runtime's update of this tick takes the request and stops the game.
    if (!(GameRunning && GameRunning()) && TakeQuitFlag())
        (void)PostCloseToMainWindow();

    // Each handler returns at once while its dialog is closed, and a handler that returns opens
    // nothing: with none open (most ticks) none can act. A handler added here keeps its dialog's
    // open state in a DialogOpenFlag.
    if (DialogOpenFlag::Count() != 0)
        RunDialogHandlers();

    (void)CFileTypeManager::Poll();
    // The handlers may have taken the event, never made one wait.
    PollMenuRow(MenuRows[std::size_t(MenuOpener::FilesList)], eventWaiting && CRavenGUI::IsGuiEventWaiting());
}

void DialogDrawHook1(F64) {}

// The colour picker's strips follow its colour in every frame, open or not.
void DialogDrawHook2(F64) { DrawColorPickerBars(); }

void DialogDrawHook3(F64) {}

void ShutdownDialogHandlers()
{
    // The icon belongs to the game's settings data in the registry; the settings object only
    // shared it.
    if (DGameSettings* settings = CEngine::GameSettings())
        settings->image = nullptr;
    ShutdownMessageBox();
    HOpenFile::Shutdown();
    HSaveFile::Shutdown();
    HPickFolder::Shutdown();
    ShutdownColorPicker();
    HConfigInput::Shutdown();
    HConfigVideo::Shutdown();
    HConfigAudio::Shutdown();
    HGameDebugger::Shutdown();
}

void SetGameRunningQuery(GameRunningQuery query) { GameRunning = query; }

void SetMenuOpener_(MenuOpener row, DialogOpener opener) { MenuRows[std::size_t(row)].open = opener; }

void SetScreenModeSwitch_(ScreenModeSwitch change) { SwitchScreenMode = change; }
