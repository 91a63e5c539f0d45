#pragma once

#include <cstdint>

#include "rules/GameOptions.h"
#include "rules/MovingCharacter.h"
#include "rules/RuleContext.h"
#include "opponent/RuleModel.h"
#include "opponent/Sight.h"

namespace opponent {

// The six key slots of one player for one tick: bit n is slot n (MoveLeft, MoveRight,
// Drop, TurnLeft, TurnRight, QuickTurn).
using KeySet = std::uint8_t;
constexpr KeySet Key(int action) { return static_cast<KeySet>(1u << action); }
constexpr bool Pressed(KeySet keys, int action) { return (keys >> action & 1u) != 0; }

// Tries keys on a private falling pair: the game's own pair code, in a world of its own
// whose events are dropped and with its own generator, so that nothing of the match is
// touched. One step is one tick of the controller's steering step.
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
    SharedRandom random_;
    WeightSequence weights_;
    LabelValues labels_{};
    MatchEvents dropped_{false};
    RuleContext context_{options_, random_, weights_, labels_, dropped_};
    MovingCharacter pair_{0, random_};
    Heights heights_{};
    bool onePlayer_ = false;
};

}  // namespace opponent
