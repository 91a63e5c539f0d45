#pragma once

#include <cstdint>

#include "opponent/Planner.h"

namespace opponent {

constexpr int kWeakest = 1;    // "よわい"
constexpr int kStrongest = 4;  // "さいきょう"

// How a computer player plays: how quickly it works the keys, how often it slips, how
// far it looks ahead and how much it understands of chains and of its opponent.
struct Strength {
    int level = kStrongest;
    Pace pace;
    int slipPercent = 0;      // chance of putting a piece on one of the next best places instead
    bool lookAhead = true;    // also plays the piece in the preview before choosing
    int firstWidth = 16;      // places of this piece followed into the next piece
    int secondWidth = 12;     // places of the next piece weighed in full
    int probeCells = 2;       // cells added to a board to find what would set off a chain (0: none)
    bool watchOpponent = true;  // fires early when the opponent threatens or attacks
    double patience = 1.0;      // how big a chain it waits for before firing (× the size that would bury the opponent)
    double chainSense = 0.8;    // worth of a chain ready to fire, against one fired
    bool greedy = false;      // only looks for the largest erase of the piece in hand

    // The four strengths, 1 "よわい" … 4 "さいきょう"; other values are clamped.
    static Strength ForLevel(int level);
    // A baseline that puts each piece where it erases most at once.
    static Strength Greedy();
};

// A small random source of the player's own (xorshift), started from what the player
// sees, so that its slips are the same whenever the same game is played again.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : state_(seed != 0 ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // 0 … bound − 1.
    int Below(int bound) { return bound <= 1 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(bound)); }

private:
    std::uint64_t state_;
};

}  // namespace opponent
