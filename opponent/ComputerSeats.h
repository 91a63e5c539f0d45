#pragma once

#include <array>
#include <memory>

#include "shell/KeyBindings.h"
#include "opponent/ComputerPlayer.h"
#include "shell/KeyboardState.h"

class GameManager;
struct GameOptions;

namespace opponent {

// The keyboard as the game reads it when the computer plays one or both boards: the
// keys bound to a computer player's slots read as that player presses them; every
// other key is the person's. With no computer player it is the person's keyboard.
class ComputerSeats final : public PlayerSeats {
public:
    ComputerSeats(KeyboardState& person, const KeyBindings& bindings);

    // Player 0 or 1 is played by the computer at `level` 1 … 4, or by a person again
    // with 0.
    void Seat(int player, int level) override;
    void Seat(int player, const Strength& strength);
    bool IsComputer(int player) const;

    // Before a tick: every computer player chooses its keys from what it sees.
    void ChooseKeys(const GameManager& game, const GameOptions& options) override;

    bool KeyHit(std::int32_t virtualKey) override;

private:
    // The computer player that owns a key slot, or -1: in a one-player game the
    // person's second set of keys belongs to the computer on player 0 as well.
    int OwnerOf(int slot) const;

    KeyboardState& person_;
    const KeyBindings& bindings_;
    std::array<std::unique_ptr<ComputerPlayer>, 2> players_;
    std::array<KeySet, 2> pressed_{};
    bool onePlayer_ = false;
};

// Seats for the computer around a person's keyboard: what a headless runner whose boards
// the computer may play (`cpu P LEVEL`) is made with.
std::unique_ptr<PlayerSeats> MakeComputerSeats(KeyboardState& person, const KeyBindings& bindings);
// Seats made by MakeComputerSeats.
ComputerSeats& SeatsOf(PlayerSeats& seats);

}  // namespace opponent
