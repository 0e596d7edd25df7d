#include "GuiFixture.h"

#include "Main/Engine/Render/CRender.h"
#include "RGUI/QtmlTagRegistry.h"
#include "RGUI/TestTag.h"
#include "Support/TempFolder.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <gtest/gtest.h>

using namespace GuiTest;
using namespace CRavenGUI;

namespace
{
// A window that asks for the size of a text it holds plus a margin, as a window sized by its
// content does, and counts the questions.
class SizedWindow : public TestTag
{
public:
    static constexpr S32 Margin = 3;
    explicit SizedWindow(Sx<IQtmlTag> text) : text_(std::move(text)) { window = true; }
    S32 AutoSizeX() override
    {
        ++asked;
        return text_->ContentWidth() + 2 * Margin;
    }
    S32 AutoSizeY() override { return text_->ContentHeight() + 2 * Margin; }
    int asked = 0;

private:
    Sx<IQtmlTag> text_;
};

class Passes : public Gui
{
protected:
    void SetUp() override
    {
        Gui::SetUp();
        CRender::Init();
        CRender::BeginFrame();
    }
    void TearDown() override
    {
        CRender::Exit();
        Gui::TearDown();
    }
    // The window requests queued since the frame began: kind, value or rectangle.
    static std::vector<std::array<S32, 5>> WindowRequests()
    {
        std::vector<std::array<S32, 5>> out;
        for (U64 i = 0; i < CRender::RequestCount(); ++i) {
            const RenderRequest& r = CRender::Requests()[i];
            if (r.kind == CRender::KindSelectLayer)
                out.push_back({S32(r.kind), S32(r.a3), 0, 0, 0});
            else if (r.kind == CRender::KindMarkWindowRect || r.kind == CRender::KindExcludeRect)
                out.push_back({S32(r.kind), r.x1, r.y1, r.x2, r.y2});
        }
        return out;
    }
    static void Frame()
    {
        CRender::BeginFrame();
        UpdateGuiWindows();
        RegisterWindowRects();
        GuiFrameEnd(0.5);
        DrawGui(0.5);
    }
};
} // namespace

TEST_F(Passes, OneWindowGivesOnlyTheLayerCount)
{
    StartMain(100, 100, 200, 100);
    RegisterWindowRects();
    EXPECT_EQ(WindowRequests(), (std::vector<std::array<S32, 5>>{{15, 0x8001, 0, 0, 0}}));
    CRender::BeginFrame();
    DrawGui(0.0);
    EXPECT_EQ(WindowRequests(), (std::vector<std::array<S32, 5>>{{15, 0, 0, 0, 0}}));
    EXPECT_FALSE(IsForcedRedraw());
}

TEST_F(Passes, WindowsAboveTheMainOneAreMarkedAndExcluded)
{
    StartMain(100, 100, 200, 100);
    OpenWindow(5, "dlg");
    // An entry without a tag is not drawn but still registered.
    (void)AddWindowEntry(0x798E5D00, 10, 20, 30, 40, true, 0, false);
    RegisterWindowRects();
    DrawGui(0.0);
    const SGuiWindow& d = GetWindow(1);
    EXPECT_EQ(WindowRequests(), (std::vector<std::array<S32, 5>>{{15, 0x8003, 0, 0, 0},
                                                                 {14, 10, 20, 40, 60},
                                                                 {14, d.left, d.top, d.right, d.bottom},
                                                                 {15, 0, 0, 0, 0},
                                                                 {15, 1, 0, 0, 0},
                                                                 {13, d.left, d.top, d.right, d.bottom},
                                                                 {13, 10, 20, 40, 60}}));
}

TEST_F(Passes, ClosedWindowsLeaveVacatedRectanglesForFourFrames)
{
    StartMain(0, 0, 800, 600);
    OpenWindow(5, "dlg");
    OpenWindow(6, "two");
    const SGuiWindow first = GetWindow(1), second = GetWindow(2);
    CloseWindowAt(2);
    CloseWindowAt(1);
    ASSERT_EQ(GetVacatedRects().size(), 2u);
    EXPECT_EQ(GetVacatedRects()[0].left, second.left);
    EXPECT_EQ(GetVacatedRects()[1].left, first.left);
    for (S32 frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(GetVacatedRects().size(), 2u) << frame;
        Frame();
    }
    EXPECT_TRUE(GetVacatedRects().empty());
    // The main window was fresh for its first four frames.
    EXPECT_EQ(GetWindow(0).freshFrames, 0);
}

// What a closed window covered is drawn again: the tags of the window below it draw themselves
// there, though nothing of theirs changed, and once the rectangle is gone they draw nothing.
TEST_F(Passes, TheWindowBelowAClosedOneDrawsItsTagsAgainThere)
{
    ASSERT_TRUE(Load(Theme + "<theme=Carbon>\n<color=t.bg bg=0xFF102030 fg=0xFF102030/>\n</theme>\n"
                             "<win=$main dw=512 dh=512>\n<rectfill=bg l=0 r=0 t=0 b=0 color=t.bg/>\n</win>\n"
                             "<win=$dlg dw=200 dh=100>\n</win>\n"));
    (void)InitGuiWindowing(0, 0, 800, 600);
    BindWindowTag(FindTag("main"), 0);
    // A tick's layout, then a frame; the filled rectangles it queued.
    const auto fills = [] {
        UpdateWindowFrames(false);
        Frame();
        int n = 0;
        for (U64 i = 0; i < CRender::RequestCount(); ++i)
            n += CRender::Requests()[i].kind == CRender::KindRectFill;
        return n;
    };
    for (int frame = 0; frame < 8; ++frame)
        (void)fills();
    EXPECT_EQ(fills(), 0);
    OpenWindow(5, "dlg");
    for (int frame = 0; frame < 8; ++frame)
        (void)fills();
    CloseWindowAt(1);
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_GE(fills(), 1) << frame;
    EXPECT_EQ(fills(), 0);
    EXPECT_FALSE(IsForcedRedraw());
}

TEST_F(Passes, ARefreshForcesThreeUpdatePasses)
{
    StartMain(0, 0, 800, 600);
    while (GetRefreshCountdown() != 0)
        UpdateGuiWindows();
    RequestGuiRefresh();
    const Sx<IQtmlTag> main = GetWindowTag(0);
    std::vector<S32> countdowns;
    for (S32 frame = 0; frame < 4; ++frame) {
        main->redrawCountdown = 0;
        UpdateGuiWindows();
        countdowns.push_back(main->redrawCountdown);
    }
    // Forced passes arm the tags' redraw; an unchanged tree afterwards does not.
    EXPECT_EQ(countdowns, (std::vector<S32>{3, 3, 3, 0}));
    EXPECT_EQ(GetRefreshCountdown(), 0);
}

TEST_F(Passes, AMaximisedWindowLaysItsFramesOffTheScreen)
{
    StartMain(100, 100, 200, 100);
    Screen = {1024, 768, 40, false};
    ToggleMaximizeWindow(0);
    ASSERT_EQ(RectOf(0), (QtmlRect{0, 0, 1024, 728}));
    UpdateWindowFrames(false);
    EXPECT_EQ(GetWindowTag(0)->rect, (QtmlRect{-4, 0, 1028, 732}));
    ToggleMaximizeWindow(0);
    UpdateWindowFrames(false);
    EXPECT_EQ(GetWindowTag(0)->rect, (QtmlRect{100, 100, 300, 200}));
}

// Popups and the tooltip grow to what their content asks for in every pass and never shrink; a
// normal window is asked only in refresh passes. The content is a text in the default font.
TEST_F(Passes, PopupsGrowToTheirContentButDoNotShrink)
{
    // The default font is a built-in one, loaded through the data registry.
    const TempFolder catalogue;
    CGameDataMaster::Exit();
    CFileInfoManager::Clear();
    CFileInfoManager::ScanAll(catalogue.Path().string() + "/");
    struct Registry
    {
        ~Registry()
        {
            CRavenGUI::ReleaseThemeTables();
            CGameDataMaster::Exit();
            CFileInfoManager::Clear();
        }
    } registry;
    ASSERT_TRUE(Load(Theme + Caption + Windows + "<win=$label dw=8 dh=8>\n<text=text x=0 y=0 text=\"Open\"/>\n</win>\n"));
    (void)InitGuiWindowing(0, 0, 800, 600);
    BindWindowTag(FindTag("main"), 0);
    while (GetRefreshCountdown() != 0)
        UpdateGuiWindows();
    const Sx<IQtmlTag> label = FindTag("label.text");
    auto* text = dynamic_cast<Ttext*>(label.Get());
    ASSERT_NE(text, nullptr);
    const auto needs = [&](const char* shown) {
        text->SetText(shown);
        return std::pair{100 + label->ContentWidth() + 2 * SizedWindow::Margin,
                         50 + label->ContentHeight() + 2 * SizedWindow::Margin};
    };
    struct Case
    {
        const char* what;
        BIT transient, tooltip;
    };
    for (const Case c : {Case{"menu", true, false}, Case{"tooltip", false, true}, Case{"dialog", false, false}}) {
        SCOPED_TRACE(c.what);
        const U32 at = AddWindowEntry(0x798E5D00, 100, 50, 8, 8, c.transient, 0, c.tooltip);
        Sx<IQtmlTag> tag(new SizedWindow(label));
        auto& sized = static_cast<SizedWindow&>(*tag);
        BindWindowTag(tag, at);
        const BIT popup = c.transient || c.tooltip;

        const auto [right, bottom] = needs("Open the file");
        ASSERT_GT(right, 100 + 8 + 2 * SizedWindow::Margin) << "the default font measures nothing";
        UpdateWindowFrames(false);
        EXPECT_EQ(sized.asked, popup ? 1 : 0);
        EXPECT_EQ(RectOf(at), popup ? (QtmlRect{100, 50, right, bottom}) : (QtmlRect{100, 50, 108, 58}));
        // The final layout is laid against the grown rectangle.
        EXPECT_EQ(tag->rect, RectOf(at));

        // A shorter text later leaves the window as large as it became.
        (void)needs("Op");
        UpdateWindowFrames(false);
        EXPECT_EQ(RectOf(at), popup ? (QtmlRect{100, 50, right, bottom}) : (QtmlRect{100, 50, 108, 58}));

        // A forced pass asks every window; a normal one grows then too.
        const S32 wider = needs("Open the file in a new window").first;
        UpdateWindowFrames(true);
        EXPECT_EQ(RectOf(at), (QtmlRect{100, 50, wider, bottom}));
        CloseWindowAt(at);
    }
}

TEST_F(Passes, RegisteredSlotsAreReusedLastReleasedFirst)
{
    StartMain(0, 0, 800, 600);
    const Sx<IQtmlTag> a = FindTag("main.caption.close"), b = FindTag("main.caption.restore");
    const Sx<IQtmlTag> c = FindTag("main.caption.minimize");
    RegisterTag(a);
    RegisterTag(b);
    const S32 slot = a->registrySlot;
    a->Unregister();
    RegisterTag(c);
    EXPECT_EQ(c->registrySlot, slot);
    EXPECT_EQ(TagInSlot(U32(slot)), c.Get());
    // Registered tags of open windows are laid out against their cached parent rectangle.
    UpdateWindowFrames(true);
    b->Unregister();
    c->Unregister();
}

TEST_F(Passes, ShutDownReleasesTheTreesAndEmptiesTheRegisters)
{
    StartMain(0, 0, 800, 600);
    (void)SetGuiState(2, 1);
    (void)SetGuiBit(8, 3, 1);
    ASSERT_FALSE(QtmlRootTags().empty());
    ASSERT_NE(GetThemeEntry(U32(-1)).image, nullptr);
    ExitGui();
    EXPECT_TRUE(QtmlRootTags().empty());
    EXPECT_TRUE(QtmlRootClones().empty());
    EXPECT_EQ(GetGuiState(2), 0);
    EXPECT_EQ(GetGuiBit(8, 3), 0);
    // The open windows keep their tags until the program's state goes.
    EXPECT_TRUE(GetWindowTag(0));
    EXPECT_EQ(GetThemeEntry(U32(-1)).image, nullptr);
    GuiFrameEnd(-7.0);
}
