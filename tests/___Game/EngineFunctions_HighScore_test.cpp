// The highscore category through the dispatcher: the count, positions valid below the count and
// the length, the ordered insertion that cuts to the count, and the bounded growth.
#include "EngineCall.h"

#include "___Game/CGameEngine.h"
#include "___Game/EngineFunctions_HighScore.h"

using namespace EngineTest;

namespace {

constexpr U16 SetCount = 0x0117, SetEntry = 0x0217, GetScore = 0x0317, GetName = 0x0417, Add = 0x0517, Reset = 0x0617;

using Rows = std::vector<std::pair<std::string, S64>>;

class HighScores : public ::testing::Test
{
protected:
    void SetUp() override { Forget(); }
    void TearDown() override { Forget(); }
    static void Forget()
    {
        CGameEngine::HighScores().clear();
        CGameEngine::SetHighScoreCount(5);
    }
    static void Put(const Rows& rows)
    {
        CGameEngine::HighScores().clear();
        for (const auto& [name, score] : rows)
            CGameEngine::HighScores().push_back({name, score});
    }
    static Rows Table()
    {
        Rows rows;
        for (const HighScoreEntry& e : CGameEngine::HighScores())
            rows.emplace_back(e.name, e.score);
        return rows;
    }
    static void Insert(S64 score, const std::string& name) { Do(Add, {score, name}); }
};

TEST_F(HighScores, TheInsertionRows)
{
    // A fresh program: count 5, no entries.
    EXPECT_EQ(Int(GetScore, {S64(0)}), -1);
    EXPECT_EQ(Text(GetName, {S64(0)}), "");

    Do(SetCount, {S64(3)});
    EXPECT_EQ(Table(), (Rows{{"", 0}, {"", 0}, {"", 0}}));
    Insert(10, "A");
    EXPECT_EQ(Table(), (Rows{{"A", 10}, {"", 0}, {"", 0}}));

    // An equal score goes before the ones it equals; the last drops.
    Put({{"a", 50}, {"b", 30}, {"c", 30}});
    Insert(30, "new");
    EXPECT_EQ(Table(), (Rows{{"a", 50}, {"new", 30}, {"b", 30}}));
    EXPECT_EQ(Int(GetScore, {S64(3)}), -1);
    EXPECT_EQ(Text(GetName, {S64(3)}), "");
    EXPECT_EQ(Int(GetScore, {S64(1)}), 30);
    EXPECT_EQ(Text(GetName, {S64(1)}), "new");
    EXPECT_EQ(Int(GetScore, {S64(-1)}), -1);

    // Below every entry: nothing, even with room below the count.
    Do(SetCount, {S64(5)});
    Put({{"a", 50}, {"b", 30}, {"c", 10}});
    Insert(5, "low");
    EXPECT_EQ(Table(), (Rows{{"a", 50}, {"b", 30}, {"c", 10}}));

    // A lower count keeps the table until the next insertion, which cuts whether it inserts or not.
    Put({{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"e", 1}});
    Do(SetCount, {S64(2)});
    EXPECT_EQ(Table().size(), 5u);
    EXPECT_EQ(Int(GetScore, {S64(2)}), -1);
    Insert(0, "none");
    EXPECT_EQ(Table(), (Rows{{"a", 5}, {"b", 4}}));

    Do(SetCount, {S64(0)});
    Do(Reset);
    Insert(7, "x");
    EXPECT_TRUE(Table().empty());
    Do(SetCount, {S64(1)});
    Put({{"a", 5}, {"b", 4}});
    Do(Reset);
    Insert(-100, "x");
    EXPECT_EQ(Table(), (Rows{{"x", -100}}));
    EXPECT_EQ(CGameEngine::HighScoreCount(), 1);
}

TEST_F(HighScores, EntriesAtValidPositions)
{
    Do(SetCount, {S64(3)});
    Do(SetEntry, {S64(1), S64(77), std::string("B")});
    Do(SetEntry, {S64(3), S64(99), std::string("out")});
    Do(SetEntry, {S64(-1), S64(99), std::string("out")});
    EXPECT_EQ(Table(), (Rows{{"", 0}, {"B", 77}, {"", 0}}));
    EXPECT_EQ(Int(GetScore, {S64(1) | (S64(1) << 32)}), -1); // the position is all 64 bits
    // A negative count never cuts and leaves no valid position.
    Do(SetCount, {S64(-2)});
    EXPECT_EQ(CGameEngine::HighScoreCount(), -2);
    EXPECT_EQ(Int(GetScore, {S64(0)}), -1);
    Insert(1000, "top");
    EXPECT_EQ(Table().size(), 4u);
}

TEST_F(HighScores, TheCountGrowsTheTableWithinItsBound)
{
    const struct
    {
        S64 howMany;
        std::size_t before, after;
        S32 count;
    } rows[] = {
        {4, 2, 4, 4},
        {1, 3, 3, 1},
        {-1, 3, 3, -1},
        {(S64(1) << 32) + 2, 5, 2, 2},          // from 2^32 on: exactly the low 32 bits
        {(S64(1) << 32) + 9, 5, 9, 9},
        {4294967295, 0, MaxHighScoreEntries, -1}, // a script's 2^32 - 1: bounded
        {S64(1) << 31, 1, MaxHighScoreEntries, S32(0x80000000u)},
        {(S64(1) << 33) - 1, 1, MaxHighScoreEntries, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.howMany);
        CGameEngine::HighScores().assign(r.before, {"k", 1});
        Do(SetCount, {r.howMany});
        EXPECT_EQ(CGameEngine::HighScores().size(), r.after);
        EXPECT_EQ(CGameEngine::HighScoreCount(), r.count);
    }
    EXPECT_EQ(CGameEngine::HighScores().back().name, "");
}

} // namespace
