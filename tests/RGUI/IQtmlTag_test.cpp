#include "RGUI/IQtmlTag.h"

#include "Fwk/CanThrow.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/QtmlTagRegistry.h"
#include "RGUI/TagTest.h"
#include "RGUI/TestTag.h"
#include "Support/AllegroTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string InvalidBox = "Message box: Type Manipulation Error!!\nINVALID TYPE REQUESTED.\n";

// The boxes a step showed; the step must raise the type error.
std::string TypeError(const std::function<void()>& step)
{
    QtmlBoxes shown;
    try {
        step();
        ADD_FAILURE() << "no exception";
    } catch (exception& e) {
        EXPECT_EQ(e.message, "INVALID TYPE REQUESTED.");
    }
    return shown.Take();
}

TEST_F(TagTest, CloneCopiesTheSubtreeWithFreshSnapshots)
{
    Sx<IQtmlTag> root(new TestTag("main"));
    TestTag& source = static_cast<TestTag&>(*root);
    const S32 slot = RegisterTagSlot(source);
    for (const char* id : {"a", "b", "c"})
        (void)RegisterTagSlot(source.Add(id));
    TestTag owner("owner");
    const int before = TestTag::live;

    const Sx<IQtmlTag> clone = source.Clone(&owner);
    // Four tags and four snapshots.
    EXPECT_EQ(TestTag::live, before + 8);
    EXPECT_EQ(clone->parent, &owner);
    EXPECT_EQ(clone->registrySlot, -1);
    ASSERT_EQ(clone->children.Size(), 3u);
    const std::vector<IQtmlTag*> tags = {clone.Get(), clone->children.At(0).Get(), clone->children.At(1).Get(),
                                         clone->children.At(2).Get()};
    for (IQtmlTag* tag : tags) {
        ASSERT_TRUE(tag->snapshot);
        EXPECT_NE(tag->snapshot.Get(), tag);
        EXPECT_EQ(tag->snapshot->registrySlot, -1);
        EXPECT_EQ(tag->snapshot->children.Size(), 0u);
        EXPECT_EQ(tag->registrySlot, -1);
        EXPECT_FALSE(tag->CheckChanged());
    }
    for (std::size_t i = 1; i < tags.size(); ++i) {
        EXPECT_EQ(tags[i]->parent, clone.Get());
        EXPECT_NE(tags[i], source.children.At(i - 1).Get());
        // The markup-built child designates its latest clone.
        EXPECT_EQ(source.children.At(i - 1)->lastClone.Get(), tags[i]);
        EXPECT_EQ(tags[i]->cloneSource, source.children.At(i - 1).Get());
    }
    EXPECT_EQ(source.lastClone.Get(), clone.Get());
    EXPECT_EQ(source.registrySlot, slot);
    EXPECT_EQ(source.children.At(0)->parent, &source);
    EXPECT_FALSE(source.snapshot);

    // A second clone replaces the first as the latest without keeping it alive.
    const Sx<IQtmlTag> second = source.Clone(&owner);
    EXPECT_FALSE(second->lastClone);
    EXPECT_EQ(source.lastClone.Get(), second.Get());
}

TEST_F(TagTest, ChangeDetectionFollowsTheSnapshot)
{
    TestTag tag("t");
    EXPECT_TRUE(tag.CheckChanged()); // no snapshot yet
    tag.Update(false);
    EXPECT_FALSE(tag.CheckChanged());
    EXPECT_EQ(tag.redrawCountdown, 3);

    (void)tag.Add("child");
    EXPECT_TRUE(tag.CheckChanged());
    EXPECT_TRUE(tag.IsDirty(0));
    tag.redrawCountdown = 0;
    tag.Update(false);
    EXPECT_EQ(tag.redrawCountdown, 3);
    EXPECT_FALSE(tag.CheckChanged());

    // A setter changes only `changed`; the update takes it back.
    (void)tag.SetIntProperty("count", 0);
    EXPECT_TRUE(tag.CheckChanged());
    tag.Update(false);
    EXPECT_FALSE(tag.changed);
    EXPECT_FALSE(tag.CheckChanged());

    tag.rect.right = 40;
    EXPECT_TRUE(tag.CheckChanged());
    tag.passive = true;
    EXPECT_FALSE(tag.CheckChanged());
    // A passive tag is not updated, but its children still answer IsDirty.
    static_cast<TestTag&>(*tag.children.At(0)).changed = true;
    EXPECT_TRUE(tag.IsDirty(0));
    tag.Update(true);
    EXPECT_TRUE(static_cast<TestTag&>(*tag.children.At(0)).changed);
}

TEST_F(TagTest, DrawStopsAtAnUnsetOrHiddenRectangle)
{
    TestTag tag("t");
    TestTag& child = tag.Add("c");
    const QtmlRect screen{0, 0, 640, 480};
    tag.Draw(screen, true); // rectangle still 0x80000001 on every side
    EXPECT_EQ(child.draws, 0);

    tag.rect = {10, 10, 100, 100};
    tag.redrawCountdown = 2;
    tag.Draw(screen, true);
    EXPECT_EQ(child.draws, 1);
    EXPECT_EQ(tag.redrawCountdown, 1);
    tag.Draw(screen, false);
    (void)tag.SetBoolProperty("visible", false);
    tag.Draw(screen, true);
    EXPECT_EQ(child.draws, 1);
}

TEST_F(TagTest, BorrowedChildListsShareTheOwnersStorage)
{
    QtmlTagVec alias;
    {
        Sx<IQtmlTag> owner(new TestTag("menu"));
        (void)static_cast<TestTag&>(*owner).Add("entry");
        alias.Borrow(owner->popupChildren);
        owner->popupChildren = owner->children; // the owner's own list takes element copies
        EXPECT_EQ(alias.Size(), 1u);
        EXPECT_TRUE(alias.IsShared());
    }
    // The owner released its entries; the alias sees an empty list, never freed storage.
    EXPECT_EQ(alias.Size(), 0u);
}

TEST_F(TagTest, EmptyChildListsBehaveAsLists)
{
    TestTag tag("t");
    EXPECT_EQ(tag.popupChildren.Size(), 0u);
    EXPECT_THROW((void)tag.popupChildren.At(0), std::out_of_range);
    // Copies of an empty list and of a filled one are lists of their own.
    QtmlTagVec empty(tag.popupChildren);
    (void)tag.Add("entry");
    QtmlTagVec filled(tag.children);
    filled.Append(Sx<IQtmlTag>(new TestTag("more")));
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(tag.children.Size(), 1u);
    EXPECT_EQ(filled.Size(), 2u);
    // Assigning an empty list empties an owned one.
    filled = empty;
    EXPECT_EQ(filled.Size(), 0u);
    EXPECT_EQ(tag.children.Size(), 1u);
}

TEST_F(TagTest, TypedPropertiesByName)
{
    TestTag tag("t");
    TestTag other("u");

    EXPECT_EQ(tag.GetIntProperty("count"), 0);
    EXPECT_FALSE(tag.changed);
    EXPECT_EQ(TypeError([&] { (void)tag.GetStringProperty("count"); }), InvalidBox);

    const QtmlText text = tag.GetTextProperty("text");
    EXPECT_EQ(text.literal, "");
    EXPECT_EQ(text.languageIndex, -1);
    EXPECT_FALSE(tag.changed);

    EXPECT_EQ(tag.SetIntProperty("count", 0), 0);
    EXPECT_TRUE(tag.changed);

    tag.changed = false;
    EXPECT_FALSE(tag.SetBoolProperty("enabled", false));
    EXPECT_FALSE(tag.Enabled());
    tag.changed = false;
    EXPECT_EQ(TypeError([&] { (void)tag.SetIntProperty("enabled", 1); }), InvalidBox);
    EXPECT_TRUE(tag.changed);
    EXPECT_FALSE(tag.Enabled());

    tag.changed = false;
    EXPECT_THROW((void)tag.SetStringProperty("colour", "x"), std::out_of_range);
    EXPECT_TRUE(tag.changed);
    EXPECT_THROW((void)tag.GetIntProperty("colour"), std::out_of_range);

    // One list and index per class, values per tag.
    EXPECT_EQ(&tag.PropertyNames(), &other.PropertyNames());
    EXPECT_EQ(&tag.PropertyIndex(), &other.PropertyIndex());
    EXPECT_TRUE(other.Enabled());
    EXPECT_EQ(other.GetIntProperty("count"), 0);
}

TEST(PropertyIndex, FirstPositionWinsAndUnknownNamesMiss)
{
    const QtmlNameList names = {"enabled", "visible", "gpudl", "text", "visible"};
    QtmlPropertyIndex index;
    index.Build(names);
    EXPECT_EQ(FindPropertyIndex("visible", names, index), 1u);
    EXPECT_EQ(FindPropertyIndex("text", names, index), 3u);
    EXPECT_EQ(FindPropertyIndex("Text", names, index), QtmlPropertyIndex::NotFound);
    EXPECT_EQ(FindPropertyIndex("", names, index), QtmlPropertyIndex::NotFound);
}

TEST(SplitIndex, PartsOfARange)
{
    struct Row
    {
        S32 n, lo, hi, v, expected;
    };
    const Row rows[] = {
        {3, 0, 10, 0, 0}, {3, 0, 10, 2, 0}, {3, 0, 10, 3, 1}, {3, 0, 10, 5, 1}, {3, 0, 10, 6, 2},
        {3, 0, 10, 9, 2}, {3, 0, 10, 10, 0}, {3, 0, 10, -1, 0}, {1, 0, 10, 5, 0}, {0, 0, 10, 5, 0},
        {4, 0, 2, 1, 3}, {0x7FFFFFFF, S32(0x80000000), 0x7FFFFFFF, 0, 0x40000000},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SplitIndex(r.n, r.lo, r.hi, r.v), r.expected) << r.n << " " << r.lo << " " << r.hi << " " << r.v;
}

TEST(ResizerContent, RectangleAndExtras)
{
    TestTag rsz;
    rsz.rect = {10, 20, 110, 70};
    rsz.extraWidth = 5;
    rsz.extraHeight = 0;
    EXPECT_EQ(rsz.RszContentWidth(), 105);
    EXPECT_EQ(rsz.RszContentHeight(), 50);
}
} // namespace

namespace
{
TEST_F(TagTest, BeginDrawNarrowsOrLeavesTheClip)
{
    TestTag tag("t");
    tag.rect = {10, 10, 50, 50};
    QtmlRect clip{0, 0, 100, 100};
    EXPECT_TRUE(tag.BeginDraw(clip, false)); // parent hidden: clip untouched
    EXPECT_EQ(clip, (QtmlRect{0, 0, 100, 100}));
    EXPECT_FALSE(tag.BeginDraw(clip, true));
    EXPECT_EQ(clip, (QtmlRect{10, 10, 50, 50}));
    EXPECT_EQ(CRender::GetClip(), (std::array<S32, 4>{10, 10, 50, 50}));
    QtmlRect away{60, 60, 80, 80};
    EXPECT_TRUE(tag.BeginDraw(away, true)); // empty, but still set on the renderer
    EXPECT_EQ(CRender::GetClip()[0], 60);
    EXPECT_EQ(CRender::GetClip()[2], 50);
}

TEST_F(TagTest, RegistrySlotsObserveTheirTags)
{
    const U32 before = CountTagSlots();
    TestTag loose("loose");
    ReleaseTagSlot(loose); // slot -1: nothing
    EXPECT_EQ(loose.registrySlot, -1);
    S32 first, second;
    {
        Sx<IQtmlTag> a(new TestTag("a"));
        Sx<IQtmlTag> b(new TestTag("b"));
        first = RegisterTagSlot(*a);
        second = RegisterTagSlot(*b);
        EXPECT_EQ(RegisterTagSlot(*a), first); // once
        EXPECT_EQ(TagInSlot(U32(first)), a.Get());
        // A snapshot and a clone never hold the live tag's slot.
        a->Update(true);
        EXPECT_EQ(a->snapshot->registrySlot, -1);
        EXPECT_EQ(a->Clone(nullptr)->registrySlot, -1);
        EXPECT_EQ(TagInSlot(U32(first)), a.Get());
    } // destroyed while registered: each releases its own slot
    EXPECT_EQ(TagInSlot(U32(first)), nullptr);
    EXPECT_EQ(TagInSlot(U32(second)), nullptr);
    // Released slots come back last released first.
    TestTag c("c");
    EXPECT_EQ(RegisterTagSlot(c), first);
    EXPECT_GE(CountTagSlots(), before);
}

TEST_F(TagTest, DumpTreeLogsNamesAndPaths)
{
    TestTag root("main");
    root.tagName = "win";
    root.path = "main";
    TestTag& child = root.Add("ok");
    child.tagName = "text";
    child.path = "main.ok";
    testing::internal::CaptureStderr();
    root.DumpTree();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "win:  main\ntext:  main.ok\n");
}

// The per-tick walks read these of every tag: together they stay on the object's first three
// cache lines, so that a walk from cold caches misses on a few lines a tag rather than on eight.
TEST(TagLayout, TheFieldsTheWalksReadShareTheFirstLines)
{
    TestTag tag;
    const IQtmlTag& base = tag;
    const auto at = [&](const void* field) {
        return static_cast<const char*>(field) - reinterpret_cast<const char*>(&base);
    };
    const std::vector<std::pair<const char*, const void*>> walked = {
        {"parent", &base.parent},
        {"snapshot", &base.snapshot},
        {"rect", &base.rect},
        {"children", &base.children},
        {"properties", &base.properties},
        {"visualState", &base.visualState},
        {"redrawCountdown", &base.redrawCountdown},
        {"eventRaised", &base.eventRaised},
        {"windowIndex", &base.windowIndex},
        {"tooltipHoverFrames", &base.tooltipHoverFrames},
        {"snapshotChildCount", &base.snapshotChildCount},
        {"registrySlot", &base.registrySlot},
        {"savedDrawColor", &base.savedDrawColor},
        {"passive", &base.passive},
        {"layoutForced", &base.layoutForced},
        {"changed", &base.changed},
        {"hasTooltip", &base.hasTooltip},
        {"registerPending", &base.registerPending},
    };
    for (const auto& [name, field] : walked)
        EXPECT_LT(at(field), 192) << name;
}

TEST(ExpressionPool, RunsDryIntoNotSetExpressions)
{
    // An empty pool (nothing read yet in this process, or a list used up) answers not set.
    (void)IQtmlTag::NextPooledExpr();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(IQtmlTag::NextPooledExpr().IsSet());
}
} // namespace
