// Entering, leaving and resetting a level, its saved state in the save slot, and the activation
// step that wakes and puts to sleep the objects around the camera.
#include "_InstanceClasses/CLevel.h"

#include "Fwk/Config/CConfigManager.h"
#include "Fwk/LoadingFrames.h"
#include "Fwk/WalkPool.h"
#include "Platform/PlatLargePages.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_InstanceClasses/CLevelObject.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
constexpr U32 SorterTableSize = 1048576;
constexpr U32 SortPasses = 8;
constexpr const char* PhantomKey = "PHANTOM";
constexpr const char* VariableSuffix = "0";
constexpr S32 DefaultScreenWidth = 256, DefaultScreenHeight = 224;

// The music calls of the audio system.
class AudioLevelMusic final : public ILevelMusic
{
public:
    MUSIC Load(QGEID collection, U32 track) override { return CAudio::Music_Load(collection, track); }
    void Play(MUSIC music, U32 mode) override { CAudio::Music_Play(music, mode); }
    void Stop(MUSIC music, U32 ticks) override { CAudio::Music_Stop(music, ticks); }
    void UnLoad(MUSIC music) override { CAudio::Music_UnLoad(music); }
};

AudioLevelMusic audioMusic;
ILevelMusic* levelMusic = &audioMusic;
CConfigManager* saveSlot = nullptr;
const DGameSettings* gameSettings = nullptr;

BLevelObject* AsObject(const Sx<ILevelLayer>& layer) { return layer ? layer->AsLevelObject() : nullptr; }

U64 PropertyWord(const Sx<ILevelLayer>& layer)
{
    const BLevelObject* object = AsObject(layer);
    return object ? object->GetPropertyWord() : 0;
}

BIT IsObject(const Sx<ILevelLayer>& layer) { return layer && layer->GetLayerType() == LayerTypeObject; }

// For the walks over every layer as a level is left: the count and first line of the layer some
// places ahead (what its handle's copy, its type and an empty notice read) and, one step nearer,
// an object's flag word.
constexpr std::size_t LeaveAhead = 8;
void PrefetchLeaving(const LayerList& layers, std::size_t i, BIT flags)
{
    if (i + 2 * LeaveAhead < layers.size()) {
        layers[i + 2 * LeaveAhead].PrefetchCount();
        __builtin_prefetch(layers[i + 2 * LeaveAhead].Get());
    }
    if (flags && i + LeaveAhead < layers.size())
        if (const BLevelObject* object = AsObject(layers[i + LeaveAhead]))
            object->PrefetchVisibility();
}

void Empty(LayerList& list) { list.clear(); }

// A large level's objects are walked several times a tick; spread over small pages, nearly
// every visit misses the address cache. Each 2 MB stretch of the heap that is at least half
// objects goes into one 2 MB page (what else lies in it becomes resident too).
constexpr std::size_t LargePageObjects = 1024;
// The system copies each stretch into its page: a few at a time, with the loading frames between,
// and none once a close is requested.
constexpr std::uintptr_t StretchesAtOnce = 8;

void KeepObjectsInLargePages(const LayerList& objects)
{
    if (objects.size() < LargePageObjects)
        return;
    // The object bytes in each stretch, an object that straddles two counted in both.
    std::vector<std::pair<std::uintptr_t, U64>> bytes;
    for (const Sx<ILevelLayer>& layer : objects)
        if (const BLevelObject* object = AsObject(layer)) {
            const auto at = reinterpret_cast<std::uintptr_t>(object), end = at + sizeof(BLevelObject);
            for (std::uintptr_t stretch = at / PlatLargePageSize; stretch <= (end - 1) / PlatLargePageSize; ++stretch) {
                const std::uintptr_t from = std::max(at, stretch * PlatLargePageSize);
                const std::uintptr_t to = std::min(end, (stretch + 1) * PlatLargePageSize);
                bytes.emplace_back(stretch, to - from);
            }
        }
    std::sort(bytes.begin(), bytes.end());
    std::uintptr_t runFirst = 0, runEnd = 0; // stretches [runFirst, runEnd)
    BIT closing = false;
    const auto flush = [&] {
        for (std::uintptr_t first = runFirst; first < runEnd && !closing; first += StretchesAtOnce) {
            (void)PlatPreferLargePages(reinterpret_cast<const void*>(first * PlatLargePageSize),
                                       std::min(StretchesAtOnce, runEnd - first) * PlatLargePageSize);
            closing = !LoadingFrames::Pulse();
        }
        runFirst = runEnd = 0;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uintptr_t stretch = bytes[i].first;
        U64 total = 0;
        for (; i < bytes.size() && bytes[i].first == stretch; ++i)
            total += bytes[i].second;
        if (total < PlatLargePageSize / 2)
            continue;
        if (stretch != runEnd)
            flush();
        if (runEnd == 0)
            runFirst = stretch;
        runEnd = stretch + 1;
    }
    flush();
}

// A margin's region around the view: both ends of each range.
struct Region
{
    F64 left, top, right, bottom;

    // Left and top ends included, right and bottom ends excluded.
    BIT Holds(F64 x, F64 y) const { return x >= left && y >= top && x < right && y < bottom; }
};
} // namespace

void SetLevelMusic(ILevelMusic* music) { levelMusic = music ? music : &audioMusic; }
void SetLevelSaveSlot(CConfigManager* store) { saveSlot = store; }
void SetLevelGameSettings(const DGameSettings* settings) { gameSettings = settings; }

// The script runs for one interpreter step only; what it would do after a wait never happens.
void BLevel::RunOnce_(const LevelScript& script, Sx<CEasyScriptRunner>& runner)
{
    if (script.words.empty())
        return;
    runner = Sx<CEasyScriptRunner>(SITE_NEW CEasyScriptRunner());
    // Held here as well: the script may reset or leave the level while it runs.
    const Sx<CEasyScriptRunner> running = runner;
    if (running->Load(script.words, script.data))
        (void)running->RunOnce();
    runner.Release();
}

void BLevel::StartMusic_()
{
    musicHandle = MUSIC(-1);
    if (musicNumber == -1)
        return;
    const QGEID collection = gameSettings ? QGEID(gameSettings->musicId) : NoQGEID;
    musicHandle = levelMusic->Load(collection, U32(musicNumber));
    levelMusic->Play(musicHandle, musicPlayMode);
}

void BLevel::StopMusic_()
{
    if (musicNumber == -1)
        return;
    levelMusic->Stop(musicHandle, 0);
    levelMusic->UnLoad(musicHandle);
    musicHandle = MUSIC(-1);
}

void BLevel::ApplyObjectRules_(U32 i)
{
    const Sx<ILevelLayer>& layer = layers[i];
    if (layer->IsAlwaysEnabled() && layer->IsEnabled()) {
        if (BLevelObject* object = AsObject(layer))
            object->MarkListed();
        activeByX.push_back(layer);
        activeByY.push_back(layer);
        activeById_.Change().push_back(layer);
    }
    if (!layer->IsAlwaysEnabled())
        layer->SetEnabled(false);
    if (i > 0 && IsObject(layers[i - 1]) && layers[i - 1]->IsPayload())
        if (BLevelObject* object = AsObject(layer))
            object->SetPayload(S32(i - 1));
}

BIT BLevel::Enter()
{
    // The group lists and the segment graph are only ever added to: one entry per level object.
    if (enteredOnce_)
        return false;
    enteredOnce_ = true;
    entered_ = true;

    cameraX = previousCameraX = cameraTargetX = 0.0;
    cameraY = previousCameraY = cameraTargetY = 0.0;
    cameraMode = 0;
    frameCounter = 0;
    screenWidth = gameSettings ? gameSettings->gameWidth : DefaultScreenWidth;
    screenHeight = gameSettings ? gameSettings->gameHeight : DefaultScreenHeight;
    activationMargin = {-64, -64, 64, 64};
    deactivationMargin = {-96, -96, 96, 96};

    radixSorter.Table.resize(SorterTableSize, 0);
    radixSorter.PassCount = SortPasses;
    searchParameters = {8, 8};

    for (LayerList* list : {&respawnWaitList, &activeByX, &activeByY, &objectsByStartX, &objectsByStartY, &allObjects,
                            &otherLayers})
        Empty(*list);
    Empty(activeById_.Change());

    for (U32 i = 0; i < layers.size(); ++i) {
        (void)LoadingFrames::Pulse();
        const Sx<ILevelLayer> layer = layers[i];
        if (!layer)
            continue;
        // The walks' notes of a layer name its level.
        if (layer->GetOwnerLevel() != this)
            layer->SetOwnerLevel(this);
        layer->OnLevelEnter();
        if (layer->GetLayerType() == LayerTypeObject) {
            const S32 group = layer->GetGroup();
            if (group != 0)
                groupLists[U32(group)].push_back(layer);
            objectsByStartX.push_back(layer);
            objectsByStartY.push_back(layer);
            allObjects.push_back(layer);
            ApplyObjectRules_(i);
        } else {
            if (layer->GetLayerType() == LayerTypePhysMap)
                physicsMap = Sx<BLevelPhysMap>(dynamic_cast<BLevelPhysMap*>(layer.Get()));
            otherLayers.push_back(layer);
        }
    }

    radixSorter.Sort(objectsByStartX, LayerSortKey::StartX);
    radixSorter.Sort(objectsByStartY, LayerSortKey::StartY);
    radixSorter.Sort(activeByX, LayerSortKey::X);
    radixSorter.Sort(activeByY, LayerSortKey::Y);

    for (const Sx<ILevelLayer>& layer : layers) {
        (void)LoadingFrames::Pulse();
        if (layer)
            layer->SaveStartState();
    }
    KeepObjectsInLargePages(allObjects);

    UpdateActivation();
    BuildCollisionGraph();
    RunOnce_(entryScript, entryRunner);
    StartMusic_();
    LoadPhantoms();
    return true;
}

void BLevel::Exit()
{
    StorePhantoms();
    if (musicNumber != -1) {
        StopMusic_();
        musicNumber = -1;
    }
    RunOnce_(exitScript, exitRunner);
    for (U32 i = 0; i < layers.size(); ++i) {
        PrefetchLeaving(layers, i, false);
        if (const Sx<ILevelLayer> layer = layers[i])
            layer->OnLevelExit();
    }
    entered_ = false;
}

void BLevel::Reset()
{
    StorePhantoms();
    StopMusic_();
    RunOnce_(exitScript, exitRunner);
    for (U32 i = 0; i < layers.size(); ++i)
        if (const Sx<ILevelLayer> layer = layers[i]) {
            layer->RestoreStartState(0);
            layer->ClearChanged();
        }
    cameraX = previousCameraX = cameraTargetX = 0.0;
    cameraY = previousCameraY = cameraTargetY = 0.0;
    frameCounter = 0;
    for (LayerList* list : {&respawnWaitList, &activeByX, &activeByY})
        Empty(*list);
    Empty(activeById_.Change());
    for (U32 i = 0; i < layers.size(); ++i)
        if (IsObject(layers[i]))
            ApplyObjectRules_(i);
    radixSorter.Sort(activeByX, LayerSortKey::X);
    radixSorter.Sort(activeByY, LayerSortKey::Y);
    UpdateActivation();
    RunOnce_(entryScript, entryRunner);
    StartMusic_();
    LoadPhantoms();
}

std::string BLevel::SaveSection_() const
{
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(GetId());
    return LUCIDToText(info ? info->GetLucid() : LUCID{});
}

void BLevel::StorePhantoms()
{
    if (saveSlot == nullptr)
        return;
    std::vector<U32> words((layers.size() + 31) / 32, 0);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        PrefetchLeaving(layers, i, true);
        if (IsObject(layers[i]) && (PropertyWord(layers[i]) & BLevelObject::LevelFlagBit) != 0)
            words[i / 32] |= 1u << (i % 32);
    }
    const std::string section = SaveSection_();
    for (U32 w = 0; w < words.size(); ++w)
        (void)saveSlot->SetS32(section, PhantomKey, S32(words[w]), w);
    for (const VariableDeclaration& v : variables)
        v.Write(*saveSlot, section, VariableSuffix);
}

void BLevel::LoadPhantoms()
{
    if (saveSlot == nullptr)
        return;
    const std::string section = SaveSection_();
    std::vector<U32> words((layers.size() + 31) / 32, 0);
    for (U32 w = 0; w < words.size(); ++w)
        words[w] = U32(saveSlot->GetS32(section, PhantomKey, 0, w));
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (!IsObject(layers[i]))
            continue;
        if (BLevelObject* object = AsObject(layers[i])) {
            const BIT phantom = (words[i / 32] >> (i % 32)) & 1;
            const U64 word = object->GetPropertyWord() & ~BLevelObject::LevelFlagBit;
            object->SetPropertyWord(word | (phantom ? BLevelObject::LevelFlagBit : 0));
        }
    }
    for (VariableDeclaration& v : variables)
        v.Read(*saveSlot, section, VariableSuffix);
}

void BLevel::SetAsleep_(ILevelLayer& layer)
{
    const BIT was = layer.IsEnabled();
    layer.SetEnabled(false);
    if (was && !layer.IsEnabled())
        sleptNow_.push_back(&layer);
}

namespace
{
// Flags of an activation record: awake once its position has been judged, its event words
// already cleared, put to sleep by its position.
constexpr U08 EntryAwake = 1, EntryCleared = 2, EntrySlept = 4;
// Entries in one run of the walk that takes them, and of the check of the kept order.
constexpr std::size_t ActivationRun = 4096, KeptCheckRun = 4096;
} // namespace

BIT BLevel::OrderStillKept_() const
{
    const std::size_t n = keptIds_.size();
    if (!orderKept_ || activeById_.size() != n || activeByX.size() != n || activeByY.size() != n)
        return false;
    // Every list against its kept order, in runs: a run that meets another entry says so, and a
    // run that sees that between two lists stops there.
    std::atomic<BIT> changed{false};
    const auto check = [&](std::size_t, std::size_t begin, std::size_t end) {
        const std::array<std::pair<const LayerList*, const ILevelLayer* const*>, 3> lists{
            {{&activeById_.Items(), keptIds_.data()}, {&activeByX, keptInPlace_[0].data()}, {&activeByY, keptInPlace_[1].data()}}};
        for (const auto& [list, kept] : lists) {
            if (changed.load(std::memory_order_relaxed))
                return;
            const Sx<ILevelLayer>* const entries = list->data();
            for (std::size_t i = begin; i < end; ++i)
                if (entries[i].Get() != kept[i]) {
                    changed.store(true, std::memory_order_relaxed);
                    return;
                }
        }
    };
    WalkPool::ForRuns(n, KeptCheckRun, check);
    return !changed.load(std::memory_order_relaxed);
}

void BLevel::TakeActivationEntries_(U32 xFirst, U32 xEnd, U32 yFirst, U32 yEnd, BIT savePositions)
{
    const std::size_t n = activeById_.size();
    if (!placeOfIdKnown_) {
        for (U32 k = 0; k < 2; ++k) {
            placeOfId_[k].resize(n);
            for (std::size_t i = 0; i < n; ++i)
                placeOfId_[k][keptPlace_[k][i]] = U32(i);
        }
        placeOfIdKnown_ = true;
    }
    groupMembers_.clear();
    for (const LayerList& group : groupLists)
        for (const Sx<ILevelLayer>& member : group)
            groupMembers_.push_back(member.Get());
    std::sort(groupMembers_.begin(), groupMembers_.end());

    activationFlags_.resize(n);
    // The x and y lists' keys go straight to their places there.
    std::array<U64*, 2> placeKeys{};
    for (U32 k = 0; k < 2; ++k) {
        positionKeys_[k].resize(n);
        placeKeys[k] = positionKeys_[k].data();
    }
    // The ids and groups the last step left, while they still hold; else the objects' own.
    const BIT idsKept = idWordsKept_ && keptIdWords_.size() == n && idWordsChanges_ == BLevelObject::IdOrEngineChanges();
    // The kept words are the walk's own; the step keeps them again only from what it writes.
    if (idsKept)
        idWords_.swap(keptIdWords_);
    idWordsKept_ = false;
    idWords_.resize(n);
    if (idsKept && checkWalkNotes)
        for (std::size_t j = 0; j < n; ++j)
            if (const ILevelLayer& layer = *activeById_[j];
                idWords_[j].id != U32(layer.GetOrderKey()) || idWords_[j].group != layer.GetGroup())
                StaleNote_("kept id or group", j);
    // Each visit is short and reads a few lines of an object far from the last: the hints go
    // far ahead, and need no read of the object to be placed. Inlined: to the compiler a call
    // whose body only hints has no effect, and it drops the call.
    // Through the arrays' own pointers: a byte written could be any vector's, and the compiler
    // would fetch them again at each entry.
    const Sx<ILevelLayer>* const list = activeById_.data();
    const U32* const placeX = placeOfId_[0].data();
    const U32* const placeY = placeOfId_[1].data();
    IdWords_* const idsOf = idWords_.data();
    U08* const flagsOf = activationFlags_.data();
    const BIT noGroups = groupMembers_.empty();
    // The kept order holds objects only.
    constexpr std::size_t Ahead = 24;
    const auto hint = [list, savePositions, idsKept](std::size_t j) __attribute__((always_inline)) {
        const BLevelObject& object = static_cast<const BLevelObject&>(*list[j]);
        if (!idsKept)
            __builtin_prefetch(&object);
        object.PrefetchSortKey(0);
        if (savePositions)
            object.BLevelObject::PrefetchPrevious();
    };
    // Each entry writes only its own object, records and key places (the x and y lists are the
    // kept ones: a kept entry's places there are known, and what the walk does to it the walks in
    // the lists' orders would do), so the runs can go on several threads. The objects it puts to
    // sleep are marked and listed after it, in id order.
    const auto run = [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t j = begin; j < std::min(end, begin + Ahead); ++j)
            hint(j);
        for (std::size_t j = begin; j < end; ++j) {
            if (j + Ahead < end)
                hint(j + Ahead);
            BLevelObject& object = static_cast<BLevelObject&>(*list[j]);
            if (savePositions)
                object.BLevelObject::SavePrevious();
            const U64 word = object.GetPropertyWord();
            IdWords_& ids = idsOf[j];
            if (!idsKept)
                ids = IdWords_{U32(object.BLevelObject::GetOrderKey()), object.BLevelObject::GetGroup()};
            U08& flags = flagsOf[j];
            const BIT enabled = (word & BLevelObject::EnabledBit) != 0;
            // As GetSortKeyBytes answers them, without the call through the object's first line.
            const U64 keyX = enabled ? SortKeyOf(object.BLevelObject::GetX()) : ~U64{0};
            const U64 keyY = enabled ? SortKeyOf(object.BLevelObject::GetY()) : ~U64{0};
            const BIT sleeper =
                (word & (BLevelObject::AlwaysEnabledBit | BLevelObject::ScreenCoordinatesBit)) == 0 && ids.group == 0;
            const U32 x = placeX[j], y = placeY[j];
            const BIT outside = x < xFirst || x >= xEnd || y < yFirst || y >= yEnd;
            BIT awake = enabled;
            flags = 0;
            if (sleeper && outside) {
                // The object's own calls: its first line need not be read.
                object.BLevelObject::SetEnabled(false);
                if (enabled)
                    flags = EntrySlept;
                awake = false;
            }
            placeKeys[0][x] = awake ? keyX : ~U64{0};
            placeKeys[1][y] = awake ? keyY : ~U64{0};
            flags |= awake ? EntryAwake : 0;
            // Only the group step can still put it to sleep; nothing reads event words before the
            // step clears them.
            if (awake && (noGroups ||
                          !std::binary_search(groupMembers_.begin(), groupMembers_.end(), &object))) {
                object.ClearEvents();
                flags |= EntryCleared;
            }
        }
    };
    WalkPool::ForRuns(n, ActivationRun, run);
    for (std::size_t j = 0; j < n; ++j)
        if (flagsOf[j] & EntrySlept)
            sleptNow_.push_back(list[j].Get());
    keptIdSteps += idsKept;
}

void BLevel::KeepOrder_(BIT fromKept, std::size_t startCount, BIT keepable)
{
    const std::size_t n = activeById_.size();
    orderKept_ = false;
    if (!keepable || activeByX.size() != n || activeByY.size() != n)
        return;
    // Nothing woke, slept or moved in any list: the kept order stands.
    if (fromKept && n == startCount && n == awakeSorted_.size() && sortMoves_[0].empty() && sortMoves_[1].empty() &&
        sortMoves_[2].empty()) {
        orderKept_ = true;
        return;
    }
    placeOfIdKnown_ = false;
    std::array<std::vector<U32>, 2>& place = newKeptPlace_;
    if (fromKept) {
        // Place j of the sorted id list before the asleep ones left it, and then after.
        const std::vector<U32>& idMoves = sortMoves_[2];
        const std::size_t sorted = awakeSorted_.size();
        newPlace_.assign(sorted, ~U32{0});
        for (std::size_t j = 0, kept = 0; j < sorted; ++j)
            if (awakeSorted_[j])
                newPlace_[j] = U32(kept++);
        std::vector<U32>& idPlaceOf = placeOfId_[0];
        idPlaceOf.resize(sorted);
        for (std::size_t j = 0; j < sorted; ++j)
            idPlaceOf[idMoves.empty() ? j : idMoves[j]] = U32(j);
        for (U32 k = 0; k < 2; ++k) {
            const std::vector<U32>& moves = sortMoves_[k];
            place[k].resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t from = moves.empty() ? i : moves[i];
                const std::size_t before = from < startCount ? keptPlace_[k][from] : from;
                const U32 now = newPlace_[idPlaceOf[before]];
                if (now == ~U32{0})
                    return;
                place[k][i] = now;
            }
        }
    } else {
        // Each layer's place in the id list, found by its address; a layer listed twice is not kept.
        std::size_t size = 16;
        while (size < 2 * n)
            size *= 2;
        std::vector<std::pair<const ILevelLayer*, U32>> table(size, {nullptr, 0});
        const auto slot = [&](const ILevelLayer* layer) {
            std::size_t h = (reinterpret_cast<std::uintptr_t>(layer) >> 4) * 0x9E3779B97F4A7C15ull >> 20;
            for (h &= size - 1; table[h].first && table[h].first != layer; h = (h + 1) & (size - 1)) {}
            return h;
        };
        for (std::size_t j = 0; j < n; ++j) {
            const ILevelLayer* layer = activeById_[j].Get();
            const std::size_t h = layer ? slot(layer) : 0;
            if (!layer || table[h].first)
                return;
            table[h] = {layer, U32(j)};
        }
        for (U32 k = 0; k < 2; ++k) {
            const LayerList& list = k == 0 ? activeByX : activeByY;
            place[k].resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                const ILevelLayer* layer = list[i].Get();
                const std::size_t h = layer ? slot(layer) : 0;
                if (!layer || table[h].first != layer)
                    return;
                place[k][i] = table[h].second;
            }
        }
    }
    // Each position list holds every layer of the id list once.
    for (U32 k = 0; k < 2; ++k) {
        awakeAt_.assign(n, 0);
        for (const U32 j : place[k]) {
            if (awakeAt_[j])
                return;
            awakeAt_[j] = 1;
        }
    }
    keptPlace_.swap(place);
    keptIds_.resize(n);
    for (std::size_t j = 0; j < n; ++j)
        keptIds_[j] = activeById_[j].Get();
    // As the places give them: the next step's check also proves the places.
    for (U32 k = 0; k < 2; ++k) {
        keptInPlace_[k].resize(n);
        for (std::size_t i = 0; i < n; ++i)
            keptInPlace_[k][i] = keptIds_[keptPlace_[k][i]];
    }
    orderKept_ = true;
}

// What the phases of one activation step share.
struct BLevel::ActivationStep_
{
    ActivationStep_(LayerList& list, BIT save, const Region& wakeRegion, const Region& sleepRegion)
        : awake(list), savePositions(save), wake(wakeRegion), sleep(sleepRegion)
    {
    }
    // The id list, counted as changed once for the whole step.
    LayerList& awake;
    BIT savePositions;
    Region wake, sleep;
    // The objects woken this step, appended to the three lists before their sorts.
    LayerList woken;
    // The deactivation ranges' places in the x and y lists as the last step left them.
    U32 xFirst = 0, xEnd = 0, yFirst = 0, yEnd = 0;
    // The id list's length and the objects' change count when the step began.
    std::size_t startCount = 0;
    U64 changesAtStart = 0;
    // The step started from the order the last one kept.
    BIT fromKept = false;
    // How many the position step put to sleep; whether the group step put more.
    std::size_t sleptByPosition = 0;
    BIT groupsSlept = false;
    // Every sort's moves are known.
    BIT movesKnown = true;
    // From the id list's walk: an entry sleeps, every entry is an object, an entry may stand in it
    // twice.
    BIT anyAsleep = false, objectsOnly = true, repeats = false;
    // Whether each entry of the sorted id list is awake is known without asking it.
    BIT awakeKnown = false;
    // The ids and groups the walks read still hold for the entries that stay.
    BIT idsHold = false;
};

void BLevel::UpdateActivation_(BIT savePositions)
{
    const auto region = [&](const std::array<S32, 4>& margin) {
        return Region{cameraX + margin[0], cameraY + margin[1], cameraX + screenWidth + margin[2],
                      cameraY + screenHeight + margin[3]};
    };
    // The step edits the id list: counted once, before the walks that trust pass 1's notes.
    ActivationStep_ step{activeById_.Change(), savePositions, region(activationMargin), region(deactivationMargin)};
    LeaveWaitList_(step);
    WakeInRange_(step);
    SleepByPosition_(step);
    SleepByGroup_(step);
    RetakeSleptKeys_(step);
    SortPositionLists_(step);
    TakeIdKeys_(step);
    SortIdList_(step);
    ReleaseAsleep_(step);
    KeepIdWords_(step);
    CloseUpIdList_(step);
    for (std::size_t w = flagBits.size(); w-- > 0;)
        flagBits[w] = 0;
}

void BLevel::LeaveWaitList_(const ActivationStep_& step)
{
    // The waiting objects leave the wait list once their position has left the activation region.
    for (std::size_t i = respawnWaitList.size(); i-- > 0;) {
        const Sx<ILevelLayer>& layer = respawnWaitList[i];
        if (!step.wake.Holds(layer->GetX(), layer->GetY())) {
            layer->ClearChanged();
            respawnWaitList.erase(respawnWaitList.begin() + std::ptrdiff_t(i));
        }
    }
}

void BLevel::WakeInRange_(ActivationStep_& step)
{
    // The objects whose startup x lies in the range are marked, then those of them whose startup y
    // lies in its range wake, with their groups.
    const Region& wake = step.wake;
    const auto [firstX, endX] =
        LayerIndexFindRange(objectsByStartX, LayerSortKey::StartX, SortKeyOf(wake.left), SortKeyOf(wake.right));
    if (firstX >= endX)
        return;
    for (U32 i = firstX; i < endX; ++i)
        objectsByStartX[i]->SetActivationMark(frameCounter);
    const auto [firstY, endY] =
        LayerIndexFindRange(objectsByStartY, LayerSortKey::StartY, SortKeyOf(wake.top), SortKeyOf(wake.bottom));
    for (U32 i = firstY; i < endY; ++i) {
        const Sx<ILevelLayer>& layer = objectsByStartY[i];
        if (layer->GetActivationMark() != frameCounter || layer->IsAlwaysEnabled() || layer->IsEnabled() ||
            layer->IsChanged())
            continue;
        const S32 group = layer->GetGroup();
        if (group == 0) {
            step.woken.push_back(layer);
            layer->SetEnabled(true);
            continue;
        }
        for (const Sx<ILevelLayer>& member : groupLists[U32(group) & 15])
            if (!member->IsEnabled()) {
                step.woken.push_back(member);
                member->SetEnabled(true);
            }
    }
}

void BLevel::SleepByPosition_(ActivationStep_& step)
{
    // The awake objects outside the deactivation ranges, searched in the order of the last sort.
    // The same walk takes every entry's key for the sort below: nothing changes a key before it
    // but the sleeping itself, and the layers whose state it changes are noted and asked again.
    // While the lists are as the last step left them, one walk in id order takes every entry's
    // keys and sleeps them; the walks in the lists' orders read its records.
    sleptNow_.clear();
    const auto sleepOutside = [this](const LayerList& list, U32 first, U32 end, LayerSortKey key, std::vector<U64>& keys) {
        keys.resize(list.size());
        for (U32 i = 0; i < list.size(); ++i) {
            PrefetchSortKeysAhead(list, i, U32(key));
            ILevelLayer* layer = list[i].Get();
            if (!layer) {
                keys[i] = ~U64{0};
                continue;
            }
            if ((i < first || i >= end) && !layer->IsAlwaysEnabled() && layer->GetGroup() == 0 &&
                (PropertyWord(list[i]) & BLevelObject::ScreenCoordinatesBit) == 0)
                SetAsleep_(*layer);
            keys[i] = layer->GetSortKeyBytes(U32(key));
        }
    };
    const Region& sleep = step.sleep;
    std::tie(step.xFirst, step.xEnd) =
        LayerIndexFindRange(activeByX, LayerSortKey::X, SortKeyOf(sleep.left), SortKeyOf(sleep.right));
    std::tie(step.yFirst, step.yEnd) =
        LayerIndexFindRange(activeByY, LayerSortKey::Y, SortKeyOf(sleep.top), SortKeyOf(sleep.bottom));
    step.startCount = activeById_.size();
    step.changesAtStart = BLevelObject::IdOrEngineChanges();
    step.fromKept = OrderStillKept_();
    step.repeats = !step.fromKept;
    if (step.fromKept) {
        TakeActivationEntries_(step.xFirst, step.xEnd, step.yFirst, step.yEnd, step.savePositions);
        ++keptOrderSteps;
    } else {
        if (step.savePositions)
            for (std::size_t i = 0; i < activeById_.size(); ++i)
                if (ILevelLayer* layer = activeById_[i].Get())
                    layer->SavePrevious();
        sleepOutside(activeByX, step.xFirst, step.xEnd, LayerSortKey::X, positionKeys_[0]);
        sleepOutside(activeByY, step.yFirst, step.yEnd, LayerSortKey::Y, positionKeys_[1]);
    }
    step.sleptByPosition = sleptNow_.size();
}

void BLevel::SleepByGroup_(ActivationStep_& step)
{
    // A group whose first member is awake sleeps when no member is inside.
    for (U32 g = 1; g < groupLists.size(); ++g) {
        const LayerList& group = groupLists[g];
        if (group.empty() || !group.front()->IsEnabled())
            continue;
        const BIT inside = std::any_of(group.begin(), group.end(), [&](const Sx<ILevelLayer>& member) {
            return step.sleep.Holds(member->GetX(), member->GetY());
        });
        if (!inside)
            for (const Sx<ILevelLayer>& member : group)
                SetAsleep_(*member);
    }
    step.groupsSlept = sleptNow_.size() > step.sleptByPosition;
}

void BLevel::RetakeSleptKeys_(const ActivationStep_& step)
{
    // The keys taken before a layer fell asleep are asked again (from the records, only the
    // groups' sleepers).
    if (!step.groupsSlept && (step.fromKept || sleptNow_.empty()))
        return;
    std::sort(sleptNow_.begin(), sleptNow_.end());
    for (U32 k = 0; k < 2; ++k) {
        const LayerList& list = k == 0 ? activeByX : activeByY;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (std::binary_search(sleptNow_.begin(), sleptNow_.end(), list[i].Get()))
                positionKeys_[k][i] = list[i]->GetSortKeyBytes(k);
    }
}

void BLevel::SortAwake_(ActivationStep_& step, LayerList& list, LayerSortKey key)
{
    // The sorts' moves are kept for the order this step leaves.
    const U32 k = U32(key);
    radixSorter.Sort(list, key, positionKeys_[k]);
    step.movesKnown = step.movesKnown && radixSorter.LastOrderKnown;
    sortMoves_[k].swap(radixSorter.LastOrder);
}

void BLevel::SortPositionLists_(ActivationStep_& step)
{
    for (const Sx<ILevelLayer>& layer : step.woken)
        if (BLevelObject* object = layer ? layer->AsLevelObject() : nullptr)
            object->MarkListed();
    for (LayerList* list : {&activeByX, &activeByY, &step.awake})
        list->insert(list->end(), step.woken.begin(), step.woken.end());
    SortAwake_(step, activeByX, LayerSortKey::X);
    SortAwake_(step, activeByY, LayerSortKey::Y);
}

void BLevel::TakeIdKeys_(ActivationStep_& step)
{
    // The id list's keys; the same walk clears the event words of the awake objects, which the
    // last step does too (nothing reads them in between), and finds whether any entry sleeps.
    // The records answer for the entries the step started with.
    std::vector<U64>& idKeys = positionKeys_[U32(LayerSortKey::Id)];
    idKeys.resize(activeById_.size());
    awakeAt_.resize(activeById_.size());
    idWords_.resize(activeById_.size());
    std::size_t i = 0;
    if (step.fromKept) {
        // Through the arrays' own pointers: a byte written could be any vector's, and the
        // compiler would fetch them again at each entry.
        U08* const flagsOf = activationFlags_.data();
        const IdWords_* const idsOf = idWords_.data();
        U64* const idKeyOf = idKeys.data();
        U08* const awakeOf = awakeAt_.data();
        for (; i < step.startCount; ++i) {
            U08& flags = flagsOf[i];
            if ((flags & EntryAwake) && step.groupsSlept &&
                std::binary_search(sleptNow_.begin(), sleptNow_.end(), activeById_[i].Get()))
                flags &= U08(~EntryAwake);
            const BIT awake = (flags & EntryAwake) != 0;
            // As the object answers its id key (awake, it is enabled).
            idKeyOf[i] = awake ? U64(idsOf[i].id) * 0x100000001u : ~U64{0};
            awakeOf[i] = awake;
            step.anyAsleep = step.anyAsleep || !awake;
            if (awake && !(flags & EntryCleared))
                static_cast<BLevelObject&>(*activeById_[i]).ClearEvents();
        }
        step.repeats = WokenRepeat_(step);
    }
    for (; i < activeById_.size(); ++i) {
        PrefetchFarAhead(activeById_, i, [](ILevelLayer& layer) {
            if (const BLevelObject* object = layer.AsLevelObject()) {
                object->PrefetchSortKey(U32(LayerSortKey::Id));
                object->PrefetchEvents();
            }
        });
        ILevelLayer* layer = activeById_[i].Get();
        idKeys[i] = layer ? layer->GetSortKeyBytes(U32(LayerSortKey::Id)) : ~U64{0};
        BLevelObject* object = layer ? layer->AsLevelObject() : nullptr;
        step.objectsOnly = step.objectsOnly && object;
        if (object)
            idWords_[i] = {U32(object->BLevelObject::GetOrderKey()), object->BLevelObject::GetGroup()};
        awakeAt_[i] = layer && layer->IsEnabled();
        if (!awakeAt_[i])
            step.anyAsleep = true;
        else if (object)
            object->ClearEvents();
    }
}

BIT BLevel::WokenRepeat_(const ActivationStep_& step) const
{
    // A woken object still listed from before would stand in the lists twice.
    if (step.woken.empty())
        return false;
    std::vector<const ILevelLayer*> wokenNow;
    for (const Sx<ILevelLayer>& layer : step.woken)
        wokenNow.push_back(layer.Get());
    std::sort(wokenNow.begin(), wokenNow.end());
    for (std::size_t j = 0; j < step.startCount; ++j)
        if (std::binary_search(wokenNow.begin(), wokenNow.end(), keptIds_[j]))
            return true;
    return std::adjacent_find(wokenNow.begin(), wokenNow.end()) != wokenNow.end();
}

void BLevel::SortIdList_(ActivationStep_& step)
{
    SortAwake_(step, step.awake, LayerSortKey::Id);
    // The asleep objects stand at the tails of the two position lists after the sort.
    for (LayerList* list : {&activeByX, &activeByY})
        while (!list->empty() && !list->back()->IsEnabled())
            list->pop_back();
    // With distinct objects, whether each entry of the sorted id list is awake is known from the
    // walk above (a repeated one would be asked again after its first place was restored).
    step.awakeKnown = step.movesKnown && !step.repeats && step.objectsOnly;
    if (!step.awakeKnown)
        return;
    const std::vector<U32>& idMoves = sortMoves_[U32(LayerSortKey::Id)];
    const std::size_t count = activeById_.size();
    awakeSorted_.resize(count);
    const U08* const at = awakeAt_.data();
    U08* const sorted = awakeSorted_.data();
    if (idMoves.empty())
        std::copy(at, at + count, sorted);
    else
        for (std::size_t j = 0; j < count; ++j)
            sorted[j] = at[idMoves[j]];
}

void BLevel::ReleaseAsleep_(const ActivationStep_& step)
{
    // The asleep entries leave the id list at their step, their handles released there; the list
    // closes up over them once, at the end. Only releasing a last hold can run anything that might
    // write an awake object's event words again.
    if (!step.anyAsleep)
        return;
    BIT mayHaveRun = !step.awakeKnown;
    for (std::size_t j = step.awake.size(); j-- > 0;) {
        Sx<ILevelLayer>& layer = step.awake[j];
        if (step.awakeKnown ? awakeSorted_[j] != 0 : layer->IsEnabled()) {
            if (mayHaveRun)
                if (BLevelObject* object = AsObject(layer))
                    object->ClearEvents();
            continue;
        }
        const BIT parked = !layer->IsAlwaysEnabled() && (PropertyWord(layer) & BLevelObject::DeletedBit) == 0;
        if (parked) {
            layer->RestoreStartState(1);
            respawnWaitList.push_back(layer);
        }
        mayHaveRun = mayHaveRun || layer.Count() <= 1;
        layer.Release();
    }
}

void BLevel::KeepIdWords_(ActivationStep_& step)
{
    // The ids and groups of the entries that stay, in their new order, while nothing has changed
    // one since the walks read them.
    step.idsHold = step.objectsOnly && step.movesKnown && step.changesAtStart == BLevelObject::IdOrEngineChanges();
    if (!step.idsHold)
        return;
    const std::vector<U32>& idMoves = sortMoves_[U32(LayerSortKey::Id)];
    if (idMoves.empty() && !step.anyAsleep) {
        // The list as the walks read it.
        idWords_.resize(activeById_.size());
        newKeptIdWords_.swap(idWords_);
        return;
    }
    newKeptIdWords_.clear();
    for (std::size_t j = 0; j < activeById_.size(); ++j)
        if (activeById_[j])
            newKeptIdWords_.push_back(idWords_[idMoves.empty() ? j : idMoves[j]]);
}

void BLevel::CloseUpIdList_(const ActivationStep_& step)
{
    if (step.anyAsleep)
        std::erase_if(step.awake, [](const Sx<ILevelLayer>& layer) { return !layer; });
    KeepOrder_(step.fromKept && step.awakeKnown, step.startCount, step.objectsOnly && step.movesKnown);
    idWordsKept_ = orderKept_ && step.idsHold;
    if (idWordsKept_) {
        keptIdWords_.swap(newKeptIdWords_);
        idWordsChanges_ = step.changesAtStart;
    }
}
