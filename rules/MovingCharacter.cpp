#include "rules/MovingCharacter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "rules/CellGrid.h"
#include "rules/RuleContext.h"

namespace {

constexpr int kWall = 99;
constexpr int kSpawnX = 3 * kCellSize;  // column 4
constexpr int kSpawnY1 = -kCellSize; // row 11
constexpr int kSpawnY2 = -2 * kCellSize; // row 12
constexpr int kFastFall = 40; // pixels per tick with the drop key held
constexpr int kBottomCellY = kCellSize * (kVisibleRows - 1);  // 288: top edge of a cell in row 1

int ColumnOf(int x) { return x / kCellSize + 1; }
int RowOf(int y) { return 13 - (y + 3 * kCellSize) / kCellSize; }


// Where cell 2 sits beside the pivot: 0 right, 1 left, 2 below, 3 above (tested in this
// order); -1 on the pivot itself.
int PlaceOfSecondCell(const MovingCharacter& pair)
{
    if (pair.x2 != pair.x1)
        return pair.x2 > pair.x1 ? 0 : 1;
    if (pair.y2 != pair.y1)
        return pair.y2 > pair.y1 ? 2 : 3;
    return -1;
}

// A turn's ways to end: cell 2 moves around the pivot, the pivot moves next to cell 2
// (a kick off the stack or the wall), or cell 2 drops into the pivot's place while the
// pivot steps aside; each restarts the fall. A turn blocked both ways follows the flip
// rule (every second blocked turn flips the pair), and one of them also restarts the fall.
enum class TurnMove : std::uint8_t { SecondAround, PivotBeside, DropAndStepAside, FlipRule, FlipRuleAndRestart };

// The cell a step tests, by the column and row of one of the pair's cells.
enum class Anchor : std::uint8_t { Pivot, Second };

// One step of a turn: when the tested cell is free (or untested), the move with its offset.
struct TurnStep {
    bool tested;
    Anchor column;
    int columnOffset;
    Anchor row;
    TurnMove move;
    int dx, dy;
};
constexpr TurnStep IfFree(Anchor column, int columnOffset, Anchor row, TurnMove move, int dx, int dy)
{
    return {true, column, columnOffset, row, move, dx, dy};
}
constexpr TurnStep Otherwise(TurnMove move, int dx = 0, int dy = 0) { return {false, Anchor::Pivot, 0, Anchor::Pivot, move, dx, dy}; }

// The steps of a turn, tried in order, by the turn (counter-clockwise, clockwise) and
// the place of cell 2 (right, left, below, above).
constexpr Anchor kPivot = Anchor::Pivot;
constexpr Anchor kSecond = Anchor::Second;
constexpr int kCell = kCellSize;
using TurnSteps = std::array<TurnStep, 3>;
constexpr std::array<std::array<TurnSteps, 4>, 2> kTurnSteps{{
    {{  // counter-clockwise
        {Otherwise(TurnMove::SecondAround, 0, -kCell)},
        {IfFree(kPivot, 0, kPivot, TurnMove::SecondAround, 0, kCell), Otherwise(TurnMove::PivotBeside, 0, -kCell)},
        {IfFree(kPivot, 1, kPivot, TurnMove::SecondAround, kCell, 0),
         IfFree(kSecond, -1, kSecond, TurnMove::PivotBeside, -kCell, 0), Otherwise(TurnMove::FlipRule)},
        {IfFree(kPivot, -1, kPivot, TurnMove::SecondAround, -kCell, 0),
         IfFree(kSecond, 1, kSecond, TurnMove::DropAndStepAside, kCell, 0), Otherwise(TurnMove::FlipRule)},
    }},
    {{  // clockwise
        {IfFree(kPivot, 0, kPivot, TurnMove::SecondAround, 0, kCell), Otherwise(TurnMove::PivotBeside, 0, -kCell)},
        {Otherwise(TurnMove::SecondAround, 0, -kCell)},
        {IfFree(kPivot, -1, kPivot, TurnMove::SecondAround, -kCell, 0),
         IfFree(kPivot, 1, kSecond, TurnMove::PivotBeside, kCell, 0), Otherwise(TurnMove::FlipRuleAndRestart)},
        {IfFree(kPivot, 1, kPivot, TurnMove::SecondAround, kCell, 0),
         IfFree(kSecond, -1, kSecond, TurnMove::DropAndStepAside, -kCell, 0), Otherwise(TurnMove::FlipRule)},
    }},
}};

bool IsFreeFor(const MovingCharacter& pair, const TurnStep& step)
{
    const int column = (step.column == Anchor::Pivot ? pair.c1 : pair.c2) + step.columnOffset;
    const int row = step.row == Anchor::Pivot ? pair.r1 : pair.r2;
    return pair.Height(column) + 1 < row;
}

void TakeTurn(MovingCharacter& pair, const TurnStep& step)
{
    switch (step.move) {
    case TurnMove::SecondAround:
        pair.x2 = pair.x1 + step.dx;
        pair.y2 = pair.y1 + step.dy;
        break;
    case TurnMove::PivotBeside:
        pair.x1 = pair.x2 + step.dx;
        pair.y1 = pair.y2 + step.dy;
        break;
    case TurnMove::DropAndStepAside:
        pair.x2 = pair.x1;
        pair.y2 = pair.y1;
        pair.x1 += step.dx;
        break;
    case TurnMove::FlipRule:
    case TurnMove::FlipRuleAndRestart:
        if (pair.turnArmed)
            pair.Flip();
        pair.turnArmed = !pair.turnArmed;
        if (step.move == TurnMove::FlipRule)
            return;
        break;
    }
    pair.grace = 0;
}

}  // namespace

MovingCharacter::MovingCharacter(int player_, SharedRandom& random) : player(player_)
{
    kind1 = DrawKind(random);
    kind2 = DrawKind(random);
    nextKind1 = DrawKind(random);
    nextKind2 = DrawKind(random);
    heights.fill(0);
    heights[0] = kWall;
    heights[8] = kWall;
}

int MovingCharacter::DrawKind(SharedRandom& random) const { return random.Next() % kindCount + 1; }

int MovingCharacter::Height(int column) const
{
    if (column < 0 || column >= static_cast<int>(heights.size()))
        return kWall;
    return heights[static_cast<std::size_t>(column)];
}

void MovingCharacter::UpdateCells()
{
    c1 = ColumnOf(x1);
    r1 = RowOf(y1);
    c2 = ColumnOf(x2);
    r2 = RowOf(y2);
}

void MovingCharacter::Spawn()
{
    x1 = x2 = kSpawnX;
    y1 = kSpawnY1;
    y2 = kSpawnY2;
    UpdateCells();
}

void MovingCharacter::NextPair(RuleContext& context)
{
    kind1 = nextKind1;
    kind2 = nextKind2;
    nextKind1 = DrawKind(context.random);
    nextKind2 = DrawKind(context.random);
    ShowNext(context);
    ShowPiece(context);
}

void MovingCharacter::NextWeight(RuleContext& context)
{
    kind1 = nextKind1;
    kind2 = nextKind2;
    nextKind1 = cell::Weight;
    nextKind2 = cell::Empty;
    ShowNext(context);
    ShowPiece(context);
}

void MovingCharacter::ShowPiece(RuleContext& context) const
{
    context.events.Add(event::PieceDrawn{player, kind1, x1, y1, kind2, x2, y2});
}

void MovingCharacter::ShowNext(RuleContext& context) const
{
    context.events.Add(event::NextDrawn{player, nextKind1, nextKind2});
}

void MovingCharacter::Fall(int step, bool timerStep)
{
    if (step == 0)
        step = twoPlayerSpeed;
    if (cell::IsWeight(kind1))
        step = timerStep ? 2 : 38;
    y1 += step;
    y2 += step;
    UpdateCells();
    // At most one cell below the resting place on the column; a large step may thus
    // overlap the stack by up to one cell, which the landing moves back on top.
    y1 = std::min(y1, (kVisibleRows - Height(c1)) * kCellSize);
    y2 = std::min(y2, (kVisibleRows - Height(c2)) * kCellSize);
}

void MovingCharacter::Move(const GameOptions& options, KeyAction action)
{
    if (grace != 0)
        SnapToStack();
    UpdateCells();
    // A resting (snapped) piece occupies exactly one band: its rows count one higher.
    const int raise = grace != 0 ? 1 : 0;
    const int row1 = r1 + raise;
    const int row2 = r2 + raise;

    switch (action) {
    case MoveLeft:
    case MoveRight: {
        const int dx = action == MoveLeft ? -1 : 1;
        bool canMove;
        if (SideBySide()) {
            const bool firstLeads = action == MoveLeft ? c1 < c2 : c1 > c2;
            canMove = firstLeads ? Free(c1 + dx, row1) : Free(c2 + dx, row2);
        } else {
            canMove = Free(c1 + dx, row1) && Free(c2 + dx, row2);
        }
        if (canMove) {
            x1 += kCellSize * dx;
            x2 += kCellSize * dx;
            grace = 0;
        }
        break;
    }
    case Drop: {
        if (grace != 0) {
            grace = 1;  // fixed at the controller's next count
            break;
        }
        const auto players = options.Players;
        if (players != 1 && players != 2)
            break;
        const int speed = players == 2 ? twoPlayerSpeed : onePlayerSpeed;
        if (speed < kFastFall || cell::IsWeight(kind1))
            Fall(kFastFall - speed, false);
        break;
    }
    default:
        break;
    }
}

void MovingCharacter::Rotate(KeyAction action)
{
    if (kind2 == 0)
        return;
    if (grace != 0)
        SnapToStack();
    UpdateCells();
    const int place = PlaceOfSecondCell(*this);
    if ((action != TurnLeft && action != TurnRight) || place < 0)
        return;
    const std::size_t turn = action == TurnLeft ? 0 : 1;
    for (const TurnStep& step : kTurnSteps[turn][static_cast<std::size_t>(place)]) {
        if (step.tested && !IsFreeFor(*this, step))
            continue;
        TakeTurn(*this, step);
        return;
    }
}

void MovingCharacter::Flip()
{
    if (kind2 == 0)
        return;
    std::swap(x1, x2);
    std::swap(y1, y2);
}

bool MovingCharacter::IsLanded(MatchEvents& events)
{
    UpdateCells();
    if (Free(c1, r1) && Free(c2, r2))
        return false;
    if (grace != 0)
        return true;
    if (landings >= 7) {
        grace = 1;
    } else {
        ++landings;
        grace = 3;
        events.Add(event::SoundPlayed{SoundEffect::Drop, SoundMode::CutOff});
        SnapToStack();
    }
    return true;
}

bool MovingCharacter::Step(const GameOptions& options, MatchEvents& events, std::span<const ActionKeys> keySets)
{
    if (grace == 0)
        Fall(options.Players == 1 ? onePlayerSpeed : 0, true);
    for (const ActionKeys keys : keySets)
        for (int action = 0; action < kActionsPerPlayer; ++action)
            if ((keys >> action & 1u) != 0)
                TakeAction(options, static_cast<KeyAction>(action));
    if (!IsLanded(events))
        return false;
    --grace;
    if (grace >= 1)
        return false;
    landings = 0;
    return true;
}

void MovingCharacter::TakeAction(const GameOptions& options, KeyAction action)
{
    switch (action) {
    case MoveLeft:
    case MoveRight:
    case Drop: Move(options, action); break;
    case TurnLeft:
    case TurnRight: Rotate(action); break;
    case QuickTurn: Flip(); break;
    }
}

void MovingCharacter::SnapToStack()
{
    if (SideBySide()) {
        y1 = y2 = kBottomCellY - kCellSize * std::max(Height(c1), Height(c2));
    } else if (y1 > y2) {
        y1 = kBottomCellY - kCellSize * Height(c1);
        y2 = y1 - kCellSize;
    } else {
        y2 = kBottomCellY - kCellSize * Height(c2);
        y1 = y2 - kCellSize;
    }
    UpdateCells();
}
