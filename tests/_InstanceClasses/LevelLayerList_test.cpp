// The level's editor layer list: rows added with their layers, the packed property word and its
// application, the four callbacks, cutting the marked layers, and attaching to and detaching from
// a list view and two scroll bars of inline markup.
#include "RGUI/ListTagFixture.h"

#include "Fwk/Config/CConfigManager.h"
#include "Main/Engine/CMain.h"
#include "RGUI/UList.h"
#include "ContainerWriter/LevelBuilder.h"
#include "Support/TestSprites.h"
#include "TestLayer.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelTileMap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
namespace lb = levelbuilder;

// Stands in for the party the level reports to. It hands out the id a test gives it and counts the
// LevelChanged calls, so a test can tell whether an operation was reported and how often.
class Attachment : public DLevelAttachment
{
public:
    QGEID GetDataId() override { return id; }
    void LevelChanged() override { ++changes; }
    QGEID id = NoQGEID;
    int changes = 0;
};

const std::string Editor = "<win=w>\n"
                           "<multi=layers x=0 y=0 w=300 h=200>\n<item=row l=0 r=0 y=0 h=10>\n</item>\n</multi>\n"
                           "<bar=sx mode=x x=0 y=200 w=300 h=8/>\n<bar=sy mode=y x=300 y=0 w=8 h=200/>\n"
                           "</win>\n";

// The level and the root list hold each other: the root keeps the level in slot 0, and the level
// keeps the root as layerList. A row added through the editor keeps its layer in slot 0 and the
// level in slot 1. Tests that do not call ShowEditor run the same row code with no list view.
class LevelLayerList : public ListTagTest
{
protected:
    void SetUp() override
    {
        ListTagTest::SetUp();
        CGameDataMaster::Init();
        level = Sx<BLevel>(SITE_NEW BLevel());
        // FullyDirty reads and replaces this pile, so the level needs one from the start.
        level->dirtPile = Sx<DirtPile>(SITE_NEW DirtPile());
        link = Sx<Attachment>(SITE_NEW Attachment());
        // The level and link share one object, so the counter read through link is the one the
        // level raises.
        level->editorLink = Sx<DLevelAttachment>(link.Get());
        root = Sx<UList>(SITE_NEW UList());
        root->Set<Sx<BLevel>>(0, level);
        level->layerList = root;
    }
    void TearDown() override
    {
        // The level code lets go of the tags before the tree they belong to is released.
        ReleaseLevelEditorTags();
        live.Release();
        made.Release();
        // The rows and the root hold the level that holds them.
        root->Set<Sx<BLevel>>(0, Sx<BLevel>());
        for (const Sx<UList>& row : root->GetChildren())
            if (row)
                row->Set<Sx<BLevel>>(1, Sx<BLevel>());
        root.Release();
        level->layerList.Release();
        level.Release();
        link.Release();
        CGameDataMaster::Exit();
        ListTagTest::TearDown();
    }

    // The editor's markup, shown, with its tags handed to the level code.
    void ShowEditor()
    {
        made = Build(Editor);
        ASSERT_TRUE(made);
        // The built tree serves as a template; the clone is what gets laid out, searched by Tag
        // and handed to the level.
        live = made->Clone(nullptr);
        live->Layout(0, 0, 800, 600, 1, true, {0, 0, 800, 600});
        SetLevelEditorTags(Tag("layers"), Tag("sx"), Tag("sy"));
    }
    // Needs ShowEditor first, since it searches the live tree.
    Sx<IQtmlTag> Tag(const std::string& id) { return Sx<IQtmlTag>(Find(*live, id)); }

    // n layers of the types, added through the editor.
    void AddLayers(std::vector<S32> types)
    {
        for (S32 type : types) {
            const Sx<ILevelLayer> layer(SITE_NEW TestLayer(type));
            // The name uses the count from before the add, so on an empty level the names run L0,
            // L1, L2.
            level->AddEditorLayer(layer, "L" + std::to_string(level->GetLayerCount()));
        }
    }
    Sx<UList> Row(U32 i) { return root->GetEntry(i); }
    std::vector<std::string> Numbers()
    {
        std::vector<std::string> texts;
        for (const Sx<UList>& row : root->GetChildren())
            texts.push_back(row->GetCells()[0]);
        return texts;
    }
    // Whether the pile was marked fully dirty; the level gets a fresh pile.
    BIT FullyDirty()
    {
        level->dirtPile->Flush();
        const DirtRect* r = level->dirtPile->First();
        // Only the x span of the first rectangle is compared. An empty pile gives null and counts
        // as not dirty.
        const BIT all = r != nullptr && r->x1 == -8388607 && r->x2 == 8388607;
        // With a fresh pile the next call sees only marks made after this one, so a test can also
        // call this just to discard earlier marks.
        level->dirtPile = Sx<DirtPile>(SITE_NEW DirtPile());
        return all;
    }

    Sx<BLevel> level;
    Sx<Attachment> link;
    Sx<UList> root;
    Sx<IQtmlTag> made;
    Sx<IQtmlTag> live;
};

// The state word packs a layer's settings: the high draw parameter from bit 23, the low one from
// bit 10, the group from bit 4 and single flags below.
TEST_F(LevelLayerList, RowNumbersAndThePropertyWord)
{
    // The formatter's width cuts to the lowest five digits and fills nothing: 0 shows no digit.
    EXPECT_EQ(BLevel::LayerRowNumber(3), "#3");
    EXPECT_EQ(BLevel::LayerRowNumber(0), "#");
    EXPECT_EQ(BLevel::LayerRowNumber(123456), "#23456");
    TestLayer layer(LayerTypeTileMap);
    EXPECT_EQ(BLevel::LayerRowWord(layer), 9u << 23 | 1u << 3 | 1u << 1); // the defaults
    layer.SetDrawParamHigh(0x1FF);
    layer.SetDrawParamLow(0x1ABC);
    (void)layer.SetGroup(21);
    layer.SetIsPayload(true); // no effect in the base
    // Group 21 is binary 10101, and its low three bits 101 show as 5. The low parameter 0x1ABC
    // takes 13 bits and so ends at bit 22, just below the high one.
    EXPECT_EQ(BLevel::LayerRowWord(layer), 0x1FFu << 23 | 0x1ABCu << 10 | 5u << 4 | 1u << 3 | 1u << 1);
}

TEST_F(LevelLayerList, AddedLayerGetsTheLastRowShownSelected)
{
    ShowEditor();
    level->AddLayer(Sx<ILevelLayer>(SITE_NEW TestLayer()));
    level->AddLayer(Sx<ILevelLayer>(SITE_NEW TestLayer()));
    level->AddLayer(Sx<ILevelLayer>(SITE_NEW TestLayer()));
    level->EnterEditor();
    const Sx<ILevelLayer> layer(SITE_NEW TestLayer(LayerTypeBackground));
    layer->SetDrawColour(0x80112233);
    layer->SetDrawParam1(77);
    level->AddEditorLayer(layer, "Sky");

    // AddLayer makes no row, so the three plain layers count in the level but not in the root: the
    // new layer has number 3 while its row has index 0.
    ASSERT_EQ(level->GetLayerCount(), 4u);
    EXPECT_EQ(level->GetLayer(3).Get(), layer.Get());
    EXPECT_TRUE(layer->GetMark());
    ASSERT_EQ(root->CountEntries(), 1u);
    const Sx<UList> row = Row(0);
    EXPECT_EQ(row->GetIndex(), 0u);
    EXPECT_EQ(row->GetCells(), (std::vector<std::string>{"#3", "Sky"}));
    EXPECT_EQ(row->Get<Sx<ILevelLayer>>(0).Get(), layer.Get());
    EXPECT_EQ(row->Get<Sx<BLevel>>(1).Get(), level.Get());
    EXPECT_EQ(row->GetImages(), std::vector<BITMAP*>{layer->GetPreview()});
    EXPECT_EQ(row->GetColorValue(), 0x80112233u);
    EXPECT_EQ(row->GetState(), BLevel::LayerRowWord(*layer));
    EXPECT_EQ(row->GetChoice(), 77);
    EXPECT_EQ(layer->GetName(), "New Layer"); // filling the row did not apply it
    // The selection bit follows the layer's position 3, not the row index 0.
    EXPECT_EQ(Tag("layers")->TestSelBit(3), 1u);
    EXPECT_EQ(link->changes, 0);
}

TEST_F(LevelLayerList, ChangedRowIsAppliedToItsLayer)
{
    // A new level is active without EnterEditor, so row changes are reported here until
    // editorActive is cleared below.
    AddLayers({LayerTypeObject});
    const Sx<ILevelLayer> layer = level->GetLayer(0);
    const Sx<UList> row = Row(0);
    row->SetChoice(12);
    EXPECT_EQ(layer->GetDrawParam1(), 12);
    EXPECT_EQ(link->changes, 1);
    // Targets 0b101'110'000: the last selector 0 becomes 1, the other six bits pass.
    row->SetState(0x170u << 23 | 0x1234u << 10 | 2u << 8 | 7u << 4 | 1u << 3 | 1u << 2);
    EXPECT_EQ(layer->GetDrawParamHigh(), 0x171);
    EXPECT_EQ(layer->GetDrawParamLow(), 0x1234);
    EXPECT_EQ(layer->GetGroup(), 7);
    row->SetCells({"#", "Hero"});
    EXPECT_EQ(layer->GetName(), "Hero");
    // The row's colour is wider than the layer's: the layer takes the low 32 bits, and the leading
    // 0x12 is dropped.
    row->SetColorValue(0x1234567890ull);
    EXPECT_EQ(layer->GetDrawColour(), 0x34567890u);
    // One report for each of the four setters: choice, state, cells and colour.
    EXPECT_EQ(link->changes, 4);
    level->editorActive = 0;
    row->SetChoice(13);
    EXPECT_EQ(link->changes, 4);
}

TEST_F(LevelLayerList, ChangingARowMarksTheLevelDirtyForLayersNotObjects)
{
    AddLayers({0, 1, 2, 3, 4, 5});
    // The layers were added in type order, so row index and type agree. The pile is emptied at the
    // top of each round, or marks from the round before could be taken for this change.
    for (U32 type = 0; type <= 5; ++type) {
        (void)FullyDirty();
        Row(type)->SetChoice(40);
        EXPECT_EQ(FullyDirty(), type != 0) << type;
    }
}

TEST_F(LevelLayerList, CutTakesTheMarkedLayersInOrder)
{
    ShowEditor();
    level->EnterEditor();
    AddLayers({0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<ILevelLayer*> all;
    for (U32 i = 0; i < 8; ++i) {
        all.push_back(level->GetLayer(i).Get());
        // Adding a layer through the editor marks it, so the ones that should stay must be
        // unmarked explicitly.
        level->GetLayer(i)->SetMark(i == 1 || i == 4 || i == 6);
    }
    const LayerList cut = level->CutMarkedLayers();
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].Get(), all[1]);
    EXPECT_EQ(cut[1].Get(), all[4]);
    EXPECT_EQ(cut[2].Get(), all[6]);
    ASSERT_EQ(level->GetLayerCount(), 5u);
    // Layers 0, 2, 3, 5 and 7 remain, so old layer 3 is now at position 2 and old layer 7 at
    // position 4.
    EXPECT_EQ(level->GetLayer(2).Get(), all[3]);
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"#", "#1", "#2", "#3", "#4"}));
    EXPECT_EQ(Row(4)->GetIndex(), 4u);
    EXPECT_EQ(Row(4)->Get<Sx<ILevelLayer>>(0).Get(), all[7]);
    const std::vector<U32>& bits = Tag("layers")->selectionBits;
    EXPECT_FALSE(bits.empty());
    // Every word of the bit vector must be zero; the check before it keeps an empty vector from
    // passing.
    EXPECT_EQ(std::count(bits.begin(), bits.end(), 0u), std::ptrdiff_t(bits.size()));

    // Nothing marked: nothing cut, but the selection is cleared and the rows numbered again.
    Tag("layers")->SetSelBit(2, 1);
    Row(0)->GetCells()[0] = "stale";
    EXPECT_TRUE(level->CutMarkedLayers().empty());
    EXPECT_EQ(level->GetLayerCount(), 5u);
    EXPECT_EQ(Tag("layers")->TestSelBit(2), 0u);
    EXPECT_EQ(Row(0)->GetCells()[0], "#");
    EXPECT_EQ(link->changes, 0);
}

TEST_F(LevelLayerList, RemovedRowOfTheEditedTileMapCommitsItsBlock)
{
    std::vector<Sx<DAnimation>> animations;
    for (U32 i = 0; i < 4; ++i)
        animations.push_back(testsprites::Animation({testsprites::Frame(16, 16, 0xFF000000 | i)}));
    const QGEID tiles = testsprites::Register(testsprites::Sprite(animations));
    const auto tileMap = [&] {
        Sx<BLevelTileMap> map(SITE_NEW BLevelTileMap());
        map->SetTileSet(tiles);
        map->AllocateGrid(4, 4);
        for (S32 y = 0; y < 4; ++y)
            for (S32 x = 0; x < 4; ++x)
                *map->GetCell(x, y) = std::make_shared<TileCell>(map->GetTileSet()->Entries[2], 0, 0);
        return map;
    };

    // The first round lets the removal commit the lifted block, the second passes the flag that
    // skips this. Layers and rows are cleared each time so that the map's row is again at position
    // 1.
    for (const BIT skip : {false, true}) {
        level->ClearLayers();
        root->Clear();
        const Sx<BLevelTileMap> map = tileMap();
        AddLayers({LayerTypeObject});
        // The same map is both a row's layer and the edited map, which is the case where removing
        // the row also has to end the tile edit.
        level->AddEditorLayer(Sx<ILevelLayer>(map.Get()), "Tiles");
        level->editedTileMap = map;
        level->mapSelection = {1, 1, 2, 2};
        map->SetEditDisplay(1);
        (*map->GetCell(1, 1))->Selected = 1;
        // The lift takes the tile of cell (1, 1) into tileBlock. Cell (3, 3) is selected only
        // afterwards, so the map still has a selection of its own when the row goes.
        ASSERT_TRUE(level->LiftTileSelection());
        (*map->GetCell(3, 3))->Selected = 1;
        Sx<UList> row = Row(1);
        // A position past the layers and the rows removes nothing.
        BLevel::OnLayerRowRemoved(row, 9);
        EXPECT_EQ(level->GetLayerCount(), 2u);
        EXPECT_EQ(root->CountEntries(), 2u);

        // The low bits give the position, here 1, and the top bit asks to leave the tile edit
        // alone. The layer and the row go either way; only the edited map, the block and the
        // selection differ.
        BLevel::OnLayerRowRemoved(row, 1 | (skip ? 0x80000000u : 0));
        EXPECT_EQ(level->GetLayerCount(), 1u);
        EXPECT_EQ(root->CountEntries(), 1u);
        EXPECT_TRUE(FullyDirty());
        if (skip) {
            EXPECT_EQ(level->editedTileMap.Get(), map.Get());
            EXPECT_TRUE(level->tileBlock);
            EXPECT_EQ(level->mapSelection[0], 1);
        } else {
            EXPECT_FALSE(level->editedTileMap);
            EXPECT_FALSE(level->tileBlock);
            EXPECT_EQ(level->mapSelection, (std::array<S32, 4>{BLevel::Unset, BLevel::Unset, BLevel::Unset, BLevel::Unset}));
            EXPECT_EQ((*map->GetCell(1, 1))->Tile->Index, 2u); // the block went back in
            EXPECT_EQ((*map->GetCell(3, 3))->Selected, 0);
            EXPECT_EQ(map->GetEditDisplay(), 0);
        }
    }
    // Four reports over the two rounds, although only two of the calls took a row out.
    EXPECT_EQ(link->changes, 4);
    // The skipping round ends with both still set, and TearDown does not clear them itself.
    level->editedTileMap.Release();
    level->tileBlock.Release();
}

TEST_F(LevelLayerList, CopiedRowGetsItsOwnLayer)
{
    AddLayers({0, 1});
    Sx<UList> copy(SITE_NEW UList(Row(1)));
    // The copy is in the root and the rows are renumbered before the callback runs. The callback
    // then puts the copy's own layer at position 1, which moves the original to 2.
    root->InsertChild(copy, 1);
    root->Renumber();
    BLevel::OnLayerRowCopied(copy, 1);
    ASSERT_EQ(level->GetLayerCount(), 3u);
    EXPECT_NE(level->GetLayer(1).Get(), level->GetLayer(2).Get());
    EXPECT_EQ(level->GetLayer(1).Get(), copy->Get<Sx<ILevelLayer>>(0).Get());
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"#", "#1", "#2"}));
    EXPECT_EQ(link->changes, 1);
    EXPECT_TRUE(FullyDirty());

    // The copy's row must change its own layer alone: the original, now at position 2, keeps its
    // value 2.
    copy->SetChoice(55);
    EXPECT_EQ(level->GetLayer(1)->GetDrawParam1(), 55);
    EXPECT_EQ(level->GetLayer(2)->GetDrawParam1(), 2);
}

TEST_F(LevelLayerList, ReorderedRowsReorderTheLayers)
{
    AddLayers({0, 1, 2});
    const ILevelLayer* first = level->GetLayer(0).Get();
    const ILevelLayer* last = level->GetLayer(2).Get();
    root->Reverse();
    // The emptied slot shows that the callback fills in a row's level again.
    Row(1)->Set<Sx<BLevel>>(1, Sx<BLevel>());
    // This callback is given the root instead of a row, and the layers take the order of the rows:
    // L2, L1, L0.
    BLevel::OnLayerRowsReordered(root, 0);
    EXPECT_EQ(level->GetLayer(0).Get(), last);
    EXPECT_EQ(level->GetLayer(2).Get(), first);
    EXPECT_EQ(Row(1)->Get<Sx<BLevel>>(1).Get(), level.Get());
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"#", "#1", "#2"}));
    EXPECT_EQ(Row(0)->GetCells()[1], "L2");
    EXPECT_EQ(link->changes, 1);
    EXPECT_TRUE(FullyDirty());
}

TEST_F(LevelLayerList, EnterAndLeaveKeepTheScrollPositions)
{
    // A catalogued level file gives the key.
    lb::Header header;
    const SContainerSpec file =
        lb::LevelSpec(3, fixtures::Lucid(41), {lb::Chunk(1, lb::HeaderPayload(header)), lb::Chunk(16, lb::SettingsPayload({}))}, {});
    // The file must be on disk under its id before Scan, so that the Load below finds it.
    folder.Write(LUCIDToText(file.id) + ".qlv", fixtures::GameFile(file));
    Scan();
    link->id = CGameDataMaster::Load(file.id, 3, 0);
    ASSERT_NE(link->id, NoQGEID);

    ShowEditor();
    const Sx<IQtmlTag> list = Tag("layers"), sx = Tag("sx"), sy = Tag("sy");
    (void)sx->SetIntProperty("pos", 5);
    (void)sy->SetIntProperty("pos", 6);
    sx->changed = sy->changed = false;
    // Only the first value is unset. The second is a usable 40, and still neither bar may move.
    level->editorScroll = {BLevel::Unset, 40};
    // A new level is already active, so it is switched off here; otherwise the check after
    // EnterEditor would pass without it doing anything.
    level->editorActive = 0;
    level->EnterEditor();
    EXPECT_EQ(level->editorActive, 1);
    EXPECT_EQ(list->listBinding.Get(), root.Get());
    EXPECT_EQ(list->listCallbacks[0], &BLevel::OnLayerRowsReordered);
    EXPECT_EQ(list->listCallbacks[1], &BLevel::OnLayerRowCopied);
    EXPECT_EQ(list->listCallbacks[3], &BLevel::OnLayerRowRemoved);
    for (U32 i : {2u, 4u, 5u, 6u})
        EXPECT_NE(list->listCallbacks[i], nullptr) << i;
    EXPECT_TRUE(FullyDirty());
    // The first value unset: both bars untouched.
    EXPECT_EQ(sx->GetIntProperty("pos"), 5);
    EXPECT_EQ(sy->GetIntProperty("pos"), 6);
    EXPECT_FALSE(sx->changed || sy->changed);

    (void)sx->SetIntProperty("pos", 120);
    (void)sy->SetIntProperty("pos", -7);
    // Leaving copies both bar positions into editorScroll and into the settings, with the level
    // file's id as key. The view loses its binding while the level keeps its layerList.
    level->LeaveEditor();
    EXPECT_EQ(level->editorActive, 0);
    EXPECT_FALSE(list->listBinding);
    EXPECT_EQ(level->layerList.Get(), root.Get());
    EXPECT_EQ(level->editorScroll, (std::array<S32, 2>{120, -7}));
    const std::string key = LUCIDToText(file.id);
    EXPECT_EQ(CMain::Settings().GetS32("LevelScroll", key, 0, 0), 120);
    EXPECT_EQ(CMain::Settings().GetS32("LevelScroll", key, 0, 1), -7);

    (void)sx->SetIntProperty("pos", 0);
    (void)sy->SetIntProperty("pos", 0);
    // With the bars at 0 and the flags down, the second entry must itself bring back 120 and -7.
    // The negative value is a real position and not the unset mark.
    sx->changed = sy->changed = false;
    level->EnterEditor();
    EXPECT_EQ(sx->GetIntProperty("pos"), 120);
    EXPECT_EQ(sy->GetIntProperty("pos"), -7);
    EXPECT_TRUE(sx->changed && sy->changed);
    EXPECT_EQ(link->changes, 0);
}
} // namespace
