// The file dialogs' event passes on the headless GUI with the program's markup over a real
// temporary folder tree: accepting, cancelling, the name colours, navigation by the folder list
// and the typed path, multiple selection with Ctrl+A, the folder commands with their polled boxes,
// and the safety rules that keep destructive commands off protected folders.
#include "FileDialogFixture.h"

#include "Fwk/FileTree.h"
#include "Platform/PlatFolders.h"
#include "__ProgramClasses/GuiDialogHandlers/MessageBox.h"

#include <sys/stat.h>

#include <map>
#include <set>
#include <tuple>

namespace
{
using namespace DialogTest;
using FileDialogEvents = Dialogs;

constexpr U32 Script = 0xFF690003;

// One pass of each dialog after the GUI took the raised event.
void DialogPass()
{
    MessageBoxOnEvent();
    HOpenFile::OnEvent();
    HSaveFile::OnEvent();
    HPickFolder::OnEvent();
}
void Event(const std::string& path, const char* event = "click")
{
    Dialogs::Raise(path, event);
    DialogPass();
}
void Type(const Sx<IQtmlTag>& field, const std::string& text) { (void)field->SetStringProperty("text", text); }

// Names, sizes and write times of every entry under the folder.
std::map<std::string, std::tuple<U64, S64>> Listing(const std::string& root)
{
    std::map<std::string, std::tuple<U64, S64>> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st{};
        (void)lstat(it->path().c_str(), &st);
        out[it->path().string()] = {U64(st.st_size), S64(st.st_mtim.tv_sec)};
    }
    return out;
}

TEST_F(FileDialogEvents, OpenAcceptsOnlyAnExistingFileAndColoursTheName)
{
    (void)HOpenFile::Show(Script, true, "Open", "*", false);
    DialogPass();
    Event("openfiledialog.open"); // empty name: the folder itself is no file
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(HOpenFile::S().isOpen);
    Type(HOpenFile::S().fileBox, "sub1");
    DialogPass();
    EXPECT_EQ(HOpenFile::S().fileBox->forcedVisualState, 3); // a folder's name: red
    Event("openfiledialog.filebox.text", "enter");
    EXPECT_EQ(Beeps(), 2);
    Type(HOpenFile::S().fileBox, "notes.txt");
    DialogPass();
    EXPECT_EQ(HOpenFile::S().fileBox->forcedVisualState, 1);
    Event("openfiledialog.open");
    const FileDialogResult answer = HOpenFile::Show(Script, false, "", "", false);
    EXPECT_EQ(answer.Status, 0);
    EXPECT_EQ(answer.Path, root + "/notes.txt");
    EXPECT_FALSE(answer.Multiple);
    EXPECT_TRUE(answer.SelectedPaths.empty());

    // A cancel after that answers with an empty path, not the earlier one.
    (void)HOpenFile::Show(Script, true, "Open", "*", false);
    Event("openfiledialog.cancel");
    const FileDialogResult cancelled = HOpenFile::Show(Script, false, "", "", false);
    EXPECT_EQ(cancelled.Status, 1);
    EXPECT_EQ(cancelled.Path, "");
    EXPECT_EQ(cancelled.TypeIndex, 0);
}

TEST_F(FileDialogEvents, SaveColoursAndAcceptsAnyNameOutsideTheComputerLevel)
{
    (void)HSaveFile::Show(Script, true, "Save", "png txt");
    Type(HSaveFile::S().fileBox, "notes.txt");
    DialogPass();
    EXPECT_EQ(HSaveFile::S().fileBox->forcedVisualState, 2); // exists: amber
    Type(HSaveFile::S().fileBox, "fresh");
    DialogPass();
    EXPECT_EQ(HSaveFile::S().fileBox->forcedVisualState, 1);
    HSaveFile::S().typeList->SetState(1);
    Event("savefiledialog.save");
    FileDialogResult answer = HSaveFile::Show(Script, false, "", "");
    EXPECT_EQ(answer.Status, 0);
    EXPECT_EQ(answer.Path, root + "/fresh"); // no extension added
    EXPECT_EQ(answer.TypeIndex, 1);
    // An existing name is only amber: "Save" takes it at once.
    (void)HSaveFile::Show(Script, true, "Save", "txt");
    Type(HSaveFile::S().fileBox, "notes.txt");
    Event("savefiledialog.save");
    EXPECT_EQ(HSaveFile::Show(Script, false, "", "").Path, root + "/notes.txt");

    // At the computer level "Save", "enter" and a double-click all beep.
    (void)HSaveFile::Show(Script, true, "Save", "png");
    Event("savefiledialog.btn_computer");
    EXPECT_EQ(HSaveFile::S().currentFolder, "My Computer");
    Type(HSaveFile::S().fileBox, "x.png");
    Event("savefiledialog.save");
    Event("savefiledialog.filebox.text", "enter");
    Sx<UList> row(new UList());
    row->SetCells({"x.png"});
    HSaveFile::OnFileDoubleClick(row, 0);
    EXPECT_EQ(Beeps(), 3);
    EXPECT_TRUE(HSaveFile::S().isOpen);
    // A double-click on a file row in a folder answers with it.
    HSaveFile::S().currentFolder = root + "/";
    HSaveFile::ListFolder();
    HSaveFile::OnFileDoubleClick(row, 0);
    answer = HSaveFile::Show(Script, false, "", "");
    EXPECT_EQ(answer.Path, root + "/x.png");
}

TEST_F(FileDialogEvents, NavigationByRowsButtonsAndTypedPaths)
{
    (void)HOpenFile::Show(0x54D71181, true, "Load", "xbp", false);
    // A row of the folder list enters that folder once.
    const std::vector<std::string> folders = Names(HOpenFile::S().folderItems);
    const S32 sub1 = S32(std::find(folders.begin(), folders.end(), "sub1") - folders.begin());
    HOpenFile::S().folderList->SetState(sub1);
    DialogPass();
    EXPECT_EQ(HOpenFile::S().currentFolder, root + "/sub1/");
    EXPECT_EQ(HOpenFile::S().folderList->GetState(), -1);
    Event("openfiledialog.btn_up");
    EXPECT_EQ(HOpenFile::S().currentFolder, root + "/");
    Event("openfiledialog.btn_backfwd.back");
    EXPECT_EQ(HOpenFile::S().currentFolder, root + "/sub1/");
    Event("openfiledialog.btn_backfwd.fwd");
    EXPECT_EQ(HOpenFile::S().currentFolder, root + "/");

    // Typed paths: with and without the separator, relative and untidy; a file and an empty
    // text beep.
    for (const auto& [typed, folder] : std::vector<std::pair<std::string, std::string>>{
             {root + "/sub2", root + "/sub2/"}, {root + "/sub1/deep/", root + "/sub1/deep/"},
             {"sub1//deep/../../sub2/.", root + "/sub2/"}}) {
        SCOPED_TRACE(typed);
        Type(HOpenFile::S().pathBox, typed);
        Event("openfiledialog.pathbox.text", "enter");
        EXPECT_EQ(HOpenFile::S().currentFolder, folder);
    }
    for (const std::string& typed : {root + "/notes.txt", std::string(), root + "/nothing"}) {
        const S32 before = Beeps();
        Type(HOpenFile::S().pathBox, typed);
        Event("openfiledialog.pathbox.text", "enter");
        EXPECT_EQ(Beeps(), before + 1) << typed;
        EXPECT_EQ(HOpenFile::S().currentFolder, root + "/sub2/");
    }

    // Up from "/" reaches the computer level, whose first row is the root "/" itself.
    Type(HOpenFile::S().pathBox, "/");
    Event("openfiledialog.pathbox.text", "enter");
    Event("openfiledialog.btn_up");
    EXPECT_EQ(HOpenFile::S().currentFolder, "My Computer");
    const std::size_t entries = HOpenFile::S().history.size();
    Event("openfiledialog.btn_up");
    EXPECT_EQ(HOpenFile::S().currentFolder, "My Computer");
    EXPECT_EQ(HOpenFile::S().history.size(), entries + 1);
    HOpenFile::S().folderList->SetState(0);
    DialogPass();
    EXPECT_EQ(HOpenFile::S().currentFolder, "/");

    // The sort choice of this requester is stored under its id.
    HOpenFile::S().sortList->SetState(2);
    DialogPass();
    EXPECT_EQ(CMain::Settings().GetS32("$DialogSortMode", "54D71181", -1, 0), 2);
}

TEST_F(FileDialogEvents, AFileRowCopiesItsNameOncePerRowNumber)
{
    (void)HSaveFile::Show(Script, true, "Save", "*");
    // The first pass applies the type, which rebuilds the rows and clears the choice.
    DialogPass();
    HSaveFile::S().fileList->SetState(3);
    DialogPass();
    const std::string third = HSaveFile::S().fileItems->GetEntry(3)->GetCells()[0];
    EXPECT_EQ(Text(HSaveFile::S().fileBox), third);
    EXPECT_EQ(HSaveFile::S().fileBox->forcedVisualState, 1);
    // In another folder the same row number copies nothing.
    HSaveFile::S().currentFolder = root + "/sorted/";
    fs::create_directory(root + "/sorted");
    for (const char* name : {"1", "2", "3", "4", "5"})
        std::ofstream(root + "/sorted/" + name) << "x";
    HSaveFile::ListFolder();
    HSaveFile::S().fileList->SetState(3);
    DialogPass();
    EXPECT_EQ(Text(HSaveFile::S().fileBox), third);
}

TEST_F(FileDialogEvents, MultipleSelectionWithCtrlA)
{
    const U32 keyboard = AddDevice(1, "kbd");
    (void)HOpenFile::Show(Script, true, "Open", "png txt", true);
    DialogPass();
    EXPECT_EQ(Text(HOpenFile::S().fileBox), "Please select one or more files.");
    EXPECT_EQ(HOpenFile::S().fileBox->forcedVisualState, 2);
    Event("openfiledialog.open");
    EXPECT_EQ(Beeps(), 1);
    // Typed text is replaced by the summary on the next pass.
    Type(HOpenFile::S().fileBox, "typed");
    DialogPass();
    EXPECT_EQ(Text(HOpenFile::S().fileBox), "Please select one or more files.");
    // Ctrl held, A pressed this tick: every row chosen.
    Key(keyboard, 0x11, true);
    CInput::Update();
    Key(keyboard, 'A', true);
    CInput::Update();
    DialogPass();
    Key(keyboard, 'A', false);
    Key(keyboard, 0x11, false);
    CInput::Update();
    EXPECT_EQ(Text(HOpenFile::S().fileBox), "Multiple files are selected.");
    EXPECT_EQ(HOpenFile::S().fileBox->forcedVisualState, 1);
    Event("openfiledialog.open");
    const FileDialogResult answer = HOpenFile::Show(Script, false, "", "", false);
    ASSERT_EQ(answer.Status, 0);
    EXPECT_TRUE(answer.Multiple);
    // The rows the filter shows, in row order; the path is the first of them.
    std::vector<std::string> expected;
    for (const Sx<UList>& row : HOpenFile::S().fileItems->GetChildren())
        if (row->IsShown())
            expected.push_back(root + "/" + row->GetCells()[0]);
    EXPECT_EQ(answer.SelectedPaths, expected);
    EXPECT_EQ(answer.SelectedPaths.size(), 3u);
    EXPECT_EQ(answer.Path, answer.SelectedPaths.front());

    // One row chosen shows its name.
    (void)HOpenFile::Show(Script, true, "Open", "*", true);
    DialogPass();
    HOpenFile::S().fileList->ResizeSelBits(64)[0] = 1u << 2;
    DialogPass();
    EXPECT_EQ(Text(HOpenFile::S().fileBox), HOpenFile::S().fileItems->GetEntry(2)->GetCells()[0]);
}

TEST_F(FileDialogEvents, FolderPickerAnswersTheFolderShown)
{
    (void)HPickFolder::Show(0xFF690005, true, "Pick");
    Event("pickfolderdialog.btn_computer");
    Event("pickfolderdialog.pick");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(HPickFolder::S().isOpen);
    HPickFolder::S().folderList->SetState(0);
    DialogPass();
    Event("pickfolderdialog.pick");
    FileDialogResult answer = HPickFolder::Show(0xFF690005, false, "");
    EXPECT_EQ(answer.Status, 0);
    EXPECT_EQ(answer.Path, "/");
    EXPECT_EQ(answer.TypeIndex, 0);
    (void)HPickFolder::Show(0xFF690005, true, "Pick");
    Event("pickfolderdialog.caption.close");
    answer = HPickFolder::Show(0xFF690005, false, "");
    EXPECT_EQ(answer.Status, 1);
    EXPECT_EQ(answer.Path, "");
}

TEST_F(FileDialogEvents, NewFolderRenameAndDelete)
{
    (void)HPickFolder::Show(0xFF690005, true, "Pick");
    // A new folder: the folder shown stays, the field is cleared, no history entry.
    Type(HPickFolder::S().folderName, "Old");
    Event("pickfolderdialog.btn_new");
    EXPECT_TRUE(fs::is_directory(root + "/Old"));
    EXPECT_EQ(HPickFolder::S().currentFolder, root + "/");
    EXPECT_EQ(Text(HPickFolder::S().folderName), "");
    EXPECT_EQ(HPickFolder::S().history.size(), 1u);
    // Rename of the folder shown: the current history entry is replaced.
    HPickFolder::S().currentFolder = root + "/Old/";
    HPickFolder::ListFolder();
    HPickFolder::PushHistory();
    Type(HPickFolder::S().folderName, "New");
    Event("pickfolderdialog.btn_rename");
    EXPECT_EQ(HPickFolder::S().currentFolder, root + "/New/");
    EXPECT_EQ(HPickFolder::S().history, (std::vector<std::string>{root + "/", root + "/New/"}));
    EXPECT_TRUE(fs::is_directory(root + "/New"));
    // Onto an existing name: nothing changes, no message, the name stays.
    Type(HPickFolder::S().folderName, "sub2");
    Event("pickfolderdialog.btn_rename");
    EXPECT_EQ(HPickFolder::S().currentFolder, root + "/New/");
    EXPECT_EQ(Text(HPickFolder::S().folderName), "sub2");

    // Delete: "No" keeps the folder, "Yes" removes the tree and shows the parent.
    std::ofstream(root + "/New/inside.txt") << "x";
    Event("pickfolderdialog.btn_delete");
    EXPECT_TRUE(WindowOpen("textmessagedialog"));
    EXPECT_EQ(Caption(CRavenGUI::FindTag("textmessagedialog.caption.text")), "Delete this folder?");
    Event("textmessagedialog.btn1"); // No
    EXPECT_TRUE(fs::exists(root + "/New/inside.txt"));
    Event("pickfolderdialog.btn_delete");
    Event("textmessagedialog.btn2"); // Yes
    EXPECT_FALSE(fs::exists(root + "/New"));
    EXPECT_EQ(HPickFolder::S().currentFolder, root + "/");
    EXPECT_FALSE(WindowOpen("textmessagedialog"));

    // A deletion that fails shows the error box once.
    static S32 deletes = 0;
    SetFolderTreeDeleter_([](std::string) -> BIT {
        ++deletes;
        return false;
    });
    HPickFolder::S().currentFolder = root + "/sub2/";
    HPickFolder::ListFolder();
    Event("pickfolderdialog.btn_delete");
    Event("textmessagedialog.btn2");
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(HPickFolder::S().currentFolder, root + "/");
    EXPECT_TRUE(WindowOpen("textmessagedialog"));
    EXPECT_EQ(Caption(CRavenGUI::FindTag("textmessagedialog.caption.text")), "Error deleting the folder!!");
    Event("textmessagedialog.btn1");
    DialogPass();
    EXPECT_FALSE(WindowOpen("textmessagedialog"));
}

// Destructive commands at protected folders and with names that are not one component beep and
// change nothing on disk.
TEST_F(FileDialogEvents, SafetyTable)
{
    fs::create_directory_symlink("/", root + "/toroot");
    (void)HSaveFile::Show(Script, true, "Save", "*");
    const auto before = Listing(root);
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/";
    std::vector<std::string> protectedFolders = {"My Computer", "/", root + "/", root + "/link/", root + "/toroot/",
                                                 DialogFolderText(GetModuleFolder()), DialogFolderText(home)};
    for (const PlatVolume& volume : PlatListVolumes())
        protectedFolders.push_back(volume.root);
    if (home.size() > 1)
        protectedFolders.push_back(GetParentFolder(DialogFolderText(home)));
    S32 expectedBeeps = 0;
    for (const std::string& folder : protectedFolders) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(IsProtectedFolder(folder));
        HSaveFile::S().currentFolder = folder;
        Type(HSaveFile::S().folderName, "renamed");
        Event("savefiledialog.btn_rename");
        Event("savefiledialog.btn_delete");
        expectedBeeps += 2;
        EXPECT_EQ(Beeps(), expectedBeeps);
        EXPECT_FALSE(WindowOpen("textmessagedialog"));
    }
    EXPECT_FALSE(IsProtectedFolder(root + "/sub1/"));
    // Names that would leave the folder shown.
    HSaveFile::S().currentFolder = root + "/sub1/";
    for (const std::string& name : {std::string(".."), std::string("a/b"), std::string("."), std::string("x\0y", 3),
                                    std::string("a\\b"), std::string()}) {
        Type(HSaveFile::S().folderName, name);
        Event("savefiledialog.btn_new");
        Event("savefiledialog.btn_rename");
        expectedBeeps += 2;
        EXPECT_EQ(Beeps(), expectedBeeps);
    }
    // New folder at the computer level beeps too.
    HSaveFile::S().currentFolder = "My Computer";
    Type(HSaveFile::S().folderName, "fine");
    Event("savefiledialog.btn_new");
    EXPECT_EQ(Beeps(), expectedBeeps + 1);
    fs::remove(root + "/toroot");
    auto after = Listing(root);
    auto expected = before;
    expected.erase(root + "/toroot");
    EXPECT_EQ(after, expected);
}
} // namespace
