#pragma once

#include <cstddef>
#include <vector>

#include "opponent/Brain.h"
#include "opponent/Planner.h"
#include "opponent/Sight.h"
#include "opponent/Strength.h"

class GameManager;
struct GameOptions;

namespace opponent {

// One computer player at one board. Before every tick it looks at the match as a
// person at that board would, and presses that player's six key slots: when a new
// piece comes it chooses a place at once and then plays the keys that take the piece
// there, tick by tick, through the game's own controls.
class ComputerPlayer {
public:
    ComputerPlayer(int player, const Strength& strength);

    // The key slots to press in the coming tick (bit n = the player's slot n).
    KeySet KeysFor(const GameManager& game, const GameOptions& options);

    // Where the piece in hand goes, and how: the whole decision for a new piece.
    Route Decide(const Sight& sight);

    int Player() const { return player_; }
    const Strength& GetStrength() const { return strength_; }

private:
    int player_;
    Strength strength_;
    Planner planner_;
    Brain brain_;
    std::vector<KeySet> keys_;
    std::vector<PieceState> expected_;
    std::size_t next_ = 0;
};

// A seed for the player's dice from what it sees.
std::uint64_t SeedFrom(const Sight& sight);

}  // namespace opponent
