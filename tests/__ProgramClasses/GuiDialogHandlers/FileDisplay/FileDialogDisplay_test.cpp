// The open-file dialog in the program's own main loop on the X server: a script step's
// gui_show_open_dialog with the filter "png txt", dispatched through the engine function library,
// opens the dialog on a prepared folder; its list models hold the folder's rows (a name that is
// not UTF-8 and one of 255 bytes among them, drawn as they are), and the screenshot shows the
// folder icons, the two type tabs in their colours and the name in red; a cancel answers the
// step once with "[EMPTY]". Skipped without a display.
#include "../DialogScreenshot.h"
#include "Fwk/FilePaths.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CMain.h"
#include "Main/Types/CValuePacket.h"
#include "Platform/PlatWindow.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/UList.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogs.h"
#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"
#include "___Game/EngineFunctionTable.h"
#include "___Game/EngineFunctions_Gui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// How long each step may wait for what it waits for before the loop is closed.
constexpr std::chrono::seconds StepDeadline{30};

using DialogShot::Rect;
using DialogShot::RectOf;

// The script step: asks for the dialog until it has the answer, as a waiting script does.
std::string AskStep()
{
    CValuePacket arguments, result;
    arguments.Init(0x06, 0x03);
    arguments.AppendText("Open a picture").AppendText("png txt");
    result.Clear();
    RunEngineFunction(arguments, result);
    return result.GetFirstText();
}

// The first bitmap cell of a row tag.
Sx<IQtmlTag> BitmapCell(const Sx<IQtmlTag>& tag)
{
    if (!tag)
        return {};
    if (tag->IsTbmp())
        return tag;
    for (std::size_t i = 0; i < tag->children.Size(); ++i)
        if (const Sx<IQtmlTag> found = BitmapCell(tag->children.At(i)))
            return found;
    return {};
}

struct DialogRun
{
    S32 frame = 0, step = 0;
    std::chrono::steady_clock::time_point stepStart = std::chrono::steady_clock::now();
    // What the step that ran past its deadline waited for.
    std::string stuck;
    std::vector<std::string> answers;
    DialogShot::Shot shot;
    Rect window, folderIcon, fileBox, tabs[2];
    U32 tabFill[2] = {}, tabEdge[2] = {};
    std::set<std::string> files, shownFiles, folders;
    std::string caption, typeCaption;
    BIT openAfterAnswer = true;
};
DialogRun Current;

BIT DialogOpen() { return DialogShot::WindowOpen("openfiledialog"); }
void Next()
{
    ++Current.step;
    Current.stepStart = std::chrono::steady_clock::now();
}

void Raise(const char* path, const char* event)
{
    if (const Sx<IQtmlTag> tag = CRavenGUI::FindTag(path)) {
        tag->lastEvent = event;
        tag->eventRaised = 1;
    }
}

void Frame(F64)
{
    DialogRun& r = Current;
    ++r.frame;
    if (r.answers.empty())
        if (std::string answer = AskStep(); !answer.empty())
            r.answers.push_back(answer);
    static const char* const waitingFor[] = {"the dialog to open", "the dialog's rows and its red name on the screen",
                                             "the answer and the dialog closed"};
    switch (r.step) {
    case 0:
        if (DialogOpen()) {
            // A name typed that names no file: red.
            (void)HOpenFile::S().fileBox->SetStringProperty("text", "missing.png");
            Next();
        }
        break;
    case 1: {
        // On the screen once every row is listed and the typed name shows in red.
        const BIT listed = HOpenFile::S().fileItems->CountEntries() == 7 && HOpenFile::S().folderItems->CountEntries() == 2;
        r.shot.Take();
        if (!listed || !r.shot.HasPixel(RectOf(HOpenFile::S().fileBox), [](U32 red, U32 green, U32 blue) {
                return red > 0xC0 && green < 0x40 && blue < 0x40;
            }))
            break;
        r.window = RectOf(CRavenGUI::FindTag("openfiledialog"));
        for (const Sx<UList>& row : HOpenFile::S().fileItems->GetChildren()) {
            r.files.insert(row->GetCells()[0]);
            if (row->IsShown())
                r.shownFiles.insert(row->GetCells()[0]);
        }
        for (const Sx<UList>& row : HOpenFile::S().folderItems->GetChildren())
            r.folders.insert(row->GetCells()[0]);
        if (HOpenFile::S().folderItems->CountEntries() > 0)
            r.folderIcon = RectOf(BitmapCell(HOpenFile::S().folderItems->GetEntry(0)->GetRowTag()));
        r.fileBox = RectOf(HOpenFile::S().fileBox);
        for (U32 k = 0; k < 2 && k < HOpenFile::S().typeItems->CountEntries(); ++k) {
            const Sx<UList> tab = HOpenFile::S().typeItems->GetEntry(k);
            r.tabs[k] = RectOf(tab->GetRowTag());
            r.tabFill[k] = tab->GetFillColor();
            r.tabEdge[k] = tab->GetLineColor();
        }
        r.caption = HOpenFile::S().captionText->GetTextProperty("text").GetString();
        r.typeCaption = HOpenFile::S().typeText->GetTextProperty("text").GetString();
        Raise("openfiledialog.cancel", "click");
        Next();
        break;
    }
    case 2:
        if (r.answers.empty() || DialogOpen())
            break;
        r.openAfterAnswer = false;
        SetQuitFlag();
        Next();
        break;
    default:
        break;
    }
    if (r.step < 3 && r.stuck.empty() && std::chrono::steady_clock::now() - r.stepStart > StepDeadline)
        r.stuck = std::string("waited ") + std::to_string(StepDeadline.count()) + " s for " + waitingFor[r.step];
    if (!r.stuck.empty())
        PlatWindow::Post(PlatMsg::Close);
}

TEST(FileDialogDisplay, AScriptStepsOpenDialogShowsTheFolderAndItsTypesAndACancelAnswersOnce)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    char pattern[] = "/tmp/quilm-open-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    // Names are drawn as the file system holds them: one not UTF-8, one of 255 bytes.
    const std::string badName = "bad\xFF\xFE\xC3.png", longName = std::string(251, 'n') + ".png";
    for (const std::string& name : {std::string("picture.png"), std::string("second.png"), std::string("notes.txt"),
                                    std::string("sound.wav"), std::string("README"), badName, longName})
        std::ofstream(folder / name) << "x";
    fs::create_directory(folder / "alpha");
    fs::create_directory(folder / "beta");
    SetDialogStartFolder_(folder.string() + "/");

    const fs::path settings = GetModuleFolder() + GetFileTitle(GetModuleFilePath()) + ".ini";
    std::ofstream(settings) << "[Video]\nMode=0\n";
    const INT started = CMain::Init({GetModuleFilePath()});
    if (started == CMain::OtherInstanceRunning) {
        fs::remove(settings);
        fs::remove_all(folder);
        GTEST_SKIP() << "another instance of the program is running";
    }
    ASSERT_EQ(started, 0);
    Current = {};
    CEngine::SetFrameDrawHook_(Frame);
    CEngine::RunLoop();
    CEngine::SetFrameDrawHook_(nullptr);
    CMain::Exit(0);
    fs::remove(settings);
    fs::remove_all(folder);
    SetDialogStartFolder_("");

    const DialogRun& r = Current;
    ASSERT_TRUE(r.stuck.empty()) << r.stuck;
    ASSERT_FALSE(r.shot.Empty()) << "the dialog did not open; step " << r.step;
    r.shot.Save(QUILM_FILEDIALOG_SCREENSHOT, "the open-file dialog");
    const auto At = [&r](S32 x, S32 y) { return r.shot.At(x, y); };
    EXPECT_EQ(r.window.right - r.window.left, 663);
    EXPECT_EQ(r.window.bottom - r.window.top, 471);
    EXPECT_EQ(r.caption, "Open a picture");
    // The rows: every file, the pictures shown under the first tab; both folders.
    EXPECT_EQ(r.files, (std::set<std::string>{"picture.png", "second.png", "notes.txt", "sound.wav", "README", badName,
                                              longName}));
    EXPECT_EQ(r.shownFiles, (std::set<std::string>{"picture.png", "second.png", badName, longName}));
    EXPECT_EQ(r.folders, (std::set<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(r.typeCaption.ends_with(" (*.png)")) << r.typeCaption;
    // The first folder row's icon: the folder's yellow body (alpha-blended, so within one step),
    // and no magenta where the icon is transparent.
    EXPECT_GT(r.folderIcon.right, r.folderIcon.left);
    const auto near = [](U32 value, U32 wanted) { return value + 1 >= wanted && value <= wanted + 1; };
    EXPECT_TRUE(r.shot.HasPixel(r.folderIcon, [&](U32 red, U32 green, U32 blue) {
        return near(red, 0xE0) && near(green, 0xB0) && near(blue, 0x40);
    })) << "no folder icon";
    // Inside the window's rounded corners, which the main window's shape cuts off the screen.
    const Rect inside{r.window.left + 4, r.window.top + 4, r.window.right - 4, r.window.bottom - 4};
    EXPECT_FALSE(r.shot.HasPixel(inside, [](U32 red, U32 green, U32 blue) {
        return red == 0xFF && green == 0 && blue == 0xFF;
    })) << "magenta in the dialog";
    // Each tab is filled and edged in its type's colours.
    for (S32 k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const Rect& tab = r.tabs[k];
        ASSERT_GT(tab.right, tab.left);
        EXPECT_EQ(At(tab.left, tab.Cy()), r.tabEdge[k] & 0xFFFFFF) << std::hex << At(tab.left, tab.Cy());
        EXPECT_EQ(At(tab.left + 1, tab.top + 2), r.tabFill[k] & 0xFFFFFF)
            << std::hex << At(tab.left + 1, tab.top + 2);
    }
    // The typed name names no file: drawn in red.
    EXPECT_TRUE(r.shot.HasPixel(r.fileBox, [](U32 red, U32 green, U32 blue) {
        return red > 0xC0 && green < 0x40 && blue < 0x40;
    })) << "no red name";
    // The name is red glyphs on the box's dark ground, not a red bar: most of the box stays dark.
    S32 red = 0, dark = 0, all = 0;
    for (S32 y = r.fileBox.top; y < r.fileBox.bottom; ++y)
        for (S32 x = r.fileBox.left; x < r.fileBox.right; ++x, ++all) {
            const U32 p = At(x, y);
            red += (p >> 16 & 0xFF) > 0xC0 && (p >> 8 & 0xFF) < 0x40;
            dark += (p >> 16 & 0xFF) < 0x30 && (p >> 8 & 0xFF) < 0x30 && (p & 0xFF) < 0x30;
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(dark, all / 2) << red << " red and " << dark << " dark pixels of " << all;
    // The cancel answered the step once with an empty path, and closed the window.
    EXPECT_EQ(r.answers, std::vector<std::string>{"[EMPTY]"});
    EXPECT_FALSE(r.openAfterAnswer);
}
} // namespace
