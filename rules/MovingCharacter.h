#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "rules/CellGrid.h"
#include "rules/KeySlots.h"
#include "rules/SharedRandom.h"

struct RuleContext;
struct GameOptions;
class MatchEvents;

// One player's six actions for a tick: bit n is action n (MoveLeft … QuickTurn).
using ActionKeys = std::uint8_t;

// One player's falling piece: a pair of character cells (cell 1 is the pivot, cell 2
// starts above it) or a lone weight (kind1 10, kind2 0). Positions are the pixel
// positions of the cells' top-left corners in the board image, y downward, negative
// above the board. Plain data, like the board that holds it.
class MovingCharacter {
public:
    // The first piece and the next one are dealt from `random`.
    MovingCharacter(int player, SharedRandom& random);

    void Fall(int step, bool timerStep);
    void Move(const GameOptions& options, KeyAction action);  // MoveLeft, MoveRight or Drop
    void Rotate(KeyAction action);                             // TurnLeft (counter-clockwise) or TurnRight
    void Flip();
    void Spawn();
    void NextPair(RuleContext& context);
    void NextWeight(RuleContext& context);
    void UpdateCells();
    void SnapToStack();
    bool IsLanded(MatchEvents& events);

    // One tick of the pair under its player's keys, as the controller steps it: the fall
    // (unless it rests), the moves of each set of keys in turn (bit n of a set: action
    // n, in action order), the landing test and the lock count. True when the count ran
    // out: the pair is fixed where it is. The controller and the computer player's
    // trials step a pair through this alone.
    bool Step(const GameOptions& options, MatchEvents& events, std::span<const ActionKeys> keySets);

    // Column height as the collision tests see it; a column outside 0 … 8 is a wall.
    int Height(int column) const;

    // The piece and the preview as they are to be drawn.
    void ShowPiece(RuleContext& context) const;
    void ShowNext(RuleContext& context) const;

    friend bool operator==(const MovingCharacter&, const MovingCharacter&) = default;

    int player;
    bool turnArmed = false;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    std::int32_t kind1 = 0, kind2 = 0, nextKind1 = 0, nextKind2 = 0;
    std::array<std::int32_t, 9> heights{};
    std::int32_t twoPlayerSpeed = 2;
    std::int32_t onePlayerSpeed = 0;
    std::int32_t grace = 0;
    std::int32_t landings = 0;
    std::int32_t kindCount = 4;

private:
    int DrawKind(SharedRandom& random) const;
    bool Free(int column, int row) const { return Height(column) + 1 < row; }
    bool SideBySide() const { return c1 != c2; }
    void TakeAction(const GameOptions& options, KeyAction action);
};
