#pragma once

#include <array>
#include <cstdint>
#include <string>

// One entry of a high-score table.
struct shighScore {
    std::int32_t Score = 0;
    std::string Name;  // UTF-8
    std::int32_t Level = 0;

    friend bool operator==(const shighScore&, const shighScore&) = default;
};

constexpr int kHighScoreRanks = 5;
using HighScoreTable = std::array<shighScore, kHighScoreRanks>;  // rank 1 first

// Two tables, one per rule set (index = table of HighScoreTableFor(EraseMode)).
using HighScoreTables = std::array<HighScoreTable, 2>;

// The tables as they read when nothing is stored: Penguin 10000 … 6000, levels 10 … 6.
HighScoreTables DefaultHighScoreTables();

// Inserts a new score into a table: walking from rank 5 up, every entry with a lower
// score moves down one rank (rank 5 falls out); an equal score stays in front. The new
// entry keeps the name of the entry it displaced until the caller names it. Returns
// the rank reached, 1 … 5, or 0 when the score does not enter the table.
int InsertHighScore(HighScoreTable& table, std::int32_t score, std::int32_t level);
