#pragma once
// The headless GUI with the program's own markup from the built-in archive: the renderer, an
// empty catalogue of games (the built-in fonts only) and the archive for the suite, the markup
// loaded through pass 2 by each test.

#include "RGUI/Gui/GuiFixture.h"

#include "Fwk/CErrorLog.h"
#include "Fwk/CResDataArchive.h"
#include "Fwk/FilePaths.h"
#include "Fwk/InternalResources.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace DialogTest
{
class BuiltInGui : public GuiTest::Gui
{
protected:
    static void SetUpTestSuite()
    {
        EnsureAllegro();
        CRender::Init();
        CErrorLog::SetModes(false, 0);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        char pattern[] = "/tmp/quilm-dialog-games-XXXXXX";
        games_ = mkdtemp(pattern);
        CFileInfoManager::ScanAll(games_ + "/");
        CanThrowScope scope;
        archive_ = LoadInternalResource("FILES_RGUI_FOLDER").Value();
        CResDataArchive::Init(archive_.data, archive_.size);
    }
    static void TearDownTestSuite()
    {
        CResDataArchive::Release();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        CRender::Exit();
        std::filesystem::remove_all(games_);
    }

    static BIT LoadBuiltInMarkup()
    {
        RegisterQtmlTagClasses();
        const std::string base = GetModuleFolder() + "RavenGUI\\";
        QtmlFileRun run = LoadQtmlFile(base, base + "rgui2.qtml", 0);
        if (run.Failed())
            return false;
        (void)SpliceQtmlIncludes();
        return !RunQtmlPass2(run);
    }
    // The built-in markup with "main" bound to entry 0.
    static void StartBuiltIn()
    {
        ASSERT_TRUE(LoadBuiltInMarkup());
        (void)CRavenGUI::InitGuiWindowing(0, 0, 512, 512);
        CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
    }

    // The tag's event as its input raises it, for the next input pass to take.
    static void RaiseOn(const std::string& path, const char* event = "click")
    {
        const Sx<IQtmlTag> tag = CRavenGUI::FindTag(path);
        ASSERT_TRUE(tag) << path;
        tag->lastEvent = event;
        tag->eventRaised = 1;
    }

    static inline std::string games_;
    static inline SResData archive_{};
};
} // namespace DialogTest
