// Dock areas in the running GUI: their records in the settings store, the layout of bands and
// content, the strips they draw and the docking, sizing and undocking by scripted drags.
#include "GuiFixture.h"

#include "Fwk/Hash/MurmurHash2A.h"
#include "Fwk/StringUtils.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/TagTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace GuiTest;

namespace
{
constexpr U32 GreenBg = 0xFF00AA00, GreenFg = 0xFF00FF00, BlueBg = 0xFF0000AA, BlueFg = 0xFF0000FF;
constexpr U32 RedBg = 0xFFAA0000, RedFg = 0xFFFF0000;

const std::string ToolTheme = "<theme=Carbon>\n"
                              "<color=tool.green bg=0xFF00AA00 fg=0xFF00FF00/>\n"
                              "<color=tool.blue bg=0xFF0000AA fg=0xFF0000FF/>\n"
                              "<color=tool.red bg=0xFFAA0000 fg=0xFFFF0000/>\n"
                              "<color=tool.none/>\n"
                              "</theme>\n";

// A main window at the origin holding an area of 400 x 300 with the tools given and a view.
std::string AreaMarkup(const std::vector<std::string>& colours)
{
    std::string tools;
    for (std::size_t k = 0; k < colours.size(); ++k)
        tools += "<tool=t" + std::to_string(k) + " color=tool." + colours[k] + ">\n</tool>\n";
    return "<win=$main dw=512 dh=512>\n<area=dock x=0 y=0 w=400 h=300>\n" + tools +
           "<div=view>\n</div>\n</area>\n</win>\n";
}

struct Line
{
    S32 x1, y1, x2, y2;
    U32 colour;
    BIT operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& l)
{
    return out << "(" << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2 << " " << std::hex << l.colour << std::dec
               << ")";
}

class Areas : public Gui
{
protected:
    void SetUp() override
    {
        Gui::SetUp();
        CRender::Init();
        CMain::Settings().DeleteSection(Tarea::Section);
    }
    void TearDown() override
    {
        Reset();
        CMain::Settings().DeleteSection(Tarea::Section);
        CRender::Exit();
        Gui::TearDown();
    }

    // Loads the markup and binds the main window at the origin; the area, laid out once.
    Tarea& Start(const std::string& markup)
    {
        EXPECT_TRUE(Load(ToolTheme + markup));
        (void)CRavenGUI::InitGuiWindowing(0, 0, 512, 512);
        CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
        CRavenGUI::UpdateWindowFrames(true);
        return Live();
    }
    static Tarea& Live()
    {
        const Sx<IQtmlTag> area = CRavenGUI::FindTag("main.dock");
        EXPECT_TRUE(area && area->IsTarea());
        return static_cast<Tarea&>(*area);
    }
    static Ttool& Tool(Tarea& area, U32 number)
    {
        Ttool* tool = area.ToolAt(number);
        EXPECT_NE(tool, nullptr);
        return *tool;
    }
    static std::vector<S32> Stored(const Tarea& area, U32 count)
    {
        std::vector<S32> values;
        for (U32 i = 0; i < count; ++i)
            values.push_back(CMain::Settings().GetS32(Tarea::Section, area.StoreKey(), -99, i));
        return values;
    }
    static void Store(const Tarea& area, const std::vector<S32>& values)
    {
        for (U32 i = 0; i < values.size(); ++i)
            (void)CMain::Settings().SetS32(Tarea::Section, area.StoreKey(), values[i], i);
    }
    static void Lay(Tarea& area)
    {
        area.Layout(0, 0, 512, 512, 1, true, {0, 0, 512, 512});
    }
    static std::vector<Line> Lines()
    {
        std::vector<Line> lines;
        for (U64 i = 0; i < CRender::RequestCount(); ++i)
            if (const RenderRequest& r = CRender::Requests()[i]; r.kind == CRender::KindLine)
                lines.push_back({r.x1, r.y1, r.x2, r.y2, r.colour});
        return lines;
    }
    static std::vector<Line> DrawLines(Tarea& area)
    {
        CRender::BeginFrame();
        area.redrawCountdown = 3;
        area.Draw({0, 0, 512, 512}, true);
        return Lines();
    }
    // One logic tick of the GUI with the mouse at (x, y) and button 1's transition.
    void Step(S32 x, S32 y, U16 buttons = 0)
    {
        Tick(x, y, buttons);
        Pass();
    }
    // A full drag: pressed at (x, y), moved by (dx, dy), released there, and one pass after.
    void Drag(S32 x, S32 y, S32 dx, S32 dy)
    {
        Step(x, y, 0x1);
        Step(x + dx / 2, y + dy / 2);
        Step(x + dx, y + dy);
        Step(x + dx, y + dy, 0x2);
    }
};
} // namespace

TEST_F(Areas, TheKeyIsTheFileHashAndTheLine)
{
    // The area's tag on line 42 of the file (line 1 holds the envelope).
    std::string markup = ToolTheme;
    const S32 before = S32(std::count(markup.begin(), markup.end(), '\n')) + 2;
    markup += std::string(std::size_t(41 - before), '\n');
    markup += "<win=$main dw=512 dh=512>\n<area=dock x=0 y=0 w=400 h=300>\n</area>\n</win>\n";
    ASSERT_TRUE(Load(markup));
    const Sx<IQtmlTag> area = CRavenGUI::FindTag("main.dock");
    ASSERT_TRUE(area && area->IsTarea());
    EXPECT_EQ(area->sourceLine, 42);
    const std::string key = static_cast<Tarea&>(*area).StoreKey();
    EXPECT_EQ(key, IntToHexText(MurmurHash2A("gui.qtml", 9, 0xBEAB00DA), 8) + "0000002A");
}

TEST_F(Areas, RecordsGoToTheStoreAndComeBack)
{
    Tarea& area = Start(AreaMarkup({"green", "blue", "red"}));
    // No records: the end mark alone.
    area.SaveToolAreas();
    EXPECT_EQ(Stored(area, 2), (std::vector<S32>{1, -99}));

    area.splits = {{2, 120, 1, 7}};
    area.SaveToolAreas();
    EXPECT_EQ(Stored(area, 6), (std::vector<S32>{0, 2, 1, 120, 1, -99}));
    area.splits.clear();
    area.LoadToolAreas();
    EXPECT_EQ(area.splits, (std::vector<ToolSplit>{{2, 120, 1, 0}}));
    EXPECT_EQ(Tool(area, 2).areaSlot, 1);
    EXPECT_EQ(Tool(area, 2).areaSplit, 0);
    EXPECT_EQ(Tool(area, 0).areaSlot, -1);

    // The writer never shortens the list: fewer records leave the old tail after the end mark.
    area.splits.clear();
    area.SaveToolAreas();
    EXPECT_EQ(Stored(area, 5), (std::vector<S32>{1, 2, 1, 120, 1}));
}

TEST_F(Areas, StoredListsAreOutsideInput)
{
    struct Row
    {
        const char* what;
        std::vector<S32> stored;
        std::vector<ToolSplit> splits;
    };
    const Row rows[] = {
        {"no end mark", {0, 1, 2, 100}, {{1, 100, 2, 0}}},
        {"elements after the mark", {0, 0, 0, 10, 1, 0, 1, 1, 20}, {{0, 10, 0, 0}}},
        {"a missing element reads 0", {0}, {{0, 0, 0, 0}}},
        {"tool beyond the list", {0, 2, 0, 10, 0, 1, 3, 30, 1}, {{1, 30, 3, 0}}},
        {"negative tool", {0, -1, 0, 10, 1}, {}},
        {"side outside 0 to 3", {0, 0, 4, 10, 0, 0, -1, 10, 0, 1, 0, 5, 1}, {{1, 5, 0, 0}}},
        {"negative size", {0, 0, 1, -5, 0, 1, 1, 5, 1}, {{1, 5, 1, 0}}},
        {"a tool docked twice keeps its first record", {0, 0, 1, 5, 0, 0, 2, 9, 1}, {{0, 5, 1, 0}}},
        {"a mark other than 0 or 1 ends the list", {7, 0, 1, 5}, {}},
    };
    for (const Row& row : rows) {
        Reset();
        CMain::Settings().DeleteSection(Tarea::Section);
        // The records are read by the constructor: stored first under the key of a first build.
        Tarea& first = Start(AreaMarkup({"green", "blue"}));
        Store(first, row.stored);
        Reset();
        Tarea& area = Start(AreaMarkup({"green", "blue"}));
        EXPECT_EQ(area.splits, row.splits) << row.what;
        for (U32 t = 0; t < 2; ++t) {
            const auto at = std::find_if(area.splits.begin(), area.splits.end(),
                                         [t](const ToolSplit& s) { return s.tool == t; });
            EXPECT_EQ(Tool(area, t).areaSlot, at == area.splits.end() ? -1 : at->side) << row.what;
            EXPECT_EQ(Tool(area, t).areaSplit, at == area.splits.end() ? -1 : S32(at - area.splits.begin()))
                << row.what;
        }
        // Layout and draw take whatever was read.
        Lay(area);
        (void)DrawLines(area);
    }
}

TEST_F(Areas, EarlierRecordsTakeTheCorners)
{
    struct Row
    {
        std::vector<ToolSplit> splits;
        QtmlRect first, second;
        std::array<S32, 4> client;
    };
    const Row rows[] = {
        // Left 100, then top 50.
        {{{0, 100, 0, 0}, {1, 50, 1, 0}}, {0, 0, 100, 300}, {100, 0, 400, 50}, {103, 53, 397, 297}},
        // Top 50, then left 100.
        {{{1, 50, 1, 0}, {0, 100, 0, 0}}, {0, 0, 400, 50}, {0, 50, 100, 300}, {103, 53, 397, 297}},
        // Two on the same side: the second band starts at the area's edge over the first.
        {{{0, 100, 0, 0}, {1, 50, 0, 0}}, {0, 0, 100, 300}, {0, 0, 150, 300}, {153, 3, 397, 297}},
        // Right and bottom.
        {{{0, 60, 2, 0}, {1, 40, 3, 0}}, {340, 0, 400, 300}, {0, 260, 340, 300}, {3, 3, 337, 257}},
    };
    for (const Row& row : rows) {
        Reset();
        Tarea& area = Start(AreaMarkup({"green", "blue"}));
        area.splits = row.splits;
        for (std::size_t k = 0; k < row.splits.size(); ++k) {
            Tool(area, row.splits[k].tool).areaSlot = row.splits[k].side;
            Tool(area, row.splits[k].tool).areaSplit = S32(k);
        }
        Lay(area);
        EXPECT_EQ(Tool(area, row.splits[0].tool).rect, row.first);
        EXPECT_EQ(Tool(area, row.splits[1].tool).rect, row.second);
        EXPECT_EQ(area.clientRect, row.client);
        EXPECT_EQ(Find(area, "view")->rect, (QtmlRect{row.client[0], row.client[1], row.client[2], row.client[3]}));
    }
}

TEST_F(Areas, SplittersAndHandleStrips)
{
    CRender::BeginFrame();
    Tarea::DrawHandleStrip({RedFg, GreenFg, BlueFg}, 10, 20, 110, 999, true);
    EXPECT_EQ(Lines(), (std::vector<Line>{{10, 20, 109, 20, 0},
                                          {10, 22, 109, 22, 0},
                                          {10, 21, 43, 21, RedFg},
                                          {43, 21, 76, 21, GreenFg},
                                          {76, 21, 109, 21, BlueFg}}));
    CRender::BeginFrame();
    Tarea::DrawHandleStrip({RedFg}, 5, 10, 999, 50, false);
    EXPECT_EQ(Lines(), (std::vector<Line>{{5, 10, 5, 49, 0}, {7, 10, 7, 49, 0}, {6, 10, 6, 49, RedFg}}));
    CRender::BeginFrame();
    Tarea::DrawSplitterH(GreenBg, 3, 50, 397);
    Tarea::DrawSplitterV(BlueBg, 100, 3, 297);
    EXPECT_EQ(Lines(), (std::vector<Line>{{3, 50, 396, 50, 0},
                                          {3, 51, 396, 51, GreenBg},
                                          {3, 52, 396, 52, 0},
                                          {100, 3, 100, 296, 0},
                                          {101, 3, 101, 296, BlueBg},
                                          {102, 3, 102, 296, 0}}));
}

TEST_F(Areas, AFreeAreaShowsTheToolsOnEverySide)
{
    Tarea& area = Start(AreaMarkup({"green", "blue"}));
    EXPECT_EQ(area.clientRect, (std::array<S32, 4>{3, 3, 397, 297}));
    const std::vector<Line> lines = DrawLines(area);
    ASSERT_EQ(lines.size(), 16u);
    // Left: x 0 to 2 from y 3 to 296, the middle split at 3 + 294 / 2.
    EXPECT_EQ(std::vector<Line>(lines.begin(), lines.begin() + 4),
              (std::vector<Line>{{0, 3, 0, 296, 0}, {2, 3, 2, 296, 0}, {1, 3, 1, 150, GreenFg},
                                 {1, 150, 1, 296, BlueFg}}));
    // Top: y 0 to 2 from x 3 to 396.
    EXPECT_EQ(lines[6], (Line{3, 1, 200, 1, GreenFg}));
    EXPECT_EQ(lines[7], (Line{200, 1, 396, 1, BlueFg}));
    // Nothing of its own while the countdown is out.
    CRender::BeginFrame();
    area.redrawCountdown = 0;
    area.Draw({0, 0, 512, 512}, true);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Areas, ADragOnAFreeStripDocksTheToolUnderThePointer)
{
    Tarea& area = Start(AreaMarkup({"green", "blue"}));
    // The upper half of the left strip is the first tool's.
    Drag(1, 50, 200, 0);
    EXPECT_EQ(area.splits, (std::vector<ToolSplit>{{0, 200, 0, 0}}));
    EXPECT_EQ(Tool(area, 0).areaSlot, 0);
    EXPECT_EQ(Tool(area, 1).areaSlot, -1);
    EXPECT_EQ(Stored(area, 6), (std::vector<S32>{0, 0, 0, 200, 1, -99}));
    Pass();
    EXPECT_EQ(Tool(area, 0).rect, (QtmlRect{0, 0, 200, 300}));
    EXPECT_EQ(area.clientRect, (std::array<S32, 4>{203, 3, 397, 297}));

    // The lower half of the bottom strip's tool list now holds only the second tool.
    Drag(300, 298, 0, -40);
    EXPECT_EQ(area.splits, (std::vector<ToolSplit>{{0, 200, 0, 200}, {1, 40, 3, 0}}));
    EXPECT_EQ(Tool(area, 1).areaSplit, 1);
    Pass();
    // All docked: the free sides are white and take no press.
    const std::vector<Line> lines = DrawLines(area);
    EXPECT_NE(std::find(lines.begin(), lines.end(), Line{398, 3, 398, 256, 0xFFFFFFFF}), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), Line{203, 1, 396, 1, 0xFFFFFFFF}), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), Line{201, 3, 201, 256, GreenBg}), lines.end());
    Drag(398, 100, -50, 0);
    EXPECT_EQ(area.splits.size(), 2u);
    EXPECT_EQ(area.dragSplit, -1);
}

TEST_F(Areas, ADockedPanelResizesAndClosesByItsStrip)
{
    Tarea& first = Start(AreaMarkup({"green", "blue"}));
    Store(first, {0, 0, 0, 100, 0, 1, 2, 50, 1});
    Reset();
    Tarea& area = Start(AreaMarkup({"green", "blue"}));
    ASSERT_EQ(area.clientRect, (std::array<S32, 4>{103, 3, 347, 297}));
    // The right panel grows as its strip moves left.
    Drag(348, 100, -30, 0);
    EXPECT_EQ(area.splits[1].size, 80);
    EXPECT_EQ(area.clientRect, (std::array<S32, 4>{103, 3, 317, 297}));
    // Beyond the far edge the left panel stops at 0; it stays docked while the drag runs.
    Step(101, 100, 0x1);
    Step(0, 100);
    EXPECT_EQ(area.splits[0].size, 0);
    EXPECT_EQ(area.dragSplit, 0);
    EXPECT_TRUE(area.IsDirty(0));
    Step(0, 100, 0x2);
    EXPECT_EQ(Stored(area, 9), (std::vector<S32>{0, 0, 0, 0, 0, 1, 2, 80, 1}));
    // The next pass undocks it; the store keeps the empty record until a later drag.
    Step(0, 100);
    EXPECT_EQ(area.splits, (std::vector<ToolSplit>{{1, 80, 2, 80}}));
    EXPECT_EQ(Tool(area, 0).areaSlot, -1);
    EXPECT_EQ(Tool(area, 0).areaSplit, -1);
    EXPECT_EQ(Tool(area, 1).areaSplit, 0);
    EXPECT_EQ(Stored(area, 4), (std::vector<S32>{0, 0, 0, 0}));
    EXPECT_FALSE(area.dragSplit != -1);
}

TEST_F(Areas, AJustDockedToolWithoutSizeFloatsAgain)
{
    Tarea& first = Start(AreaMarkup({"green", "blue"}));
    Store(first, {0, 1, 1, 0, 1});
    Reset();
    Tarea& area = Start(AreaMarkup({"green", "blue"}));
    EXPECT_EQ(Tool(area, 1).areaSlot, 1);
    EXPECT_EQ(Tool(area, 1).rect, (QtmlRect{0, 0, 400, 0}));
    Step(200, 200);
    EXPECT_TRUE(area.splits.empty());
    EXPECT_EQ(Tool(area, 1).areaSlot, -1);
    // A press that does not move leaves the new record empty, so it is undocked again.
    Step(1, 250, 0x1);
    EXPECT_EQ(area.splits, (std::vector<ToolSplit>{{1, 0, 0, 0}}));
    Step(1, 250, 0x2);
    Step(1, 250);
    EXPECT_TRUE(area.splits.empty());
}

TEST_F(Areas, UpdateAndDirtyWhileDragging)
{
    Tarea& area = Start(AreaMarkup({"green", "blue"}));
    area.Update(true);
    area.redrawCountdown = 0;
    EXPECT_FALSE(area.IsDirty(0));
    area.dragSplit = 0;
    EXPECT_TRUE(area.IsDirty(0));
    area.Update(false);
    EXPECT_EQ(area.redrawCountdown, 3);
    area.passive = true;
    EXPECT_FALSE(area.IsDirty(0));
    area.passive = false;
    area.dragSplit = -1;
}
