// The scrolling canvas: its content measured, the bars beside it told the sizes, and the content
// laid out shifted by the bars' positions.

#include "GuiFixture.h"

#include <gtest/gtest.h>

using namespace GuiTest;
using namespace CRavenGUI;

namespace
{
class Canvas : public Gui
{
protected:
    void SetUp() override
    {
        Gui::SetUp();
        Screen = {1024, 768, 0, false};
    }
    void Start(const std::string& markup)
    {
        ASSERT_TRUE(Load(markup));
        (void)InitGuiWindowing(0, 0, 1024, 768);
        BindWindowTag(FindTag("main"), 0);
        UpdateWindowFrames(true);
    }
    static Tbig& Big(const char* path) { return static_cast<Tbig&>(*FindTag(path)); }
    static S32 Value(const char* path, const char* name) { return FindTag(path)->GetIntProperty(name); }
};

const std::string Scrolled = "<win=$main dw=640 dh=480>\n<div=pane x=0 y=0 w=400 h=300>\n"
                             "<big=canvas x=0 y=0 w=400 h=300>\n"
                             "<div=child x=0 y=16 w=368 h=512>\n</div>\n<div=flat x=0 w=10 t=0 b=0>\n</div>\n"
                             "</big>\n<div=scroll x=500 y=0 w=40 h=300>\n"
                             "<bar=xs mode=x x=0 y=280 w=40 h=20/>\n<bar=ys mode=y x=20 y=0 w=20 h=280/>\n"
                             "</div>\n</div>\n</win>\n";

TEST_F(Canvas, TellsItsBarsTheContentAndTheViewAndScrollsByTheirPositions)
{
    Start(Scrolled);
    Tbig& canvas = Big("main.pane.canvas");
    EXPECT_EQ(canvas.contentWidth, 368);
    EXPECT_EQ(canvas.contentHeight, 528);
    Pass();
    // Narrower than the view: raised to it, the bar's thumb fills the bar.
    EXPECT_EQ(canvas.contentWidth, 400);
    EXPECT_EQ(Value("main.pane.scroll.xs", "pos"), 0);
    EXPECT_EQ(Value("main.pane.scroll.xs", "beg"), 0);
    EXPECT_EQ(Value("main.pane.scroll.xs", "end"), 400);
    EXPECT_EQ(Value("main.pane.scroll.xs", "range"), 400);
    EXPECT_EQ(Value("main.pane.scroll.ys", "beg"), 0);
    EXPECT_EQ(Value("main.pane.scroll.ys", "end"), 528);
    EXPECT_EQ(Value("main.pane.scroll.ys", "range"), 300);

    // The vertical bar at 100: the content's parent rectangle is raised by 100 and has no height.
    (void)FindTag("main.pane.scroll.ys")->SetIntProperty("pos", 100);
    UpdateWindowFrames(false);
    EXPECT_EQ(canvas.scrollY, 100);
    EXPECT_EQ(canvas.scrollX, 0);
    const QtmlRect child = FindTag("main.pane.canvas.child")->rect;
    EXPECT_EQ(child, (QtmlRect{0, -84, 368, 428}));
    const QtmlRect flat = FindTag("main.pane.canvas.flat")->rect;
    EXPECT_EQ(flat.top, -100);
    EXPECT_EQ(flat.bottom, -100);
    // A bar at rest is not written again.
    Pass();
    FindTag("main.pane.scroll.xs")->changed = false;
    Pass();
    EXPECT_FALSE(FindTag("main.pane.scroll.xs")->changed);

    // Content shorter than the view: the vertical bar goes back to 0; a horizontal content wider
    // than the view keeps its bar's position.
    canvas.contentHeight = 120;
    canvas.contentWidth = 500;
    (void)FindTag("main.pane.scroll.xs")->SetIntProperty("pos", 50);
    // The input pass alone: the next layout would measure the content again.
    HandleGuiInput();
    EXPECT_EQ(Value("main.pane.scroll.ys", "pos"), 0);
    EXPECT_EQ(Value("main.pane.scroll.ys", "end"), 300);
    EXPECT_EQ(Value("main.pane.scroll.xs", "pos"), 50);
    EXPECT_EQ(Value("main.pane.scroll.xs", "end"), 500);
}

TEST_F(Canvas, MeasuresTheChildrenOfAnInsertionPointAndWithoutBarsNeverScrolls)
{
    Start("<tag=scrolled>\n<big=canvas l=0 t=0 r=0 b=0>\n<sub/>\n</big>\n</tag>\n"
          "<win=$main dw=640 dh=480>\n<div=pane x=0 y=0 w=200 h=100>\n<scrolled=area>\n"
          "<div=inner x=10 y=20 w=300 h=400>\n</div>\n</scrolled>\n</div>\n</win>\n"
          "<win=$empty dw=100 dh=100>\n<big=canvas x=0 y=0 w=50 h=50>\n</big>\n</win>\n");
    // The canvas is the one big tag in the pane.
    IQtmlTag* canvas = nullptr;
    std::vector<IQtmlTag*> open{FindTag("main.pane").Get()};
    while (!open.empty() && canvas == nullptr) {
        IQtmlTag* at = open.back();
        open.pop_back();
        if (at->IsTbig())
            canvas = at;
        for (std::size_t i = 0; i < at->children.Size(); ++i)
            open.push_back(at->children.At(i).Get());
    }
    ASSERT_NE(canvas, nullptr);
    Tbig& big = static_cast<Tbig&>(*canvas);
    EXPECT_EQ(big.contentWidth, 310);
    EXPECT_EQ(big.contentHeight, 420);
    Pass();
    EXPECT_FALSE(big.xBar);
    EXPECT_FALSE(big.yBar);
    EXPECT_EQ(big.contentWidth, 310);
    UpdateWindowFrames(true);
    EXPECT_EQ(big.scrollX, 0);
    EXPECT_EQ(big.scrollY, 0);

    // A canvas without children measures nothing.
    const Sx<IQtmlTag> empty = FindTag("empty");
    empty->Layout(0, 0, 100, 100, 0, true, {0, 0, 100, 100});
    EXPECT_EQ(Big("empty.canvas").contentWidth, 0);
    EXPECT_EQ(Big("empty.canvas").contentHeight, 0);
}
} // namespace
