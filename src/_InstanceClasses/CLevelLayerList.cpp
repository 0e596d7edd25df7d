// The level's side of the editor's layer list: attaching the level to the editor and detaching it,
// the rows that mirror the layers, the four callbacks through which the list view reports the
// user's changes, and adding and cutting layers. Only an editing front end drives these.
#include "_InstanceClasses/CLevel.h"

#include "Fwk/Config/CConfigManager.h"
#include "Fwk/Format/Format.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Engine/CMain.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/UList.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <algorithm>

namespace
{
// These tags are shared by all levels and stay empty until SetLevelEditorTags is called, so each
// use below tests them first.
Sx<IQtmlTag> layerListTag;
std::array<Sx<IQtmlTag>, 2> scrollTags;

constexpr const char* ScrollSection = "LevelScroll";
constexpr const char* ScrollProperty = "pos";

void NoRowCallback(Sx<UList>&, U32) {}

// Value 0 of a row is its layer and value 1 its level. The root list differs: its value 0 is the
// level.
Sx<ILevelLayer> RowLayer(UList& row) { return row.Get<Sx<ILevelLayer>>(0); }

// Text [0] of every row of the list becomes its row number.
void RenumberRows(const Sx<UList>& list)
{
    if (!list)
        return;
    std::vector<Sx<UList>>& rows = list->GetChildren();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // An empty row is passed over but still uses up its number, since the number is the index
        // among the children.
        if (!rows[i])
            continue;
        std::vector<std::string>& texts = rows[i]->GetCells();
        if (texts.empty())
            texts.resize(1);
        texts[0] = BLevel::LayerRowNumber(U32(i));
        rows[i]->RefreshCellTag(0);
    }
}

// The level's layers again, one per row in row order; every row renumbered.
void RebuildLayers(BLevel& level, const Sx<UList>& root)
{
    // The rows hold their own handles, so the layers outlive this clear. The root must exist,
    // because its children are read without a test; both callers check it first.
    level.layers.clear();
    RenumberRows(root);
    for (const Sx<UList>& row : root->GetChildren())
        if (row)
            level.layers.push_back(RowLayer(*row));
}

void RefreshLayerList()
{
    if (layerListTag)
        CRavenGUI::RefreshListView(layerListTag);
}

void TellEditor(BLevel& level)
{
    if (level.editorLink)
        level.editorLink->LevelChanged();
}

// Drops the edited map whose row goes: the floating block merged in and dropped, the marks and
// the display flag cleared.
template <class Map, class Commit>
void DropEditedMap(BLevel& level, const Sx<ILevelLayer>& layer, Sx<Map>& edited, Sx<Map>& block, Commit commit)
{
    // The maps are compared by address, so removing some other layer leaves the edit state as it
    // is.
    if (!edited || edited.Get() != layer.Get())
        return;
    level.mapSelection.fill(BLevel::Unset);
    if (block)
        (level.*commit)(true);
    edited->ClearSelection();
    edited->SetEditDisplay(0);
    // The release comes last because the two calls before it still go through this handle.
    edited.Release();
}
} // namespace

// Has to run before EnterEditor, which registers no list view and restores no scroll position for
// a tag that is empty.
void SetLevelEditorTags(const Sx<IQtmlTag>& layerList, const Sx<IQtmlTag>& firstScroll, const Sx<IQtmlTag>& secondScroll)
{
    layerListTag = layerList;
    scrollTags = {firstScroll, secondScroll};
}

// Belongs after LeaveEditor, which reads the scroll positions from these tags and releases the
// list view through them.
void ReleaseLevelEditorTags()
{
    layerListTag.Release();
    for (Sx<IQtmlTag>& tag : scrollTags)
        tag.Release();
}

std::string BLevel::LayerRowNumber(U32 position) { return Format("#%5id", S32(position)); }

// Packs the layer's switches into the state word that OnLayerRowChanged takes apart again, so both
// must keep one layout: payload in bit 0, enabled 1, always enabled 2, visible 3, group 4 to 7,
// mirror 8 and 9, low draw parameter from 10, high one from 23. An enabled, visible layer with
// group 2, mirror 1, low 0 and high 9 gives 0x0480012A.
U32 BLevel::LayerRowWord(const ILevelLayer& layer)
{
    return U32(layer.GetDrawParamHigh()) << 23 | U32(layer.GetDrawParamLow()) << 10 | (U32(layer.GetMirror()) & 3) << 8 |
           (U32(layer.GetGroup()) << 4 & 0xFF) | U32(U08(layer.IsVisible())) << 3 |
           U32(U08(layer.IsAlwaysEnabled())) << 2 | U32(U08(layer.IsEnabled())) << 1 | U32(U08(layer.IsPayload()));
}

void BLevel::EnterEditor()
{
    const Sx<UList> list = layerList;
    editorActive = 1;
    if (layerListTag)
        CRavenGUI::RegisterListView(layerListTag, list,
                                    {OnLayerRowsReordered, OnLayerRowCopied, NoRowCallback, OnLayerRowRemoved,
                                     NoRowCallback, NoRowCallback, NoRowCallback},
                                    -1);
    MarkAllDirty();
    // An unset first position means that none was kept, so both tags stay where they are.
    if (editorScroll[0] == Unset)
        return;
    for (U32 i = 0; i < 2; ++i)
        if (scrollTags[i])
            (void)scrollTags[i]->SetIntProperty(ScrollProperty, editorScroll[i]);
}

void BLevel::LeaveEditor()
{
    editorActive = 0;
    if (layerListTag)
        CRavenGUI::ReleaseListView(layerListTag);
    // Read into the level first, so a later EnterEditor finds the positions even when they can't
    // be stored in the settings.
    for (U32 i = 0; i < 2; ++i)
        if (scrollTags[i])
            editorScroll[i] = scrollTags[i]->GetIntProperty(ScrollProperty);
    // Kept under the level file's LUCID: without a catalogued file there is no key to keep them by.
    if (!editorLink)
        return;
    const Sx<IGameData> data = CGameDataMaster::Get(editorLink->GetDataId());
    const Sx<CFileInfo> info = data ? CFileInfoManager::GetInfo(data->GetId()) : Sx<CFileInfo>();
    if (!info)
        return;
    // Both positions share this key and are told apart by the last argument, 0 or 1.
    const std::string key = LUCIDToText(info->GetLucid());
    CConfigManager& settings = CMain::Settings();
    (void)settings.SetS32(ScrollSection, key, editorScroll[0], 0);
    (void)settings.SetS32(ScrollSection, key, editorScroll[1], 1);
}

void BLevel::AddEditorLayer(const Sx<ILevelLayer>& layer, const std::string& name)
{
    // The layer joins the level even when there is no list to show it in; just the row depends on
    // the list.
    layers.push_back(layer);
    const U32 position = U32(layers.size() - 1);
    if (layer)
        layer->SetMark(true);
    if (!layer || !layerList)
        return;
    const Sx<UList> row(SITE_NEW UList());
    row->Set<Sx<ILevelLayer>>(0, layer);
    // The callbacks are static functions, so the row has to carry its level along.
    row->Set<Sx<BLevel>>(1, Sx<BLevel>(this));
    row->SetCells({LayerRowNumber(position), name});
    row->SetImages({layer->GetPreview()});
    row->SetColorValue(layer->GetDrawColour());
    row->SetState(LayerRowWord(*layer));
    row->SetChoice(layer->GetDrawParam1());
    // Only now: filling the row must not apply it to the layer.
    row->SetChangeCallback(OnLayerRowChanged);
    layerList->AddChild(row);
    RefreshLayerList();
    layer->SetMark(true);
    // The selection goes by row number, which is taken here to equal the layer's index.
    if (layerListTag)
        layerListTag->SetSelBit(position, 1);
}

// Applies the whole row to its layer, whichever cell was changed, because the callback isn't told
// which one it was.
void BLevel::OnLayerRowChanged(Sx<UList>& row, U32)
{
    if (!row)
        return;
    const Sx<ILevelLayer> layer = RowLayer(*row);
    const Sx<BLevel> level = row->Get<Sx<BLevel>>(1);
    if (!layer || !level)
        return;
    const U32 w = row->GetState();
    // Text 0 is the row number and text 1 the name; a row without the second text leaves the
    // layer's name alone.
    if (row->GetCells().size() > 1)
        layer->SetName(row->GetCells()[1]);
    layer->SetDrawParam1(row->GetChoice());
    layer->SetDrawColour(U32(row->GetColorValue()));
    layer->SetDrawParamLow(S32(w >> 10 & 0x1FFF));
    // Nine bits remain after the shift. A value of 16 has its last three bits clear and becomes
    // 17, while 9 stays 9.
    U32 targets = w >> 23;
    // The last target selector never holds 0.
    if ((targets & 7) == 0)
        targets = (targets & 0x1F8) | 1;
    layer->SetDrawParamHigh(S32(targets));
    (void)layer->SetGroup(S32(w >> 4 & 15));
    layer->SetMirror(S32(w >> 8 & 3));
    layer->SetVisible(w >> 3 & 1);
    layer->SetEnabled(w >> 1 & 1);
    layer->SetAlwaysEnabled(w >> 2 & 1);
    layer->SetIsPayload(w & 1);
    (void)layer->RenderPreview(nullptr);
    const S32 type = layer->GetLayerType();
    // An object layer marks nothing here; the types after it, up to the composition, have the
    // level repainted.
    if (type > LayerTypeObject && type <= LayerTypeComposition)
        level->MarkAllDirty();
    if (level->editorActive)
        TellEditor(*level);
}

void BLevel::OnLayerRowsReordered(Sx<UList>& list, U32)
{
    if (!list)
        return;
    const Sx<BLevel> level = list->Get<Sx<BLevel>>(0);
    if (!level)
        return;
    // A row without a level would be ignored by the change and removal callbacks, so each one is
    // given it again before the layers are rebuilt.
    for (const Sx<UList>& row : list->GetChildren())
        if (row)
            row->Set<Sx<BLevel>>(1, level);
    RebuildLayers(*level, list);
    RefreshLayerList();
    level->MarkAllDirty();
    TellEditor(*level);
}

void BLevel::OnLayerRowCopied(Sx<UList>& row, U32)
{
    if (!row)
        return;
    const Sx<ILevelLayer> layer = RowLayer(*row);
    const Sx<UList> root = row->GetParent();
    if (!layer || !root)
        return;
    const Sx<BLevel> level = root->Get<Sx<BLevel>>(0);
    if (!level)
        return;
    // The layer is replaced by a clone, since otherwise the copied row and its original would edit
    // one and the same layer.
    row->Set<Sx<ILevelLayer>>(0, layer->Clone());
    row->Set<Sx<BLevel>>(1, level);
    RebuildLayers(*level, root);
    level->MarkAllDirty();
    TellEditor(*level);
}

// The top bit of the index chooses what goes: 3 removes layer 3 and its row, 0x80000003 removes
// just row 3 and leaves the layers alone.
void BLevel::OnLayerRowRemoved(Sx<UList>& row, U32 index)
{
    if (!row)
        return;
    const Sx<BLevel> level = row->Get<Sx<BLevel>>(1);
    if (!level)
        return;
    // The position comes from the list view: one past the layers or the rows removes nothing.
    const U32 i = index & 0x7FFFFFFF;
    LayerList& layers = level->layers;
    if (i < layers.size()) {
        if ((index & 0x80000000u) == 0) {
            // This handle keeps the layer alive through both calls. They come before the erase, so
            // a floating block is merged while the map is still in the level.
            const Sx<ILevelLayer> layer = layers[i];
            DropEditedMap(*level, layer, level->editedTileMap, level->tileBlock, &BLevel::CommitTileBlock);
            DropEditedMap(*level, layer, level->editedPhysMap, level->physBlock, &BLevel::CommitPhysicsBlock);
        }
        layers.erase(layers.begin() + std::ptrdiff_t(i));
    }
    if (level->layerList && i < level->layerList->CountEntries())
        level->layerList->RemoveAt(i);
    RenumberRows(level->layerList);
    RefreshLayerList();
    level->MarkAllDirty();
    TellEditor(*level);
}

// Walks from the back, so an erase never shifts an index still to be visited, and inserts at the
// front, so the cut layers keep their order. Of A, B, C, D with B and D marked, it returns B, D
// and leaves A, C.
LayerList BLevel::CutMarkedLayers()
{
    LayerList cut;
    for (std::size_t i = layers.size(); i-- > 0;) {
        if (!layers[i] || !layers[i]->GetMark())
            continue;
        cut.insert(cut.begin(), layers[i]);
        layers.erase(layers.begin() + std::ptrdiff_t(i));
        if (layerList && i < layerList->CountEntries())
            layerList->RemoveAt(U32(i));
    }
    // The bits go by row number and would select the wrong rows once some are gone.
    if (layerListTag)
        std::fill(layerListTag->selectionBits.begin(), layerListTag->selectionBits.end(), 0u);
    // The view isn't refreshed, nothing is marked dirty and the editor isn't told here; that is
    // left to the caller.
    RenumberRows(layerList);
    return cut;
}
