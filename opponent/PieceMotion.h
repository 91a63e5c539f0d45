#pragma once

#include <cstdint>

#include "rules/GameOptions.h"
#include "rules/MovingCharacter.h"
#include "rules/MatchEvents.h"
#include "opponent/RuleModel.h"
#include "opponent/Sight.h"

namespace opponent {

// The six key slots of one player for one tick: bit n is slot n (MoveLeft, MoveRight,
// Drop, TurnLeft, TurnRight, QuickTurn).
using KeySet = ActionKeys;
constexpr KeySet Key(int action) { return static_cast<KeySet>(1u << action); }
constexpr bool Pressed(KeySet keys, int action) { return (keys >> action & 1u) != 0; }

// Tries keys on a private falling pair: a copy of the game's own pair stepped by the
// controller's own pair step, its events kept by nobody, so that nothing of the match
// is touched. One step is one tick of the controller's steering step.
class PieceMotion {
public:
    PieceMotion();
    PieceMotion(const PieceMotion&) = delete;
    PieceMotion& operator=(const PieceMotion&) = delete;

    // The board, piece kinds and speeds of what the player sees.
    void Prepare(const Sight& sight);

    // One tick: the fall, the keys in slot order, the landing test and the lock count.
    // True when the piece is fixed, with the cells it is fixed in.
    bool Step(PieceState& state, KeySet keys, Landing& landing);

    bool IsWeight() const { return pair_.kind2 == 0; }

private:
    GameOptions options_;
    MatchEvents unseen_{false};
    SharedRandom random_;  // deals the private pair's first kinds, overwritten at once
    MovingCharacter pair_{0, random_};
    Heights heights_{};
};

}  // namespace opponent
