#include "_InstanceClasses/CLevel.h"

#include "Fwk/FilePaths.h"
#include "Fwk/PngImages.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Types/BitmapLifetime.h"
#include "RGUI/UList.h"
#include "_DataClasses/DGameSettings.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelObjectEngine.h"

#include <allegro.h>

#include <deque>
#include <limits>
#include <vector>

Sx<BLevel> currentLevel;

namespace
{
constexpr const char* EditorImageNames[BLevel::EditorImageCount] = {
    "RavenGUI\\qlv_clipbook.png",
    "RavenGUI\\qlv_pathedit.png",
    "RavenGUI\\qlv_patherror.png",
};

// A reference that still holds its object: not empty, and counted above 0 when counted.
template <class T>
BIT Live(const Sx<T>& handle)
{
    return handle && (!handle.IsCounted() || handle.Count() > 0);
}

// A new 32-bit bitmap of the size cleared to the transparent colour; null for a size that is not
// positive or is above the bounds of the editing renders.
BITMAP* TransparentBitmap(S64 w, S64 h)
{
    if (w <= 0 || h <= 0 || w > BLevel::RenderMaxSide || h > BLevel::RenderMaxSide || w * h > BLevel::RenderMaxPixels)
        return nullptr;
    BITMAP* bitmap = create_bitmap_ex(32, S32(w), S32(h));
    if (bitmap != nullptr)
        clear_to_color(bitmap, S32(BLevel::TransparentColour));
    return bitmap;
}

// Unsigned byte order over the common length, the shorter first on a tie; -1, 0 or 1.
S32 CompareNames(std::string_view a, std::string_view b)
{
    const S32 order = a.compare(b); // char traits compare chars as unsigned bytes
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The binary search of both name lookups over names kept in ascending order; -1 when absent.
template <class Names, class NameOf>
S32 FindName(const Names& names, std::string_view name, NameOf&& nameOf)
{
    if (names.empty())
        return -1;
    S64 low = 0;
    S64 high = S64(names.size()) - 1;
    while (low <= high) {
        const S64 middle = (low + high) / 2;
        const S32 order = CompareNames(name, nameOf(names[std::size_t(middle)]));
        if (order == 0)
            return S32(middle);
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}
// Releases the handles [from, end) first to last, as the list's destruction does, with the next
// handles' counts and first lines hinted.
void ReleaseRange(LayerList& list, std::size_t from, std::size_t end)
{
    constexpr std::size_t Ahead = 8;
    for (std::size_t i = from; i < end; ++i) {
        if (i + Ahead < end) {
            list[i + Ahead].PrefetchCount();
            __builtin_prefetch(list[i + Ahead].Get());
        }
        list[i].Release();
    }
}

// Releases the handles first to last and empties the list.
void ReleaseInOrder(LayerList& list)
{
    ReleaseRange(list, 0, list.size());
    list.clear();
}

// The lists deferred teardowns left, in the order they would have been released, and how far
// the first one is released. Never destroyed: the program's end frees them before it tears down
// what objects use, and a process that never did keeps them reachable.
struct LeftLists
{
    std::deque<LayerList> lists;
    std::size_t done = 0;
    std::size_t handles = 0;
    // What the levels' copies took of the budget, given back as the last of them goes.
    std::vector<GameMemoryBudget::Reservation> held;
};
LeftLists& Left()
{
    static LeftLists* const left = new LeftLists;
    return *left;
}
S32 DeferringFrees = 0;
} // namespace

BLevel::DeferObjectFrees::DeferObjectFrees()
{
    ++DeferringFrees;
    BLevelObjectEngine::SetDeferringFrees(true);
}
BLevel::DeferObjectFrees::~DeferObjectFrees()
{
    if (--DeferringFrees == 0)
        BLevelObjectEngine::SetDeferringFrees(false);
}

BIT BLevel::FreeLeftObjects(std::size_t most)
{
    // The engines' blocks first: the objects left hold their engines.
    most -= BLevelObjectEngine::FreeLeftBlocks(most);
    LeftLists& left = Left();
    while (most > 0 && !left.lists.empty()) {
        LayerList& list = left.lists.front();
        const std::size_t end = left.done + std::min(most, list.size() - left.done);
        ReleaseRange(list, left.done, end);
        most -= end - left.done;
        left.handles -= end - left.done;
        left.done = end;
        if (left.done == list.size()) {
            left.lists.pop_front();
            left.done = 0;
        }
    }
    if (!left.lists.empty() || BLevelObjectEngine::LeftBlocks() != 0)
        return true;
    left.held.clear();
    return false;
}

std::size_t BLevel::LeftToFree() { return Left().handles + BLevelObjectEngine::LeftBlocks(); }

BLevel::BLevel() = default;

BLevel::~BLevel()
{
    // Left once only: a level the runtime has left does not run its exit script again.
    if (entered_)
        Exit();
    else
        tileBlock.Release();
    // A layer may look at the list while it is told; the count is read again at every step. The
    // layers ahead are hinted in three steps, each a run of layers before it is needed: the
    // handle's count and the first line, the fields the close reads, what they point to.
    constexpr std::size_t Ahead = 8;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::size_t n = layers.size();
        if (i + 3 * Ahead < n) {
            layers[i + 3 * Ahead].PrefetchCount();
            __builtin_prefetch(layers[i + 3 * Ahead].Get());
        }
        if (i + 2 * Ahead < n && layers[i + 2 * Ahead])
            layers[i + 2 * Ahead]->PrefetchClose(false);
        if (i + Ahead < n && layers[i + Ahead])
            layers[i + Ahead]->PrefetchClose(true);
        const Sx<ILevelLayer> layer = layers[i];
        if (!layer)
            continue;
        if (enteredOnce_)
            layer->OnLevelClose();
        else
            layer->OnLevelDiscard();
    }
    // The lists hold the last handles of the objects: released in the order their destruction
    // would, each with the next handles' counts and first lines hinted.
    const auto release = [](LayerList& list) {
        if (DeferringFrees == 0) {
            ReleaseInOrder(list);
        } else if (!list.empty()) {
            Left().handles += list.size();
            Left().lists.push_back(std::move(list));
            list.clear();
        }
    };
    release(layers);
    release(activeById_.Change());
    for (std::size_t g = groupLists.size(); g-- > 0;)
        release(groupLists[g]);
    for (LayerList* list : {&respawnWaitList, &otherLayers, &allObjects, &objectsByStartY, &objectsByStartX, &activeByY, &activeByX})
        release(*list);
    if (DeferringFrees != 0 && madeMemory.Bytes() != 0)
        Left().held.push_back(std::move(madeMemory));
    paths.clear();
    for (BITMAP*& image : editorImages_) {
        DestroyBitmap(image);
        image = nullptr;
    }
}

void BLevel::MarkAllDirty()
{
    if (Live(dirtPile))
        dirtPile->AddAll();
}

void BLevel::SetHeaderField1(U32 value) { SetHeaderValue_(headerField1, value); }
void BLevel::SetHeaderField2(U32 value) { SetHeaderValue_(headerField2, value); }

void BLevel::SetHeaderValue_(U32& field, U32 value)
{
    if (Live(dirtPile) && value != field) {
        dirtPile->AddAll();
        redrawState = 3;
    }
    field = value;
}

BLevelPath& BLevel::AddPath()
{
    paths.push_back(std::make_unique<BLevelPath>());
    return *paths.back();
}

VariableDeclaration* BLevel::FindVariable(std::string_view name)
{
    return FindDeclaredVariable(variables, name);
}

S32 BLevel::FindFlagIndex(std::string_view name) const
{
    return FindName(flagNames, name, [](const std::string& n) -> std::string_view { return n; });
}

void BLevel::MakeCurrent()
{
    if (currentLevel.Get() == this)
        return;
    currentLevel = this;
}

void BLevel::PurgeUnusedPaths()
{
    for (const std::unique_ptr<BLevelPath>& path : paths)
        if (path)
            path->SetUseCount(0);
    for (const Sx<ILevelLayer>& layer : layers) {
        if (!layer || layer->GetLayerType() != LayerTypeObject)
            continue;
        const S64 index = layer->GetTag();
        if (index >= 0 && U64(index) < paths.size() && paths[std::size_t(index)])
            paths[std::size_t(index)]->SetUseCount(paths[std::size_t(index)]->GetUseCount() + 1);
    }
    for (std::unique_ptr<BLevelPath>& path : paths)
        if (path && path->GetUseCount() == 0)
            path.reset();
}

void BLevel::ResetToDefault(const DGameSettings& settings)
{
    layers.clear();
    layers.push_back(Sx<ILevelLayer>(SITE_NEW BLevelBaseBacking(32, 32, 512, 16)));
    secondaryLevel = settings.pauseLevel;
    physicsParameters = settings.speedRules;
    redrawState = 3;
}

LayerList BLevel::CopyMarkedLayers() const
{
    LayerList marked;
    for (const Sx<ILevelLayer>& layer : layers)
        if (layer && layer->GetMark())
            marked.push_back(layer);
    return marked;
}

BITMAP* BLevel::RenderLayers(const LayerList& list)
{
    if (list.empty())
        return TransparentBitmap(32, 32);
    MarginBox box;
    for (const Sx<ILevelLayer>& layer : list)
        if (layer)
            box.Add(layer->GetSpriteBounds());
    BITMAP* bitmap = TransparentBitmap(box.Width(), box.Height());
    if (bitmap == nullptr)
        return nullptr;
    const std::array<S32, 4> noRect{};
    for (const Sx<ILevelLayer>& layer : list)
        if (layer)
            layer->DrawToBitmap(bitmap, F64(box.left), F64(box.top), 1.0, noRect.data());
    return bitmap;
}

BITMAP* BLevel::RenderMapBlock() const
{
    if (Live(tileBlock)) {
        const BLevelTileMap& block = *tileBlock;
        BITMAP* bitmap = TransparentBitmap(S64(block.GetTileWidth()) * block.GetWidth(),
                                           S64(block.GetHeight()) * block.GetTileHeight());
        if (bitmap != nullptr)
            tileBlock->RenderWhole(bitmap, 1.0);
        return bitmap;
    }
    if (Live(physBlock)) {
        const BLevelPhysMap& block = *physBlock;
        BITMAP* bitmap = TransparentBitmap(S64(block.GetCellWidth()) * block.GetWidth() + 1,
                                           S64(block.GetCellHeight()) * block.GetHeight() + 1);
        if (bitmap != nullptr)
            physBlock->DrawAllCells(bitmap, 1.0);
        return bitmap;
    }
    return TransparentBitmap(32, 32);
}

BITMAP* BLevel::GetEditorImage(EditorImage which)
{
    if (which >= EditorImageCount)
        return nullptr;
    if (!editorImageTried_[which]) {
        editorImageTried_[which] = true;
        // A missing or unreadable image is not a fault of the level: it stays null.
        try {
            CanThrowScope scope;
            editorImages_[which] = LoadPNG(GetModuleFolder() + EditorImageNames[which]);
        } catch (exception&) {
            editorImages_[which] = nullptr;
        }
    }
    return editorImages_[which];
}
