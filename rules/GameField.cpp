/*
 * Runs one board's turn as a chain of calls. Land writes the landed pair into the cells and calls
 * Settle. Settle either leaves the board busy while cells or a weight still fall, for later
 * GravityStep calls, or shows it and searches for an erase, which starts the erase countdown, or
 * closes the turn in EndTurn. EndTurn turns the cells erased over the turn into score and outgoing
 * nuisance, picks the next pair or weight, and may drop pending nuisance and settle again.
 * Counters wrap as 32-bit values.
 */
#include "rules/GameField.h"

#include <algorithm>
#include <cstdint>

#include "rules/RuleContext.h"

namespace {

// Columns 0 … 7 and rows 0 … 14, narrower than the grid's border: column 8 and row 15 read as
// empty here and cannot be written through the board.
bool InStorage(int column, int row) { return column >= 0 && column <= kColumns && row >= 0 && row <= kRows; }

// Counters are 32-bit and wrap like the machine's registers instead of overflowing.
std::int32_t Wrap(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }
// The product is taken in unsigned arithmetic, so an overflow wraps modulo 2^32 instead of being
// undefined signed overflow.
std::int32_t Times(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace

GameField::GameField(int player_, SharedRandom& random) : player(player_), pair(player_, random)
{
    // Until the first gap search, no column counts as having a gap.
    gapRow.fill(board_rules::kNoGap);
}

int GameField::Cell(int column, int row) const
{
    if (!InStorage(column, row))
        return cell::Empty;
    return cells.At(column, row);
}

void GameField::SetCell(int column, int row, int kind)
{
    if (InStorage(column, row))
        cells.Set(column, row, kind);
}

int GameField::Mark(int column, int row) const
{
    if (!InStorage(column, row))
        return 0;
    return marks[CellGrid::Index(column, row)];
}

void GameField::SetMark(int column, int row, int mark)
{
    if (InStorage(column, row))
        marks[CellGrid::Index(column, row)] = static_cast<std::uint8_t>(mark);
}

namespace {

LabelValue RuleText(const GameOptions& options) { return LabelValue::Of(LabelValue::Form::RuleName, options.EraseMode); }

}  // namespace

void GameField::ShowPending(RuleContext& context)
{
    if (pendingLabel)
        context.SetLabel(*pendingLabel, LabelValue::Of(LabelValue::Form::Count, pending));
}

VisibleCells GameField::VisibleCellKinds() const
{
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
        if (context.events.Kept())
            context.events.Add(event::BoardDrawn{player, PictureCells()});
        redraw = false;
    }
    context.events.Add(event::BoardShown{player});
    // Removal follows the showing, so the cells vanish only after the board has been shown with
    // the countdown at 1.
    RemoveErasedCellsIfDue();
}

void GameField::Land(RuleContext& context)
{
    ShowPending(context);
    erasedThisTurn = false;
    pair.UpdateCells();
    const int h1 = pair.Height(pair.c1);
    const int h2 = pair.Height(pair.c2);
    // A row at or under the column's height means the piece overlaps cells at rest. Example: both
    // pieces in column 3 at rows 5 and 6 over height 7 go to rows 8 and 9. Pieces over columns of
    // heights 4 and 6 both go to row 7, and the one over the height-4 column then falls during
    // settling.
    if (h1 >= pair.r1 || h2 >= pair.r2) {
        // Inside the stack: move the pair up onto it.
        if (pair.c1 == pair.c2) {
            const bool firstIsLower = pair.r1 <= pair.r2;
            (firstIsLower ? pair.r1 : pair.r2) = h1 + 1;
            (firstIsLower ? pair.r2 : pair.r1) = h1 + 2;
        } else {
            pair.r1 = pair.r2 = std::max(h1, h2) + 1;
        }
    }
    SetCell(pair.c1, pair.r1, pair.kind1);
    SetCell(pair.c2, pair.r2, pair.kind2);
    pair.Spawn();
    if (context.events.Kept())
        context.events.Add(event::CellsOverlaid{player, VisibleCellKinds()});
    Settle(context);
    UpdateHeights();
}

void GameField::Settle(RuleContext& context)
{
    busy = board_rules::FindGaps(cells, gapRow);
    if (busy)
        somethingFell = true;
    // Moving weights are searched for up to row 11; each one found steps once and keeps the board
    // busy, and the break sound plays only when WeightStep reports it due.
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kFirstHiddenRow; ++row)
            if (cell::IsMovingWeight(Cell(column, row))) {
                if (board_rules::WeightStep(cells, column, row, context.weights))
                    context.Play(SoundEffect::Break);
                busy = true;
            }
    if (busy)
        return;

    // Only a board at rest is shown and searched; an erase leaves the turn open, to go on with
    // gravity after the countdown.
    Show(context, true);
    context.events.Add(event::BoardRepainted{player});
    if (DetectErase(context.options)) {
        context.Play(SoundEffect::Erase);
        erasedThisTurn = true;
        return;
    }
    EndTurn(context);
}

void GameField::EndTurn(RuleContext& context)
{
    // The cells erased over every pass of the turn, counted from the total DetectErase noted at
    // the turn's first pass.
    const std::int32_t erased = Wrap(std::int64_t{removed} - turnStartRemoved);
    outgoing = Wrap(std::int64_t{outgoing} + NuisanceFor(attack, erased, chain));

    // A weight comes once the total erased reaches the threshold, which then moves on by the
    // interval. With interval 10 and threshold 10, a turn bringing the total to 12 sends a weight
    // and sets the threshold to 20.
    if (removed < nextWeightAt) {
        pair.NextPair(context);
    } else {
        pair.NextWeight(context);
        nextWeightAt = Wrap(std::int64_t{nextWeightAt} + weightInterval);
    }

    if (chain > 0) {
        // Gain = erased × level × chain × 10: 8 cells at level 3 in a two-pass chain give 480,
        // shown with 30 as the per-cell factor.
        lastGain = Times(Times(Times(erased, level), chain), 10);
        bonusText = LabelValue::Of(LabelValue::Form::Breakdown, Times(level, 10), erased, chain, lastGain);
        chainText = LabelValue::Of(LabelValue::Form::Chain, chain);
        score = Wrap(std::int64_t{score} + lastGain);
    } else {
        bonusText = RuleText(context.options);
        chainText = LabelValue::Plain("");
    }

    chain = 0;
    turnStartRemoved = removed;

    if (somethingFell) {
        // After an erase the drop sound cuts off what is playing; otherwise it sounds only over
        // silence.
        context.Play(SoundEffect::Drop, erasedThisTurn ? SoundMode::CutOff : SoundMode::OnlyIfSilent);
        somethingFell = false;
    }

    UpdateHeights();
    if (pair.Height(4) >= 10)
        gameOver = true;

    // Nuisance drops at most once a turn. The settling below can reach EndTurn again, and the flag
    // stops a second drop until it is cleared when the pair next moves.
    if (pending == 0 || nuisanceDropped)
        return;
    // Under the offsetting rule, this turn's outgoing nuisance, not yet sent, first cancels
    // pending nuisance.
    if (context.options.isSousai)
        OffsetNuisance();
    DropNuisance(context);
    Settle(context);
}

void GameField::GravityStep(RuleContext& context)
{
    board_rules::FallOneRow(cells, gapRow);
    Settle(context);
}

bool GameField::DetectErase(const GameOptions& options)
{
    if (chain == 0)
        turnStartRemoved = removed;
    busy = options.EraseMode == 0 ? FindLines() : FindGroups();
    if (busy) {
        // The countdown runs down by one a tick; the cells go when the board is shown at 1.
        eraseTimer = 4;
        ++chain;
        MarkNuisance();
    }
    return busy;
}

bool GameField::FindLines() { return board_rules::FindLines(cells, marks); }

bool GameField::FindGroups() { return board_rules::FindGroups(cells, marks); }

void GameField::MarkNuisance() { board_rules::MarkNuisance(cells, marks); }

void GameField::RemoveMarkedCells()
{
    const int count = board_rules::RemoveMarked(cells, marks);
    removed = Wrap(std::int64_t{removed} + count);
}

void GameField::RemoveErasedCellsIfDue()
{
    if (eraseTimer == 1)
        RemoveMarkedCells();
}

void GameField::ReceiveNuisance(RuleContext& context, GameField& other)
{
    // The sender's count is emptied, so the same nuisance is not added again on the next tick.
    pending = Wrap(std::int64_t{pending} + other.outgoing);
    other.outgoing = 0;
    ShowPending(context);
}

void GameField::OffsetNuisance()
{
    // Pending 5 against outgoing 8 leaves 3 outgoing; equal counts both become 0 through the
    // second branch.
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
    for (int row = kFirstHiddenRow; row <= kTopNuisanceRow; ++row) {
        int empty = 0;
        for (int column = 1; column <= kColumns; ++column)
            if (Cell(column, row) == cell::Empty)
                ++empty;
        // With more empty cells than nuisance left, the nuisance goes into random empty columns;
        // the loop retries occupied ones and can end because enough cells are empty. Otherwise
        // every empty cell of the row is filled. Pending 10 over empty rows fills row 11 with 7
        // and puts 3 at random into row 12; whatever rows 11 … 13 cannot take stays pending.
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
    nuisanceDropped = true;
    ShowPending(context);
}

void GameField::UpdateHeights()
{
    for (int column = 1; column <= kColumns; ++column) {
        int height = 0;
        while (height < kRows && Cell(column, height + 1) != cell::Empty)
            ++height;
        // A column full to row 14 is stored as 15, the full-column value the pair works with.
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
    lastGain = chain = pending = outgoing = eraseTimer = score = 0;
    pair.grace = 0;
    somethingFell = false;
    bonusText = RuleText(context.options);
    chainText = LabelValue::Plain("");
    // One-player difficulties 2 … 5 start with 100 … 400 cells already counted and a matching
    // level, because the level is later recomputed as removed / 10 + 1 (100 gives 11).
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
    // The first weight comes one interval after the starting count, so weightInterval must already
    // be set when Reset runs.
    nextWeightAt = Wrap(std::int64_t{removed} + weightInterval);
}
