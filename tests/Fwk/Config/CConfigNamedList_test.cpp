#include "Fwk/Config/CConfigNamedList.h"
#include "Fwk/Config/CConfigManager.h"
#include "OldConfigNamedList.h"

#include "Support/ConfigWritten.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>

namespace {

struct SNamed
{
    SNamed(std::string n, S32 o) : name(std::move(n)), origin(o) {}
    const std::string& GetName() const { return name; }
    std::string name;
    S32 origin;
};

std::string Describe(const std::vector<Sx<SNamed>>& elements)
{
    std::string text;
    for (const Sx<SNamed>& e : elements)
        text += e->name + "/" + std::to_string(e->origin) + "|";
    return text;
}

// Short names from a few bytes, high and low ones among them, so that prefixes, equal names and
// bytes above 0x7F (which sort after every ASCII byte) meet often.
std::string RandomName(std::mt19937& random)
{
    static const char bytes[] = {'\x01', 'a', 'b', 'A', '$', '\x7F', '\x80', '\xFF', '\0'};
    std::string name;
    for (int n = std::uniform_int_distribution<int>(0, 3)(random); n > 0; --n)
        name += bytes[std::uniform_int_distribution<int>(0, 8)(random)];
    return name;
}

// The tree-indexed list does what the sorted vector did, operation for operation: the same
// elements found and added, the same name and creation orders after removals and clears.
TEST(CConfigNamedList, MatchesTheSortedVectorItReplaces)
{
    std::mt19937 random(83);
    for (int round = 0; round < 40; ++round) {
        CConfigNamedList<SNamed> list;
        OldConfigNamedList<SNamed> old;
        for (int step = 0; step < 600; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 99)(random);
            const std::string name = RandomName(random);
            const S32 origin = std::uniform_int_distribution<S32>(-1, 2)(random);
            if (op < 55) {
                const Sx<SNamed> a = list.FindOrAdd(name, [&] { return Sx<SNamed>(SITE_NEW SNamed(name, origin)); });
                const Sx<SNamed> b = old.FindOrAdd(name, [&] { return Sx<SNamed>(SITE_NEW SNamed(name, origin)); });
                ASSERT_EQ(a->name + std::to_string(a->origin), b->name + std::to_string(b->origin));
            } else if (op < 90) {
                const Sx<SNamed> a = list.Find(name), b = old.Find(name);
                ASSERT_EQ(bool(a), bool(b)) << name;
                if (a) {
                    ASSERT_EQ(a->origin, b->origin);
                }
            } else if (op < 98) {
                list.RemoveIf([origin](const SNamed& e) { return e.origin == origin; });
                old.RemoveIf([origin](const SNamed& e) { return e.origin == origin; });
            } else {
                list.Clear();
                old.Clear();
            }
            ASSERT_EQ(list.Size(), old.Size());
            ASSERT_EQ(list.Empty(), old.Empty());
            ASSERT_EQ(Describe(list.ByName()), Describe(old.ByName())) << round << "/" << step;
            ASSERT_EQ(Describe(list.ByCreation()), Describe(old.ByCreation())) << round << "/" << step;
        }
    }
}

// A random settings text read and written back gives the same text and the same values twice
// over: what the store reads it writes as the sorted-vector store wrote it (the written text of
// a section is its keys in creation order, of a "$" section in name order).
TEST(CConfigNamedList, RandomFilesReadAndWriteBackStably)
{
    std::mt19937 random(830);
    for (int round = 0; round < 60; ++round) {
        std::string text;
        for (int line = std::uniform_int_distribution<int>(0, 80)(random); line > 0; --line) {
            const int kind = std::uniform_int_distribution<int>(0, 9)(random);
            std::string name = RandomName(random);
            for (char& c : name)
                if (c == '\0' || c == '\x01')
                    c = 'z';
            if (kind < 3)
                text += "[" + std::string(kind == 0 ? "$" : "") + name + "]\n";
            else
                text += name + "k = " + std::to_string(std::uniform_int_distribution<int>(0, 999)(random)) + "\n";
        }
        CConfigManager first;
        first.ReadText(text, -1);
        const std::string written = ConfigWritten(first);
        CConfigManager second;
        second.ReadText(written, -1);
        ASSERT_EQ(ConfigWritten(second), written) << text;
    }
}

// 300,000 sections, as a settings file of 6 MB holds: read and written in time proportional to
// the size (the sorted vector took tens of seconds). The growth from a quarter of the file to the
// whole is what is checked: a machine's speed and load change both alike, a sanitizer build too.
TEST(CConfigNamedList, AFileOfManySectionsIsReadAndWrittenInTimeProportionalToItsSize)
{
    const auto file = [](long sections) {
        std::string text;
        // Distinct names in no order: 104729 is prime to both sizes.
        for (long i = 0; i < sections; ++i)
            text += "[Section" + std::to_string(i * 104729 % sections) + "]\nk=" + std::to_string(i) + "\n";
        return text;
    };
    // Processor time, which a loaded machine stretches less than the wall time; the best of two.
    const auto processor = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const auto readAndWrite = [&](const std::string& text, std::size_t sections) {
        double best = 1e30;
        for (int run = 0; run < 2; ++run) {
            const double start = processor();
            CConfigManager store;
            store.ReadText(text, -1);
            const std::string written = ConfigWritten(store);
            best = std::min(best, processor() - start);
            EXPECT_EQ(store.SectionList().size(), sections + 1);
            EXPECT_GT(written.size(), text.size());
        }
        return best;
    };
    const std::string quarter = file(75000), whole = file(300000);
    EXPECT_GT(whole.size(), 5'000'000u);
    const double small = readAndWrite(quarter, 75000), large = readAndWrite(whole, 300000);
    RecordProperty("ProcessorSeconds", std::to_string(large));
    // Four times the sections: about four times the time; a quadratic store takes sixteen.
    EXPECT_LT(large, 8 * small) << small << " s for 75,000 sections, " << large << " s for 300,000";
}

} // namespace
