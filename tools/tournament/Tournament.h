#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "opponent/Strength.h"

namespace opponent {

// A computer player taking part in a tournament.
struct Contestant {
    std::string name;
    Strength strength;
};

// Parses "1" … "4" or "greedy", optionally followed by settings to try out:
// "4:patience=1.5,sense=0.9,first=12,second=8,probe=2,slip=0,watch=1,ahead=1".
// False for anything else.
bool ParseContestant(const std::string& text, Contestant& contestant);

struct MatchRules {
    int eraseMode = 0;
    bool offsetting = false;
    int matches = 200;
    std::int64_t tickLimit = 30000;  // a match still running then counts as a draw
};

// What one contestant did over a series of matches.
struct Record {
    int wins = 0;
    int chains = 0;        // turns that erased something
    long long links = 0;   // erase passes of those turns, summed
    int largestChain = 0;
    double AverageChain() const { return chains == 0 ? 0.0 : static_cast<double>(links) / chains; }
};

struct SeriesResult {
    std::array<Record, 2> records;  // the two contestants, in the order given
    int draws = 0;
    long long ticks = 0;  // all matches together
    int matches = 0;
    double AverageTicks() const { return matches == 0 ? 0.0 : static_cast<double>(ticks) / matches; }
};

// Plays matches between two computer players through the game itself (the headless
// runner's window, controller, boards and pairs), alternating the sides: the first
// contestant plays the left board in even matches and the right one in odd matches.
// Every match goes on with the generator where the previous one left it.
SeriesResult PlaySeries(const Contestant& first, const Contestant& second, const MatchRules& rules);

// One-player games of one computer player from level 1.
struct SoloResult {
    int games = 0;
    long long ticks = 0;
    long long levels = 0, scores = 0;
    int bestLevel = 0;
    std::int64_t bestScore = 0;
    int largestChain = 0;
};
SoloResult PlaySolo(const Contestant& player, const MatchRules& rules);

}  // namespace opponent
