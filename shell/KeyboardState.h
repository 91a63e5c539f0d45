#pragma once

#include <cstdint>

// The keyboard as a tick reads it, by key code (the codes of the key table): a key is
// hit when it is down now or was pressed since it was last asked about.
class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    virtual bool KeyHit(std::int32_t virtualKey) = 0;
    // Key slot `slot` (0 … 11) as a tick reads it, its key being `keyCode` in the
    // bindings: that key hit. A keyboard on which another player presses some slots
    // answers for those slots itself.
    virtual bool SlotHit(int slot, std::int32_t keyCode)
    {
        static_cast<void>(slot);
        return KeyHit(keyCode);
    }
};

// A keyboard on which no key is ever down.
class NoKeys final : public KeyboardState {
public:
    bool KeyHit(std::int32_t) override { return false; }
};

class GameManager;
struct GameOptions;

// The keyboard when a player other than a person may press a board's keys (the computer
// opponent): a seated player's slots read as it presses them, every other slot and key
// is the person's.
class PlayerSeats : public KeyboardState {
public:
    // Player 0 or 1 is played at `level` 1 … 4 (4 the strongest), or by the person with 0.
    virtual void Seat(int player, int level) = 0;
    // Before a tick: every seated player chooses its keys from what it sees.
    virtual void ChooseKeys(const GameManager& game, const GameOptions& options) = 0;
};
