/*
 * Builds the default tables and enters a new score by shifting lower entries down one rank,
 * working up from the bottom.
 */
#include "rules/HighScore.h"

HighScoreTables DefaultHighScoreTables()
{
    HighScoreTables tables;
    for (auto& table : tables)
        for (int n = 1; n <= kHighScoreRanks; ++n) {
            auto& entry = table[static_cast<std::size_t>(n - 1)];
            entry.Score = 10000 - 1000 * (n - 1);
            entry.Name = "Penguin";
            entry.Level = 10 - (n - 1);
        }
    return tables;
}

int InsertHighScore(HighScoreTable& table, std::int32_t score, std::int32_t level)
{
    int reached = 0;
    // Example: entering 8500 into the defaults takes ranks 5, 4 and 3 in turn, stops at 9000 and
    // returns 3.
    for (int r = kHighScoreRanks; r >= 1; --r) {
        auto& entry = table[static_cast<std::size_t>(r - 1)];
        if (entry.Score >= score)
            break;
        const shighScore old = entry;
        entry.Score = score;
        entry.Level = level;
        if (r < kHighScoreRanks)
            table[static_cast<std::size_t>(r)] = old;
        reached = r;
    }
    return reached;
}
