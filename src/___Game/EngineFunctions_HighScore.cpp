/*
 * Keeps the high-score table that CGameEngine owns, with its wanted length stored apart from the
 * entries. Reads and writes by position go through one bounds check, while a new score is inserted
 * by rank and the table is then cut to the wanted length.
 */
#include "___Game/EngineFunctions_HighScore.h"

#include "___Game/CGameEngine.h"

#include <algorithm>

namespace {

std::vector<HighScoreEntry>& Table() { return CGameEngine::HighScores(); }

// The entry at a valid position; null otherwise.
HighScoreEntry* At(S64 which)
{
    const S64 count = CGameEngine::HighScoreCount();
    // With a count of 10 and 3 entries, position 5 is refused although it is below the count.
    if (which < 0 || which >= count || U64(which) >= Table().size())
        return nullptr;
    return &Table()[std::size_t(which)];
}

} // namespace

void highscore_set_count(S64 how_many)
{
    CGameEngine::SetHighScoreCount(S32(U32(how_many)));
    std::vector<HighScoreEntry>& table = Table();
    // Grown, never past the bound; from 2^32 on the low 32 bits give the length exactly.
    if (how_many >= (S64(1) << 32)) {
        // This branch can also shorten the table: 2^32 + 5 leaves 5 entries.
        table.resize(std::min<U64>(U32(how_many), MaxHighScoreEntries));
    } else if (how_many > S64(table.size())) {
        table.resize(std::max<std::size_t>(table.size(), std::min<U64>(U64(how_many), MaxHighScoreEntries)));
    }
}

void highscore_set_entry(S64 which, S64 score, std::string name)
{
    if (HighScoreEntry* entry = At(which))
        *entry = {std::move(name), score};
}

S64 highscore_get_entry_score(S64 which)
{
    const HighScoreEntry* entry = At(which);
    return entry ? entry->score : -1;
}

std::string highscore_get_entry_name(S64 which)
{
    const HighScoreEntry* entry = At(which);
    return entry ? entry->name : std::string();
}

void highscore_check_and_add(S64 score, std::string name)
{
    std::vector<HighScoreEntry>& table = Table();
    if (table.empty()) {
        table.push_back({std::move(name), score});
    } else {
        // Finds the first score not above the new one, so a newcomer goes ahead of its equals: 70
        // enters 90, 70, 50 at position 1. A score below every entry is not added.
        const auto at = std::find_if(table.begin(), table.end(), [&](const HighScoreEntry& e) { return e.score <= score; });
        if (at != table.end())
            table.insert(at, {std::move(name), score});
    }
    // A negative count never cuts.
    const U32 count = U32(CGameEngine::HighScoreCount());
    if (count < table.size())
        table.resize(count);
}

void highscore_reset_all() { Table().clear(); }
