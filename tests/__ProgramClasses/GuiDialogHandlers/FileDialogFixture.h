#pragma once
// The three file dialogs on the headless GUI with the program's own markup from the built-in
// archive, started in a real temporary folder tree: files of several types, hidden entries, a
// folder link, a FIFO, a name that is not UTF-8 and one of 255 bytes. Beeps are counted; events
// are raised on tags as their input raises them.

#include "__ProgramClasses/GuiDialogHandlers/BuiltInGuiFixture.h"

#include "Fwk/CErrorLog.h"
#include "Fwk/CResDataArchive.h"
#include "Fwk/FilePaths.h"
#include "Fwk/FileTypeInfo/CFileTypeManager.h"
#include "Fwk/InternalResources.h"
#include "Fwk/SystemUtils.h"
#include "Platform/PlatDesktop.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/QtmlText.h"
#include "RGUI/UList.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogs.h"
#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"
#include "__ProgramClasses/GuiDialogHandlers/HPickFolder.h"
#include "__ProgramClasses/GuiDialogHandlers/HSaveFile.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace DialogTest
{
namespace fs = std::filesystem;

// The display's bells rung since the fixture's set-up.
inline U32 BellsAtStart = 0;
inline S32 Beeps() { return S32(PlatBellCount() - BellsAtStart); }

// A name of 255 bytes, the longest a file system holds.
inline const std::string LongName = std::string(251, 'n') + ".txt";
inline const std::string BadUtf8 = std::string("bad\xFF\xFE\xC3") + ".txt";

class Dialogs : public BuiltInGui
{
protected:
    void SetUp() override
    {
        BuiltInGui::SetUp();
        char pattern[] = "/tmp/quilm-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        MakeTree();
        SetDialogStartFolder_(root + "/");
        BellsAtStart = PlatBellCount();
        CMain::Settings().DeleteSection("$DialogSortMode");
        ASSERT_TRUE(LoadBuiltInMarkup());
        (void)CRavenGUI::InitGuiWindowing(0, 0, 512, 512);
        CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
        ASSERT_FALSE(HOpenFile::Setup());
        ASSERT_FALSE(HSaveFile::Setup());
        ASSERT_FALSE(HPickFolder::Setup());
    }
    void TearDown() override
    {
        HOpenFile::Shutdown();
        HSaveFile::Shutdown();
        HPickFolder::Shutdown();
        HOpenFile::S().isOpen = HSaveFile::S().isOpen = HPickFolder::S().isOpen = false;
        HOpenFile::S().resultReady = HSaveFile::S().resultReady = HPickFolder::S().resultReady = false;
        HOpenFile::S().viewMode = HSaveFile::S().viewMode = HPickFolder::S().viewMode = 0;
        // The type entries go while the graphics library still runs: their icons with them.
        HOpenFile::S().fileTypes.clear();
        HSaveFile::S().fileTypes.clear();
        CFileTypeManager::Clear();
        SetDialogStartFolder_("");
        SetFolderTreeDeleter_(nullptr);
        CMain::Settings().DeleteSection("$DialogSortMode");
        fs::remove_all(root);
        BuiltInGui::TearDown();
    }

    void Put(const std::string& name, const std::string& bytes = "x") const
    {
        std::ofstream(root + "/" + name, std::ios::binary) << bytes;
    }
    void MakeTree() const
    {
        for (const char* name : {"a.png", "B.png", "c.PNG", "notes.txt", "README", ".hidden", "x.tar.gz", "dot."})
            Put(name);
        Put(BadUtf8);
        Put(LongName);
        fs::create_directories(root + "/sub1/deep");
        fs::create_directories(root + "/sub2");
        fs::create_directories(root + "/.hiddendir");
        fs::create_directory_symlink(root + "/sub1", root + "/link");
        ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
    }

    // The first cells of a list model's children, and of its shown children.
    static std::vector<std::string> Names(const Sx<UList>& list, BIT shownOnly = false)
    {
        std::vector<std::string> out;
        for (const Sx<UList>& row : list->GetChildren())
            if (!shownOnly || row->IsShown())
                out.push_back(row->GetCells().at(0));
        return out;
    }
    // The number of row tags the view built.
    static std::size_t Rows(const Sx<IQtmlTag>& list)
    {
        std::size_t rows = 0;
        for (std::size_t i = 0; i < list->children.Size(); ++i)
            rows += list->children.At(i) && list->children.At(i)->IsTitem() && list->children.At(i)->listEntry ? 1 : 0;
        return rows;
    }
    static std::string Text(const Sx<IQtmlTag>& tag) { return tag->GetStringProperty("text"); }
    static std::string Caption(const Sx<IQtmlTag>& tag) { return tag->GetTextProperty("text").GetString(); }
    static BIT WindowOpen(const std::string& name)
    {
        const Sx<IQtmlTag> w = CRavenGUI::FindTag(name);
        return w && w->windowIndex >= 0;
    }
public:
    // The tag's event as its input raises it, taken by the GUI's input pass.
    static void Raise(const std::string& path, const char* event)
    {
        const Sx<IQtmlTag> tag = CRavenGUI::FindTag(path);
        ASSERT_TRUE(tag) << path;
        tag->lastEvent = event;
        tag->eventRaised = 1;
        CRavenGUI::UpdateWindowFrames(false);
        CRavenGUI::HandleGuiInput();
    }

protected:
    std::string root;
};
} // namespace DialogTest
