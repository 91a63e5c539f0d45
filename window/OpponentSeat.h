#pragma once

#include "shell/Joystick.h"
#include "opponent/ComputerSeats.h"

class GameManager;
struct GameOptions;
struct KeyBindings;

// The joysticks as the game polls them: player 2's device reads as unplugged while the
// computer plays the right board, every other device as the driver reports it. The
// calibration at start-up still reaches every device.
class SeatedJoysticks final : public JoystickDriver {
public:
    explicit SeatedJoysticks(JoystickDriver& driver) : driver_(driver) {}

    void SetRightBoardComputer(bool computer) { rightBoardComputer_ = computer; }

    bool GetCaps(int device, JoystickCaps& caps) override { return driver_.GetCaps(device, caps); }
    bool GetPosition(int device, JoystickPosition& position) override;

private:
    JoystickDriver& driver_;
    bool rightBoardComputer_ = false;
};

// Who plays the right board of a two-player match: the person at player 2's keys and
// joystick, or the computer at one of its strengths ("対戦相手(&V)"). A new choice waits
// for the next start; one-player games are always the person's.
class OpponentSeat {
public:
    OpponentSeat(KeyboardState& person, JoystickDriver& joysticks);

    // The keyboard and joysticks the game reads.
    KeyboardState& Keyboard() { return seats_; }
    JoystickDriver& Joysticks() { return joysticks_; }

    // kPersonOpponent or a strength 1 … kStrongestOpponent; anything else is ignored.
    int Chosen() const { return chosen_; }
    void Choose(int level);

    // A match starts: the computer takes the right board of a two-player match at the
    // chosen strength, fresh; otherwise the person plays every board.
    void TakeSeats(int players);
    bool ComputerPlays() const { return seats_.IsComputer(kRightBoard); }
    // The strength seated on the right board at the last start (kPersonOpponent: a person).
    int Seated() const { return seated_; }

    // Before a tick of the match: the computer chooses its keys from what it sees.
    void ChooseKeys(const GameManager& game, const GameOptions& options);

private:
    static constexpr int kRightBoard = 1;

    opponent::ComputerSeats seats_;
    SeatedJoysticks joysticks_;
    int chosen_ = 0;
    int seated_ = 0;
};
