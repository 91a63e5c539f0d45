#pragma once

#include <array>
#include <cstdint>

#include "opponent/RuleModel.h"

class GameManager;
struct GameOptions;

namespace opponent {

// The falling piece as its player sees and steers it: the pixel positions of its two
// cells, the lock countdown, the touch-downs so far and whether a blocked turn is
// armed to flip.
struct PieceState {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int grace = 0;
    int landings = 0;
    bool turnArmed = false;
    bool operator==(const PieceState& other) const = default;
};

// Everything a person at one board can see, and nothing more: the settings chosen
// for the match, the own board with its falling piece and the preview, the opponent's
// board, and the two damage counters. The shared generator, the pieces still to come
// and the opponent's preview are not part of it.
struct Sight {
    RuleSet rules = RuleSet::Lines;
    int players = 2;          // the Players setting as it is
    bool twoPlayers = true;   // an opponent plays the other board
    bool offsetting = false;  // isSousai
    int attack = 0;           // own attack strength
    int opponentAttack = 0;
    int level = 1;            // one-player level (score multiplier)

    Board own;
    Heights heights{};  // column heights as the falling piece meets them, walls at 0 and 8
    PieceState piece;
    int kind1 = 0, kind2 = 0;          // the falling piece (a weight: 10 and 0)
    int nextKind1 = 0, nextKind2 = 0;  // the preview
    int onePlayerSpeed = 0, twoPlayerSpeed = 2;      // fall steps of the piece

    Board opponent;
    bool opponentResolving = false;  // the opponent's cells blink or fall
    int pending = 0;                 // nuisance waiting for this board
    int opponentPending = 0;         // nuisance waiting for the opponent

    // True while the player steers its piece: the board neither blinks nor settles.
    bool steering = false;

    bool operator==(const Sight& other) const = default;
};

// What player 0 or 1 sees of a match.
Sight Look(const GameManager& game, const GameOptions& options, int player);

}  // namespace opponent
