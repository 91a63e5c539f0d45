#pragma once

#include <cstdint>

// The options that shape a match and the shell around it. Each field carries the
// name of the stored value that keeps it. Plain values: whoever changes a field
// assigns it, readers take the value current when they run.
struct GameOptions {
    std::int16_t EraseMode = 0;       // 0 "オリジナル" lines of three, any other value "ぽよぽよ" groups of four
    std::int16_t Players = 2;         // 1 or 2
    std::int16_t Diff1P = 1;          // one-player starting level: 1, 2, 3 → level 1, 11, 21
                                      // (a stored 4, 5 → 31, 41; anything else level 1)
    std::int16_t SelectBGM = 1;       // 0 none, 1 "オリジナル", 2 "バトル" (others play "バトル", unmarked)
    std::int32_t ItemInterval1P = 2;  // index into ItemIntervalTable
    std::int32_t ItemInterval2P = 2;
    std::int32_t ItemIntervalSingle = 2;
    std::int32_t Attack1P = 3;        // 0 … 5; outside 1 … 5 nothing is sent
    std::int32_t Attack2P = 3;
    bool isTitleValid = true;         // kept and written back; nothing depends on it
    bool isSousai = false;            // nuisance offsetting ("相殺")
};

// Removed cells between two weights, by item-interval option. An index outside the
// table gives the default option's value.
constexpr int kItemIntervalDefaultIndex = 2;
int ItemIntervalTable(std::int32_t index);

// The high-score table used for a rule set: 0 for "オリジナル", 1 for every other value.
inline int HighScoreTableFor(std::int16_t eraseMode) { return eraseMode == 0 ? 0 : 1; }
