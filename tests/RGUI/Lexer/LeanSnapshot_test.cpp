// The snapshots of the program's own windows, which keep only what change detection compares,
// give every decision the whole-copy snapshots gave: every tag of every built-in window (all the
// tag classes) is changed at random, in every compared field and in others, and snapshotted at
// random, and after each step its change test is compared with the test against a whole copy
// kept beside it by the old protocol (tests/RGUI/OldTagSnapshot.h).

#include "../OldTagSnapshot.h"

#include "Fwk/CErrorLog.h"
#include "Fwk/CResDataArchive.h"
#include "Fwk/CanThrow.h"
#include "Fwk/FilePaths.h"
#include "Fwk/InternalResources.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/Lexer/QtmlTagFactory.h"
#include "Support/AllegroTest.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Moves an edge by a small step; some tags sit at the extreme edges, and a step that would leave
// the S32 range leaves the edge where it is.
void Nudge(S32& edge, S32 step)
{
    const S64 moved = S64(edge) + step;
    if (moved >= std::numeric_limits<S32>::min() && moved <= std::numeric_limits<S32>::max())
        edge = S32(moved);
}

class LeanSnapshot : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureAllegro();
        CRender::Init();
        CErrorLog::SetModes(false, 0);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        ResetQtmlMarkup();
        CRavenGUI::ReleaseThemeTables();
        games_ = std::filesystem::temp_directory_path() / ("quilm-lean-snapshot-" + std::to_string(getpid()));
        std::filesystem::create_directories(games_);
        CFileInfoManager::ScanAll(games_.string() + "/");
        CanThrowScope scope;
        const SResData archive = LoadInternalResource("FILES_RGUI_FOLDER").Value();
        CResDataArchive::Init(archive.data, archive.size);
        QtmlBoxes shown;
        RegisterQtmlTagClasses();
        failed_ = CRavenGUI::LoadRootMarkup(GetModuleFolder() + "RavenGUI\\rgui2.qtml");
        boxes_ = shown.Take();
    }
    static void TearDownTestSuite()
    {
        CRavenGUI::ReleaseThemeTables();
        ResetQtmlMarkup();
        CResDataArchive::Release();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        CRender::Exit();
        std::filesystem::remove_all(games_);
    }

    static void Collect(IQtmlTag& tag, std::vector<IQtmlTag*>& out)
    {
        out.push_back(&tag);
        for (std::size_t i = 0; i < tag.children.Size(); ++i)
            if (const Sx<IQtmlTag>& child = tag.children.At(i))
                Collect(*child, out);
    }

    static inline std::filesystem::path games_;
    static inline BIT failed_ = true;
    static inline std::string boxes_;
};

// A tag, the old protocol's snapshot of it and its child count at that snapshot.
struct Tracked
{
    IQtmlTag* tag;
    Sx<IQtmlTag> shot;
    S32 childCount;
};

void TakeBoth(Tracked& t, BIT afresh)
{
    if (afresh) {
        t.tag->snapshot.Release();
        t.shot.Release();
    }
    const BIT fresh = !t.tag->snapshot;
    t.tag->Snapshot();
    ASSERT_TRUE(OldTagSnapshot::Snapshot(*t.tag, t.shot)) << typeid(*t.tag).name();
    t.childCount = S32(t.tag->children.Size());
    if (!fresh)
        return;
    // A new snapshot holds what the whole copy kept once stripped, and nothing it dropped.
    IQtmlTag& lean = *t.tag->snapshot;
    const IQtmlTag& whole = *t.shot;
    ASSERT_EQ(lean.Enabled(), const_cast<IQtmlTag&>(whole).Enabled()) << t.tag->path;
    ASSERT_EQ(lean.Visible(), const_cast<IQtmlTag&>(whole).Visible()) << t.tag->path;
    ASSERT_EQ(lean.state, whole.state) << t.tag->path;
    ASSERT_EQ(lean.auxState, whole.auxState) << t.tag->path;
    ASSERT_EQ(lean.redrawCountdown, whole.redrawCountdown) << t.tag->path;
    ASSERT_EQ(lean.passive, whole.passive) << t.tag->path;
    ASSERT_EQ(lean.changed, whole.changed) << t.tag->path;
    ASSERT_EQ(lean.sourceHash, whole.sourceHash) << t.tag->path;
    ASSERT_EQ(lean.cachedParentRect, whole.cachedParentRect) << t.tag->path;
    ASSERT_FALSE(lean.registerPending);
    ASSERT_EQ(lean.cloneSource, nullptr);
    ASSERT_FALSE(lean.lastClone || lean.listEntry || lean.rowTemplate || lean.rowNode);
    ASSERT_TRUE(lean.properties.empty() && lean.path.empty() && lean.lastEvent.empty()) << t.tag->path;
    ASSERT_TRUE(lean.selectionBits.empty() && !lean.exprX.IsSet() && !lean.exprD.IsSet()) << t.tag->path;
}

void ExpectSameDecision(Tracked& t, const std::string& where)
{
    const BIT was = OldTagSnapshot::Differs(*t.tag, t.shot, t.childCount);
    ASSERT_EQ(t.tag->DiffersFromSnapshot(), was) << where << " " << t.tag->path << " " << typeid(*t.tag).name();
    ASSERT_EQ(t.tag->CheckChanged(), !t.tag->passive && was) << where << " " << t.tag->path;
    ASSERT_EQ(t.tag->snapshotChildCount, t.childCount) << where;
    // The compared fields, and nothing the snapshot must not hold.
    const IQtmlTag& lean = *t.tag->snapshot;
    ASSERT_EQ(lean.rect, t.shot->rect) << where;
    ASSERT_EQ(lean.visualState, t.shot->visualState) << where;
    ASSERT_EQ(typeid(lean), typeid(*t.shot));
    ASSERT_EQ(lean.children.Size(), 0u);
    ASSERT_FALSE(lean.snapshot);
    ASSERT_EQ(lean.registrySlot, -1);
    ASSERT_EQ(lean.parent, nullptr);
}
} // namespace

TEST_F(LeanSnapshot, EveryChangeDecisionOfTheBuiltInWindowsIsTheWholeCopysOne)
{
    ASSERT_FALSE(failed_) << boxes_;
    std::vector<Sx<IQtmlTag>> windows;
    std::vector<Tracked> tracked;
    std::set<std::string> classes;
    for (const Sx<IQtmlTag>& root : QtmlRootTags()) {
        windows.push_back(root->Clone(nullptr));
        std::vector<IQtmlTag*> tags;
        Collect(*windows.back(), tags);
        for (IQtmlTag* tag : tags) {
            tracked.push_back({tag, {}, 0});
            classes.insert(typeid(*tag).name());
        }
    }
    ASSERT_GT(tracked.size(), 2000u);
    EXPECT_GE(classes.size(), 20u);
    // A clone's first snapshot holds what its template held; then both protocols start together.
    for (Tracked& t : tracked) {
        const IQtmlTag& lean = *t.tag->snapshot;
        IQtmlTag& source = *t.tag->cloneSource;
        ASSERT_EQ(lean.rect, source.rect) << t.tag->path;
        ASSERT_EQ(lean.visualState, source.visualState) << t.tag->path;
        ASSERT_EQ(const_cast<IQtmlTag&>(lean).Enabled(), source.Enabled()) << t.tag->path;
        ASSERT_EQ(const_cast<IQtmlTag&>(lean).Visible(), source.Visible()) << t.tag->path;
        ASSERT_NO_FATAL_FAILURE(TakeBoth(t, false));
        ASSERT_NO_FATAL_FAILURE(ExpectSameDecision(t, "start"));
    }

    std::mt19937 rng(8787);
    const Sx<IQtmlTag> spare = QtmlRootTags().front()->Clone(nullptr);
    std::map<IQtmlTag*, S32> added; // children appended by the test, to take away again
    for (S32 step = 0; step < 60000; ++step) {
        Tracked& t = tracked[rng() % tracked.size()];
        IQtmlTag& tag = *t.tag;
        switch (rng() % 14) {
        case 0: tag.Enabled() = !tag.Enabled(); break;
        case 1: tag.Visible() = !tag.Visible(); break;
        case 2: tag.visualState = S32(rng() % 7) - 1; break;
        case 3: {
            S32* edges[] = {&tag.rect.left, &tag.rect.top, &tag.rect.right, &tag.rect.bottom};
            Nudge(*edges[rng() % 4], S32(rng() % 5) - 2);
            break;
        }
        case 4: tag.rect = {S32(rng() % 100), S32(rng() % 100), S32(rng() % 900), S32(rng() % 900)}; break;
        case 5:
            tag.children.Append(spare);
            ++added[&tag];
            break;
        case 6:
            if (added[&tag] > 0) {
                tag.children.Items().pop_back();
                --added[&tag];
            }
            break;
        case 7: (void)tag.SetBoolProperty("gpudl", rng() % 2 != 0); break;
        case 8: tag.changed = false; break;
        case 9: tag.passive = !tag.passive; break;
        case 10: tag.state = S32(rng() % 9) - 1, tag.lastEvent = "click", tag.tagName += "x"; break;
        case 11: TakeBoth(t, false); break;
        case 12: TakeBoth(t, rng() % 8 == 0); break;
        default: tag.redrawCountdown = S32(rng() % 4); break;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSameDecision(t, "step " + std::to_string(step)));
        // Now and then every tag, as the update pass asks them all.
        if (step % 5000 == 0) {
            for (Tracked& other : tracked)
                ASSERT_NO_FATAL_FAILURE(ExpectSameDecision(other, "sweep " + std::to_string(step)));
        }
    }
    for (auto& [tag, count] : added)
        for (; count > 0; --count)
            tag->children.Items().pop_back();
}

TEST_F(LeanSnapshot, ASnapshotHoldsOnlyTheSwitchesOfItsBasePart)
{
    ASSERT_FALSE(failed_) << boxes_;
    std::vector<Sx<IQtmlTag>> windows;
    std::vector<IQtmlTag*> tags;
    for (const Sx<IQtmlTag>& root : QtmlRootTags()) {
        windows.push_back(root->Clone(nullptr));
        Collect(*windows.back(), tags);
    }
    S32 withTexts = 0;
    for (IQtmlTag* tag : tags) {
        IQtmlTag& shot = *tag->snapshot;
        withTexts += !tag->path.empty() && tag->properties.size() > 2;
        EXPECT_TRUE(shot.path.empty() && shot.tagName.empty() && shot.tagId.empty()) << tag->path;
        EXPECT_TRUE(shot.properties.empty()) << tag->path;
        EXPECT_FALSE(shot.exprX.IsSet() || shot.exprW.IsSet() || shot.exprR.IsSet()) << tag->path;
        EXPECT_TRUE(shot.tooltip.literal.empty() && shot.tooltip.key.empty()) << tag->path;
        EXPECT_EQ(shot.Enabled(), tag->Enabled());
        EXPECT_EQ(shot.Visible(), tag->Visible());
    }
    EXPECT_GT(withTexts, 100);
    // A snapshot taken again makes no block: it refreshes the compared fields in place.
    const S32 before = DebugNewLiveBlocks();
    for (IQtmlTag* tag : tags)
        tag->Snapshot();
    EXPECT_EQ(DebugNewLiveBlocks(), before);
}

namespace
{
// The same markup loaded afresh for the suite, so that releasing its templates leaves the other
// suite's untouched.
class ReleasedTemplates : public LeanSnapshot
{
};

struct Template
{
    IQtmlTag* tag;
    IQtmlTag* latest;
    BIT enabled;
    BIT visible;
    std::string path;
    BIT mapped; // the tag the path map holds under its path
};
} // namespace

TEST_F(ReleasedTemplates, KeepWhatFindTagAndTheCopiesNeed)
{
    ASSERT_FALSE(failed_) << boxes_;
    std::vector<IQtmlTag*> all;
    for (const Sx<IQtmlTag>& root : QtmlRootTags())
        Collect(*root, all);
    // The copies, laid out before and after: they read nothing of their templates.
    std::vector<IQtmlTag*> live;
    for (const Sx<IQtmlTag>& root : QtmlRootClones())
        Collect(*root, live);
    const auto layOut = [&] {
        std::vector<QtmlRect> rects;
        for (const Sx<IQtmlTag>& root : QtmlRootClones())
            root->Layout(0, 0, 1024, 768, 1, true, QtmlRect{0, 0, 1024, 768});
        for (IQtmlTag* tag : live)
            rects.push_back(tag->rect);
        return rects;
    };
    (void)layOut(); // the first passes' own work done
    const std::vector<QtmlRect> rectsBefore = layOut();
    std::vector<Template> before;
    for (IQtmlTag* tag : all)
        before.push_back({tag, tag->lastClone.Get(), tag->Enabled(), tag->Visible(), tag->path,
                          !tag->path.empty() && PathMapPeek(tag->path) == tag});
    const S32 blocksBefore = DebugNewLiveBlocks();

    for (const Sx<IQtmlTag>& root : QtmlRootTags())
        root->ReleaseCopiedContent();

    EXPECT_LT(DebugNewLiveBlocks(), blocksBefore - S32(all.size()));
    S32 mapped = 0;
    for (const Template& was : before) {
        IQtmlTag& tag = *was.tag;
        EXPECT_TRUE(tag.properties.empty() && tag.path.empty() && tag.tagName.empty()) << was.path;
        EXPECT_EQ(tag.lastClone.Get(), was.latest) << was.path;
        EXPECT_EQ(tag.Enabled(), was.enabled) << was.path;
        EXPECT_EQ(tag.Visible(), was.visible) << was.path;
        if (was.mapped) {
            ++mapped;
            EXPECT_EQ(PathMapPeek(was.path), was.tag) << was.path;
            EXPECT_EQ(CRavenGUI::FindTag(was.path).Get(), was.latest) << was.path;
        }
    }
    EXPECT_GT(mapped, 1000);
    EXPECT_EQ(layOut(), rectsBefore);
}

namespace
{
class DeferredSnapshots : public LeanSnapshot
{
};
} // namespace

// Copies whose first snapshot waits until change detection needs it give every decision of
// copies that take it at once: pairs of copies of every built-in window, one made each way, are
// changed alike at random and updated, asked and snapshotted alike, tag by tag.
TEST_F(DeferredSnapshots, DecideAsCopiesThatTakeTheirFirstSnapshotAtOnce)
{
    ASSERT_FALSE(failed_) << boxes_;
    std::vector<Sx<IQtmlTag>> keep;
    std::vector<std::pair<IQtmlTag*, IQtmlTag*>> pairs; // deferred, eager
    for (const Sx<IQtmlTag>& root : QtmlRootTags()) {
        SetQtmlTemplatesCopiedOnce(true);
        const Sx<IQtmlTag> deferred = root->Clone(nullptr);
        SetQtmlTemplatesCopiedOnce(false);
        const Sx<IQtmlTag> eager = root->Clone(nullptr);
        keep.push_back(deferred);
        keep.push_back(eager);
        std::vector<IQtmlTag*> a, b;
        Collect(*deferred, a);
        Collect(*eager, b);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k)
            pairs.emplace_back(a[k], b[k]);
    }
    S32 waiting = 0;
    for (const auto& [a, b] : pairs) {
        waiting += !a->snapshot;
        ASSERT_TRUE(b->snapshot);
    }
    EXPECT_GT(waiting, 2000);

    std::mt19937 rng(870);
    // Without asking, what the walks decided; asking makes every waiting copy take its snapshot.
    const auto same = [&](const std::string& where, BIT ask) {
        for (const auto& [a, b] : pairs) {
            if (ask) {
                ASSERT_EQ(a->DiffersFromSnapshot(), b->DiffersFromSnapshot()) << where << " " << b->path;
            }
            ASSERT_EQ(a->redrawCountdown, b->redrawCountdown) << where << " " << b->path;
            ASSERT_EQ(a->changed, b->changed) << where << " " << b->path;
            ASSERT_EQ(a->snapshotChildCount, b->snapshotChildCount) << where << " " << b->path;
        }
    };
    for (S32 step = 0; step < 20000; ++step) {
        auto& [a, b] = pairs[rng() % pairs.size()];
        const U32 what = rng() % 10;
        const S32 value = S32(rng() % 7) - 1;
        for (IQtmlTag* tag : {a, b}) {
            switch (what) {
            case 0: tag->Enabled() = !tag->Enabled(); break;
            case 1: tag->Visible() = !tag->Visible(); break;
            case 2: tag->visualState = value; break;
            case 3: Nudge(tag->rect.right, value); break;
            case 4: tag->changed = value > 2; break;
            case 5: tag->Snapshot(); break;
            case 6: (void)tag->IsDirty(0); break;
            case 7: tag->UpdateChildren(value > 2); break;
            case 8: tag->redrawCountdown = 0; break;
            default: tag->Update(value > 3); break;
            }
        }
        // Asked here, a waiting copy takes its snapshot after the change, as the update pass
        // would find it; the sweep at the end asks the ones never touched.
        ASSERT_EQ(a->DiffersFromSnapshot(), b->DiffersFromSnapshot()) << "step " << step << " " << b->path;
        ASSERT_EQ(a->redrawCountdown, b->redrawCountdown) << "step " << step << " " << b->path;
        if (step % 500 == 0) {
            ASSERT_NO_FATAL_FAILURE(same("step " + std::to_string(step), false));
        }
    }
    ASSERT_NO_FATAL_FAILURE(same("end", true));
}
