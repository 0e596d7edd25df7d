// The path map's latest copies, kept beside the keys, against the handle read from the tag itself
// (the former look-up), through random registrations, copies, replacements and roll-backs.
#include "RGUI/Lexer/QtmlPathMap.h"

#include "RGUI/TagTest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
using PathMapLatest = TagTest;

// What FindTag gave before the map kept the copies: the registered tag's own handle, copied.
Sx<IQtmlTag> Former(const QtmlPathMap& map, const std::string& key)
{
    IQtmlTag* tag = map.Peek(key);
    return tag ? tag->lastClone.Handle() : Sx<IQtmlTag>();
}

void ExpectSame(const QtmlPathMap& map, const std::vector<std::string>& keys, U32 step)
{
    for (const std::string& key : keys) {
        const Sx<IQtmlTag> latest = map.Latest(key);
        const S32 count = latest.Count();
        const Sx<IQtmlTag> former = Former(map, key);
        ASSERT_EQ(latest.Get(), former.Get()) << key << " at step " << step;
        ASSERT_EQ(latest.IsCounted(), former.IsCounted()) << key << " at step " << step;
        // The same share: the second copy added one to the first's count.
        ASSERT_EQ(former.Count(), latest ? count + 1 : 0) << key << " at step " << step;
    }
}
} // namespace

TEST_F(PathMapLatest, TheKeptCopyIsAlwaysTheTagsOwn)
{
    std::mt19937 random(112);
    std::vector<std::string> keys;
    for (U32 k = 0; k < 150; ++k)
        keys.push_back("w.g" + std::to_string(k % 13) + ".t" + std::to_string(k));
    for (U32 round = 0; round < 6; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<Sx<IQtmlTag>> templates;
        for (U32 t = 0; t < 24; ++t)
            templates.push_back(Sx<IQtmlTag>(new TestTag("t" + std::to_string(t))));
        TestTag owner("owner");
        std::vector<Sx<IQtmlTag>> held; // copies the test keeps alive
        QtmlPathMap map;
        std::vector<std::size_t> marks;
        for (U32 step = 0; step < 3000; ++step) {
            Sx<IQtmlTag>& tmpl = templates[random() % templates.size()];
            switch (random() % 10) {
            case 0:
            case 1: map.Insert(keys[random() % keys.size()], random() % 16 ? tmpl : Sx<IQtmlTag>()); break;
            case 2:
            case 3: {
                // A copy becomes the template's latest; the test keeps it or lets it go.
                Sx<IQtmlTag> copy = tmpl->Clone(&owner);
                if (random() % 2)
                    held.push_back(std::move(copy));
                break;
            }
            case 4: tmpl->lastClone.Release(); break;
            case 5:
                if (!held.empty())
                    tmpl->lastClone = held[random() % held.size()];
                break;
            case 6:
                // A template replaced outright: the map's reference keeps the former one alive.
                tmpl = Sx<IQtmlTag>(new TestTag("r" + std::to_string(step)));
                break;
            case 7:
                if (random() % 2 || marks.empty()) {
                    marks.push_back(map.OpenJournal());
                } else {
                    map.RollBack(marks.back());
                    marks.pop_back();
                    map.CloseJournal();
                }
                break;
            case 8:
                if (!held.empty())
                    held.erase(held.begin() + std::ptrdiff_t(random() % held.size()));
                break;
            default:
                if (random() % 40 == 0) {
                    while (!marks.empty()) {
                        marks.pop_back();
                        map.CloseJournal();
                    }
                    map.Clear();
                }
                break;
            }
            ExpectSame(map, keys, step);
        }
        while (!marks.empty()) {
            marks.pop_back();
            map.CloseJournal();
        }
        held.clear();
        // The templates' copies hold none of their own: let the templates go before the map.
        for (Sx<IQtmlTag>& t : templates)
            t->lastClone.Release();
        map.Clear();
    }
}

// A template outliving its map reports nothing to it afterwards.
TEST_F(PathMapLatest, ATagOutlivingItsMapKeepsWorking)
{
    Sx<IQtmlTag> tmpl(new TestTag("t"));
    TestTag owner("owner");
    {
        QtmlPathMap map;
        map.Insert("w.t", tmpl);
        map.Insert("w.u", tmpl); // a second key reads the tag itself
        const Sx<IQtmlTag> copy = tmpl->Clone(&owner);
        EXPECT_EQ(map.Latest("w.t").Get(), copy.Get());
        EXPECT_EQ(map.Latest("w.u").Get(), copy.Get());
    }
    const Sx<IQtmlTag> later = tmpl->Clone(&owner);
    EXPECT_EQ(tmpl->lastClone.Get(), later.Get());
    tmpl->lastClone.Release();
}
