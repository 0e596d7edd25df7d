// The level's layer list on a real multi list of markup, driven by a scripted keyboard and mouse:
// Delete on a selected row takes its layer out of the level through the list's fourth callback.
#include "RGUI/Gui/GuiFixture.h"

#include "RGUI/UList.h"
#include "TestLayer.h"
#include "_InstanceClasses/CLevel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
const std::string Markup = "<win=w dw=400 dh=400>\n"
                           "<multi=m mode=edit x=0 y=0 w=200 h=200>\n<item=t mode=tiles x=0 y=0 w=50 h=50>\n"
                           "</item>\n</multi>\n"
                           "<div=scroll>\n<bar=xs mode=x/>\n<bar=ys mode=y/>\n</div>\n</win>\n";

class LevelLayerListInput : public GuiTest::Gui
{
protected:
    void SetUp() override
    {
        Gui::SetUp();
        keyboard = AddDevice(1, "kbd");
        ASSERT_TRUE(Load(GuiTest::Theme + Markup));
        win = CRavenGUI::FindTag("w");
        ASSERT_TRUE(win);
        win->Layout(0, 0, 400, 400, 1, true, {0, 0, 400, 400});
        list = CRavenGUI::FindTag("w.m");
        SetLevelEditorTags(list, CRavenGUI::FindTag("w.scroll.xs"), CRavenGUI::FindTag("w.scroll.ys"));
        level = Sx<BLevel>(SITE_NEW BLevel());
        root = Sx<UList>(SITE_NEW UList(true));
        root->Set<Sx<BLevel>>(0, level);
        level->layerList = root;
    }
    void TearDown() override
    {
        if (list)
            CRavenGUI::ReleaseListView(list);
        ReleaseLevelEditorTags();
        list.Release();
        win.Release();
        root->Set<Sx<BLevel>>(0, Sx<BLevel>());
        for (const Sx<UList>& row : root->GetChildren())
            row->Set<Sx<BLevel>>(1, Sx<BLevel>());
        root.Release();
        level->layerList.Release();
        level.Release();
        Gui::TearDown();
    }
    void Step(S32 x, S32 y, U16 buttons = 0)
    {
        Tick(x, y, buttons);
        QtmlRect clip{0, 0, 400, 400};
        U32 flags = 0x7;
        (void)list->HandleInput(true, clip, -1, &flags);
    }
    void DeleteKey(BIT down) { Key(keyboard, 0x2E, down, true); }
    // The level attached to the list, with three layers A, B and C added through it.
    std::vector<ILevelLayer*> AttachThreeLayers()
    {
        level->EnterEditor();
        std::vector<ILevelLayer*> made;
        for (const char* name : {"A", "B", "C"}) {
            const Sx<ILevelLayer> layer(SITE_NEW TestLayer(LayerTypeBackground));
            made.push_back(layer.Get());
            level->AddEditorLayer(layer, name);
        }
        return made;
    }
    // A press on the empty part of the list, then only that row selected.
    void SelectOnly(U32 row)
    {
        Step(150, 150, 0x1);
        Step(150, 150, 0x2);
        (void)list->ResizeSelBits(3);
        std::fill(list->selectionBits.begin(), list->selectionBits.end(), 0u);
        list->SetSelBit(row, 1);
    }

    U32 keyboard = 0;
    Sx<IQtmlTag> win;
    Sx<IQtmlTag> list;
    Sx<BLevel> level;
    Sx<UList> root;
};

} // namespace

TEST_F(LevelLayerListInput, DeleteRemovesTheSelectedLayer)
{
    const std::vector<ILevelLayer*> made = AttachThreeLayers();
    ASSERT_EQ(list->listBinding.Get(), root.Get());
    SelectOnly(1);
    DeleteKey(true);
    Step(150, 150);
    DeleteKey(false);
    Step(150, 150);

    ASSERT_EQ(level->GetLayerCount(), 2u);
    EXPECT_EQ(level->GetLayer(0).Get(), made[0]);
    EXPECT_EQ(level->GetLayer(1).Get(), made[2]);
    ASSERT_EQ(root->CountEntries(), 2u);
    EXPECT_EQ(root->GetEntry(1)->GetCells(), (std::vector<std::string>{"#1", "C"}));
    EXPECT_EQ(root->GetEntry(1)->GetIndex(), 1u);
    EXPECT_EQ(list->children.Size(), 2u); // the view was rebuilt from the list
}

TEST_F(LevelLayerListInput, PastedCopyOfARowGetsAClonedLayer)
{
    const std::vector<ILevelLayer*> made = AttachThreeLayers();
    SelectOnly(0);
    Key(keyboard, 0x11, true);
    Key(keyboard, 'C', true);
    Step(150, 150);
    Key(keyboard, 'C', false);
    Key(keyboard, 'V', true);
    Step(11, 10); // over the first row
    Key(keyboard, 'V', false);
    Key(keyboard, 0x11, false);
    Step(150, 150);

    // The copy holds a clone of A's layer, in the level at the copy's place.
    ASSERT_EQ(root->CountEntries(), 4u);
    ASSERT_EQ(level->GetLayerCount(), 4u);
    std::vector<ILevelLayer*> originals;
    U32 clones = 0;
    for (U32 i = 0; i < 4; ++i) {
        const Sx<UList> row = root->GetEntry(i);
        ILevelLayer* layer = row->Get<Sx<ILevelLayer>>(0).Get();
        EXPECT_EQ(level->GetLayer(i).Get(), layer);
        EXPECT_EQ(row->GetCells()[0], BLevel::LayerRowNumber(i));
        if (std::find(made.begin(), made.end(), layer) != made.end())
            originals.push_back(layer);
        else
            clones += row->GetCells()[1] == "A";
    }
    EXPECT_EQ(originals, made);
    EXPECT_EQ(clones, 1u);
}
