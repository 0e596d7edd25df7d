// The Config menu's video dialog and the Debug menu's files list in the real program, driven by
// the pointer through XTest on the test command's X server; both screenshots are kept.
#include "Support/ScreenshotPng.h"
#include "_FileTypeClasses/GameFileFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/XTest.h>

// After the test framework: the X headers define macros it must not see.
#include "ProgramHarness.h"

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

// The main window's top-left corner on the screen (512 x 512, centred on the 800 x 600 screen
// assumed before the video mode is set), and its client area inside the frame. Dialogs opened
// later are centred on the whole screen.
constexpr int MainX = 144, MainY = 44, ClientX = MainX + 4, ClientY = MainY + 24;

int Brightness(std::uint32_t p) { return std::max({int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)}); }

class ConfigDialogs : public ProgramOnScreenTest
{
protected:
    std::uint32_t At(const std::vector<std::uint32_t>& shown, int x, int y) const
    {
        return shown[std::size_t(y) * std::size_t(sw) + std::size_t(x)] & 0xFFFFFF;
    }
    // Pixels of at least that brightness in the rectangle: drawn text on the dark boxes.
    int BrightIn(const std::vector<std::uint32_t>& shown, int l, int t, int r, int b, int least = 0xC0) const
    {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                n += Brightness(At(shown, x, y)) >= least;
        return n;
    }
    // After each event, two frames of the main window drawn: the event has reached a logic tick
    // of its own.
    void Click(int x, int y)
    {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(150ms);
        (void)NewFrames(display, MainX, MainY, 512, 512);
        for (const bool down : {true, false}) {
            XTestFakeButtonEvent(display, 1, down, CurrentTime);
            XSync(display, False);
            std::this_thread::sleep_for(150ms);
            (void)NewFrames(display, MainX, MainY, 512, 512);
        }
    }
    // Waits until the screen's rectangle is at rest while the main window draws 10 frames.
    void Settle(int l, int t, int w, int h) const
    {
        EXPECT_TRUE(Settled(display, MainX, MainY, 512, 512, l, t, w, h))
            << "the rectangle " << l << ", " << t << ", " << w << " x " << h << " did not settle in 20 s";
    }
    static std::string Artifact(const char* name)
    {
        return (fs::path(QUILM_MENU_SCREENSHOT).parent_path() / name).string();
    }
    void End()
    {
        kill(pid, SIGTERM);
        const int status = Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Log();
    }
};

// 1024 x 768 at 75 Hz added to the screen's first connected output for the test's time.
class AddedMode
{
public:
    explicit AddedMode(Display* display) : display_(display), root_(DefaultRootWindow(display))
    {
        XRRScreenResources* res = XRRGetScreenResources(display_, root_);
        if (!res)
            return;
        for (int o = 0; o < res->noutput && !output_; ++o)
            if (XRROutputInfo* info = XRRGetOutputInfo(display_, res, res->outputs[o])) {
                if (info->connection == RR_Connected) {
                    output_ = res->outputs[o];
                    crtc_ = info->crtc;
                }
                XRRFreeOutputInfo(info);
            }
        XRRFreeScreenResources(res);
        if (!output_)
            return;
        std::string name = "quilm-1024x768-75";
        XRRModeInfo mode{};
        mode.width = 1024, mode.height = 768;
        mode.hSyncStart = 1048, mode.hSyncEnd = 1184, mode.hTotal = 1312;
        mode.vSyncStart = 771, mode.vSyncEnd = 777, mode.vTotal = 800;
        mode.dotClock = 75ul * 1312 * 800;
        mode.name = name.data();
        mode.nameLength = unsigned(name.size());
        mode_ = XRRCreateMode(display_, root_, &mode);
        XRRAddOutputMode(display_, output_, mode_);
        XSync(display_, False);
    }
    ~AddedMode()
    {
        if (!mode_)
            return;
        XRRDeleteOutputMode(display_, output_, mode_);
        XRRDestroyMode(display_, mode_);
        XSync(display_, False);
    }
    BIT Added() const { return mode_ != 0; }
    // The mode the output's controller shows.
    RRMode Current() const
    {
        XRRScreenResources* res = XRRGetScreenResources(display_, root_);
        RRMode current = 0;
        if (XRRCrtcInfo* crtc = res && crtc_ ? XRRGetCrtcInfo(display_, res, crtc_) : nullptr) {
            current = crtc->mode;
            XRRFreeCrtcInfo(crtc);
        }
        if (res)
            XRRFreeScreenResources(res);
        return current;
    }
    // Its row in the program's mode list: the screen's modes in order, repeated neighbours once.
    int Row() const
    {
        XRRScreenResources* res = XRRGetScreenResources(display_, root_);
        int row = -1, rows = 0;
        std::vector<long> last;
        for (int m = 0; res && m < res->nmode && row < 0; ++m) {
            const XRRModeInfo& info = res->modes[m];
            const double total = double(info.hTotal) * double(info.vTotal);
            const std::vector<long> mode = {long(info.width), long(info.height),
                                            total > 0 ? std::lround(double(info.dotClock) / total) : 0};
            if (mode == last)
                continue;
            last = mode;
            if (info.id == mode_)
                row = rows;
            ++rows;
        }
        if (res)
            XRRFreeScreenResources(res);
        return row;
    }

private:
    Display* display_;
    ::Window root_;
    RROutput output_ = 0;
    RRCrtc crtc_ = 0;
    RRMode mode_ = 0;
};

TEST_F(ConfigDialogs, TheVideoDialogPicksAnAddedModeAndStretchingAndOkKeepsThemForTheNextStart)
{
    AddedMode added(display);
    ASSERT_TRUE(added.Added());
    const RRMode before = added.Current();
    const int row = added.Row();
    ASSERT_GE(row, 0);
    ASSERT_LT(row, 7) << "the row must show without scrolling";
    StartFocusedOn(display);
    std::this_thread::sleep_for(300ms);
    // The first press links the mouse; then Config, Video.
    Click(MainX + 450, MainY + 480);
    Click(ClientX + 66, ClientY + 10);
    Click(ClientX + 70, ClientY + 20 + 2 + 2 * 20 + 10);
    // The dialog (400 x 250) centred on the screen, its client area inside the frame.
    const int dx = (sw - 400) / 2 + 4, dy = (sh - 250) / 2 + 24;
    Settle(dx - 4, dy - 24, 400, 250);
    const std::vector<std::uint32_t> opened = Shown();
    EXPECT_EQ(At(opened, dx + 100, dy + 200), 0x2B2B2Bu) << std::hex << At(opened, dx + 100, dy + 200);
    // Full-screen mode: the box's arrow, then the added mode's row of the list below the box.
    Click(dx + 192 + 196 - 9, dy + 110 + 10);
    Click(dx + 192 + 100, dy + 110 + 20 + 1 + 16 * row + 8);
    // Stretch mode: "Force Stretching", the third row.
    Click(dx + 192 + 196 - 9, dy + 136 + 10);
    Click(dx + 192 + 100, dy + 136 + 20 + 1 + 16 * 2 + 8);
    Settle(dx - 4, dy - 24, 400, 250);
    const std::vector<std::uint32_t> picked = Shown();
    SaveScreenshotPng(std::vector<U32>(picked.begin(), picked.end()), sw, sh, Artifact("config-video.png").c_str(),
                      "video dialog");
    // Each box's face shows its choice; the popups are closed again, so the frame shows below the
    // last box.
    for (const int boxY : {6, 58, 110, 136, 162})
        EXPECT_GT(BrightIn(picked, dx + 196, dy + boxY + 3, dx + 372, dy + boxY + 17), 10) << boxY;
    for (const int boxY : {32, 84}) {
        EXPECT_EQ(BrightIn(picked, dx + 196, dy + boxY + 3, dx + 330, dy + boxY + 17), 0) << "N/A is right-aligned";
        EXPECT_GT(BrightIn(picked, dx + 350, dy + boxY + 3, dx + 386, dy + boxY + 17), 5) << "N/A";
    }
    EXPECT_EQ(At(picked, dx + 300, dy + 190), 0x2B2B2Bu) << std::hex << At(picked, dx + 300, dy + 190);
    // The lists covered the buttons' right parts: each label is drawn again once they close.
    for (const auto& [left, label] : {std::pair{128, "Apply"}, {216, "Cancel"}, {304, "OK"}})
        EXPECT_GT(BrightIn(picked, dx + left + 4, dy + 194 + 4, dx + left + 76, dy + 194 + 16), 5) << label;
    // OK: applied and closed; the desktop mode is the one before.
    Click(dx + 304 + 40, dy + 194 + 10);
    Settle(dx - 4, dy - 24, 400, 250);
    EXPECT_NE(At(Shown(), dx + 100, dy + 200), 0x2B2B2Bu) << "the dialog closed";
    EXPECT_EQ(added.Current(), before);
    End();
    const std::string settings = Settings();
    for (const char* key : {"W *= *1024", "H *= *768", "Hz *= *75", "ScaleMode *= *2", "CoverMenu *= *0",
                            "SkipLevel *= *-1"})
        EXPECT_TRUE(std::regex_search(settings, std::regex(std::string("\\[Video\\][^[]*\\n") + key + "\r?\n")))
            << key << "\n" << settings;
    // The window's placement is kept under the menu's request id.
    EXPECT_TRUE(std::regex_search(settings, std::regex("\\[\\$Windows\\][^[]*\\nD1F3A982 *= *"))) << settings;
}

TEST_F(ConfigDialogs, TheDebugMenuOfEditorMarkupShowsTheFilesList)
{
    // The built-in main window with a Debug menu beside Config, beside the program: the archive
    // gives the rest.
    std::string markup = ReadText(fs::path(QUILM_RESOURCES_DIR) / "RavenGUI" / "appmain2.qtml");
    const std::string config = "<m_item=video text=app.menu.config.video />\r\n</ms_menu>\r\n";
    const std::size_t at = markup.find(config);
    ASSERT_NE(at, std::string::npos);
    markup.insert(at + config.size(), "<ms_menu=debug text=\"Debug\" w=52 dh=24>\r\n"
                                      "<m_item=lucids text=\"QUILM Files List\" />\r\n</ms_menu>\r\n");
    fs::create_directories(folder / "RavenGUI");
    std::ofstream(folder / "RavenGUI" / "appmain2.qtml", std::ios::binary) << markup;
    for (const auto& [name, seed] : {std::pair{"first.qgs", 60}, {"second.qtb", 61}}) {
        const std::vector<U08> bytes = fixtures::GameFile(fixtures::Spec(10, fixtures::Lucid(U08(seed))));
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    StartFocusedOn(display);
    std::this_thread::sleep_for(300ms);
    Click(MainX + 450, MainY + 480);
    Click(ClientX + 92 + 26, ClientY + 10);
    Click(ClientX + 92 + 30, ClientY + 20 + 2 + 10);
    // The window's caption, header and first rows: the main window's timing strip, drawn over
    // the lower part, changes from frame to frame on a loaded machine.
    Settle((sw - 780) / 2, (sh - 480) / 2, 780, 160);
    const std::vector<std::uint32_t> shown = Shown();
    SaveScreenshotPng(std::vector<U32>(shown.begin(), shown.end()), sw, sh, Artifact("files-list.png").c_str(),
                      "files list");
    // The window (780 x 480) centred on the screen; its list one pixel inside the edge, 32 pixels
    // below the client's top. Two rows show their texts in every column; the third row is empty.
    const int lx = (sw - 780) / 2 + 4 + 1, ly = (sh - 480) / 2 + 24 + 32 + 1;
    for (const int rowY : {ly, ly + 20})
        for (const auto& [l, r] : {std::pair{0, 300}, {300, 372}, {372, 522}, {522, 672}, {672, 772}})
            EXPECT_GT(BrightIn(shown, lx + l + 4, rowY + 4, lx + r - 4, rowY + 18, 0xF0), 3) << l << ", " << rowY;
    EXPECT_EQ(BrightIn(shown, lx + 4, ly + 44, lx + 760, ly + 58, 0xF0), 0);
    End();
    EXPECT_EQ(Log().find("Message box"), std::string::npos) << Log();
    EXPECT_TRUE(std::regex_search(Settings(), std::regex("\\[\\$Windows\\][^[]*\\nD1F3A983 *= *"))) << Settings();
}
} // namespace
