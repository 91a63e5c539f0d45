#pragma once

#include "core/GameField.h"
#include "core/MovingCharacter.h"

struct GameContext;
struct JoystickBinding;

// Runs a match, one tick (150 ms) at a time: the opening, each player's step, the
// drawing, the nuisance exchange, the read-outs, and the end of the match.
class GameManager {
public:
    explicit GameManager(GameContext& context);

    void StartGame();
    void Tick();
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
    void PlayerStep(int player, MovingCharacter& pair, GameField& board);
    void ReadInputs(int base, JoystickBinding& joystick, MovingCharacter& pair);
    void ClearJoysticksOf(int player);
    void RankScore();
    void EndMatch();

    GameContext& context_;
};
