/*
 * Keeps one player's board and runs its turn cycle. Land writes the falling pair into the cells
 * and calls Settle. Settle records in gapRow, per column, the lowest empty row that has a filled
 * cell above it, and advances any weight; while something is moving it returns, and each
 * GravityStep lowers those columns by one row and settles again. A stable board goes to
 * DetectErase, which marks the cells to erase and sets eraseTimer; Show removes them when the
 * timer reads 1. With nothing left to erase, EndTurn scores the chain, sends nuisance, deals the
 * next piece, and may drop pending nuisance and settle once more. Counters wrap as 32-bit values.
 */
#include "core/GameField.h"

#include <algorithm>
#include <cstdint>

#include "core/RuleContext.h"

namespace {

// Storage includes index 0 on both axes, so SetCell and SetMark may write row 0 and column 0,
// while OnBoard limits scans and fills to 1..kColumns by 1..kRows.
bool InStorage(int column, int row) { return column >= 0 && column <= kColumns && row >= 0 && row <= kRows; }
bool OnBoard(int column, int row) { return column >= 1 && column <= kColumns && row >= 1 && row <= kRows; }

// Counters are 32-bit and wrap like the machine's registers instead of overflowing.
std::int32_t Wrap(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }
// Multiplying as unsigned keeps overflow defined and gives the same wrapped result as signed
// 32-bit hardware multiplication.
std::int32_t Times(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace

GameField::GameField(int player_, SharedRandom& random) : player(player_), pair(player_, random)
{
    gapRow.fill(kNoGap);
}

int GameField::Cell(int column, int row) const
{
    // Out-of-range reads return Empty, so neighbour tests at the edges simply fail to match.
    if (!InStorage(column, row))
        return cell::Empty;
    return cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

void GameField::SetCell(int column, int row, int kind)
{
    if (InStorage(column, row))
        cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = kind;
}

int GameField::Mark(int column, int row) const
{
    if (!InStorage(column, row))
        return 0;
    return marks[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

void GameField::SetMark(int column, int row, int mark)
{
    if (InStorage(column, row))
        marks[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = mark;
}

namespace {

const char* RuleText(const GameOptions& options)
{
    return options.EraseMode == 0 ? "オリジナル\n ルール" : "ぽよぽよ\n ルール";
}

}  // namespace

void GameField::ShowPending(RuleContext& context)
{
    if (pendingLabel)
        context.SetLabel(*pendingLabel, std::to_string(pending));
}

VisibleCells GameField::VisibleCellKinds() const
{
    // Converts to 0-based indices: board cell (1,1) goes to shown[0][0]. Rows above kVisibleRows
    // are left out.
    VisibleCells shown{};
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kVisibleRows; ++row)
            shown[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(row - 1)] = Cell(column, row);
    return shown;
}

VisibleCells GameField::PictureCells() const
{
    VisibleCells shown = VisibleCellKinds();
    // The marked cells blink: they are left out while the countdown is odd.
    if (eraseTimer % 2 != 0)
        for (int column = 1; column <= kColumns; ++column)
            for (int row = 1; row <= kVisibleRows; ++row)
                if (Mark(column, row) == 1)
                    shown[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(row - 1)] = cell::Empty;
    return shown;
}

void GameField::Show(RuleContext& context, bool force)
{
    if (force || redraw) {
        // The full picture is built only when the event list keeps events. The redraw request is
        // cleared either way.
        if (context.events.Kept())
            context.events.Add(event::BoardDrawn{player, PictureCells()});
        redraw = false;
    }
    context.events.Add(event::BoardShown{player});
    // Runs after the picture is emitted, so the frame with eraseTimer at 1 still shows the marked
    // cells before they vanish.
    RemoveErasedCellsIfDue();
}

void GameField::Land(RuleContext& context)
{
    ShowPending(context);
    erasedThisTurn = false;
    pair.UpdateCells();
    const int h1 = pair.Height(pair.c1);
    const int h2 = pair.Height(pair.c2);
    // A piece at or below its column's stack top overlaps the stack and must be lifted.
    if (h1 >= pair.r1 || h2 >= pair.r2) {
        // Inside the stack: move the pair up onto it.
        if (pair.c1 == pair.c2) {
            // Stacked in one column, the lower piece lands on top of the stack and the other goes
            // directly above it.
            const bool firstIsLower = pair.r1 <= pair.r2;
            (firstIsLower ? pair.r1 : pair.r2) = h1 + 1;
            (firstIsLower ? pair.r2 : pair.r1) = h1 + 2;
        } else {
            // In different columns both pieces sit one row above the taller stack. For example,
            // heights 3 and 5 put both at row 6, and the piece over the height-3 column then falls
            // in Settle.
            pair.r1 = pair.r2 = std::max(h1, h2) + 1;
        }
    }
    SetCell(pair.c1, pair.r1, pair.kind1);
    SetCell(pair.c2, pair.r2, pair.kind2);
    pair.Spawn();
    if (context.events.Kept())
        context.events.Add(event::CellsOverlaid{player, VisibleCellKinds()});
    // Settle can reach EndTurn and deal a new piece, so heights are refreshed only after it
    // returns.
    Settle(context);
    UpdateHeights();
}

void GameField::Settle(RuleContext& context)
{
    busy = false;
    for (int column = 1; column <= kColumns; ++column) {
        int& gap = gapRow[static_cast<std::size_t>(column)];
        gap = kNoGap;
        int firstEmpty = 0;
        // For example, a column with rows 1 and 2 filled, row 3 empty and row 4 filled gets gap 3.
        // A column with no filled cell above its first empty one keeps kNoGap.
        for (int row = 1; row <= kTopScannedRow; ++row) {
            if (Cell(column, row) == cell::Empty) {
                if (firstEmpty == 0)
                    firstEmpty = row;
            } else if (firstEmpty != 0) {
                gap = firstEmpty;
                busy = true;
                somethingFell = true;
                break;
            }
        }
    }
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kFirstHiddenRow; ++row) {
            const int kind = Cell(column, row);
            // The weight moves into row-1, which this upward scan has already passed, so it is not
            // handled again in this pass.
            if (kind >= 10 && kind <= 15) {
                WeightStep(context, column, row);
                busy = true;
            }
        }
    // While anything falls or a weight moves, no erasing or scoring happens. Each GravityStep
    // calls back into Settle until the board is still.
    if (busy)
        return;

    Show(context, true);
    context.events.Add(event::BoardRepainted{player});
    // Erase results are resolved on later passes; EndTurn runs only once a stable board has
    // nothing left to erase.
    if (DetectErase(context.options)) {
        context.Play(SoundEffect::Erase);
        erasedThisTurn = true;
        return;
    }
    EndTurn(context);
}

void GameField::EndTurn(RuleContext& context)
{
    // erased counts every cell removed since the chain began, nuisance included. For example, 8
    // cells over a chain of 2 at attack 3 adds 16/2 = 8 nuisance.
    const std::int32_t erased = Wrap(std::int64_t{removed} - turnStartRemoved);
    outgoing = Wrap(std::int64_t{outgoing} + NuisanceFor(attack, erased, chain));

    // Once removed reaches nextWeightAt, the next piece is a weight, and the threshold moves on by
    // weightInterval.
    if (removed < nextWeightAt) {
        pair.NextPair(context);
    } else {
        pair.NextWeight(context);
        nextWeightAt = Wrap(std::int64_t{nextWeightAt} + weightInterval);
    }

    if (chain > 0) {
        // For example, level 1 with 8 cells erased in a chain of 2 gives 8*1*2*10 = 160, shown as
        // "10×8×2\n=160".
        lastGain = Times(Times(Times(erased, level), chain), 10);
        bonusText = std::to_string(Times(level, 10)) + "×" + std::to_string(erased) + "×" + std::to_string(chain) +
                    "\n=" + std::to_string(lastGain);
        chainText = std::to_string(chain) + " れんさ";
        score = Wrap(std::int64_t{score} + lastGain);
    } else {
        bonusText = RuleText(context.options);
        chainText.clear();
    }

    chain = 0;
    turnStartRemoved = removed;

    if (somethingFell) {
        // A turn that erased cells cuts off the current sound for the drop; otherwise the drop
        // plays only if nothing is sounding.
        context.Play(SoundEffect::Drop, erasedThisTurn ? SoundMode::CutOff : SoundMode::OnlyIfSilent);
        somethingFell = false;
    }

    UpdateHeights();
    // The game ends when the pair reports a height of 10 or more for column 4.
    if (pair.Height(4) >= 10)
        gameOver = true;

    // After nuisanceDropped is set, later EndTurn calls skip the drop. This stops the Settle that
    // follows a drop from dropping again through EndTurn.
    if (pending == 0 || nuisanceDropped)
        return;
    if (context.options.isSousai)
        OffsetNuisance();
    DropNuisance(context);
    Settle(context);
}

void GameField::GravityStep(RuleContext& context)
{
    for (int column = 1; column <= kColumns; ++column) {
        const int gap = gapRow[static_cast<std::size_t>(column)];
        if (gap == kNoGap)
            continue;
        // Each column with a gap shifts down exactly one row from the gap up. For example, gap 3
        // moves row 4 into row 3 and row kRows into row kRows-1.
        for (int row = gap; row < kRows; ++row)
            SetCell(column, row, Cell(column, row + 1));
    }
    // The top row of every column is then emptied, so nothing is duplicated by the shift.
    for (int column = 1; column <= kColumns; ++column)
        SetCell(column, kRows, cell::Empty);
    Settle(context);
}

void GameField::WeightStep(RuleContext& context, int column, int row)
{
    // The sequence lives in the shared records, so weights resting in row 1 on either board
    // advance the same step counter and share one break sound.
    WeightSequence& sequence = context.weights;
    if (!sequence.breakSoundPlayed) {
        context.Play(SoundEffect::Break);
        sequence.breakSoundPlayed = true;
    }
    if (row >= 2) {
        // The cell below is crushed; it does not count as removed.
        SetCell(column, row - 1, cell::Weight);
        SetCell(column, row, cell::Empty);
        return;
    }
    // At the floor the weight takes three passes: it stands as Weight, then becomes BrokenWeight,
    // then vanishes, and the sequence resets. Row 2 is cleared in each pass.
    switch (sequence.step) {
    case 0:
        SetCell(column, 2, cell::Empty);
        SetCell(column, 1, cell::Weight);
        sequence.step = 1;
        break;
    case 1:
        SetCell(column, 2, cell::Empty);
        SetCell(column, 1, cell::BrokenWeight);
        sequence.step = 2;
        break;
    default:
        SetCell(column, 2, cell::Empty);
        SetCell(column, 1, cell::Empty);
        sequence.step = 0;
        sequence.breakSoundPlayed = false;
        break;
    }
}

bool GameField::DetectErase(const GameOptions& options)
{
    // removed is snapshotted only at the first link of a chain, so EndTurn's difference spans the
    // whole chain.
    if (chain == 0)
        turnStartRemoved = removed;
    busy = options.EraseMode == 0 ? FindLines() : FindGroups();
    if (busy) {
        // The countdown starts at 4. PictureCells hides marked cells on odd values, and
        // RemoveErasedCellsIfDue removes them at 1.
        eraseTimer = 4;
        ++chain;
        MarkNuisance();
    }
    return busy;
}

bool GameField::TakesPart(int column, int row) const
{
    const int kind = Cell(column, row);
    // Empty and nuisance cells never form lines or groups; nuisance is erased only through
    // MarkNuisance.
    return kind != cell::Empty && kind != cell::Nuisance;
}

bool GameField::FindLines()
{
    struct Scan {
        int firstColumn, lastColumn, firstRow, lastRow, dc, dr;
    };
    // Each scan starts only where two more steps stay in range. The falling diagonal starts at row
    // 3 so r-2 is at least 1.
    static constexpr Scan scans[] = {
        {1, 5, 1, kTopScannedRow, 1, 0},      // horizontal
        {1, 7, 1, kVisibleRows, 0, 1},       // vertical
        {1, 5, 3, kVisibleRows, 1, -1},      // diagonal falling to the right
        {1, 5, 1, kVisibleRows, 1, 1},       // diagonal rising to the right
    };
    bool found = false;
    for (const Scan& scan : scans)
        for (int column = scan.firstColumn; column <= scan.lastColumn; ++column)
            for (int row = scan.firstRow; row <= scan.lastRow; ++row) {
                const int kind = Cell(column, row);
                if (!TakesPart(column, row) || Cell(column + scan.dc, row + scan.dr) != kind ||
                    Cell(column + 2 * scan.dc, row + 2 * scan.dr) != kind)
                    continue;
                // A run longer than three is found from each start along it, so marking must be
                // idempotent.
                int c = column, r = row;
                for (int i = 0; i < 3; ++i, c += scan.dc, r += scan.dr)
                    SetMark(c, r, 1);
                // After the first three marks, c and r point at the fourth cell, and the run is
                // extended while the kind matches on the board.
                for (; OnBoard(c, r) && Cell(c, r) == kind; c += scan.dc, r += scan.dr)
                    SetMark(c, r, 1);
                found = true;
            }
    return found;
}

void GameField::FloodFill(int column, int row, int kind)
{
    if (!OnBoard(column, row) || Cell(column, row) != kind ||
        visited[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] != 0)
        return;
    ++groupSize;
    visited[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = 1;
    FloodFill(column + 1, row, kind);
    // Upward spreading stops at kTopNuisanceRow, so cells above it never join a group from below.
    if (row < kTopNuisanceRow)
        FloodFill(column, row + 1, kind);
    if (column > 1)
        FloodFill(column - 1, row, kind);
    if (row > 1)
        FloodFill(column, row - 1, kind);
}

bool GameField::FindGroups()
{
    bool found = false;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            // visited is cleared before every start cell, so each member of a group re-floods it.
            // Marks only accumulate, so the result is unchanged.
            for (auto& line : visited)
                line.fill(0);
            visited[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = 1;
            groupSize = 1;
            // A start cell that does not take part keeps groupSize at 1 and marks nothing.
            if (TakesPart(column, row)) {
                const int kind = Cell(column, row);
                FloodFill(column + 1, row, kind);
                FloodFill(column, row + 1, kind);
                FloodFill(column - 1, row, kind);
                FloodFill(column, row - 1, kind);
            }
            if (groupSize >= 4) {
                for (int c = 0; c <= kColumns; ++c)
                    for (int r = 0; r <= kTopNuisanceRow; ++r)
                        if (visited[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] != 0)
                            SetMark(c, r, 1);
                found = true;
            }
        }
    return found;
}

void GameField::MarkNuisance()
{
    static constexpr int neighbours[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            // Marked nuisance cells are skipped as sources, so only nuisance cells that directly
            // touch an erased coloured cell are marked, not whole nuisance clusters.
            if (Mark(column, row) != 1 || Cell(column, row) == cell::Nuisance)
                continue;
            for (const auto& step : neighbours) {
                const int c = column + step[0], r = row + step[1];
                if (OnBoard(c, r) && Cell(c, r) == cell::Nuisance)
                    SetMark(c, r, 1);
            }
        }
}

void GameField::RemoveMarkedCells()
{
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            if (Mark(column, row) == 1) {
                SetCell(column, row, cell::Empty);
                // Every removed cell counts, including nuisance, which also feeds the weight
                // threshold and the next attack.
                removed = Wrap(std::int64_t{removed} + 1);
            }
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            SetMark(column, row, 0);
}

void GameField::RemoveErasedCellsIfDue()
{
    if (eraseTimer == 1)
        RemoveMarkedCells();
}

int GameField::NuisanceFor(int attack, int removedCells, int chain)
{
    // The product is taken in 64 bits, and integer division truncates. For example, 5 cells times
    // 1 at attack 1 gives 5/4 = 1.
    const std::int64_t n = std::int64_t{removedCells} * chain;
    switch (attack) {
    case 1: return Wrap(n / 4);
    case 2: return Wrap(n / 3);
    case 3: return Wrap(n / 2);
    case 4: return Wrap(n);
    case 5: return Wrap((3 * n) / 2);
    default: return 0;
    }
}

void GameField::ReceiveNuisance(RuleContext& context, GameField& other)
{
    // The sender's outgoing is moved, not copied, so the same nuisance is never received twice.
    pending = Wrap(std::int64_t{pending} + other.outgoing);
    other.outgoing = 0;
    ShowPending(context);
}

void GameField::OffsetNuisance()
{
    // The smaller amount cancels against the larger. For example, pending 5 and outgoing 3 leave
    // pending 2 and outgoing 0; equal amounts leave both 0.
    if (pending < outgoing) {
        outgoing -= pending;
        pending = 0;
    } else {
        pending -= outgoing;
        outgoing = 0;
    }
}

void GameField::DropNuisance(RuleContext& context)
{
    // Fills from the lowest hidden row upward. For example, pending 10 on a row with 7 empty cells
    // fills all 7, and the remaining 3 go to random empty cells in the next row.
    for (int row = kFirstHiddenRow; row <= kTopNuisanceRow; ++row) {
        int empty = 0;
        for (int column = 1; column <= kColumns; ++column)
            if (Cell(column, row) == cell::Empty)
                ++empty;
        // The random loop runs only when the row has more empty cells than pending, so every
        // placement can find a free cell. Rows with too few empty cells are filled completely
        // instead.
        if (empty > pending) {
            while (pending > 0) {
                const int column = context.random.Next() % kColumns + 1;
                if (Cell(column, row) == cell::Empty) {
                    SetCell(column, row, cell::Nuisance);
                    --pending;
                }
            }
        } else {
            for (int column = 1; column <= kColumns; ++column)
                if (Cell(column, row) == cell::Empty) {
                    SetCell(column, row, cell::Nuisance);
                    --pending;
                }
        }
    }
    // Whatever does not fit below kTopNuisanceRow stays in pending.
    nuisanceDropped = true;
    ShowPending(context);
}

void GameField::UpdateHeights()
{
    for (int column = 1; column <= kColumns; ++column) {
        int height = 0;
        while (height < kRows && Cell(column, height + 1) != cell::Empty)
            ++height;
        // Height counts filled cells upward from row 1 until the first gap. A completely full
        // column is stored as kRows+1.
        pair.heights[static_cast<std::size_t>(column)] = height == kRows ? kRows + 1 : height;
    }
}

void GameField::Reset(RuleContext& context)
{
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            SetCell(column, row, cell::Empty);
            SetMark(column, row, 0);
        }
    gameOver = false;
    UpdateHeights();
    pair.Spawn();
    pair.NextPair(context);
    // score, chain and the nuisance counters restart for every round.
    lastGain = chain = pending = outgoing = eraseTimer = score = 0;
    pair.grace = 0;
    somethingFell = false;
    bonusText = RuleText(context.options);
    chainText.clear();
    // With one player, a difficulty above 1 gives a head start in removed and level. With more
    // players removed restarts at 0 and level is left unchanged here.
    if (context.options.Players == 1) {
        switch (context.options.Diff1P) {
        case 2: removed = 100; level = 11; break;
        case 3: removed = 200; level = 21; break;
        case 4: removed = 300; level = 31; break;
        case 5: removed = 400; level = 41; break;
        default: removed = 0; level = 1; break;
        }
    } else {
        removed = 0;
    }
    // The first weight always comes weightInterval removals after the starting count, whatever the
    // head start.
    nextWeightAt = Wrap(std::int64_t{removed} + weightInterval);
}
