// The save-file dialog and the folder picker in the program's own main loop on the X server,
// worked through XTest as a user does: in the save dialog a folder name typed, ".btn_new"
// clicked, a double-click into the new folder, a file name typed and Enter: the script's request
// gets that path once. In the picker: up, a folder row and "Use This Folder" give the folder; a
// cancel gives an empty answer; ".btn_delete" shows the confirmation box over the dialog, "No"
// keeps the folder and "Yes" removes it. Skipped without a display.
#include "../FrameScript.h"
#include "Fwk/FilePaths.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Types/CValuePacket.h"
#include "Platform/PlatWindow.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/UList.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogs.h"
#include "__ProgramClasses/GuiDialogHandlers/HPickFolder.h"
#include "__ProgramClasses/GuiDialogHandlers/HSaveFile.h"
#include "___Game/EngineFunctionTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;


using DialogShot::Rect;
using DialogShot::RectOf;

enum class Asking
{
    None,
    Save,
    Pick,
};

struct EventsRun
{
    Asking asking = Asking::None;
    std::vector<std::string> answers;
    std::string start, root;
    DialogShot::Shot shot;
    Rect boxIcon, boxCaption, dialogCaption;
    BIT keptAfterNo = false, goneAfterYes = false, done = false;
    // The picker's folder rows after "Name" was chosen in the sort box, and the dialog once its
    // list was closed.
    std::vector<std::string> sortedFolders;
    DialogShot::Shot sortedShot;
    // The save dialog in the new folder with the file name typed.
    DialogShot::Shot saveShot;
    std::string stuck;
};
EventsRun Current;

std::string Ask(Asking kind)
{
    CValuePacket arguments, result;
    if (kind == Asking::Save)
        arguments.Init(0x06, 0x04).AppendText("Save it").AppendText("txt");
    else
        arguments.Init(0x06, 0x05).AppendText("Pick one");
    result.Clear();
    RunEngineFunction(arguments, result);
    return result.GetFirstText();
}

BIT Open(const char* window) { return DialogShot::WindowOpen(window); }

using FrameScript::ClickAt;
using FrameScript::Do;
using FrameScript::Press;
using FrameScript::Wait;

void Click(const char* path) { ClickAt([path] { return RectOf(path); }); }
void Type(const std::string& text)
{
    for (char c : text)
        Press(c == '.' ? "period" : std::string(1, c));
}
Rect FolderRow(const Sx<UList>& folders, const std::string& name)
{
    for (const Sx<UList>& row : folders->GetChildren())
        if (row->GetCells().at(0) == name)
            return RectOf(row->GetRowTag());
    return {};
}
BIT HasFolderRow(const Sx<UList>& folders, const std::string& name) { return FolderRow(folders, name).right > 0; }
// Whether a drop-down's list (a popup window) is open.
BIT PopupOpen()
{
    for (U32 i = 0; i < CRavenGUI::CountWindows(); ++i)
        if (const SGuiWindow& w = CRavenGUI::GetWindow(i); w.transient && !w.tooltip)
            return true;
    return false;
}

void Script()
{
    EventsRun& r = Current;
    // The program's window takes the keyboard; the first press of a device links it to player 0:
    // a click on the main window's empty list and a tap of Shift, before anything is asked.
    Wait("the main window laid out", [] { return RectOf("main").right > 0; });
    Do([] { FakeInput::Focus(CMain::MainWindow()); });
    ClickAt([] {
        const Rect main = RectOf("main");
        return Rect{main.Cx(), main.Cy() + 100, main.Cx() + 1, main.Cy() + 101};
    });
    Press("Shift_L");
    // The save dialog: a new folder, into it, a file name and Enter.
    Do([] { Current.asking = Asking::Save; });
    Wait("the save dialog", [] { return Open("savefiledialog"); });
    Click("savefiledialog.foldername.text");
    Type("made");
    Click("savefiledialog.btn_new");
    Wait("the new folder's row", [] { return HasFolderRow(HSaveFile::S().folderItems, "made"); });
    ClickAt([] { return FolderRow(HSaveFile::S().folderItems, "made"); }, 2);
    Wait("the save dialog in the new folder", [&r] { return HSaveFile::S().currentFolder == r.start + "made/"; });
    Click("savefiledialog.filebox.text");
    Type("out.txt");
    Wait("the save dialog with its name steady on the screen", [steady = FrameScript::SteadyLook{}]() mutable {
        EventsRun& run = Current;
        run.saveShot.Take();
        return HSaveFile::S().fileBox->GetStringProperty("text") == "out.txt" &&
               steady.Steady(run.saveShot, RectOf("savefiledialog"));
    });
    Press("Return");
    Wait("the save dialog's answer", [&r] { return r.answers.size() == 1; });
    // The picker: up, a folder row, "Use This Folder".
    Do([] { Current.asking = Asking::Pick; });
    Wait("the folder picker", [] { return Open("pickfolderdialog"); });
    Click("pickfolderdialog.btn_up");
    Wait("the picker one folder up", [&r] { return HPickFolder::S().currentFolder == r.root; });
    ClickAt([] { return FolderRow(HPickFolder::S().folderItems, "alpha"); });
    Wait("the picker in alpha", [&r] { return HPickFolder::S().currentFolder == r.root + "alpha/"; });
    Click("pickfolderdialog.pick");
    Wait("the picker's answer", [&r] { return r.answers.size() == 2; });
    // "Name" in the sort box: the choice sorts and leaves the list open, its row chosen; its
    // arrow closes it; then a cancel.
    Do([] { Current.asking = Asking::Pick; });
    Wait("the folder picker", [] { return Open("pickfolderdialog"); });
    const auto arrow = [] {
        const Rect box = RectOf("pickfolderdialog.sorttypedd");
        return Rect{box.right - 12, box.top + 4, box.right - 4, box.bottom - 4};
    };
    ClickAt(arrow);
    Wait("the sort box's list open", PopupOpen);
    ClickAt([] { return RectOf(HPickFolder::S().sortItems->GetEntry(1)->GetRowTag()); });
    Wait("the sort by name with the sort box's list open",
         [] { return PopupOpen() && HPickFolder::S().sortMode == 1 && HPickFolder::S().sortList->GetState() == 1; });
    ClickAt(arrow);
    Wait("the sort box's list closed by its arrow", [] { return !PopupOpen(); });
    Wait("the dialog drawn without the list", [steady = FrameScript::SteadyLook{}]() mutable {
        EventsRun& run = Current;
        run.sortedShot.Take();
        return steady.Steady(run.sortedShot, RectOf("pickfolderdialog"));
    });
    Do([&r] {
        for (const Sx<UList>& row : HPickFolder::S().folderItems->GetChildren())
            r.sortedFolders.push_back(row->GetCells().at(0));
    });
    Click("pickfolderdialog.cancel");
    Wait("the cancelled picker's answer", [&r] { return r.answers.size() == 3; });
    // Delete: "No", then "Yes".
    Do([] { Current.asking = Asking::Pick; });
    Wait("the folder picker", [] { return Open("pickfolderdialog"); });
    ClickAt([] { return FolderRow(HPickFolder::S().folderItems, "victim"); });
    Wait("the picker in victim", [&r] { return HPickFolder::S().currentFolder == r.start + "victim/"; });
    Click("pickfolderdialog.btn_delete");
    Wait("the delete question", [] { return Open("textmessagedialog"); });
    // The box over the dialog, as it stays on the screen.
    Wait("the delete question steady on the screen", [steady = FrameScript::SteadyLook{}]() mutable {
        EventsRun& run = Current;
        run.shot.Take();
        run.boxIcon = RectOf("textmessagedialog.icon");
        run.boxCaption = RectOf("textmessagedialog.caption.text");
        run.dialogCaption = RectOf("pickfolderdialog.caption.text");
        return steady.Steady(run.shot, RectOf("textmessagedialog"));
    });
    Click("textmessagedialog.btn1");
    Wait("the delete question gone", [] { return !Open("textmessagedialog"); });
    Do([&r] { r.keptAfterNo = fs::is_directory(r.start + "victim"); });
    Click("pickfolderdialog.btn_delete");
    Wait("the delete question", [] { return Open("textmessagedialog"); });
    Click("textmessagedialog.btn2");
    Wait("the folder victim deleted", [&r] { return !fs::exists(r.start + "victim"); });
    Do([&r] { r.goneAfterYes = true; });
    Click("pickfolderdialog.cancel");
    Wait("the last picker's answer", [&r] { return r.answers.size() == 4; });
    Do([&r] {
        r.done = true;
        SetQuitFlag();
    });
}

void Frame(F64)
{
    EventsRun& r = Current;
    if (r.asking != Asking::None)
        if (std::string answer = Ask(r.asking); !answer.empty()) {
            r.answers.push_back(answer);
            r.asking = Asking::None;
        }
    FrameScript::RunFrame();
    if (r.stuck.empty() && !FrameScript::Stuck().empty()) {
        r.stuck = FrameScript::Stuck() + "; save dialog " +
                  (Open("savefiledialog") ? "open at " + HSaveFile::S().currentFolder : std::string("closed")) +
                  ", folder name \"" + (HSaveFile::S().folderName ? HSaveFile::S().folderName->GetStringProperty("text") : "") +
                  "\", file name \"" + (HSaveFile::S().fileBox ? HSaveFile::S().fileBox->GetStringProperty("text") : "") + "\"" +
                  ", name field at " + std::to_string(RectOf("savefiledialog.foldername.text").Cx()) + "," +
                  std::to_string(RectOf("savefiledialog.foldername.text").Cy()) + ", cursor " +
                  std::to_string(CInput::Key(128, 0)) + "," + std::to_string(CInput::Key(129, 0));
    }
}

class FileEventsDisplay : public FrameScript::ProgramLoopTest
{
};

TEST_F(FileEventsDisplay, SaveANewFoldersFilePickAFolderCancelAndDeleteWithConfirmation)
{
    Current = {};
    Current.root = folder + "/";
    Current.start = Current.root + "start/";
    fs::create_directories(Current.start + "victim/inner");
    std::ofstream(Current.start + "victim/inner/file.txt") << "x";
    fs::create_directory(Current.root + "alpha");
    // Made before "alpha", listed after it.
    fs::create_directory(Current.start + "beta");
    fs::create_directory(Current.start + "alpha");
    Script();

    const INT started = FrameScript::RunProgramFrom(Current.start, Frame);
    if (started == CMain::OtherInstanceRunning)
        GTEST_SKIP() << "another instance of the program is running";
    ASSERT_EQ(started, 0);

    const EventsRun& r = Current;
    EXPECT_TRUE(r.done) << r.stuck;
    ASSERT_GE(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0], r.start + "made/out.txt");
    EXPECT_TRUE(fs::is_directory(r.start + "made"));
    ASSERT_FALSE(r.saveShot.Empty());
    r.saveShot.Save(QUILM_FILEDIALOG_SAVE_SCREENSHOT, "the save dialog with a name typed");
    if (r.answers.size() >= 3) {
        EXPECT_EQ(r.answers[1], r.root + "alpha/");
        EXPECT_EQ(r.answers[2], "[EMPTY]");
    }
    EXPECT_EQ(r.sortedFolders, (std::vector<std::string>{"alpha", "beta", "made", "victim"}));
    ASSERT_FALSE(r.sortedShot.Empty());
    r.sortedShot.Save(QUILM_FILEDIALOG_SORTED_SCREENSHOT, "the folder picker sorted by name");
    EXPECT_TRUE(r.keptAfterNo);
    EXPECT_TRUE(r.goneAfterYes);
    ASSERT_FALSE(r.shot.Empty());
    r.shot.Save(QUILM_FILEDIALOG_DELETE_SCREENSHOT, "the delete confirmation");
    const auto At = [&r](S32 x, S32 y) { return r.shot.At(x, y); };
    // The box over the dialog: its icon's frame 6 (a page and a red badge with a cross, the
    // badge's body at (34, 24)) and its light title; the dialog's title beside it.
    EXPECT_TRUE(r.shot.Near(r.boxIcon.left + 34, r.boxIcon.top + 24, 0xC83A3A))
        << std::hex << At(r.boxIcon.left + 34, r.boxIcon.top + 24);
    EXPECT_TRUE(r.shot.Near(r.boxIcon.left + 12, r.boxIcon.top + 34, 0xF0F0F0)) << "no page";
    EXPECT_TRUE(r.shot.HasLightPixel(r.boxCaption));
    EXPECT_TRUE(r.shot.HasLightPixel(r.dialogCaption));
}
} // namespace
