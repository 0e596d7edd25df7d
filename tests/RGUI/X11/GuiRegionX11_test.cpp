// The main window's shape on a real X server (an Xvfb of the suite's own): the region the window
// registry builds is the shape the server keeps, and the desktop shows through outside it.
// Skipped where no server can be started.
#include "Support/DisplaySuite.h"
#include "Support/PrivateXServer.h"
#include "ShapeQuery.h"

#include "Fwk/PngStoredWriter.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/CVideo.h"
#include "Platform/PlatRegion.h"
#include "Platform/PlatWindow.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"
#include "Support/ScreenCapture.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace
{
constexpr unsigned long Desktop = 0x3366CC;
constexpr U32 Inside = 0x20C040;

// On a server of its own: the suite paints the root window, which suites running beside it on
// a shared server would see through and around their windows.
class GuiRegionX11 : public DisplaySuite
{
protected:
    static void SetUpTestSuite()
    {
        server = new PrivateXServer("1280x1024x24");
        if (server->Running())
            DisplaySuite::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        if (available) {
            CRavenGUI::ResetGuiWindows();
            ResetQtmlMarkup();
            CRavenGUI::ReleaseThemeTables();
        }
        DisplaySuite::TearDownTestSuite();
        delete server;
        server = nullptr;
    }
    static inline PrivateXServer* server = nullptr;
};

std::vector<std::array<int, 4>> Plain(const std::vector<PlatRect>& rects)
{
    std::vector<std::array<int, 4>> out;
    for (const PlatRect& r : rects)
        out.push_back({r.x1, r.y1, r.x2, r.y2});
    return out;
}

void SaveScreenshot(const std::vector<std::uint32_t>& rgb, S32 w, S32 h, const char* path)
{
    std::vector<U32> opaque(rgb.begin(), rgb.end());
    for (U32& p : opaque)
        p |= 0xFF000000u;
    const std::vector<U08> png = EncodeStoredPNG(opaque.data(), U32(w), U32(h), U32(w));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::cout << "Screenshot of the shaped window: " << path << "\n";
}
} // namespace

TEST_F(GuiRegionX11, TheServerKeepsTheRegionAndTheDesktopShowsThrough)
{
    ASSERT_EQ(CVideo::SetScreenMode(0), 0);
    ASSERT_TRUE(PlatWindow::Attach("QUILM"));
    const S32 sw = CVideo::ScreenWidth(), sh = CVideo::ScreenHeight();
    ASSERT_GE(sw, 640);
    ASSERT_GE(sh, 480);
    PaintRoot(Desktop);
    clear_to_color(screen, makecol(0x20, 0xC0, 0x40));

    ResetQtmlMarkup();
    CMain::Settings().DeleteSection("$Windows");
    RegisterQtmlTagClasses();
    QtmlFileRun run;
    ASSERT_FALSE(CRavenGuiLexer1::RunPass1(
        "<qtml>\n<win=$main dw=512 dh=512>\n</win>\n<win=$dlg dw=200 dh=100>\n</win>\n</qtml>\n",
        AddQtmlFileName("RavenGUI\\x11.qtml"), run));
    ASSERT_FALSE(RunQtmlPass2(run));
    (void)CRavenGUI::InitGuiWindowing(40, 30, 300, 200);
    CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
    // A dialog beside it (a normal window) and a menu (plain) over its right edge.
    CRavenGUI::OpenWindow(5, "dlg");
    CRavenGUI::CentreWindow(1, -1, -1);
    const SGuiWindow dialog = CRavenGUI::GetWindow(1);
    (void)CRavenGUI::AddWindowEntry(0x798E5D00, 320, 60, 60, 40, true, 0, false);

    const std::vector<PlatRect> region = CRavenGUI::GetMainWindowRegion().Rects();
    ASSERT_FALSE(region.empty());
    EXPECT_EQ(Plain(PlatWindow::LastRegion()), Plain(region));
    const unsigned long window = PlatWindow::Handle();
    EXPECT_EQ(WindowShape(window), Plain(region));
    EXPECT_EQ(WindowShape(window, true), Plain(region));

    // The server shows the desktop where the shape leaves it; the window's own pixels inside
    // (drawn again, as every frame does: parts that the shape uncovers come back empty).
    SyncServer();
    clear_to_color(screen, makecol(0x20, 0xC0, 0x40));
    std::vector<std::uint32_t> shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto at = [&](S32 x, S32 y) { return shown[std::size_t(y) * std::size_t(sw) + std::size_t(x)]; };
    do {
        SyncServer();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shown = CaptureWindow(RootWindowId(), 0, 0, sw, sh);
    } while (!shown.empty() && (at(200, 100) != Inside || at(350, 80) != Inside || at(dialog.left + 50, dialog.top + 50) != Inside) &&
             std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(shown.size(), std::size_t(sw) * std::size_t(sh));
    SaveScreenshot(shown, sw, sh, QUILM_GUI_REGION_SCREENSHOT);

    struct Probe
    {
        S32 x, y;
        BIT inside;
        const char* what;
    };
    const Probe probes[] = {
        {40, 30, false, "top-left corner, row 0"},   {43, 30, false, "row 0 cuts 4 pixels"},
        {44, 30, true, "row 0 after the cut"},        {41, 31, false, "row 1 cuts 2 pixels"},
        {42, 31, true, "row 1 after the cut"},        {40, 33, false, "rows 2 and 3 cut 1 pixel"},
        {41, 33, true, "row 3 after the cut"},        {40, 34, true, "row 4 is whole"},
        {339, 30, false, "top-right corner"},         {335, 30, true, "row 0 before the right cut"},
        {40, 229, false, "bottom-left notch"},        {41, 229, true, "bottom row beside the notch"},
        {339, 229, false, "bottom-right notch"},      {200, 130, true, "inside the main window"},
        {39, 100, false, "left of the main window"},  {200, 230, false, "below the main window"},
        {379, 60, true, "the menu's corner is square"}, {385, 60, false, "right of the menu"},
        {dialog.left + 50, dialog.top + 50, true, "inside the dialog"},
        {dialog.left, dialog.top, false, "the dialog's corner"},
        {dialog.left - 2, dialog.top + 50, false, "between the windows"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(at(p.x, p.y), p.inside ? Inside : U32(Desktop)) << std::hex << at(p.x, p.y) << std::dec << " " << p.what << " (" << p.x << ", " << p.y << ")";
}
