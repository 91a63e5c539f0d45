/*
 * Stands between the game and the person's keyboard. ChooseKeys runs before each tick and stores
 * the keys each seated computer player wants in pressed_. KeyHit then finds every slot bound to
 * the asked key. If any of those slots belongs to a computer player, it answers from pressed_;
 * otherwise it asks the person's keyboard. Seat puts a fresh ComputerPlayer on board 0 or 1, or
 * removes it.
 */
#include "opponent/ComputerSeats.h"

#include "rules/GameManager.h"
#include "rules/GameOptions.h"

namespace opponent {

ComputerSeats::ComputerSeats(KeyboardState& person, const KeyBindings& bindings)
    : person_(person), bindings_(bindings)
{
}

void ComputerSeats::Seat(int player, int level)
{
    if (player != 0 && player != 1)
        return;
    if (level <= 0) {
        players_[static_cast<std::size_t>(player)].reset();
        // Clearing the keys keeps the last tick's presses from lingering after the computer
        // leaves.
        pressed_[static_cast<std::size_t>(player)] = 0;
        return;
    }
    Seat(player, Strength::ForLevel(level));
}

void ComputerSeats::Seat(int player, const Strength& strength)
{
    if (player != 0 && player != 1)
        return;
    players_[static_cast<std::size_t>(player)] = std::make_unique<ComputerPlayer>(player, strength);
    pressed_[static_cast<std::size_t>(player)] = 0;
}

bool ComputerSeats::IsComputer(int player) const
{
    return (player == 0 || player == 1) && players_[static_cast<std::size_t>(player)] != nullptr;
}

void ComputerSeats::ChooseKeys(const GameManager& game, const GameOptions& options)
{
    // Recorded here so that KeyHit, through OwnerOf, follows the options of the latest ChooseKeys.
    onePlayer_ = options.Players == 1;
    for (std::size_t player = 0; player < players_.size(); ++player)
        pressed_[player] = players_[player] ? players_[player]->KeysFor(game, options) : KeySet{0};
}

int ComputerSeats::OwnerOf(int slot) const
{
    // With six slots per player, slot 7 belongs to player 1 as its action 1.
    const int player = slot / kActionsPerPlayer;
    if (IsComputer(player))
        return player;
    if (onePlayer_ && player == 1 && IsComputer(0))
        return 0;
    return -1;
}

bool ComputerSeats::KeyHit(std::int32_t virtualKey)
{
    // A key bound to any computer-owned slot is never passed to the person, even when the computer
    // is not pressing it.
    bool computer = false;
    bool pressed = false;
    for (int slot = 0; slot < kKeySlots; ++slot) {
        if (bindings_.keyCode[static_cast<std::size_t>(slot)] != virtualKey)
            continue;
        const int owner = OwnerOf(slot);
        if (owner < 0)
            continue;
        computer = true;
        // Only the computer player's own six slots are pressed; in a one-player game
        // the second set stays up.
        if (slot / kActionsPerPlayer == owner)
            pressed = pressed || Pressed(pressed_[static_cast<std::size_t>(owner)], slot % kActionsPerPlayer);
    }
    return computer ? pressed : person_.KeyHit(virtualKey);
}

std::unique_ptr<PlayerSeats> MakeComputerSeats(KeyboardState& person, const KeyBindings& bindings)
{
    return std::make_unique<ComputerSeats>(person, bindings);
}

ComputerSeats& SeatsOf(PlayerSeats& seats) { return static_cast<ComputerSeats&>(seats); }

}  // namespace opponent
