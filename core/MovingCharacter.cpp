#include "core/MovingCharacter.h"

#include <algorithm>
#include <utility>

#include "core/CellGrid.h"
#include "core/RuleContext.h"

namespace {

constexpr int kWall = 99;
constexpr int kSpawnX = 3 * kCellSize;  // column 4
constexpr int kSpawnY1 = -kCellSize; // row 11
constexpr int kSpawnY2 = -2 * kCellSize; // row 12
constexpr int kFastFall = 40; // pixels per tick with the drop key held
constexpr int kBottomCellY = kCellSize * (kVisibleRows - 1);  // 288: top edge of a cell in row 1

int ColumnOf(int x) { return x / kCellSize + 1; }
int RowOf(int y) { return 13 - (y + 3 * kCellSize) / kCellSize; }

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

void MovingCharacter::Move(const RuleContext& context, KeyAction action)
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
        const auto players = context.options.Players;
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

void MovingCharacter::FlipRule()
{
    if (turnArmed) {
        Flip();
        turnArmed = false;
    } else {
        turnArmed = true;
    }
}

void MovingCharacter::Rotate(KeyAction action)
{
    if (kind2 == 0)
        return;
    if (grace != 0)
        SnapToStack();
    UpdateCells();

    // The three ways a turn can end: cell 2 moves around the pivot, the pivot moves
    // next to cell 2 (a kick off the stack or the wall), or cell 2 drops into the
    // pivot's place while the pivot steps aside. Each restarts the fall.
    auto cellTwoAt = [this](int dx, int dy) {
        x2 = x1 + dx;
        y2 = y1 + dy;
        grace = 0;
    };
    auto pivotAt = [this](int dx, int dy) {
        x1 = x2 + dx;
        y1 = y2 + dy;
        grace = 0;
    };
    auto dropAndStepAside = [this](int dx) {
        x2 = x1;
        y2 = y1;
        x1 += dx;
        grace = 0;
    };

    // Tests in order for each place of cell 2; a turn blocked both ways follows the
    // flip rule.
    const bool right = x2 > x1, left = x2 < x1, below = y2 > y1, above = y2 < y1;
    if (action == TurnLeft) {  // counter-clockwise
        if (right) {
            cellTwoAt(0, -kCellSize);
        } else if (left) {
            if (Free(c1, r1))
                cellTwoAt(0, kCellSize);
            else
                pivotAt(0, -kCellSize);
        } else if (below) {
            if (Free(c1 + 1, r1))
                cellTwoAt(kCellSize, 0);
            else if (Free(c2 - 1, r2))
                pivotAt(-kCellSize, 0);
            else
                FlipRule();
        } else if (above) {
            if (Free(c1 - 1, r1))
                cellTwoAt(-kCellSize, 0);
            else if (Free(c2 + 1, r2))
                dropAndStepAside(kCellSize);
            else
                FlipRule();
        }
    } else if (action == TurnRight) {  // clockwise
        if (right) {
            if (Free(c1, r1))
                cellTwoAt(0, kCellSize);
            else
                pivotAt(0, -kCellSize);
        } else if (left) {
            cellTwoAt(0, -kCellSize);
        } else if (below) {
            if (Free(c1 - 1, r1)) {
                cellTwoAt(-kCellSize, 0);
            } else if (Free(c1 + 1, r2)) {
                pivotAt(kCellSize, 0);
            } else {
                FlipRule();
                grace = 0;  // this blocked turn alone restarts the fall
            }
        } else if (above) {
            if (Free(c1 + 1, r1))
                cellTwoAt(kCellSize, 0);
            else if (Free(c2 - 1, r2))
                dropAndStepAside(-kCellSize);
            else
                FlipRule();
        }
    }
}

void MovingCharacter::Flip()
{
    if (kind2 == 0)
        return;
    std::swap(x1, x2);
    std::swap(y1, y2);
}

bool MovingCharacter::IsLanded(RuleContext& context)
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
        context.Play(SoundEffect::Drop);
        SnapToStack();
    }
    return true;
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
