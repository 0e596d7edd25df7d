// The level object: its initial values, the layer list and its destruction, the header setters,
// the current-level reference, the name lookups of variables and events, the path purge and
// the editing renders.
#include "_InstanceClasses/CLevel.h"

#include "Support/AllegroTest.h"
#include "Support/TestPhysics.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_DataClasses/DGameSettings.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/TestLayer.h"

#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A layer that counts what the level tells it and draws its rectangle's offset into the target.
class RecordingLayer : public TestLayer
{
public:
    // The counter behind `discarded` belongs to the test and must outlive the layer, because the
    // level's teardown still writes through it. The tag stands for a path index in
    // PurgeUnusedPathsKeepsTheIndices; tests that don't care leave it at -1.
    RecordingLayer(S32 type, int* discarded, LayerRect rect = {}, S64 tag = -1)
        : TestLayer(type), discarded_(discarded), rect_(rect), tag_(tag)
    {
    }
    void OnLevelDiscard() override { ++*discarded_; }
    LayerRect GetSpriteBounds() const override { return rect_; }
    S64 GetTag() const override { return tag_; }
    // Only notes its arguments and leaves the pixels alone, so RenderLayersSizesAndRefusals can
    // still find the transparent colour in the middle of a layer after the draw.
    void DrawToBitmap(BITMAP* target, F64 x, F64 y, F64 fraction, const S32* rect) override
    {
        drawnX = x, drawnY = y, drawnFraction = fraction;
        drawnRect = {rect[0], rect[1], rect[2], rect[3]};
        drawnW = target->w, drawnH = target->h;
    }

    F64 drawnX = 0, drawnY = 0, drawnFraction = 0;
    // Starts at -1 because the renderer passes a zero rectangle, which could not be told from
    // "never drawn" if this began at zero.
    LayerRect drawnRect{-1, -1, -1, -1};
    S32 drawnW = 0, drawnH = 0;

private:
    int* discarded_;
    LayerRect rect_;
    S64 tag_;
};

// Layers make their previews with the graphics library.
class Level : public ::testing::Test
{
protected:
    void SetUp() override { EnsureAllegro(); }
};

LUCID PhysicsLucid()
{
    LUCID id{};
    id.bytes[0] = 0x5A;
    return id;
}

// The level comes from the counted allocator, so every Sx on it is counted. A plain local BLevel
// behaves differently, as MakeCurrentHoldsOneCountedReference shows.
Sx<BLevel> NewLevel() { return Sx<BLevel>(SITE_NEW BLevel()); }

// Whether the pile holds a dirty rectangle (after a flush).
BIT Dirty(DirtPile& pile)
{
    pile.Flush();
    return pile.Count() > 0;
}

TEST_F(Level, NewLevelValues)
{
    const Sx<BLevel> level = NewLevel();
    EXPECT_EQ(level->GetId(), -1);
    EXPECT_EQ(level->GetWidth(), 512u);
    EXPECT_EQ(level->GetHeight(), 512u);
    EXPECT_EQ(level->GetHeaderField1(), 0u);
    EXPECT_EQ(level->GetHeaderField2(), 0u);
    EXPECT_EQ(level->redrawState, 3);
    EXPECT_EQ(level->fadeTotal, 1u);
    EXPECT_EQ(level->fadeDirection, 1);
    EXPECT_EQ(level->fadeRemaining, 0u);
    EXPECT_EQ(level->musicNumber, -1);
    EXPECT_EQ(level->musicPlayMode, 1u);
    EXPECT_EQ(level->musicHandle, MUSIC(-1));
    EXPECT_EQ(level->followedObject, -1);
    EXPECT_EQ(level->cameraMode, 0u);
    EXPECT_EQ(level->cameraSmoothing, 11.11);
    EXPECT_EQ(level->segmentSpacing, 10.0);
    EXPECT_EQ(level->editorActive, 1);
    EXPECT_EQ(level->mapSelection, (std::array<S32, 4>{BLevel::Unset, BLevel::Unset, BLevel::Unset, BLevel::Unset}));
    EXPECT_EQ(level->secondaryLevel, LUCID{});
    EXPECT_EQ(level->GetLayerCount(), 0u);
    EXPECT_EQ(level->GetPathCount(), 0u);
    // An index past the end gives an empty reference instead of failing; with no layers, 0 is
    // already past the end.
    EXPECT_FALSE(level->GetLayer(0));
}

TEST_F(Level, HeaderFieldsMarkTheWholePlaneOnlyWhenTheyChange)
{
    const Sx<BLevel> level = NewLevel();
    level->SetHeaderField1(7); // no pile: only stored
    EXPECT_EQ(level->GetHeaderField1(), 7u);
    struct Row
    {
        void (BLevel::*set)(U32);
        U32 value;
        BIT marks;
    };
    // The rows build on each other and on the call above: field 1 already holds 7, so 7 marks
    // nothing and 8 does, and field 2 still holds its initial 0. Width and height do change here,
    // from 512 to 99 and 98, yet they mark nothing: only the header fields ask for a redraw.
    const Row rows[] = {
        {&BLevel::SetHeaderField1, 7, false}, {&BLevel::SetHeaderField1, 8, true}, {&BLevel::SetHeaderField2, 0, false},
        {&BLevel::SetHeaderField2, 1, true},  {&BLevel::SetWidth, 99, false},      {&BLevel::SetHeight, 98, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // A new level starts with redrawState 3, the very value a change sets, so it is zeroed
        // before each row. The pile is new for each row too, so that a mark from one row cannot
        // show up in the next.
        level->redrawState = 0;
        Sx<DirtPile> pile(SITE_NEW DirtPile());
        level->dirtPile = pile;
        ((*level).*row.set)(row.value);
        EXPECT_EQ(Dirty(*pile), row.marks);
        EXPECT_EQ(level->redrawState, row.marks ? 3 : 0);
    }
    EXPECT_EQ(level->GetHeaderField1(), 8u);
    EXPECT_EQ(level->GetHeaderField2(), 1u);
    EXPECT_EQ(level->GetWidth(), 99u);
    EXPECT_EQ(level->GetHeight(), 98u);
}

TEST_F(Level, LayerListAndDestruction)
{
    int discarded = 0, destroyed = 0;
    {
        const Sx<BLevel> level = NewLevel();
        Sx<ILevelLayer> layer(SITE_NEW RecordingLayer(LayerTypeBackground, &discarded));
        Sx<ILevelLayer> object(SITE_NEW TestLayer(LayerTypeObject, 0, &destroyed));
        // The list keeps duplicates: the same layer added twice takes two places, holds two
        // references and is told of the discard twice.
        level->AddLayer(layer);
        level->AddLayer(layer); // listed twice
        level->AddLayer(object);
        EXPECT_EQ(level->GetLayerCount(), 3u);
        EXPECT_EQ(level->GetLayer(1).Get(), layer.Get());
        EXPECT_FALSE(level->GetLayer(3));
        // One reference from the local `layer` and one from each of its two places in the list.
        EXPECT_EQ(layer.Count(), 3);
        // Drops the test's own reference, so the level holds the last one and its destruction has
        // to delete the object.
        object.Release();
        level->AddPath();
    }
    // A level never entered discards every entry and releases its layers.
    EXPECT_EQ(discarded, 2);
    // The counter went up once, when the level let go of the only reference left. The background
    // layer's two discards come from its two list places, not from two layers.
    EXPECT_EQ(destroyed, 1);
}

// A layer that writes what happens to it into a shared log: told the level closes, deleted.
class LoggingLayer : public TestLayer
{
public:
    // The log must outlive the layer itself and not just the level, because the destructor writes
    // to it and a deferred free can run long after the level is gone.
    LoggingLayer(S32 type, U64 key, int name, std::vector<std::string>* log) : TestLayer(type, key), name_(name), log_(log) {}
    ~LoggingLayer() override { log_->push_back("delete " + std::to_string(name_)); }
    void OnLevelClose() override { log_->push_back("close " + std::to_string(name_)); }
    void OnLevelDiscard() override { log_->push_back("discard " + std::to_string(name_)); }

private:
    int name_;
    std::vector<std::string>* log_;
};

// A teardown whose frees are deferred tells every layer as one that is not, within the
// teardown, and deletes nothing there; the frees, asked for in slices, then delete the layers in
// the same order as the plain teardown does. The budget its copies took is held until then.
TEST_F(Level, ADeferredTeardownTellsAsEverAndDeletesInTheSameOrderLater)
{
    // Both ways of ending are covered: a level that was entered and one that never was, which
    // discards its layers instead of closing them.
    for (BIT entered : {true, false}) {
        SCOPED_TRACE(entered);
        // Builds the same level each time, tears it down with or without deferral and returns what
        // the layers logged. All frees have to be done before the return, since the layers write
        // into this local log.
        const auto teardown = [&](BIT deferred) -> std::vector<std::string> {
            std::vector<std::string> log;
            const U64 before = GameMemoryBudget::Used();
            {
                Sx<BLevel> level = NewLevel();
                // Charges the budget with an amount that is easy to recognise; it must stay
                // charged until the last left object is freed and be given back in full by then.
                EXPECT_TRUE(level->madeMemory.TakeQuietly(12345));
                // The backing is no LoggingLayer, so it writes nothing to the log and the count of
                // 40 deletions below concerns the loop's layers alone.
                level->AddLayer(Sx<ILevelLayer>(SITE_NEW BLevelBaseBacking(32, 32, 512, 16)));
                // Objects out of key order among other layers, one listed twice.
                for (int i = 0; i < 40; ++i) {
                    // Background layers fall at i = 3, 10, 17, 24, 31 and 38, which leaves 34
                    // objects around them.
                    const S32 type = i % 7 == 3 ? LayerTypeBackground : LayerTypeObject;
                    // 17 and 40 have no common factor, so the keys are 0 to 39 in mixed order with
                    // none repeated: i = 0, 1, 2, 3 give 0, 17, 34, 11. Without ties, the order by
                    // key is unambiguous.
                    level->AddLayer(Sx<ILevelLayer>(SITE_NEW LoggingLayer(type, U64((i * 17) % 40), i, &log)));
                }
                // The backing took index 0, so index 5 is the layer with i = 4, an object with key
                // 28. It now stands in the list twice but may be deleted only once.
                level->AddLayer(level->GetLayer(5));
                if (entered) {
                    EXPECT_TRUE(level->Enter());
                }
                // Deferral lasts as long as this guard lives; a null pointer means a plain
                // teardown.
                const std::unique_ptr<BLevel::DeferObjectFrees> later(deferred ? new BLevel::DeferObjectFrees : nullptr);
                // The release has to be explicit. `later` is declared after `level` and would be
                // destroyed first at the end of the block, so a teardown left to the scope would
                // no longer be deferred.
                level.Release();
            }
            if (deferred) {
                for (const std::string& line : log)
                    EXPECT_FALSE(line.starts_with("delete")) << line;
                EXPECT_GT(BLevel::LeftToFree(), 0u);
                int slices = 0;
                // The call returns true while something is left, so the body runs only between
                // slices and the budget must still be held there. The call that returns false is
                // the one that gives it back, which the checks after the block confirm.
                while (BLevel::FreeLeftObjects(7)) {
                    EXPECT_EQ(GameMemoryBudget::Used(), before + 12345);
                    ++slices;
                }
                // A lower bound is enough: it fails if one call frees everything at once, without
                // fixing how the work is divided.
                EXPECT_GT(slices, 2);
            }
            // Holds for both kinds of teardown: the plain one leaves nothing behind, and the
            // deferred one has been drained above.
            EXPECT_EQ(BLevel::LeftToFree(), 0u);
            EXPECT_EQ(GameMemoryBudget::Used(), before);
            return log;
        };
        const std::vector<std::string> plain = teardown(false);
        // 40 and not 41, since the layer listed twice dies once.
        EXPECT_EQ(std::count_if(plain.begin(), plain.end(), [](const std::string& l) { return l.starts_with("delete"); }),
                  40);
        // Compares the whole logs, notices as well as deletions. As the deferred run logs no
        // deletion until its teardown is over, equality also means that the plain teardown tells
        // every layer before it deletes the first.
        EXPECT_EQ(teardown(true), plain);
    }
}

TEST_F(Level, ClearLayersReleasesThem)
{
    int destroyed = 0;
    const Sx<BLevel> level = NewLevel();
    // The temporary reference ends with this statement, so the level is the only holder and
    // clearing the list must delete the layer.
    level->AddLayer(Sx<ILevelLayer>(SITE_NEW TestLayer(LayerTypeObject, 0, &destroyed)));
    level->ClearLayers();
    EXPECT_EQ(level->GetLayerCount(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(Level, MakeCurrentHoldsOneCountedReference)
{
    const Sx<BLevel> first = NewLevel(), second = NewLevel();
    first->MakeCurrent();
    first->MakeCurrent();
    EXPECT_EQ(currentLevel.Get(), first.Get());
    // One reference from `first` and one from currentLevel; making the same level current again
    // does not add a third.
    EXPECT_EQ(first.Count(), 2);
    second->MakeCurrent();
    // Replacing the current level gives back the reference on the old one.
    EXPECT_EQ(first.Count(), 1);
    EXPECT_EQ(second.Count(), 2);
    currentLevel.Release();
    // A level outside the counted allocator is held uncounted.
    BLevel local;
    local.MakeCurrent();
    EXPECT_EQ(currentLevel.Get(), &local);
    EXPECT_FALSE(currentLevel.IsCounted());
    // currentLevel is a global and would otherwise keep pointing at `local` after it leaves the
    // scope; being uncounted, the reference could not keep it alive.
    currentLevel.Release();
}

TEST_F(Level, NameLookupsByUnsignedBytes)
{
    const Sx<BLevel> level = NewLevel();
    EXPECT_EQ(level->FindVariable("x"), nullptr);
    EXPECT_EQ(level->FindFlagIndex("x"), -1);
    // The names go in already sorted by unsigned bytes, and both lists get the same name at the
    // same index. The last two show why the signedness matters: 0xC3 is 195 unsigned and comes
    // after 0x7F, but as a signed char it is -61 and would come before it.
    for (const char* name : {"AB", "ab", "abc", "b", "b\x7f", "b\xc3\xa9"}) {
        VariableDeclaration v;
        v.name = name;
        level->variables.push_back(v);
        level->flagNames.push_back(name);
    }
    const struct
    {
        const char* name;
        S32 index;
    } rows[] = {{"ab", 1}, {"abc", 2}, {"a", -1}, {"AB", 0}, {"Ab", -1}, {"abcd", -1},
                {"b", 3},  {"b\x7f", 4}, {"b\xc3\xa9", 5}, {"", -1}, {"\xff", -1}};
    // The misses fall in every position a search can end at: the empty name before the first
    // entry, "Ab" and "abcd" between entries, and "\xff" behind the last. "a" is only a prefix of
    // a stored name and must not match.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(level->FindFlagIndex(row.name), row.index);
        VariableDeclaration* found = level->FindVariable(row.name);
        // The result must be the address of the element in the level's own list, not of a copy; a
        // miss gives null.
        EXPECT_EQ(found, row.index < 0 ? nullptr : &level->variables[std::size_t(row.index)]);
    }
    // The entry found can be changed through the reference.
    level->FindVariable("abc")->integerValue = 12;
    EXPECT_EQ(level->variables[2].integerValue, 12);
}

TEST_F(Level, PurgeUnusedPathsKeepsTheIndices)
{
    int discarded = 0;
    const Sx<BLevel> level = NewLevel();
    for (int i = 0; i < 4; ++i)
        level->AddPath();
    // Kept to prove below that the used path is the same object after the purge, not one made anew
    // at the same index.
    BLevelPath* kept = level->GetPath(2);
    // Objects on paths 2, 2 and 9 (none such); a map layer whose value says 0 does not count.
    level->AddLayer(Sx<ILevelLayer>(SITE_NEW RecordingLayer(LayerTypeObject, &discarded, {}, 2)));
    level->AddLayer(Sx<ILevelLayer>(SITE_NEW RecordingLayer(LayerTypeObject, &discarded, {}, 2)));
    level->AddLayer(Sx<ILevelLayer>(SITE_NEW RecordingLayer(LayerTypeObject, &discarded, {}, 9)));
    // Were the tag read without looking at the layer type, this one would keep path 0 alive, and
    // the check on path 0 below would fail.
    level->AddLayer(Sx<ILevelLayer>(SITE_NEW RecordingLayer(LayerTypeTileMap, &discarded, {}, 0)));
    level->PurgeUnusedPaths();
    // The count stays at 4 because unused paths leave a null in their place. Closing the gaps
    // would move path 2 to index 0 while its objects still say 2.
    ASSERT_EQ(level->GetPathCount(), 4u);
    EXPECT_EQ(level->GetPath(0), nullptr);
    EXPECT_EQ(level->GetPath(1), nullptr);
    EXPECT_EQ(level->GetPath(2), kept);
    EXPECT_EQ(kept->GetUseCount(), 2u);
    EXPECT_EQ(level->GetPath(3), nullptr);
    level->PurgeUnusedPaths(); // empty places are passed over
    EXPECT_EQ(level->GetPath(2), kept);
}

TEST_F(Level, CopyMarkedLayersInListOrder)
{
    const Sx<BLevel> level = NewLevel();
    std::vector<Sx<ILevelLayer>> made;
    for (int i = 0; i < 4; ++i) {
        made.emplace_back(SITE_NEW TestLayer(LayerTypeBackground));
        // Every layer but index 1 is marked, so the copy must close that gap and still keep the
        // order 0, 2, 3.
        made.back()->SetMark(i != 1);
        level->AddLayer(made.back());
    }
    const LayerList marked = level->CopyMarkedLayers();
    ASSERT_EQ(marked.size(), 3u);
    EXPECT_EQ(marked[0].Get(), made[0].Get());
    EXPECT_EQ(marked[1].Get(), made[2].Get());
    EXPECT_EQ(marked[2].Get(), made[3].Get());
}

TEST_F(Level, RenderLayersSizesAndRefusals)
{
    int discarded = 0;
    // No layers: 32 x 32 of the transparent colour.
    BitmapPtr none(BLevel::RenderLayers({}));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->w, 32);
    EXPECT_EQ(Pixel32(none.get(), 31, 31), BLevel::TransparentColour);

    // One rectangle (0, 0, 10, 10): 12 x 12, drawn with offset (-1, -1), t 1 and a zero rectangle.
    Sx<RecordingLayer> one(SITE_NEW RecordingLayer(LayerTypeObject, &discarded, {0, 0, 10, 10}));
    BitmapPtr bitmap(BLevel::RenderLayers({Sx<ILevelLayer>(one.Get())}));
    ASSERT_TRUE(bitmap);
    // The rectangle is 10 wide and gets a border of one pixel on each side: 10 + 2 = 12. The
    // offset of -1 below is the left and upper part of that border.
    EXPECT_EQ(bitmap->w, 12);
    EXPECT_EQ(bitmap->h, 12);
    EXPECT_EQ(Pixel32(bitmap.get(), 5, 5), BLevel::TransparentColour);
    EXPECT_EQ(one->drawnX, -1.0);
    EXPECT_EQ(one->drawnY, -1.0);
    EXPECT_EQ(one->drawnFraction, 1.0);
    EXPECT_EQ(one->drawnRect, (LayerRect{0, 0, 0, 0}));

    // Two layers span both rectangles, every one drawn into the same bitmap.
    Sx<RecordingLayer> two(SITE_NEW RecordingLayer(LayerTypeObject, &discarded, {-20, 5, 4, 30}));
    // The union runs from x = -20 to 10 and from y = 0 to 30, each 30 long, and the border makes
    // both 32.
    bitmap.reset(BLevel::RenderLayers({Sx<ILevelLayer>(one.Get()), Sx<ILevelLayer>(two.Get())}));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->w, 32); // -21 to 11
    EXPECT_EQ(bitmap->h, 32); // -1 to 31
    EXPECT_EQ(two->drawnX, -21.0);
    EXPECT_EQ(two->drawnW, 32);

    // Rectangles from file coordinates that would make huge bitmaps are refused, not allocated.
    for (LayerRect huge : {LayerRect{-2147483647 - 1, 0, 2147483647, 10}, LayerRect{0, 0, 20000, 10},
                           LayerRect{0, 0, 10000, 10000}}) {
        // The first rectangle is 4294967295 wide, more than a signed 32-bit value holds, so a
        // plain S32 subtraction would overflow. The second is long but thin, and the third has
        // shorter sides but an area of about 100 million pixels.
        Sx<RecordingLayer> big(SITE_NEW RecordingLayer(LayerTypeObject, &discarded, huge));
        // A value no draw would leave here: finding it unchanged proves that the refusal comes
        // before any layer is drawn.
        big->drawnX = 123;
        EXPECT_EQ(BLevel::RenderLayers({Sx<ILevelLayer>(big.Get())}), nullptr);
        EXPECT_EQ(big->drawnX, 123.0);
    }
}

TEST_F(Level, RenderMapBlockWithoutBlocks)
{
    const Sx<BLevel> level = NewLevel();
    // With no block set the level gives the same 32 x 32 transparent bitmap as rendering an empty
    // layer list.
    BitmapPtr bitmap(level->RenderMapBlock());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->w, 32);
    EXPECT_EQ(bitmap->h, 32);
    EXPECT_EQ(Pixel32(bitmap.get(), 0, 0), BLevel::TransparentColour);
}

TEST_F(Level, RenderMapBlockOfAPhysicsBlock)
{
    // The Level fixture starts only Allegro, so this test has to start the data master before it
    // registers physics, and close it again at the end.
    CGameDataMaster::Init();
    const QGEID physics =
        testphysics::Register(testphysics::Physics(16, 8, {testphysics::Shape(16, 8, {{0, 4, 16, 4}})}), PhysicsLucid());
    ASSERT_NE(physics, NoQGEID);
    const Sx<BLevel> level = NewLevel();
    level->physBlock = Sx<BLevelPhysMap>(SITE_NEW BLevelPhysMap(physics));
    ASSERT_EQ(level->physBlock->GetWidth(), 256);
    // One pixel more than the cells each way.
    BitmapPtr bitmap(level->RenderMapBlock());
    ASSERT_TRUE(bitmap);
    // 256 columns of cells 16 wide give 4096 + 1 pixels, and 16 rows of cells 8 high give 128 + 1.
    EXPECT_EQ(bitmap->w, 256 * 16 + 1);
    EXPECT_EQ(bitmap->h, 16 * 8 + 1);
    // `level` itself lives to the end of the test, after the managers are closed, so its physics
    // map is let go before them.
    level->physBlock.Release();
    CGameDataMaster::Exit();
    CFileInfoManager::Clear();
}

TEST_F(Level, ResetToDefaultMakesANewLevel)
{
    int discarded = 0;
    const Sx<BLevel> level = NewLevel();
    level->AddLayer(Sx<ILevelLayer>(SITE_NEW RecordingLayer(LayerTypeObject, &discarded)));
    // Cleared so that the 3 expected at the end can only come from the reset.
    level->redrawState = 0;
    Sx<DGameSettings> settings(SITE_NEW DGameSettings());
    settings->pauseLevel.bytes[3] = 9;
    // Two rules with only the second changed, so the check on index 1 covers both the number of
    // rules copied and their order.
    settings->speedRules.resize(2);
    settings->speedRules[1].divisor = 4;
    level->ResetToDefault(*settings);
    // Still one layer, but not the one added above: the reset drops the old list and puts a fresh
    // backing in it.
    ASSERT_EQ(level->GetLayerCount(), 1u);
    const auto* backing = dynamic_cast<BLevelBaseBacking*>(level->GetLayer(0).Get());
    ASSERT_NE(backing, nullptr);
    EXPECT_EQ(backing->Grid().columns, 512);
    EXPECT_EQ(backing->Grid().rows, 16);
    EXPECT_EQ(level->secondaryLevel, settings->pauseLevel);
    ASSERT_EQ(level->physicsParameters.size(), 2u);
    EXPECT_EQ(level->physicsParameters[1].divisor, 4.0);
    EXPECT_EQ(level->redrawState, 3);
}

TEST_F(Level, EditorImagesLoadLazilyAndMayBeMissing)
{
    const Sx<BLevel> level = NewLevel();
    // Neither the program folder nor the GUI archive of the tests holds the editor images.
    for (auto which : {BLevel::ClipboardImage, BLevel::PathEditImage, BLevel::PathErrorImage}) {
        EXPECT_EQ(level->GetEditorImage(which), nullptr);
        // Asked again on purpose: the second call comes after a failed load and must also give
        // null.
        EXPECT_EQ(level->GetEditorImage(which), nullptr);
    }
}
} // namespace
