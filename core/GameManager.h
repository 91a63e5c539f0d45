#pragma once

#include "core/GameField.h"
#include "core/MovingCharacter.h"
#include "core/TickInput.h"

struct GameContext;

// Runs a match, one tick (150 ms) at a time: the opening, each player's step, the
// drawing, the nuisance exchange, the read-outs, and the end of the match.
class GameManager {
public:
    explicit GameManager(GameContext& context);

    void StartGame();
    // What the next tick reads of the players' input.
    InputNeeds NextTickReads() const;
    // One tick, applying the input read for it.
    void Tick(const TickInput& input);
    void TickOpening();
    void TickGameOver();

    bool isStarting = true;
    bool isGameOver = false;
    MovingCharacter character1P;
    MovingCharacter character2P;
    GameField board1P;
    GameField board2P;
    int openingCounter = 0;
    int gameOverCounter = 0;

private:
    void PlayerStep(int player, MovingCharacter& pair, GameField& board, const TickInput& input);
    static void ApplyInputs(int base, const TickInput& input, MovingCharacter& pair);
    static bool ReadsInput(const GameField& board) { return board.eraseTimer < 1 && !board.busy; }
    // Enters a one-player score into its table; the rank reached, or 0.
    int RankScore();
    void EndMatch();

    GameContext& context_;
};
