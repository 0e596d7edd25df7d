// The game runtime in a GUI of the test's markup: the test menu entries start the game of the
// working settings, and the running game sets GUI state register 2 while it runs.
#include "RGUI/Gui/GuiFixture.h"

#include "RGUI/UList.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "___Game/CGameEngine.h"

#include <gtest/gtest.h>

namespace
{
const std::string MainWindow = "<win=$main dw=512 dh=512>\n"
                               "<div=menu x=0 y=0 w=200 h=20>\n<div=test l=0 r=0 t=0 b=0>\n"
                               "<div=game x=0 y=0 w=50 h=20>\n</div>\n<div=debug x=50 y=0 w=50 h=20>\n</div>\n"
                               "</div>\n</div>\n</win>\n";

class RuntimeInGui : public GuiTest::Gui
{
protected:
    void SetUp() override
    {
        Gui::SetUp();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        ASSERT_TRUE(Load(GuiTest::Theme + GuiTest::Caption + MainWindow));
        (void)CRavenGUI::InitGuiWindowing(100, 100, 512, 512);
        CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
        CGameEngine::SetGameSettings(settings.Get());
        CGameEngine::Init();
    }
    void TearDown() override
    {
        CGameEngine::Shutdown();
        CGameEngine::SetGameSettings(nullptr);
        (void)CRavenGUI::SetGuiState(2, 0);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        Gui::TearDown();
    }

    Sx<DGameSettings> settings{SITE_NEW DGameSettings()};
};

TEST_F(RuntimeInGui, TheTestMenuStartsTheGameOfTheSettings)
{
    // No game: the clicks go by unanswered until one of the entries is chosen.
    CGameEngine::Update();
    EXPECT_FALSE(CGameEngine::IsRunning());
    PendEvent("main.menu.test.game");
    CGameEngine::Update();
    // The fresh settings name no start level: the game runs without one.
    EXPECT_TRUE(CGameEngine::IsRunning());
    EXPECT_FALSE(CGameEngine::CurrentLevel());
    EXPECT_EQ(CRavenGUI::GetGuiState(2), 1);
    EXPECT_FALSE(CRavenGUI::IsGuiEvent("main.menu.test.game", "click")); // consumed
    // While it runs the debug entry starts nothing more.
    PendEvent("main.menu.test.debug");
    CGameEngine::Update();
    EXPECT_TRUE(CGameEngine::IsRunning());
    EXPECT_FALSE(CRavenGUI::IsGuiEvent("main.menu.test.debug", "click"));
    CGameEngine::StopGame();
    EXPECT_EQ(CRavenGUI::GetGuiState(2), 0);
    PendEvent("main.menu.test.debug");
    CGameEngine::Update();
    EXPECT_TRUE(CGameEngine::IsRunning());
}
} // namespace
