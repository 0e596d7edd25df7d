// List views end to end: the program starts in the test process with markup of the test beside
// it, a window with a multi list and a tree is opened, 200 entries are bound to the list in lines
// and a folder tree to the tree, the list is scrolled by its bar while the loop runs, and the
// window the X server shows must equal the picture the test composes from the entries' colours.
// Skipped without a display.
#include "Fwk/FilePaths.h"
#include "Fwk/Hash/MurmurHash2A.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CMain.h"
#include "Platform/PlatWindow.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/UList.h"
#include "Support/ScreenCapture.h"
#include "Support/ScreenshotPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;

constexpr U32 Background = 0x203040;
constexpr S32 Entries = 200;
constexpr S32 RowH = 10;
constexpr S32 Scroll = 55;
constexpr S32 Indent = 12;
// The window's design size and the places of the list and the tree inside it.
constexpr S32 WinW = 400, WinH = 240;
constexpr S32 ListX = 10, ListY = 10, ListW = 200, ListH = 200;
constexpr S32 TreeX = 230, TreeY = 10, TreeW = 150, TreeH = 200;
// Kept out of the comparison: the window's rounded and notched corners.
constexpr S32 Margin = 6;
constexpr S32 FrameLimit = 300;

const std::string Row = "l=0 r=0 y=0 h=10>\n<div=cell l=0 r=0 t=0 b=0>\n<rectfill=fill l=0 r=0 t=0 b=0 color=rowc/>\n"
                        "</div>\n</item>\n";
const std::string Markup =
    "<qtml>\n<theme=Carbon>\n<color=bgc bg=0xFF203040/>\n<color=rowc bg=0xFF808080/>\n</theme>\n"
    "<win=$main dw=512 dh=512>\n</win>\n"
    "<win=$lists dw=400 dh=240>\n<rectfill=bg l=0 r=0 t=0 b=0 color=bgc/>\n"
    "<div=namesbox x=10 y=10 w=200 h=200>\n<multi=names l=0 r=0 t=0 b=0>\n<item=line mode=lines " +
    Row + "</multi>\n<div=scroll>\n<bar=ys mode=y l=0 w=8 t=0 b=0 visible=0/>\n</div>\n</div>\n"
          "<div=treebox x=230 y=10 w=150 h=200>\n<tree=files l=0 r=0 t=0 b=0 indent=12>\n<item=folder " +
    Row + "<item=leaf " + Row + "</tree>\n</div>\n</win>\n</qtml>\n";

U32 ColourOf(S32 k) { return U32(k * 37 % 256) << 16 | U32(k * 91 % 256) << 8 | U32(k * 53 % 256); }

struct Run
{
    S32 x = 0, y = 0, w = 0, h = 0; // the compared area, in the main window
    U32 expected = 0;
    S32 frames = 0;
    BIT closing = false;
    std::vector<U32> shown;
};
Run Current;

U32 Hash(const std::vector<U32>& pixels) { return MurmurHash2A(pixels.data(), S32(pixels.size() * sizeof(U32)), 0); }

// Scrolls the list by its bar after a few frames; then reads back what the frames showed until
// it matches (or the frames run out) and asks the main window to close.
void DrawFrame(F64)
{
    ++Current.frames;
    if (Current.frames == 4)
        (void)CRavenGUI::FindTag("lists.namesbox.scroll.ys")->SetIntProperty("pos", Scroll);
    if (Current.closing || Current.frames < 8)
        return;
    Current.shown = CaptureWindow(CMain::MainWindow(), Current.x, Current.y, Current.w, Current.h);
    if (Hash(Current.shown) == Current.expected || Current.frames >= FrameLimit) {
        Current.closing = true;
        PlatWindow::Post(PlatMsg::Close);
    }
}

// The window as the entries' colours paint it, from its top-left corner.
std::vector<U32> Compose(const std::vector<std::pair<S32, U32>>& tree)
{
    std::vector<U32> picture(std::size_t(WinW) * WinH, Background);
    const auto fill = [&](S32 l, S32 t, S32 r, S32 b, const S32 (&clip)[4], U32 colour) {
        for (S32 y = std::max(t, clip[1]); y < std::min(b, clip[3]); ++y)
            for (S32 x = std::max(l, clip[0]); x < std::min(r, clip[2]); ++x)
                picture[std::size_t(y) * WinW + std::size_t(x)] = colour;
    };
    const S32 list[4] = {ListX, ListY, ListX + ListW, ListY + ListH};
    for (S32 k = 0; k < Entries; ++k) {
        const S32 top = ListY - Scroll + k * RowH;
        fill(ListX, top, ListX + ListW, top + RowH, list, ColourOf(k));
    }
    // Tree rows: one pixel below the top and one between them, indented by depth.
    const S32 box[4] = {TreeX, TreeY, TreeX + TreeW, TreeY + TreeH};
    for (std::size_t j = 0; j < tree.size(); ++j) {
        const S32 top = TreeY + 1 + S32(j) * (RowH + 1);
        fill(TreeX + tree[j].first * Indent, top, TreeX + TreeW, top + RowH, box, tree[j].second);
    }
    return picture;
}

Sx<UList> Entry(const Sx<UList>& parent, U32 colour, BIT folder = false)
{
    Sx<UList> node(new UList(folder));
    node->SetFillColor(0xFF000000u | colour);
    parent->AddChild(node, folder);
    return node;
}

TEST(ListViewScreen, BoundListAndTreeShowTheirEntries)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    const fs::path folder = GetModuleFolder();
    const fs::path settings = folder / (GetFileTitle(GetModuleFilePath()) + ".ini");
    std::ofstream(settings) << "[Video]\nMode=0\nScaleMode=0\nCoverMenu=0\n[$Windows]\n00000000=0000000002000200M\n";
    fs::create_directories(folder / "RavenGUI");
    std::ofstream(folder / "RavenGUI" / "rgui2.qtml") << Markup;
    const auto tidy = [&] {
        fs::remove(settings);
        fs::remove_all(folder / "RavenGUI");
    };

    const INT started = CMain::Init({GetModuleFilePath()});
    if (started == CMain::OtherInstanceRunning) {
        tidy();
        GTEST_SKIP() << "another instance of the program is running";
    }
    ASSERT_EQ(started, 0);

    CRavenGUI::OpenWindow(0x4C495354, "lists");
    ASSERT_EQ(CRavenGUI::CountWindows(), 2u);
    const SGuiWindow& window = CRavenGUI::GetWindow(1);
    ASSERT_EQ(window.Width(), WinW);
    ASSERT_EQ(window.Height(), WinH);

    const Sx<UList> names(new UList(true));
    for (S32 k = 0; k < Entries; ++k)
        (void)Entry(names, ColourOf(k));
    CRavenGUI::RegisterListView(CRavenGUI::FindTag("lists.namesbox.names"), names, {}, -1);
    const Sx<UList> files(new UList(true));
    const Sx<UList> open = Entry(files, 0xC08000, true);
    (void)Entry(open, 0x00C0C0);
    (void)Entry(open, 0xC000C0);
    const Sx<UList> shut = Entry(files, 0x4080FF, true);
    shut->SetExpanded(false);
    (void)Entry(shut, 0xFFFFFF);
    (void)Entry(files, 0x80FF40);
    CRavenGUI::RegisterListView(CRavenGUI::FindTag("lists.treebox.files"), files, {}, -1);
    const std::vector<std::pair<S32, U32>> tree = {
        {0, 0xC08000}, {1, 0x00C0C0}, {1, 0xC000C0}, {0, 0x4080FF}, {0, 0x80FF40}};

    const std::vector<U32> whole = Compose(tree);
    std::vector<U32> expected;
    for (S32 y = Margin; y < WinH - Margin; ++y)
        for (S32 x = Margin; x < WinW - Margin; ++x)
            expected.push_back(whole[std::size_t(y) * WinW + std::size_t(x)]);
    Current = {};
    Current.x = window.left + Margin;
    Current.y = window.top + Margin;
    Current.w = WinW - 2 * Margin;
    Current.h = WinH - 2 * Margin;
    Current.expected = Hash(expected);
    CEngine::SetFrameDrawHook_(DrawFrame);
    CEngine::RunLoop();
    CEngine::SetFrameDrawHook_(nullptr);
    CMain::Exit(0);
    tidy();

    ASSERT_EQ(Current.shown.size(), expected.size()) << "the main window could not be read back";
    SaveScreenshotPng(Current.shown, Current.w, Current.h, QUILM_LISTVIEW_SCREENSHOT, "Screenshot of the list views");
    EXPECT_EQ(Hash(Current.shown), Current.expected) << "after " << Current.frames << " frames";
    std::size_t differing = 0, first = expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (Current.shown[i] != expected[i] && differing++ == 0)
            first = i;
    if (differing)
        ADD_FAILURE() << differing << " pixels differ; the first at (" << first % std::size_t(Current.w) << ", "
                      << first / std::size_t(Current.w) << ") of the compared area: shown " << std::hex
                      << Current.shown[first] << ", expected " << expected[first];
}
} // namespace
