// The file dialogs' state, set-up, folder listing, type filter, view and sort modes and polled
// requests, on the headless GUI with the program's markup over a real temporary folder tree.
#include "FileDialogFixture.h"

#include "Fwk/FileTypeInfo/CFileTypeManager.h"
#include "Fwk/CFileIO.h"
#include "Fwk/CanThrow.h"
#include "Fwk/FileTree.h"
#include "Fwk/PngImages.h"
#include "Platform/PlatFolders.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/TQtmlTags.h"
#include "Support/GuiArchive.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogCore.h"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <tuple>

namespace
{
using namespace DialogTest;
using FileDialogs = Dialogs;

constexpr U32 Script = 0xFF690003, Profile = 0x54D71181;

std::set<std::string> AsSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

TEST_F(FileDialogs, SetupBindsEveryTagLoadsBothIconsAndMakesUnboundModels)
{
    for (const Sx<IQtmlTag>* tag :
         {&HOpenFile::S().captionText, &HOpenFile::S().backButton, &HOpenFile::S().fwdButton, &HOpenFile::S().viewList,
          &HOpenFile::S().fileBox, &HOpenFile::S().typeList, &HOpenFile::S().typeText, &HOpenFile::S().folderList,
          &HOpenFile::S().fileList, &HOpenFile::S().pathBox, &HOpenFile::S().folderName, &HOpenFile::S().sortList,
          &HPickFolder::S().captionText, &HPickFolder::S().sortList, &HPickFolder::S().fileList, &HSaveFile::S().typeText})
        EXPECT_TRUE(*tag);
    EXPECT_EQ(HOpenFile::S().fileBox.Get(), CRavenGUI::FindTag("openfiledialog.filebox.text").Get());
    EXPECT_EQ(HPickFolder::S().fileList.Get(), CRavenGUI::FindTag("pickfolderdialog.fileviewer.list").Get());
    for (BITMAP* icon : {HOpenFile::S().folderIcon, HOpenFile::S().driveIcon, HSaveFile::S().driveIcon, HPickFolder::S().folderIcon})
        ASSERT_NE(icon, nullptr);
    EXPECT_EQ(HOpenFile::S().folderIcon->w, 16);
    for (const Sx<UList>* list : {&HOpenFile::S().fileItems, &HOpenFile::S().folderItems, &HOpenFile::S().typeItems,
                                  &HOpenFile::S().viewItems, &HOpenFile::S().sortItems, &HPickFolder::S().sortItems})
        EXPECT_TRUE(*list);
    EXPECT_FALSE(HOpenFile::S().fileList->listBinding);
    // Before any request the statics hold their start values.
    EXPECT_EQ(HOpenFile::S().windowName, "openfiledialog");
    EXPECT_EQ(HPickFolder::S().windowName, "pickfolderdialog");

    HOpenFile::Shutdown();
    EXPECT_EQ(HOpenFile::S().folderIcon, nullptr);
    EXPECT_EQ(HOpenFile::S().driveIcon, nullptr);
    HOpenFile::Shutdown(); // null icons are left alone
}

// The graphics stage against archives of the test's own: a drive image that cannot be decoded,
// and no drive image anywhere.
TEST_F(FileDialogs, SetupGraphicsStageFailsOnAnUndecodableImageAndGoesOnWithoutOne)
{
    std::vector<U08> png;
    {
        BITMAP* folder = create_bitmap_ex(32, 16, 16);
        CFileIO image;
        CanThrowScope scope;
        (void)FillPNG(image, folder);
        png.assign(image.GetBuffer().begin(), image.GetBuffer().end());
        destroy_bitmap(folder);
    }
    const std::string folderPng(png.begin(), png.end());
    HOpenFile::Shutdown();
    const std::vector<U08> broken = GuiArchiveBlock(
        {{"RavenGUI\\img\\DialogFolder.png", folderPng}, {"RavenGUI\\img\\DialogFolderDiskDrive.png", "not a png"}});
    const std::vector<U08> without = GuiArchiveBlock({{"RavenGUI\\img\\DialogFolder.png", folderPng}});
    CResDataArchive::Init(broken.data(), broken.size());
    HOpenFile::S().ready = false;
    HOpenFile::S().fileItems = {};
    const S32 depth = CanThrowDepth();
    std::string boxes;
    {
        QtmlBoxes shown;
        EXPECT_TRUE(HOpenFile::Setup());
        boxes = shown.Take();
    }
    EXPECT_EQ(boxes, "Message box: GUI Handler Error!!\nHOpenFile failed to load graphics.\n");
    EXPECT_NE(HOpenFile::S().folderIcon, nullptr);
    EXPECT_EQ(HOpenFile::S().driveIcon, nullptr);
    EXPECT_FALSE(HOpenFile::S().fileItems);
    EXPECT_EQ(CanThrowDepth(), depth);
    // A dialog whose set-up failed answers a request at once as cancelled and handles no event.
    EXPECT_EQ(HOpenFile::Show(Script, true, "T", "png", false).Status, 1);
    EXPECT_EQ(HOpenFile::Show(Script, false, "T", "png", false).Status, -1);
    EXPECT_FALSE(WindowOpen("openfiledialog"));
    HOpenFile::OnEvent();

    HOpenFile::Shutdown();
    CResDataArchive::Init(without.data(), without.size());
    {
        QtmlBoxes shown;
        EXPECT_FALSE(HOpenFile::Setup());
        EXPECT_EQ(shown.Take(), "");
    }
    EXPECT_NE(HOpenFile::S().folderIcon, nullptr);
    EXPECT_EQ(HOpenFile::S().driveIcon, nullptr);
    EXPECT_TRUE(HOpenFile::S().fileItems);
    CResDataArchive::Init(archive_.data, archive_.size);
}

TEST_F(FileDialogs, SetupTagStageFailsWhenAPathIsMissing)
{
    // The markup's type box text line is gone from the GUI's paths.
    GuiTest::Gui::Reset();
    ASSERT_TRUE(Load(GuiTest::Theme + "<win=$main dw=512 dh=512>\n</win>\n<win=$openfiledialog dw=663 dh=471>\n"
                                      "<text=caption x=0 y=0 w=10 h=10 />\n</win>\n"));
    HOpenFile::S().ready = false;
    HOpenFile::Shutdown();
    HOpenFile::S().fileItems = {};
    QtmlBoxes shown;
    EXPECT_TRUE(HOpenFile::Setup());
    EXPECT_EQ(shown.Take(), "Message box: GUI Handler Error!!\nHOpenFile failed to load tag pointers.\n");
    EXPECT_EQ(HOpenFile::S().folderIcon, nullptr);
    EXPECT_FALSE(HOpenFile::S().fileItems);
    EXPECT_FALSE(HOpenFile::S().typeText);
}

TEST_F(FileDialogs, TheFirstListingShowsTheStartFolderWithEveryFileAndFolder)
{
    EXPECT_EQ(HPickFolder::Show(0xFF690005, true, "Pick").Status, -1);
    EXPECT_TRUE(WindowOpen("pickfolderdialog"));
    EXPECT_EQ(HPickFolder::S().currentFolder, root + "/");
    EXPECT_EQ(HPickFolder::S().history, std::vector<std::string>{root + "/"});
    EXPECT_EQ(Text(HPickFolder::S().pathBox), root + "/");
    EXPECT_FALSE(HPickFolder::S().backButton->Enabled());
    EXPECT_FALSE(HPickFolder::S().fwdButton->Enabled());
    EXPECT_EQ(Caption(HPickFolder::S().captionText), "Pick");
    // Files only in the file view, hidden ones and the FIFO too, names as the file system holds
    // them; the folder link is not followed into the folder list.
    EXPECT_EQ(AsSet(Names(HPickFolder::S().fileItems)),
              (std::set<std::string>{"a.png", "B.png", "c.PNG", "notes.txt", "README", ".hidden", "x.tar.gz", "dot.",
                                     BadUtf8, LongName, "pipe"}));
    EXPECT_EQ(AsSet(Names(HPickFolder::S().folderItems)), (std::set<std::string>{"sub1", "sub2", ".hiddendir"}));
    EXPECT_EQ(Rows(HPickFolder::S().fileList), 11u);
    EXPECT_EQ(Rows(HPickFolder::S().folderList), 3u);
    // A file row: name, type, modification and creation times; its type's icons.
    const Sx<UList> readme = *std::find_if(HPickFolder::S().fileItems->GetChildren().begin(),
                                           HPickFolder::S().fileItems->GetChildren().end(),
                                           [](const Sx<UList>& r) { return r->GetCells()[0] == "README"; });
    ASSERT_EQ(readme->GetCells().size(), 4u);
    EXPECT_EQ(readme->GetCells()[1], "File");
    EXPECT_EQ(readme->GetCells()[2].size(), 19u); // YYYY/MM/DD hh:mm:ss
    EXPECT_NE(readme->GetBitmapSet(), nullptr);
    EXPECT_EQ(HPickFolder::S().folderItems->GetEntry(0)->GetImages(), std::vector<BITMAP*>{HPickFolder::S().folderIcon});
    // The picker offers the fixed English texts.
    EXPECT_EQ(Names(HPickFolder::S().viewItems), (std::vector<std::string>{"Details", "Tiles"}));
    EXPECT_EQ(Names(HPickFolder::S().sortItems),
              (std::vector<std::string>{"Type", "Name", "Modification Date", "Creation Date"}));
    EXPECT_EQ(HPickFolder::S().viewList->GetState(), -1);
    EXPECT_EQ(HPickFolder::S().sortList->GetState(), -1);
}

// A listing again makes its rows in the old rows' nodes, but never in one that something else
// still holds: that one keeps its texts.
TEST_F(FileDialogs, AListingAgainReusesOnlyTheRowsNothingElseHolds)
{
    (void)HPickFolder::Show(0xFF690005, true, "Pick");
    const std::vector<std::string> first = Names(HPickFolder::S().fileItems);
    const Sx<UList> held = HPickFolder::S().fileItems->GetEntry(0);
    const std::vector<std::string> heldCells = held->GetCells();
    const UList* reusable = HPickFolder::S().fileItems->GetEntry(1).Get();
    HPickFolder::ListFolder();
    EXPECT_EQ(Names(HPickFolder::S().fileItems), first);
    EXPECT_EQ(held->GetCells(), heldCells);
    BIT heldListed = false, reused = false;
    for (const Sx<UList>& row : HPickFolder::S().fileItems->GetChildren()) {
        heldListed = heldListed || row.Get() == held.Get();
        reused = reused || row.Get() == reusable;
        EXPECT_EQ(row->GetCells().size(), 4u);
        EXPECT_EQ(row->GetParent().Get(), HPickFolder::S().fileItems.Get());
        EXPECT_NE(row->GetBitmapSet(), nullptr);
    }
    EXPECT_FALSE(heldListed);
    EXPECT_TRUE(reused);
    EXPECT_FALSE(held->GetParent());
}

TEST_F(FileDialogs, ClimbUpToTheComputerLevelAndTheHistory)
{
    (void)HPickFolder::Show(0xFF690005, true, "Pick");
    // A folder that went away is replaced by its nearest existing ancestor; the history keeps it.
    HPickFolder::S().currentFolder = root + "/sub1/deep/gone/also/";
    HPickFolder::ListFolder();
    EXPECT_EQ(HPickFolder::S().currentFolder, root + "/sub1/deep/");
    // Relative and untidy texts are made absolute against the start folder first.
    HPickFolder::S().currentFolder = "sub1//deep/../.";
    HPickFolder::ListFolder();
    EXPECT_EQ(HPickFolder::S().currentFolder, root + "/sub1/");

    // Up from "/" is the computer level, whose volumes are "/" and the device-backed mounts.
    HPickFolder::S().currentFolder = "/";
    HPickFolder::ListFolder();
    HPickFolder::S().currentFolder = GetParentFolder(HPickFolder::S().currentFolder);
    HPickFolder::ListFolder();
    EXPECT_EQ(HPickFolder::S().currentFolder, "My Computer");
    EXPECT_EQ(Text(HPickFolder::S().pathBox), "My Computer");
    EXPECT_EQ(HPickFolder::S().fileItems->CountEntries(), 0u);
    const std::vector<PlatVolume> volumes = PlatListVolumes();
    ASSERT_EQ(HPickFolder::S().driveRoots.size(), volumes.size());
    ASSERT_FALSE(HPickFolder::S().driveRoots.empty());
    EXPECT_EQ(HPickFolder::S().driveRoots[0], "/");
    EXPECT_TRUE(HPickFolder::S().folderItems->GetEntry(0)->GetCells()[0].starts_with("/ ("));
    EXPECT_EQ(HPickFolder::S().folderItems->GetEntry(0)->GetImages(), std::vector<BITMAP*>{HPickFolder::S().driveIcon});
    EXPECT_EQ(GetParentFolder("My Computer"), "My Computer");
}

TEST_F(FileDialogs, HistoryABCThenDFromB)
{
    (void)HPickFolder::Show(0xFF690005, true, "Pick");
    const std::string a = root + "/", b = root + "/sub1/", c = root + "/sub1/deep/", d = root + "/sub2/";
    HPickFolder::S().currentFolder = b;
    HPickFolder::ListFolder();
    HPickFolder::PushHistory();
    HPickFolder::S().currentFolder = c;
    HPickFolder::ListFolder();
    HPickFolder::PushHistory();
    EXPECT_TRUE(HPickFolder::S().backButton->Enabled());
    EXPECT_FALSE(HPickFolder::S().fwdButton->Enabled());
    HPickFolder::GoForward(); // at the last entry: nothing
    EXPECT_EQ(HPickFolder::S().currentFolder, c);
    HPickFolder::GoBack();
    EXPECT_EQ(HPickFolder::S().currentFolder, b);
    EXPECT_TRUE(HPickFolder::S().fwdButton->Enabled());
    HPickFolder::S().currentFolder = d;
    HPickFolder::ListFolder();
    HPickFolder::PushHistory();
    EXPECT_EQ(HPickFolder::S().history, (std::vector<std::string>{a, b, d}));
    EXPECT_EQ(HPickFolder::S().historyIndex, 2);
    EXPECT_FALSE(HPickFolder::S().fwdButton->Enabled());
    HPickFolder::GoBack();
    HPickFolder::GoBack();
    HPickFolder::GoBack(); // at the first entry: nothing
    EXPECT_EQ(HPickFolder::S().currentFolder, a);
    EXPECT_FALSE(HPickFolder::S().backButton->Enabled());
    // Recording the folder already shown adds a second equal entry.
    HPickFolder::PushHistory();
    EXPECT_EQ(HPickFolder::S().history, (std::vector<std::string>{a, a}));
}

// Folder rows stand in the order of a file manager whatever the file sort: "beta", made first,
// after "alpha"; letters without case, numbers by value. A pick in a drop-down sorts or changes
// the view and closes nothing: its list stays open with the row chosen.
TEST_F(FileDialogs, FoldersInFileManagerOrderAndAPickLeavesTheDropDownOpen)
{
    const std::string folder = root + "/folders/";
    for (const char* name : {"beta", "alpha", "disk10", "Gamma", "disk2", "Alpha", "disk02", "_x", "10", "9"})
        fs::create_directories(folder + name);
    const std::vector<std::string> order = {"9", "10", "_x", "Alpha", "alpha", "beta", "disk02", "disk2", "disk10", "Gamma"};
    (void)HPickFolder::Show(0xFF690005, true, "Pick");
    HPickFolder::S().currentFolder = folder;
    HPickFolder::ListFolder();
    EXPECT_EQ(Names(HPickFolder::S().folderItems), order);
    // The name sort, chosen in the sort box with its list open: stored at once, the list open.
    const U32 before = CRavenGUI::CountWindows();
    (void)CRavenGUI::AddWindowEntry(0, 10, 10, 50, 50, true, 0, false);
    ASSERT_EQ(CRavenGUI::CountWindows(), before + 1);
    HPickFolder::S().sortList->SetState(1);
    HPickFolder::OnEvent();
    EXPECT_EQ(HPickFolder::S().sortMode, 1);
    EXPECT_EQ(CMain::Settings().GetS32("$DialogSortMode", "FF690005", -5, 0), 1);
    EXPECT_EQ(CRavenGUI::CountWindows(), before + 1) << "the pick closed the list";
    EXPECT_EQ(HPickFolder::S().sortList->GetState(), 1);
    HPickFolder::ListFolder();
    EXPECT_EQ(Names(HPickFolder::S().folderItems), order);
    // The same row again, on later passes: nothing changes.
    HPickFolder::OnEvent();
    EXPECT_EQ(CRavenGUI::CountWindows(), before + 1);
    EXPECT_EQ(HPickFolder::S().sortMode, 1);
    // The view box's list too.
    HPickFolder::S().viewList->SetState(1);
    HPickFolder::OnEvent();
    EXPECT_EQ(HPickFolder::S().viewMode, 1);
    EXPECT_EQ(CRavenGUI::CountWindows(), before + 1);
    EXPECT_EQ(HPickFolder::S().viewList->GetState(), 1);
    HPickFolder::S().viewList->SetState(0);
    HPickFolder::OnEvent();
    EXPECT_EQ(HPickFolder::S().viewMode, 0);
    CRavenGUI::CloseTransientWindows();
    Raise("pickfolderdialog.cancel", "click");
    HPickFolder::OnEvent();
    (void)HPickFolder::Show(0xFF690005, false, "");

    // The order itself: a strict weak order that ties only equal names.
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
             {"a", "B"}, {"B", "b"}, {"x9", "x10"}, {"x09", "x9"}, {"x", "x0"}, {"a1b", "a01c"}, {"", "a"}})
        EXPECT_TRUE(FileDialog::FolderNameBefore(a, b) && !FileDialog::FolderNameBefore(b, a)) << a << " < " << b;
    EXPECT_FALSE(FileDialog::FolderNameBefore("same", "same"));
}

TEST_F(FileDialogs, SortsInByteOrderAndStably)
{
    const std::string folder = root + "/sorted/";
    fs::create_directory(folder);
    const auto put = [&](const std::string& name, S32 minutes) {
        std::ofstream(folder + name) << "x";
        fs::last_write_time(folder + name, fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
    };
    // Listed in file-system order; equal times keep it.
    put("zeta.txt", 5), put("Zeta.txt", 1), put("alpha.txt", 5), put("a.txt", 3), put("a.txt.bak", 3), put("b.png", 9);
    HPickFolder::S().currentFolder = folder;
    for (S32 mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        HPickFolder::S().sortMode = mode;
        HPickFolder::ListFolder();
        const std::vector<std::string> names = Names(HPickFolder::S().fileItems);
        if (mode == 1) {
            EXPECT_EQ(names, (std::vector<std::string>{"Zeta.txt", "a.txt", "a.txt.bak", "alpha.txt", "b.png", "zeta.txt"}));
        }
        if (mode == 0) { // by type description, by name within a type
            for (U32 k = 1; k < HPickFolder::S().fileItems->CountEntries(); ++k) {
                const std::vector<std::string>& a = HPickFolder::S().fileItems->GetEntry(k - 1)->GetCells();
                const std::vector<std::string>& b = HPickFolder::S().fileItems->GetEntry(k)->GetCells();
                EXPECT_LE(std::tie(a[1], a[0]), std::tie(b[1], b[0])) << a[0] << " " << b[0];
            }
        }
        if (mode == 2) {
            // Oldest first; a.txt and a.txt.bak, and alpha.txt and zeta.txt, keep the listing's order.
            std::vector<std::string> listed;
            std::vector<SDirEntry> entries;
            ListFolderEntries(folder, entries);
            for (const SDirEntry& e : entries)
                listed.push_back(e.name);
            const auto before = [&](const char* x, const char* y) {
                return std::find(listed.begin(), listed.end(), x) < std::find(listed.begin(), listed.end(), y);
            };
            EXPECT_EQ(names[0], "b.png");
            EXPECT_EQ(names[5], "Zeta.txt");
            EXPECT_EQ(names[1], before("alpha.txt", "zeta.txt") ? "alpha.txt" : "zeta.txt");
            EXPECT_EQ(names[3], before("a.txt", "a.txt.bak") ? "a.txt" : "a.txt.bak");
        }
    }
    // A mode outside 0 to 3 keeps the listing's order.
    HPickFolder::S().sortMode = 7;
    HPickFolder::ListFolder();
    std::vector<SDirEntry> entries;
    ListFolderEntries(folder, entries);
    std::vector<std::string> listed;
    for (const SDirEntry& e : entries)
        listed.push_back(e.name);
    EXPECT_EQ(Names(HPickFolder::S().fileItems), listed);
}

struct FilterRow
{
    const char* filter;
    std::vector<std::string> keys;
    std::set<std::string> shownByTab0;
};

TEST_F(FileDialogs, TypeListsFromFilterTexts)
{
    const std::set<std::string> all = {"a.png", "B.png", "c.PNG", "notes.txt", "README", ".hidden", "x.tar.gz", "dot.",
                                       BadUtf8, LongName, "pipe"};
    const std::vector<FilterRow> rows = {
        {"png  bmp", {"png", "bmp"}, {"a.png", "B.png", "c.PNG"}},
        {" png", {"png"}, {"a.png", "B.png", "c.PNG"}},
        {"png ", {"png"}, {"a.png", "B.png", "c.PNG"}},
        {"PNG", {"png"}, {"a.png", "B.png", "c.PNG"}},
        {"png png", {"png", "png"}, {"a.png", "B.png", "c.PNG"}},
        {".png", {".png"}, {}},
        {"tar.gz", {"tar.gz"}, {}},
        {"png,bmp", {"png,bmp"}, {}},
        {"*", {"*"}, all},
        {"*.txt", {"*.txt"}, {}},
        {"hidden", {"hidden"}, {".hidden"}},
        {"txt png", {"txt", "png"}, {"notes.txt", BadUtf8, LongName}},
        {"", {}, all},
        {"   ", {}, all},
    };
    for (const FilterRow& row : rows) {
        SCOPED_TRACE(std::string("filter \"") + row.filter + "\"");
        const std::string before = Caption(HOpenFile::S().typeText);
        EXPECT_EQ(HOpenFile::Show(Script, true, "Open", row.filter, false).Status, -1);
        std::vector<std::string> keys;
        for (const Sx<CFileTypeEntry>& type : HOpenFile::S().fileTypes)
            keys.push_back(type->GetKey());
        EXPECT_EQ(keys, row.keys);
        EXPECT_EQ(HOpenFile::S().typeItems->CountEntries(), row.keys.size());
        EXPECT_EQ(Rows(HOpenFile::S().typeList), row.keys.size());
        EXPECT_EQ(AsSet(Names(HOpenFile::S().fileItems, true)), row.shownByTab0);
        // The first pass writes the caption of tab 0; no type leaves it as it was.
        HOpenFile::OnEvent();
        if (row.keys.empty()) {
            EXPECT_EQ(Caption(HOpenFile::S().typeText), before);
        } else {
            const CFileTypeEntry& first = *HOpenFile::S().fileTypes[0];
            EXPECT_EQ(Caption(HOpenFile::S().typeText), first.GetDescription() + " (*." + row.keys[0] + ")");
        }
        Raise("openfiledialog.cancel", "click");
        HOpenFile::OnEvent();
        EXPECT_EQ(HOpenFile::Show(Script, false, "", "", false).Status, 1);
    }
}

TEST_F(FileDialogs, HoveringAndSelectingTabsFiltersWithoutResorting)
{
    (void)HSaveFile::Show(Script, true, "Save", "png txt *");
    HSaveFile::OnEvent();
    const std::vector<std::string> order = Names(HSaveFile::S().fileItems);
    EXPECT_EQ(AsSet(Names(HSaveFile::S().fileItems, true)), (std::set<std::string>{"a.png", "B.png", "c.PNG"}));
    // The tab under the pointer previews its type; off the strip the selected one is back.
    HSaveFile::S().typeList->SetAuxState(1);
    HSaveFile::OnEvent();
    EXPECT_EQ(AsSet(Names(HSaveFile::S().fileItems, true)), (std::set<std::string>{"notes.txt", BadUtf8, LongName}));
    EXPECT_TRUE(Caption(HSaveFile::S().typeText).ends_with(" (*.txt)"));
    EXPECT_EQ(HSaveFile::S().typeIndex, 0);
    HSaveFile::S().typeList->SetAuxState(-1);
    HSaveFile::OnEvent();
    EXPECT_TRUE(Caption(HSaveFile::S().typeText).ends_with(" (*.png)"));
    HSaveFile::S().typeList->SetState(2);
    HSaveFile::OnEvent();
    EXPECT_EQ(HSaveFile::S().typeIndex, 2);
    EXPECT_EQ(Names(HSaveFile::S().fileItems, true), order);
    EXPECT_TRUE(Caption(HSaveFile::S().typeText).ends_with(" (*.*)"));
    EXPECT_EQ(Rows(HSaveFile::S().fileList), order.size());
}

TEST_F(FileDialogs, TabColoursFollowTheTypesTint)
{
    (void)HOpenFile::Show(Script, true, "Open", "png zzqq", false);
    for (U32 k = 0; k < 2; ++k) {
        const U32 c = U32(HOpenFile::S().fileTypes[k]->GetTint());
        const Sx<UList> tab = HOpenFile::S().typeItems->GetEntry(k);
        EXPECT_EQ(tab->GetFillColor(), ((c >> 1) & 0x7F7F7F) | 0xFF000000);
        EXPECT_EQ(tab->GetLineColor(), c | 0xFF000000);
        EXPECT_EQ(tab->GetBitmapSet(), &HOpenFile::S().fileTypes[k]->GetIcons());
        if (c == 0xFFFFFFFF) {
            EXPECT_EQ(tab->GetFillColor(), 0xFF7F7F7Fu);
        }
    }
}

TEST_F(FileDialogs, SortModesAreKeptPerRequesterAndViewModesPerRun)
{
    CConfigManager& settings = CMain::Settings();
    // The first opening writes the key with 0 and sorts by type.
    (void)HOpenFile::Show(0xABCD, true, "Open", "*", false);
    EXPECT_EQ(settings.GetS32("$DialogSortMode", "0000ABCD", -5, 0), 0);
    EXPECT_EQ(HOpenFile::S().sortMode, 0);
    // Choosing "Modification Date" stores 2 for this requester only.
    HOpenFile::S().sortList->SetState(2);
    HOpenFile::OnEvent();
    EXPECT_EQ(HOpenFile::S().sortMode, 2);
    EXPECT_EQ(settings.GetS32("$DialogSortMode", "0000ABCD", -5, 0), 2);
    // The same choice again writes nothing.
    settings.SetS32("$DialogSortMode", "0000ABCD", 9, 0);
    HOpenFile::S().sortList->SetState(2);
    HOpenFile::OnEvent();
    EXPECT_EQ(settings.GetS32("$DialogSortMode", "0000ABCD", -5, 0), 9);
    // Tiles, kept for the next opening in this run.
    HOpenFile::S().viewList->SetState(1);
    HOpenFile::OnEvent();
    EXPECT_EQ(HOpenFile::S().viewMode, 1);
    EXPECT_EQ(static_cast<Tmulti&>(*HOpenFile::S().fileList).templateIndex, 1);
    Raise("openfiledialog.caption.close", "click");
    HOpenFile::OnEvent();
    EXPECT_EQ(HOpenFile::Show(0xABCD, true, "", "", false).Status, 1);

    (void)HOpenFile::Show(Profile, true, "Load", "xbp", false);
    EXPECT_EQ(settings.GetS32("$DialogSortMode", "54D71181", -5, 0), 0);
    EXPECT_EQ(HOpenFile::S().sortMode, 0);
    EXPECT_EQ(static_cast<Tmulti&>(*HOpenFile::S().fileList).templateIndex, 1);
    EXPECT_EQ(static_cast<Tmulti&>(*HSaveFile::S().fileList).templateIndex, 0);
    EXPECT_EQ(Names(HOpenFile::S().viewItems), (std::vector<std::string>{"Details", "Tiles"}));
    Raise("openfiledialog.cancel", "click");
    HOpenFile::OnEvent();
    (void)HOpenFile::Show(Profile, false, "", "", false);
    // A stored 7 is used unchecked: the rows keep the listing's order until the user chooses.
    settings.SetS32("$DialogSortMode", "FF690005", 7, 0);
    (void)HPickFolder::Show(0xFF690005, true, "Pick");
    EXPECT_EQ(HPickFolder::S().sortMode, 7);
    std::vector<SDirEntry> entries;
    ListFolderEntries(root + "/", entries);
    std::vector<std::string> listed;
    for (const SDirEntry& e : entries)
        listed.push_back(e.name);
    EXPECT_EQ(Names(HPickFolder::S().fileItems), listed);
    HPickFolder::S().sortList->SetState(1);
    HPickFolder::OnEvent();
    EXPECT_EQ(settings.GetS32("$DialogSortMode", "FF690005", -5, 0), 1);
    EXPECT_EQ(Names(HOpenFile::S().sortItems),
              (std::vector<std::string>{"Type", "Name", "Modification Date", "Creation Date"}));
}

TEST_F(FileDialogs, TheRequestProtocol)
{
    // Nothing waits before the first request, whatever the id.
    for (U32 id : {0u, Script, Profile})
        EXPECT_EQ(HSaveFile::Show(id, false, "", "").Status, -1);
    EXPECT_EQ(HSaveFile::Show(Script, true, "app.open", "png").Status, -1);
    EXPECT_EQ(HSaveFile::S().requestId, Script);
    EXPECT_TRUE(HSaveFile::S().isOpen);
    EXPECT_EQ(Caption(HSaveFile::S().captionText), "app.open"); // shown as written
    EXPECT_EQ(HSaveFile::S().fileBox->forcedVisualState, 3);
    const std::size_t windows = CRavenGUI::CountWindows();
    // Busy: other requesters and the opener get the pending answer and open nothing.
    EXPECT_EQ(HSaveFile::Show(Profile, true, "Other", "xbp").Status, -1);
    EXPECT_EQ(HSaveFile::Show(Script, true, "Again", "xbp").Status, -1);
    EXPECT_EQ(HSaveFile::S().requestId, Script);
    EXPECT_EQ(CRavenGUI::CountWindows(), windows);
    // Answered: another id waits in vain; the opener gets the answer once.
    HSaveFile::S().fileBox->SetStringProperty("text", "new.png");
    Raise("savefiledialog.save", "click");
    HSaveFile::OnEvent();
    EXPECT_FALSE(WindowOpen("savefiledialog"));
    EXPECT_EQ(HSaveFile::Show(Profile, true, "Other", "xbp").Status, -1);
    EXPECT_FALSE(WindowOpen("savefiledialog"));
    const FileDialogResult answer = HSaveFile::Show(Script, false, "", "");
    EXPECT_EQ(answer.Status, 0);
    EXPECT_EQ(answer.Path, root + "/new.png");
    EXPECT_FALSE(answer.Multiple);
    EXPECT_FALSE(HSaveFile::S().fileList->listBinding);
    EXPECT_EQ(HSaveFile::Show(Script, false, "", "").Status, -1);
    // The next call with open-now opens a new request.
    EXPECT_EQ(HSaveFile::Show(Profile, true, "Profile", "xbp").Status, -1);
    EXPECT_EQ(HSaveFile::S().requestId, Profile);
    EXPECT_EQ(HSaveFile::S().history.size(), 1u);
    EXPECT_EQ(Caption(HSaveFile::S().captionText), "Profile");
}

TEST_F(FileDialogs, AWindowThatDoesNotOpenEndsTheRequestAtOnce)
{
    // The dialog's tags are bound, but its window's name leads to no window.
    const std::string name = HPickFolder::S().windowName;
    HPickFolder::S().windowName = "nosuchwindow";
    const FileDialogResult answer = HPickFolder::Show(0xFF690005, true, "Pick");
    HPickFolder::S().windowName = name;
    EXPECT_EQ(answer.Status, 1);
    EXPECT_FALSE(HPickFolder::S().isOpen);
    EXPECT_FALSE(HPickFolder::S().resultReady);
}
} // namespace
