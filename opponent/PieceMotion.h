#pragma once

#include <cstdint>

#include "core/GameContext.h"
#include "core/GameShell.h"
#include "core/MovingCharacter.h"
#include "opponent/RuleModel.h"
#include "opponent/Sight.h"
#include "core/Joystick.h"
#include "core/KeyboardState.h"
#include "core/Sound.h"
#include "core/SystemAdapter.h"

namespace opponent {

// The six key slots of one player for one tick: bit n is slot n (MoveLeft, MoveRight,
// Drop, TurnLeft, TurnRight, QuickTurn).
using KeySet = std::uint8_t;
constexpr KeySet Key(int action) { return static_cast<KeySet>(1u << action); }
constexpr bool Pressed(KeySet keys, int action) { return (keys >> action & 1u) != 0; }

// Tries keys on a private falling pair: the game's own pair code, in a world of its own
// with no sound, no drawing and its own generator, so that nothing of the match is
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
    class NoLabels final : public LabelOutput {
    public:
        void SetText(Label, std::string_view) override {}
    };

    GameRecords records_;
    NoLabels labels_;
    NullBoardCanvas canvas_;
    SystemAdapter adapter_{labels_, canvas_};
    SilentWaveOutput waves_;
    SoundEffects sound_{waves_};
    NoShell shell_;
    GameContext context_{records_, adapter_, sound_, shell_};
    MovingCharacter pair_{context_, 0};
    Heights heights_{};
    bool onePlayer_ = false;
};

}  // namespace opponent
