/*
 * Decides who plays the right board and hides player 2's joystick from the game while the computer
 * plays it. TakeSeats seats the chosen strength and tells SeatedJoysticks, so the later joystick
 * polls and ChooseKeys follow what the last start seated.
 */
#include "window/OpponentSeat.h"

#include "shell/Settings.h"

namespace {

// The device the game polls for player 2.
constexpr int kPlayer2Device = 1;

}  // namespace

bool SeatedJoysticks::GetPosition(int device, JoystickPosition& position)
{
    if (rightBoardComputer_ && device == kPlayer2Device)
        return false;
    return driver_.GetPosition(device, position);
}

OpponentSeat::OpponentSeat(KeyboardState& person, JoystickDriver& joysticks)
    : seats_(person), joysticks_(joysticks)
{
}

void OpponentSeat::Choose(int level)
{
    if (level >= kPersonOpponent && level <= kStrongestOpponent)
        chosen_ = level;
}

void OpponentSeat::TakeSeats(int players)
{
    // A one-player start seats the person, but chosen_ is kept for the next two-player start.
    const int level = players == 2 ? chosen_ : kPersonOpponent;
    seats_.Seat(0, kPersonOpponent);
    seats_.Seat(kRightBoard, level);
    seated_ = level;
    joysticks_.SetRightBoardComputer(ComputerPlays());
}

void OpponentSeat::ChooseKeys(const GameManager& game, const GameOptions& options)
{
    if (ComputerPlays())
        seats_.ChooseKeys(game, options);
}
