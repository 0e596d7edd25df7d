// The open-file dialog on a folder of 20,000 files in the program's own main loop on the X
// server: the file list makes rows only around its view; moved to its end, it shows the last
// file's row, an XTest click on that row names the file and Open answers the script with it.
// Skipped without a display.
#include "../FrameScript.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CMain.h"
#include "Main/Types/CValuePacket.h"
#include "Platform/PlatWindow.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/TQtmlTags.h"
#include "RGUI/UList.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogs.h"
#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"
#include "___Game/EngineFunctionTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;

using DialogShot::Rect;
using DialogShot::RectOf;
using FrameScript::ClickAt;
using FrameScript::Do;
using FrameScript::Wait;

// The script's open request for PNG files, asked again until answered.
std::string Ask()
{
    CValuePacket arguments, result;
    arguments.Init(0x06, 0x03).AppendText("Open one").AppendText("png");
    result.Clear();
    RunEngineFunction(arguments, result);
    return result.GetFirstText();
}

BIT Open(const char* window) { return DialogShot::WindowOpen(window); }
void Click(const char* path) { ClickAt([path] { return RectOf(path); }); }

class FileLongDisplay : public FrameScript::ProgramLoopTest
{
};

constexpr S32 LongFolderFiles = 20000;

std::string LongName(S32 k)
{
    char name[16];
    std::snprintf(name, sizeof name, "f%05d.png", k);
    return name;
}

struct LongRun
{
    std::string folder;
    std::vector<std::string> answers;
    DialogShot::Shot shot;
    Rect lastRow;
    std::size_t rowsAtStart = 0, rowsAtEnd = 0;
    BIT windowed = false, done = false;
    std::string stuck;
};
LongRun Long;

Tmulti& OpenFileList() { return static_cast<Tmulti&>(*HOpenFile::S().fileList); }
// The row of the folder's last file, empty while it has none.
Sx<IQtmlTag> LastFileRow()
{
    const U32 n = HOpenFile::S().fileItems ? HOpenFile::S().fileItems->CountEntries() : 0;
    return n == U32(LongFolderFiles) ? HOpenFile::S().fileItems->GetEntry(n - 1)->GetRowTag() : Sx<IQtmlTag>();
}

void LongScript()
{
    LongRun& r = Long;
    Do([] { FakeInput::Focus(CMain::MainWindow()); });
    Wait("the open dialog", [] { return Open("openfiledialog"); });
    Wait("the dialog's list filled with the folder's files", [] {
        return HOpenFile::S().fileItems && HOpenFile::S().fileItems->CountEntries() == U32(LongFolderFiles) && OpenFileList().RowCount() > 0;
    });
    Do([&r] {
        r.windowed = OpenFileList().Windowed();
        r.rowsAtStart = OpenFileList().RowCount();
    });
    // The list scrolled to its end through its bar, as application code moves a bar. (A thumb
    // shorter than a pixel, as 20,000 rows give in this bar, cannot be grabbed.)
    Do([] {
        IQtmlTag& bar = *OpenFileList().yBar;
        (void)bar.SetIntProperty("pos", bar.GetIntProperty("end") - bar.GetIntProperty("range"));
    });
    Wait("the last file's row in the list's view", [] {
        const Sx<IQtmlTag> row = LastFileRow();
        const Rect list = RectOf(HOpenFile::S().fileList), at = RectOf(row);
        return row && !row->rowPending && at.top >= list.top && at.bottom <= list.bottom;
    });
    // The last row's name is drawn: light ink in its name cell.
    Wait("the last row's name on the screen", [&r] {
        r.rowsAtEnd = OpenFileList().RowCount();
        r.lastRow = RectOf(LastFileRow());
        r.shot.Take();
        return r.shot.HasLightPixel(Rect{r.lastRow.left + 24, r.lastRow.top, r.lastRow.left + 276, r.lastRow.bottom});
    });
    ClickAt([] { return RectOf(LastFileRow()); });
    Wait("the last file named in the file box", [] { return HOpenFile::S().fileBox->GetStringProperty("text") == LongName(LongFolderFiles - 1); });
    Click("openfiledialog.open");
    Wait("the dialog's answer", [&r] { return r.answers.size() == 1; });
    Do([&r] {
        r.done = true;
        SetQuitFlag();
    });
}

void LongFrame(F64)
{
    LongRun& r = Long;
    if (r.answers.empty())
        if (std::string answer = Ask(); !answer.empty())
            r.answers.push_back(answer);
    FrameScript::RunFrame();
    if (r.stuck.empty() && !FrameScript::Stuck().empty()) {
        const Sx<IQtmlTag> row = LastFileRow();
        r.stuck = FrameScript::Stuck() + "; scrolled to " +
                  std::to_string(HOpenFile::S().fileList ? OpenFileList().scrollY : -1) + ", last row " +
                  (row ? "at " + std::to_string(RectOf(row).top) : std::string("none")) + ", file name \"" +
                  (HOpenFile::S().fileBox ? HOpenFile::S().fileBox->GetStringProperty("text") : "") + "\"" + ", bar " +
                  (HOpenFile::S().fileList && OpenFileList().yBar ? std::to_string(RectOf(OpenFileList().yBar).top) + ".." +
                                                                    std::to_string(RectOf(OpenFileList().yBar).bottom) + " end " +
                                                                    std::to_string(OpenFileList().yBar->GetIntProperty("end"))
                                                              : std::string("none"));
    }
}

// 20,000 files: the list holds rows only around its view; its bar moved to the end brings the
// last file's row into view, a click on it names it and Open answers with it.
TEST_F(FileLongDisplay, ALongFolderScrollsToItsLastFileWhichAClickOpens)
{
    Long = {};
    Long.folder = folder + "/long/";
    fs::create_directories(Long.folder);
    for (S32 k = 0; k < LongFolderFiles; ++k)
        std::ofstream(Long.folder + LongName(k)) << "";
    LongScript();

    const INT started = FrameScript::RunProgramFrom(Long.folder, LongFrame);
    if (started == CMain::OtherInstanceRunning)
        GTEST_SKIP() << "another instance of the program is running";
    ASSERT_EQ(started, 0);

    const LongRun& r = Long;
    EXPECT_TRUE(r.done) << r.stuck;
    EXPECT_TRUE(r.windowed);
    EXPECT_GT(r.rowsAtStart, 0u);
    EXPECT_LT(r.rowsAtStart, 500u);
    EXPECT_LT(r.rowsAtEnd, 500u);
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0], r.folder + LongName(LongFolderFiles - 1));
    ASSERT_FALSE(r.shot.Empty());
    r.shot.Save(QUILM_FILEDIALOG_LONG_SCREENSHOT, "the end of a long folder");
    // The last row's name is drawn: light ink in its name cell.
    EXPECT_TRUE(r.shot.HasLightPixel(Rect{r.lastRow.left + 24, r.lastRow.top, r.lastRow.left + 276, r.lastRow.bottom}));
}

} // namespace
