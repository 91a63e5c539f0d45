#pragma once

#include <cstdint>

// The asynchronous key state by Windows virtual-key code: true when the key is down
// now or was pressed since the previous query of that key.
class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    virtual bool AsyncKeyState(std::int32_t virtualKey) = 0;
};

// A keyboard on which no key is ever down.
class NoKeys final : public KeyboardState {
public:
    bool AsyncKeyState(std::int32_t) override { return false; }
};

class GameManager;
struct GameOptions;

// The keyboard when a player other than a person may press a board's keys (the computer
// opponent): the keys of a seated player's slots read as it presses them, every other
// key is the person's.
class PlayerSeats : public KeyboardState {
public:
    // Player 0 or 1 is played at `level` 1 … 4 (4 the strongest), or by the person with 0.
    virtual void Seat(int player, int level) = 0;
    // Before a tick: every seated player chooses its keys from what it sees.
    virtual void ChooseKeys(const GameManager& game, const GameOptions& options) = 0;
};
